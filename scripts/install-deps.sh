#!/usr/bin/env bash
# Installs the Debian 12 packages the viewer needs. Only missing packages are installed:
# as root directly, otherwise through sudo.
#
#   scripts/install-deps.sh          building and running (make run)
#   scripts/install-deps.sh --test   also the test, sanitizer, fuzzing and packaging tools
#                                    (make test)
set -euo pipefail

# Building and running.
packages=(
    build-essential cmake pkg-config ccache git
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins qt6-translations-l10n
    libsqlite3-dev libqcustomplot-dev
    fonts-liberation fonts-dejavu-core
)

case "${1:-}" in
    "") ;;
    --test)
        packages+=(
            clang-format
            libgtest-dev libgmock-dev libbenchmark-dev
            clang libclang-rt-14-dev
            pxlib-dev emf2svg
            xvfb xauth xdotool imagemagick poppler-utils
            desktop-file-utils appstream dpkg-dev file
        )
        ;;
    *)
        echo "usage: $0 [--test]" >&2
        exit 2
        ;;
esac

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
