#!/usr/bin/env bash
# Fails when a C++ source file of the project differs from the layout .clang-format gives
# it, and names the files; `make format` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=()
while IFS= read -r -d '' f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
    echo "These files differ from .clang-format (run 'make format'):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "Layout of every source file matches .clang-format."
