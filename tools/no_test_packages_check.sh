#!/bin/bash
# No-test-packages check: the program must configure and build without any test or benchmark
# package, as on a machine where only `tools/setup.sh run` was done. Needs no network.
#
# Configures the way `make run` does, in a scratch build directory, with every package the tests
# and benchmarks look for hidden from CMake (CMAKE_DISABLE_FIND_PACKAGE_<name>; pkg-config, behind
# which libvterm and ncurses are found, with them), then builds the program and its SDL plug-in
# and checks `--version`. A configure step that asks for a test package fails here in seconds.
#   tools/no_test_packages_check.sh [scratch build directory, default: a temporary one]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "no-test-packages check: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

if [ $# -gt 0 ]; then
  build=$1
else
  build=$(mktemp -d /var/tmp/quorvelin-no-test-packages.XXXXXX)
  trap 'rm -rf "$build"' EXIT
fi

# Packages the test and benchmark trees ask for (found in their CMake files) beside the known
# ones, less those the program's own directories need too.
find_packages() {
  find "$@" \( -name CMakeLists.txt -o -name '*.cmake' \) -exec \
    sed -n 's/.*find_package(\([A-Za-z0-9_]*\).*/\1/p' {} + 2>/dev/null | sort -u
}
program_dirs=()
for d in app screen input env assets pc host; do
  [ -d "$repo/$d" ] && program_dirs+=("$repo/$d")
done
hidden=$( (printf '%s\n' GTest GMock benchmark PkgConfig Curses Valgrind
  find_packages "$repo/tests" "$repo/bench") | sort -u |
  comm -23 - <(find_packages "${program_dirs[@]}"))
flags=()
for p in $hidden; do flags+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done
say "hidden from CMake: $(echo $hidden)"

start=$SECONDS
out=$(cmake -S "$repo" -B "$build" -G Ninja "${flags[@]}" 2>&1) || {
  echo "$out" >&2
  fail "configure needs a test or benchmark package"
}
say "configured in $((SECONDS - start)) s"
out=$(cmake --build "$build" --target quorvelin sdl_plugin 2>&1) || {
  echo "$out" | tail -40 >&2
  fail "the program does not build without the test packages"
}
"$build/quorvelin" --version | grep -q '^quorvelin [0-9]' || fail "the built program gives no version"
say "passed in $((SECONDS - start)) s"
