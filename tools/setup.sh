#!/bin/sh
# Installs the Debian packages the build needs, when they are missing.
#   tools/setup.sh run   - what building and running the program needs
#   tools/setup.sh test  - that, plus what the tests, fuzzers, benchmarks and CI's checks need
#   tools/setup.sh web   - what building the web page needs
#   tools/setup.sh deb   - what building the Debian package needs (make deb)
set -eu
mode=${1:-run}

# cmake, ninja-build, g++: the build.  libcli11-dev: the command line.  libsdl2-dev: the window and
# the audio output.  console-data: the CP437 8x16 font of the window and the screen previews.
# zlib1g-dev: the compressed font and PNG pictures.
run_packages="cmake ninja-build g++ libcli11-dev libsdl2-dev zlib1g-dev console-data"
# libgtest-dev, libgmock-dev: unit tests.  libbenchmark-dev: bench/.  libvterm-dev: the terminal
# renderer's tests run its output through a terminal emulator.  tmux: end-to-end runs in a real
# terminal.  sox: measures recorded music.  clang, libclang-rt-14-dev: fuzz targets.  xvfb: window
# screenshots.  valgrind: instruction counts in bench/.  libncurses-dev: the renderer's reference in
# bench/.  xdotool: drives the window in its tests.  debootstrap: tools/fresh_machine_check.sh.  man-db, desktop-file-utils: the manual page and the
# menu entry are checked as installed.  libmicrohttpd-dev, pkgconf: the receiver's plug-in
# (--receive; the program builds without it).  curl: the receiver's tests send with it.  nginx:
# the receiver's tests and benchmark put it in front of the receiver and beside it.
# openssh-server, openssh-client: the door's test behind a real sshd.  clang-format: the formatting
# check.  python3: the include, art and layout checks.
test_packages="libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux sox clang libclang-rt-14-dev xvfb valgrind libncurses-dev xdotool debootstrap man-db desktop-file-utils libmicrohttpd-dev pkgconf curl nginx openssh-server openssh-client clang-format python3"

# ---- the Debian package (make deb; CI builds it) ----
# debhelper, dpkg-dev: build the package with dh.  fakeroot, devscripts: the usual package tools
# (debuild, dch for a new version's changelog entry).  lintian: checks the package.
deb_packages="debhelper dpkg-dev devscripts fakeroot lintian"
# ---- end of the Debian package ----

# ---- the web page (make web, make test-web) ----
# emscripten: compiles the program for the browser.  nodejs: runs Emscripten's tools, the page's
# test server and its tests.  node-terser: minifies the site's scripts.  chromium: the headless
# browser the tests drive.
web_packages="emscripten nodejs node-terser chromium"
# ---- end of the web page ----

packages=$run_packages
[ "$mode" = test ] && packages="$packages $test_packages"
case $mode in test | deb) packages="$packages $deb_packages" ;; esac
case $mode in test | web) packages="$packages $web_packages" ;; esac

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing Debian packages:$missing"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo=sudo; else
    echo "error: packages missing ($missing) and not running as root; install them and retry" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q >/dev/null
$sudo apt-get install -y -q --no-install-recommends $missing >/dev/null
