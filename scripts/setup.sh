#!/usr/bin/env bash
# Installs what the build needs from Debian's archive, when it is missing;
# arguments name more packages (the fuzz build's).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  gcc-mingw-w64-i686 clang-16 xorriso openssl libzydis-dev
  libsdl2-dev libsdl2-2.0-0 libstb-dev zlib1g-dev libgl1 libglx-mesa0 libgl1-mesa-dri xvfb xauth
  # The launcher's folder and file choosers.
  zenity
  # The Windows program, cross-built and tested under Wine.
  g++-mingw-w64-x86-64-posix googletest libz-mingw-w64-dev wine64
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
