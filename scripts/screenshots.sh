#!/usr/bin/env bash
# Pictures of the viewer as a user meets it, for looking at layout and texts in each
# language: the installation list of a first start, then the job dialog, the field
# selection dialog and the main window on the demo installation, on a virtual screen; then
# two trend windows and both alarm windows side by side, the read-out of a trend point, and
# the strip windows in each language and once in feet.
#
#   scripts/screenshots.sh [BUILD] [OUT] [LANGUAGES]
#   BUILD      build folder with bin/ostrel-viewer and bin/ostrel-cli (build/default)
#   OUT        folder for the PNG files (screenshots)
#   LANGUAGES  language numbers, 1 English ... 5 Italian ("1 2")
#
# The viewer runs from a copy in a temporary program folder, so the settings file and the
# working copies it writes never land in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/default}" && pwd)
out=$(mkdir -p "${2:-screenshots}" && cd "${2:-screenshots}" && pwd)
languages=${3:-1 2}

need=()
for tool in xvfb-run:xvfb import:imagemagick xdotool:xdotool; do
    command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/ostrel-cli" demo "$work/press" --size small >/dev/null

shoot() {  # language
    local lang=$1 program="$work/program$1"
    mkdir -p "$program" "$program-first"
    chmod 700 "$program" "$program-first"
    cp "$build/bin/ostrel-viewer" "$build/bin/OstrelViewer.lng" "$program/"
    cp "$build/bin/ostrel-viewer" "$build/bin/OstrelViewer.lng" "$program-first/"
    # A first start without settings opens the installation list (in English: the language
    # is a setting).
    OUT="$out" LANG_NR="$lang" PROGRAM="$program-first" \
        xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
            cd "$PROGRAM"
            XDG_RUNTIME_DIR="$PROGRAM" ./ostrel-viewer &
            viewer=$!
            sleep 6
            import -window root "$OUT/installation_list.png"
            kill "$viewer"; wait "$viewer" 2>/dev/null || true'
    printf '[Machine]\r\nNAME1=Demo press\r\nPATH1=%s/\r\n[Selected]\r\nMachine=0\r\nNrJob=3\r\n[Language]\r\nSET=%s\r\n[Settings]\r\nWindows=2\r\nUnit=0\r\n' \
        "$work/press" "$lang" >"$program/OstrelViewer.ini"
    OUT="$out" LANG_NR="$lang" PROGRAM="$program" \
        xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
            cd "$PROGRAM"
            XDG_RUNTIME_DIR="$PROGRAM" ./ostrel-viewer &
            viewer=$!
            sleep 6                                   # splash, then the job dialog
            import -window root "$OUT/job_dialog_$LANG_NR.png"
            xdotool key Return; sleep 2               # OK: the field selection follows
            import -window root "$OUT/field_selection_$LANG_NR.png"
            xdotool key Return; sleep 2               # OK: the main window with the job
            import -window root "$OUT/main_window_$LANG_NR.png"
            kill "$viewer"; wait "$viewer" 2>/dev/null || true'
    # The views, tiled side by side (arrangement 3), on a larger screen. The clicks are
    # positions of that screen: in the field selection "Deactivate all", then fields 1 and 2
    # of strip 1 (a solid and its tint) and OK; then the toolbar's Trend, Density Alarm
    # Trend and Dot Area Alarm Trend; the mouse then rests on the first trend chart.
    sed -i 's/^Windows=.*/Windows=3\r/' "$program/OstrelViewer.ini"
    OUT="$out" LANG_NR="$lang" PROGRAM="$program" \
        xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
            cd "$PROGRAM"
            XDG_RUNTIME_DIR="$PROGRAM" ./ostrel-viewer &
            viewer=$!
            sleep 8
            xdotool key Return; sleep 3
            xdotool mousemove 722 611 click 1; sleep 0.5
            xdotool mousemove 535 289 click 1; sleep 0.3
            xdotool mousemove 535 309 click 1; sleep 0.5
            xdotool mousemove 916 652 click 1; sleep 2
            xdotool mousemove 35 112 click 1; sleep 4
            xdotool mousemove 628 112 click 1; sleep 3
            xdotool mousemove 812 112 click 1; sleep 3
            import -window root "$OUT/trend_alarm_$LANG_NR.png"
            xdotool mousemove 300 520; sleep 1; xdotool mousemove 302 522; sleep 3
            import -window root "$OUT/trend_read_out_$LANG_NR.png"
            kill "$viewer"; wait "$viewer" 2>/dev/null || true'
}

# Strip windows of job 3 (four strips of 64 fields), cascaded: pressed, scrolled sideways,
# and with the read-out of a halftone patch under the mouse; UNIT 0 metres, 1 feet.
shoot_strips() {  # language unit suffix
    local lang=$1 unit=$2 suffix=$3 program="$work/strips$1$2"
    mkdir -p "$program"
    chmod 700 "$program"
    cp "$build/bin/ostrel-viewer" "$build/bin/OstrelViewer.lng" "$program/"
    printf '[Machine]\r\nNAME1=Demo press\r\nPATH1=%s/\r\n[Selected]\r\nMachine=0\r\nNrJob=3\r\n[Language]\r\nSET=%s\r\n[Settings]\r\nWindows=1\r\nUnit=%s\r\n' \
        "$work/press" "$lang" "$unit" >"$program/OstrelViewer.ini"
    OUT="$out" NAME="strips_$suffix" PROGRAM="$program" \
        xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
            cd "$PROGRAM"
            XDG_RUNTIME_DIR="$PROGRAM" ./ostrel-viewer &
            viewer=$!
            sleep 6
            xdotool key Return; sleep 2              # job dialog: OK
            xdotool key Return; sleep 2              # field selection: every strip on
            xdotool mousemove 219 112 click 1; sleep 3   # the Strip button
            import -window root "$OUT/$NAME.png"
            xdotool mousemove 345 385; sleep 2       # rest on field 2 of strip 4
            import -window root "$OUT/${NAME}_hover.png"
            for _ in 1 2 3; do xdotool mousemove 1150 514 click 1; sleep 0.3; done
            xdotool mousemove 800 700; sleep 1       # scrolled three pages to the right
            import -window root "$OUT/${NAME}_scrolled.png"
            kill "$viewer"; wait "$viewer" 2>/dev/null || true'
}

for lang in $languages; do
    shoot "$lang"
    shoot_strips "$lang" 0 "$lang"
done
shoot_strips 1 1 feet
echo "Pictures in $out:"
ls "$out"
