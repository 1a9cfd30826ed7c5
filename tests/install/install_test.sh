#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and runs the installed programs from there:
# the layout is complete, the command-line program answers --version and dumps a table it
# wrote, and the viewer answers --version without a display.
# Usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
for f in bin/ostrel-viewer bin/ostrel-cli \
    share/ostrelviewer/OstrelViewer.lng \
    share/applications/org.ostrel.OstrelViewer.desktop \
    share/metainfo/org.ostrel.OstrelViewer.metainfo.xml \
    share/icons/hicolor/16x16/apps/ostrel-viewer.png \
    share/icons/hicolor/48x48/apps/ostrel-viewer.png \
    share/icons/hicolor/256x256/apps/ostrel-viewer.png \
    share/icons/hicolor/scalable/apps/ostrel-viewer.svg \
    share/man/man1/ostrel-viewer.1 share/man/man1/ostrel-cli.1; do
    [ -f "$usr/$f" ] || fail "$f is not installed"
done
[ -x "$usr/bin/ostrel-cli" ] && [ -x "$usr/bin/ostrel-viewer" ] || fail "programs not executable"
# Nothing of the build tree comes along: no test or benchmark program, no static library.
extra=$(find "$usr" -name 'test_*' -o -name 'bench_*' -o -name '*.a')
[ -z "$extra" ] || fail "installed by mistake: $extra"

# No display and no platform plugin choice: both answer from the installed prefix.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
out=$("$usr/bin/ostrel-cli" --version) || fail "ostrel-cli --version exits $?"
[[ $out == *"$version"* ]] || fail "ostrel-cli --version printed '$out'"
out=$("$usr/bin/ostrel-viewer" --version) || fail "ostrel-viewer --version exits $?"
[[ $out == *"$version"* ]] || fail "ostrel-viewer --version printed '$out'"

"$usr/bin/ostrel-cli" demo "$root/press" --size small --jobs 3 >/dev/null
table=$("$usr/bin/ostrel-cli" table "$root/press/Data/job.db")
header=$(head -n 1 <<<"$table")
[[ $'\t'$header$'\t' == *$'\tNr\t'* && $header == *$'\tCode'* ]] || fail "table header '$header'"
rows=$(($(wc -l <<<"$table") - 1))
[ "$rows" -eq 3 ] || fail "the job table dump has $rows rows, not 3"
echo "installed layout and programs OK"
