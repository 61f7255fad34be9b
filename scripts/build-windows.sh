#!/usr/bin/env bash
# Cross-builds the 64-bit Windows program and the runtime's tests into
# build-win/ (or $WIN_BUILD_DIR) with MinGW-w64, with all cores (or $JOBS
# jobs). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WIN_BUILD_DIR:-$root/build-win}
# Optimised as the native build, without its debugging information, which
# only makes the linking slow and the programs large.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" "$@" >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}"
