#!/bin/sh
# The tree's C and C++ files against .clang-format: lists each file clang-format would change and
# fails (clang-format --dry-run -Werror). With --fix, formats them in place instead (make format).
# CLANG_FORMAT names the binary (default: clang-format).
set -eu
cd "$(dirname "$0")/../.."
mode="--dry-run -Werror"
[ "${1:-}" = --fix ] && mode="-i"
find app screen input env assets pc host tools tests bench \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z |
  xargs -0 "${CLANG_FORMAT:-clang-format}" $mode
