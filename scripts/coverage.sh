#!/usr/bin/env bash
# Builds with gcov's counters into build-coverage/ (or $BUILD_DIR), runs the
# native tests (arguments go to ctest, for example -R SyntheticGame), and
# lists what of the game no test entered: its translated routines in
# build-coverage/routines-never-run.txt and every function (helpers and
# templates too) in functions-never-run.txt, one a line, "file:line name". A
# way to find the roads of the game no test plays yet, not a figure to reach.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-coverage}
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
BUILD_DIR="$build" "$root/scripts/build.sh" -DRECOMP_COVERAGE=ON -DRECOMP_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1"

# Counters of an earlier run would be added to this one's.
find "$build" -name '*.gcda' -delete
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a ctest --test-dir "$build" -j "$(nproc)" "$@" > "$build/coverage-tests.log" || status=$?
else
  ctest --test-dir "$build" -j "$(nproc)" "$@" > "$build/coverage-tests.log" || status=$?
fi
[ "$status" = 0 ] || echo "some tests failed (see $build/coverage-tests.log); listing what ran anyway"

# The game's code is what game/ builds into its libraries (not its tests);
# each object's notes file gives its functions with their counts.
list=$build/functions-never-run.txt
find "$build/game" -name '*.gcno' -path '*game_*.dir/*' ! -path '*_tests.dir/*' -print0 |
  (cd "$build" && xargs -0 -n 64 gcov --json-format --stdout 2>/dev/null) |
  python3 -c '
import json, os, sys
root = sys.argv[1]  # the sources; argv[2], the build the paths are relative to
# A source built into several objects (the engine into both libraries, a
# header into many) counts as run where any of them ran it.
counts = {}
for line in sys.stdin:
    if not line.startswith("{"):
        continue
    for f in json.loads(line).get("files", []):
        path = os.path.relpath(os.path.join(sys.argv[2], f["file"]), root)
        if not path.startswith("game/") or path.startswith("game/tests/"):
            continue
        for fn in f.get("functions", []):
            key = (path, fn["start_line"], fn.get("demangled_name", fn["name"]))
            counts[key] = max(counts.get(key, 0), fn["execution_count"])
for path, line, name in sorted(k for k, n in counts.items() if n == 0):
    print(f"{path}:{line} {name}")
' "$root" "$build" > "$list"
# A translated routine's body is the member `body` of its routine type.
sed -nE 's/^([^ ]+) (.*)_routine::body\(.*/\1 \2/p' "$list" > "$build/routines-never-run.txt"
echo "never run: $(wc -l < "$build/routines-never-run.txt") of the game's routines ($build/routines-never-run.txt)," \
  "$(wc -l < "$list") functions in all ($list)"
