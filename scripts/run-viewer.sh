#!/usr/bin/env bash
# Starts the built viewer.
set -euo pipefail
build=${1:-build/default}
exec "$build/bin/ostrel-viewer"
