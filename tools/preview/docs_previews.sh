#!/bin/sh
# Redraws the screen pictures in docs/ from the embedded screens, as the program shows them:
# the main menu with its first item highlighted, and the Reviewer form with the sound hint.
#   tools/preview/docs_previews.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target quorvelin_preview >/dev/null
preview="$build/tools/preview/quorvelin_preview"
mkdir -p "$root/docs"
# The menu line is screen row 23; the program writes the highlighted label in light cyan on red.
"$preview" -o "$root/docs/main-menu.png" --screen MainMenuScreen@1,1 --recolour 1,23,13,0x4B
"$preview" -o "$root/docs/reviewer-form.png" --screen ReviewerFormScreen@1,1 \
  --screen SoundHintScreen@25,19
echo "wrote $root/docs/main-menu.png and $root/docs/reviewer-form.png"
