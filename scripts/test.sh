#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: natively
# in build-test/ (or $TEST_BUILD_DIR), then the Windows program's under Wine
# in build-win/ (or $WIN_BUILD_DIR; WINDOWS=0 leaves the Windows part out).
# The run command's build (build/) has flags of its own and a folder of its
# own, so that neither command rebuilds what the other built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TEST_BUILD_DIR:-$root/build-test}
win_build=${WIN_BUILD_DIR:-$root/build-win}
"$root/scripts/setup.sh"
# The test builds carry no debugging information (it makes compiling the
# translated code about half again as slow), and build the benchmarks as the
# run command does (each runs once as a test, so one that no longer builds
# fails here too). The native build compiles the runtime at -O2, as the
# program is, and the game's code at -O1 (a fifth to a third faster to
# compile); the Windows build the runtime at -O1 and the game's code, which
# the tests under Wine only start and run on the synthetic game, at -Og. The
# native build also checks the bounds of the standard library's containers
# and spans (_GLIBCXX_ASSERTIONS: an index past the end stops the test that
# made it, where it would otherwise read or write a neighbour unseen); it is
# a C++ library's switch, so the C flags go without it.
# ccache finds compiles of other clones of the project too (paths relative to
# the clone). But with an empty cache (a fresh machine, CI) every compile
# misses, and a miss costs a tenth to a fifth again as much as the compile
# alone (ccache hashes the precompiled header and preprocesses the source):
# a build folder first made then compiles without it, and keeps doing so
# (the choice is in its settings), so that it is not rebuilt whole later.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
launcher() {
  [ -f "$1/CMakeCache.txt" ] && return
  local files
  files=$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')
  [ "${files:-0}" = 0 ] && echo "-DRECOMP_CCACHE=OFF"
  return 0
}
BUILD_DIR="$build" "$root/scripts/build.sh" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG -D_GLIBCXX_ASSERTIONS" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DRECOMP_BENCHMARKS=ON -DRECOMP_GAME_OPTIMIZATION=-O1 $(launcher "$build")
# The Windows build runs while the native tests do: those spend most of
# their time asleep in the game's frame pacing, so the compiler takes the
# cores they leave. Its output is shown once it has ended.
win_pid=""
if [ "${WINDOWS:-1}" != 0 ]; then
  win_log="$build/windows-build.log"
  "$root/scripts/build-windows.sh" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DRECOMP_GAME_OPTIMIZATION=-Og $(launcher "$win_build") >"$win_log" 2>&1 &
  win_pid=$!
fi

# Four times as many tests as cores at once: the whole-game runs spend most
# of their time asleep in the game's own frame pacing, so the others fill in
# (on two cores the native tests take two thirds of the time they take with
# twice as many, the Windows ones nine tenths).
jobs=$(( $(nproc) * 4 ))
# The window tests need a display: without one, a virtual one when there is.
# It must not reset itself when its last client leaves (as an X server does
# by default): a window test that connects while it resets is refused, and
# SDL then falls back to a driver that shows nothing, failing that test.
run_native() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$build" --output-on-failure -j "$jobs"
  else
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
  fi
}
native_status=0
run_native || native_status=$?

[ -z "$win_pid" ] && exit "$native_status"
win_build_status=0
wait "$win_pid" || win_build_status=$?
cat "$win_log"
[ "$native_status" = 0 ] || exit "$native_status"
if [ "$win_build_status" != 0 ]; then
  echo "the Windows build failed" >&2
  exit "$win_build_status"
fi
# Wine without a display and with a prefix of its own: no SDL3.dll is
# there, so the window and OpenGL tests skip with their message.
export WINEPREFIX="$win_build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# One server and the prefix's own background programs for the whole run,
# started here: background programs that a test's run starts hold that
# test's output open, and ctest waits for them, holding its slot, until the
# last Wine program of all has ended.
mkdir -p "$WINEPREFIX"
"$wineserver" -p || true
env -u DISPLAY -u WAYLAND_DISPLAY "$wine" wineboot --init >/dev/null 2>&1 || true
# Twice as many at a time again as natively: nothing else runs beside them,
# and the whole-game roads under Wine spend most of their time asleep (on
# two cores eight at a time left the cores mostly idle, 207 s against 147 s
# with sixteen).
status=0
env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$win_build" --output-on-failure -j "$(( jobs * 2 ))" || status=$?
"$wineserver" -k >/dev/null 2>&1 || true
exit "$status"
