#!/bin/bash
# The synthetic game's mission, measured by hand (never by the test suite).
#
# The in-game screen with its 3D view at window scales 1, 4 and 6, drawn by
# the processor and by OpenGL, with the view standing still and with the
# camera moving (the panel's next-unit button clicked every frame, so that
# the 3D view is drawn anew each frame): the frames a second and the share
# of the time asleep at the game's own 30 frames a second, which the cap
# hides, and the frames a second in the frame limiter's 60 mode. Then the
# computer side's turn itself: the time its whole turn takes, as the game
# times the call that plays it, and how much of that it sleeps between the
# frames of its units' moves. Needs the native build (build/) and, for
# OpenGL, a display (run it under xvfb-run -a without one). The game asks
# for 30 frames a second in the deployment round's view and for 20 in the
# camera's moves; the 60 mode doubles only the 30. The computer side's turn
# is measured on the mission and on larger ones with 20, 60 and 100 units a
# side (the unit table holds 200 units).
#
#   bench/synthetic_game.sh [seconds of in-game frames a run, default 5]
#
# SYNTHETIC_GAME names another build of game_synthetic_tests to measure.
#
# A run that fails is named (renderer, scale, what it measured) with the end
# of its output, and the script goes on with the others; it exits with 1
# when any failed.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=${SYNTHETIC_GAME:-$here/build/game/game_synthetic_tests}
seconds=${1:-5}
case $seconds in '' | *[!0-9]*) echo "the seconds are a whole number, not \"$seconds\"" >&2; exit 2 ;; esac
[ -x "$program" ] || { echo "no $program: build the target game_synthetic_tests first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$program" --write-game "$work/game" > "$work/write.txt" 2>&1 || {
  echo "writing the game folder failed:" >&2
  tail -20 "$work/write.txt" >&2
  exit 1
}

# The road to the in-game screen of the add-on's first mission (its
# deployment round, where the game asks for 30 frames a second), each batch
# of input taken once the game has drawn a frame after the one before. A
# click on the next page lies a few pixels off the one before: two quick
# clicks on one spot are a double click, which those pages do not take. The
# turn screen on the way passes itself on: one player plays one side.
to_game="click:320,430 frame click:326,430 frame move:324,210 frame click:324,210 frame"
to_game+=" click:324,210 frame click:260,430 frame click:520,430 frame frame"
# The first round: the deployment round ended (the turn screen passes
# itself on), the tank moved and the howitzer's attack on the computer
# side's scout, then the end of the player's turn, after which the computer
# side plays.
end_turn="click:613,329 frame frame"
first_round="$end_turn click:320,240 frame frame click:160,240 frame frame frame frame"
first_round+=" click:280,300 frame frame frame frame frame $end_turn frame frame"

# The script that stands still for the seconds, and the one that moves the
# camera every frame, 30 frames for each second. Each move is the game's own
# camera sequence, which asks for 20 frames a second.
still() { echo "$to_game fps wait:$seconds fps quit"; }
moving() {
  local steps=""
  for ((i = 0; i < seconds * 30; ++i)); do steps+=" click:613,205 frame"; done
  echo "$to_game fps$steps fps quit"
}

# run WHAT RENDERER SCALE SCRIPT [PROGRAM ARGUMENTS...]: the run's output in
# $out; a failed run (no end by the script) is reported and gives 1.
run() {
  local what=$1 renderer=$2 scale=$3 script=$4
  shift 4
  local -a env=(RECOMP_OUT="$work" RECOMP_SCALE="$scale" RECOMP_GLIDE="$renderer" RECOMP_SCRIPT="$script")
  [ "$renderer" = cpu ] && env+=(RECOMP_HEADLESS=1)
  out=$(env "${env[@]}" "$program" --run-game "$work/game" --addon "$@" 2>&1)
  local code=$?
  if [ $code -ne 0 ] || ! grep -q "the script ended the run" <<< "$out"; then
    {
      echo "the run failed: $renderer, scale $scale, $what (exit code $code${*:+, arguments $*})"
      echo "  script: $script" | cut -c1-300
      echo "  the end of its output:"
      tail -15 <<< "$out" | sed 's/^/    /'
    } >&2
    failed=1
    return 1
  fi
}

# The last frame-rate report of $out: "frames-a-second asleep-percent".
rate_of() {
  awk '/ frames a second$/ { fps = $1 } / asleep, / { sub("%", "", $1); asleep = $1 } END { print fps, asleep }' <<< "$out"
}

echo "in-game screen, $seconds seconds of frames a run"
for renderer in cpu gpu; do
  for scale in 1 4 6; do
    if [ "$renderer" = gpu ] && [ -z "${DISPLAY:-}" ]; then
      echo "$renderer, scale $scale: no display for OpenGL"
      continue
    fi
    line="$renderer, scale $scale:"
    for view in still moving; do
      for mode in 30 60; do
        args=()
        [ $mode = 60 ] && args=(--mod=frame_limiter:2)
        script=$([ $view = still ] && still || moving)
        if run "the view $view, the $mode mode" "$renderer" "$scale" "$script" "${args[@]}"; then
          read -r fps asleep <<< "$(rate_of)"
          if [ $mode = 30 ]; then line+=" $view $fps frames a second ($asleep% asleep),"
          else line+=" in the 60 mode $fps;"; fi
        else
          line+=" $view in the $mode mode failed;"
        fi
      done
    done
    echo "${line%[,;]}"
  done
done

# The computer side plays in the first round's end of turn (the deployment
# round has none); the game prints the time of the call that plays its whole
# turn, from its first unit's orders to its last unit's moves.
computer_turn() {
  local what=$1 script=$2
  shift 2
  if run "$what" cpu 1 "$script" "$@"; then
    local turn
    turn=$(grep -m1 "^the computer side's turn took" <<< "$out" | sed "s/^the computer side's turn //")
    echo "$what: ${turn:-the computer side did not play in the first round}"
  fi
}
computer_turn "the computer side's turn, the first mission" "$to_game $first_round quit"

# The same rules on a 32 x 32 map with more units a side, the sides apart:
# the deployment round and the player's first turn ended at once.
"$program" --write-bench-missions "$work/game" > "$work/write.txt" 2>&1 || {
  echo "writing the larger missions failed:" >&2
  tail -20 "$work/write.txt" >&2
  exit 1
}
for units in 20 60 100; do
  computer_turn "the computer side's turn, $units units a side" \
    "$to_game $end_turn $end_turn frame frame quit" --mission=B$units
done
exit $failed
