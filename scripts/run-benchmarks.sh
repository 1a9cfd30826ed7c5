#!/usr/bin/env bash
# Runs every benchmark program of a build and prints its figures. The benchmark programs are
# the executable files bench/bench_* of the build; the build's other entries there (the
# bench_*_autogen folders of Qt's code generators, object folders) are not programs.
set -euo pipefail
build=${1:-build/default}
echo "cores: $(nproc)"
ran=0
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b"
    ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
    echo "run-benchmarks: no benchmark programs in $build/bench (is Google Benchmark installed?" \
         "make deps-test installs it)" >&2
    exit 1
fi
