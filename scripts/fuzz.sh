#!/usr/bin/env bash
# Installs what the fuzz build needs (clang 16 with its sanitizer and
# libFuzzer runtimes, and llvm 14's symbolizer, which reads clang 16's
# stacks: clang 16's own is not packaged), builds the libFuzzer programs
# into build-fuzz/ (or $BUILD_DIR) with all cores (or $JOBS jobs), and
# writes the targets' seeds there (build-fuzz/fuzz/corpus/<name>/).
#
#   scripts/fuzz.sh                     every target
#   scripts/fuzz.sh pe [SECONDS]        fuzz_pe alone, then runs it that long
#                                       (60 s unless given) over its seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
"$root/scripts/setup.sh" clang-16 libclang-rt-16-dev llvm-14

CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECOMP_FUZZ=ON -DRECOMP_BENCHMARKS=OFF >/dev/null
jobs=${JOBS:-$(nproc)}
if [ $# -eq 0 ]; then
  ninja -C "$build" -j "$jobs" fuzzers fuzz_seeds
  exit
fi
target=$1
seconds=${2:-60}
case $target in
  *[!a-z0-9_]*) echo "no fuzz target is named \"$target\"" >&2; exit 2 ;;
esac
case $seconds in
  '' | *[!0-9]*) echo "the seconds are a whole number, not \"$seconds\"" >&2; exit 2 ;;
esac
ninja -C "$build" -j "$jobs" "fuzz_$target" "fuzz_${target}_replay"
"$build/fuzz/fuzz_${target}_replay" --write-seeds "$build/fuzz/corpus/$target"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
# The build's corpus (the seeds, and what the fuzzer finds new goes there),
# then the inputs kept from earlier fuzzing, where the target has any.
corpora=("$build/fuzz/corpus/$target")
[ -d "$root/fuzz/corpus/$target" ] && corpora+=("$root/fuzz/corpus/$target")
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 "${corpora[@]}"
