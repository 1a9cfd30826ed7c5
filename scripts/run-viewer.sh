#!/usr/bin/env bash
# Starts the built viewer on the demo installation. On the first run it writes the demo
# installation into the build tree and a settings file next to the viewer that names it;
# an existing settings file is left as it is.
set -euo pipefail
build=$(cd "${1:-build/default}" && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "make run: no display to show the viewer on (DISPLAY and WAYLAND_DISPLAY are not set); try xvfb-run make run" >&2
    exit 1
fi
demo="$build/demo-installation"
if [ ! -f "$demo/Data/job.db" ]; then
    echo "Writing the demo installation to $demo"
    "$build/bin/ostrel-cli" demo "$demo" --size typical
fi
ini="$build/bin/OstrelViewer.ini"
if [ ! -f "$ini" ]; then
    printf '[Machine]\r\nNAME1=Demo press\r\nPATH1=%s/\r\n[Selected]\r\nMachine=0\r\nNrJob=-1\r\n[Language]\r\nSET=1\r\n' "$demo" > "$ini"
fi
cd "$build/bin"
exec ./ostrel-viewer
