#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the viewer need.
# Only missing packages are installed: as root directly, otherwise through sudo.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
    libsqlite3-dev libqcustomplot-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    pxlib-dev emf2svg
    xvfb xauth imagemagick poppler-utils
    fonts-liberation fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
