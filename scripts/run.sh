#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game. Arguments go to the
# program (a game folder or disc image, --play, --scale=2, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/app/morvanteth" "$@"
