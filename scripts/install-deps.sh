#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# As root it runs apt-get for whatever is missing; otherwise it prints the one line to run.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libsdl2-dev
  libsdl2-gfx-dev hershey-fonts-data console-setup-linux
  xvfb xauth xdotool imagemagick
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
