#!/usr/bin/env bash
# Installs the Debian packages a task needs:
#   scripts/install-deps.sh play   building and playing the programs (make play, make config)
#   scripts/install-deps.sh dist   that, and what kxsim, the icon, the manual pages and the Debian
#                                  package need (make install, make package), no test tools
#   scripts/install-deps.sh [test] all of that, and what the tests, benchmarks, fuzzers and
#                                  linters need
#   scripts/install-deps.sh web    what playing needs, and the web page's build and browser
#                                  tests (emscripten, Chromium, node and npm; Xvfb, xdotool and
#                                  ImageMagick for the window that hosts a page's game)
# As root it runs apt-get for whatever is missing; otherwise it prints the one line to run.
# With --list after the task, it only prints the task's packages, one a line.
set -euo pipefail

task=${1:-test}
list=${2:-}
play_packages=(
  cmake g++ make
  libsdl2-dev zlib1g-dev
  libsdl2-gfx-dev hershey-fonts-data console-setup-linux
  libqrcodegen-dev
  pkg-config libwebsockets-dev libssl-dev libwebsockets-evlib-ev
)
dist_packages=(libpng-dev imagemagick dpkg-dev file)
test_packages=(
  clang-format clang-tidy shellcheck git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils
  clang libclang-rt-14-dev
  openssl
  libzbar-dev
  nftables vde-switch vde-wirefilter
  lintian desktop-file-utils appstream man-db systemd
  pyflakes3 tidy
)
web_packages=(emscripten chromium python3 zbar-tools xvfb xauth xdotool imagemagick)
# Node and npm, for the page's libraries, the browser tests and ESLint (make lint). A node of
# its own (not Debian's) brings its own npm, which Debian's would clash with.
node_packages=()
command -v node >/dev/null || node_packages+=(nodejs)
command -v npm >/dev/null || node_packages+=(npm)
case "$task" in
  play) packages=("${play_packages[@]}") ;;
  dist) packages=("${play_packages[@]}" "${dist_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${dist_packages[@]}" "${test_packages[@]}"
                  "${node_packages[@]}") ;;
  web) packages=("${play_packages[@]}" "${web_packages[@]}" "${node_packages[@]}") ;;
  *) echo "usage: $0 [play|dist|test|web]" >&2; exit 2 ;;
esac

if [ "$list" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
