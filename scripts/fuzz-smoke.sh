#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time (FUZZ_SECONDS each, default 20),
# seeded with the sample files beside the checkout when they are there.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-20}
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus_root="$root/../shared/corpus"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
# Every sanitizer report ends the run, also in a build made without -fno-sanitize-recover.
# The leak checker's reading of dynamic thread-local blocks (__tls_get_addr) mistakes some
# of today's glibc blocks for an old layout and crashes at exit, depending on where a block
# happens to lie: it is left out.
export ASAN_OPTIONS="halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz-smoke: no fuzz targets built"
    exit 0
fi
for t in "${targets[@]}"; do
    [ -f "$t" ] && [ -x "$t" ] || continue
    name=$(basename "$t")
    work="$build/corpus/$name"
    mkdir -p "$work"
    seeds=()
    case "$name" in
        *paradox*|*table*|*memo*|*sql*) [ -d "$corpus_root/paradox" ] && seeds+=("$corpus_root/paradox") ;;
        *emf*) [ -d "$corpus_root/emf" ] && seeds+=("$corpus_root/emf" "$corpus_root/emf-corrupted") ;;
    esac
    [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
    echo "fuzz-smoke: $name for ${seconds}s"
    "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$build/" "$work" "${seeds[@]}" > "$build/$name.log" 2>&1 || {
        echo "fuzz-smoke: $name found a problem:"; tail -n 60 "$build/$name.log"; exit 1; }
done
echo "fuzz-smoke: all targets ran without a finding"
