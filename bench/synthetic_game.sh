#!/bin/bash
# The synthetic game's mission, measured by hand (never by the test suite):
# the frames a second of the in-game screen with its 3D view at window
# scales 1, 4 and 6, drawn by the processor and by OpenGL, and the time the
# computer side's turn takes. Needs the native build (build/) and, for
# OpenGL, a display (run it under xvfb-run -a without one).
#
#   bench/synthetic_game.sh [seconds of in-game frames, default 5]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=$here/build/game/game_synthetic_tests
seconds=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" --write-game "$work/game" > /dev/null

# The road to the in-game screen of the add-on's first mission, each batch
# of input taken once the game has drawn a frame after the one before.
to_game="click:320,430 frame click:320,430 frame click:320,240 frame move:324,210 frame click:324,210 frame"
to_game+=" click:324,210 frame click:260,430 frame click:520,430 frame frame"
end_turn="click:613,329 frame frame"
go_on="click:320,240 frame frame"

# Each output line with the seconds since the epoch in front of it.
stamped() { while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done; }

run() {
  local renderer=$1 scale=$2 script=$3
  local -a env=(RECOMP_OUT="$work" RECOMP_SCALE="$scale" RECOMP_GLIDE="$renderer" RECOMP_SCRIPT="$script")
  [ "$renderer" = cpu ] && env+=(RECOMP_HEADLESS=1)
  env "${env[@]}" "$program" --run-game "$work/game" --addon 2>&1 | stamped
}

echo "in-game screen, $seconds seconds of frames"
for renderer in cpu gpu; do
  for scale in 1 4 6; do
    if [ "$renderer" = gpu ] && [ -z "${DISPLAY:-}" ]; then
      echo "$renderer, scale $scale: no display for OpenGL"
      continue
    fi
    rate=$(run "$renderer" "$scale" "$to_game fps wait:$seconds fps quit" |
           grep 'frames a second' | tail -1 | cut -d' ' -f2)
    echo "$renderer, scale $scale: $rate frames a second"
  done
done

# The computer side plays in the first round's end of turn (the deployment
# round has none): from the click that ends the player's turn to the turn
# screen after the computer's turn, which the two peeks bracket.
out=$(run cpu 1 "$to_game $end_turn $go_on peek:4fea54 $end_turn peek:4fea54 quit")
start=$(grep 'peek 4fea54' <<< "$out" | sed -n 1p | cut -d' ' -f1)
end=$(grep 'peek 4fea54' <<< "$out" | sed -n 2p | cut -d' ' -f1)
echo "the end of the first round's turn with the computer side's turn: $(echo "$end - $start" | bc) seconds"
