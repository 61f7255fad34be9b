#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with all cores (or $JOBS
# jobs). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}"
