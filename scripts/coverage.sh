#!/usr/bin/env bash
# Builds with gcov's counters into build-coverage/ (or $BUILD_DIR), runs the
# native tests (arguments go to ctest, for example -R SyntheticGame; a first
# argument --whole-game runs only the tests that play the whole program on
# the synthetic game, the rest still going to ctest), and says what of the
# game's code they ran (scripts/coverage-report.py): the lines run per
# folder, printed and in lines-by-folder.txt, every line's count in
# lines-run.txt, the game's translated routines no test entered in
# routines-never-run.txt, every function (helpers and templates too) in
# functions-never-run.txt, one a line, "file:line name", and per folder the
# functions never entered, largest first, in routines-never-entered.txt. A
# way to find the roads of the game no test plays yet.
#
# SETUP=0 leaves out the set-up (the packages are there already); JOBS=N
# builds with N jobs (all cores unless given) and TEST_JOBS=N runs N tests
# at a time (as many as JOBS unless given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-coverage}
jobs=${JOBS:-$(nproc)}
[ "${SETUP:-1}" = 0 ] || "$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
BUILD_DIR="$build" JOBS="$jobs" "$root/scripts/build.sh" -DRECOMP_COVERAGE=ON -DRECOMP_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1"

# The tests that play the whole program on the synthetic game: the suites of
# game_synthetic_tests that run it (a new road's suite joins them here).
whole_game='^Synthetic(Game|Campaign|OneComputer|Scripts|Orders|Controls|Effects|PolygonKinds|SaveOverlay'
whole_game+='|PasswordPrompt|PrepPages|DamagedSaves|LibraryModels|EngineModels|FileObjects|Readme|ImageRules|Launcher|Turns'
whole_game+='|FrontEnd|Previews|DisplayPages|StartChecks'
whole_game+='|Rules'
whole_game+=')\.'
if [ "${1:-}" = --whole-game ]; then
  shift
  set -- -R "$whole_game" "$@"
fi

# The counters slow the code down several times over, and a whole-game run
# at the Glide screen's full size then passes the watchdog's usual bound of
# processor time.
export RECOMP_TEST_SECONDS="${RECOMP_TEST_SECONDS:-240}"

# Counters of an earlier run would be added to this one's.
find "$build" -name '*.gcda' -delete
status=0
tests=(ctest --test-dir "$build" -j "${TEST_JOBS:-$jobs}" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # A display that doesn't reset itself between clients (see test.sh).
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${tests[@]}" > "$build/coverage-tests.log" || status=$?
else
  "${tests[@]}" > "$build/coverage-tests.log" || status=$?
fi
[ "$status" = 0 ] || echo "some tests failed (see $build/coverage-tests.log); listing what ran anyway"

# The game's code is what game/ builds into its libraries (not its tests);
# each object's notes file gives its functions and lines with their counts.
find "$build/game" -name '*.gcno' -path '*game_*.dir/*' ! -path '*_tests.dir/*' -print0 |
  (cd "$build" && xargs -0 -n 64 gcov --json-format --stdout 2>/dev/null) |
  python3 "$root/scripts/coverage-report.py" "$root" "$build" "$build"
echo "never run: $(wc -l < "$build/routines-never-run.txt") of the game's routines ($build/routines-never-run.txt)," \
  "$(wc -l < "$build/functions-never-run.txt") functions in all ($build/functions-never-run.txt)"
