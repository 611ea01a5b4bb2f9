#!/bin/bash
# Takes the window screenshots the README shows: quorvelin --window under Xvfb, driven through
# xdotool like a user: the main menu, a form being filled in, the sound panel half way up and the
# exit screen. The PNGs are the window's own screenshots (Print Screen), 720x400.
#   tests/host/window/take_screenshots.sh [path/to/quorvelin] [output directory]
# Needs xvfb-run and xdotool. Timings are for an idle machine; the panel shot aims at the middle
# of its 112-frame glide (1.6 s).
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  quorvelin=$2
  work=$3
  cd "$work"
  "$quorvelin" --window --screenshot-dir "$work" 2>"$work/stderr.txt" &
  pid=$!
  window=$(xdotool search --sync --name '^Quorvelin$' | head -n 1)
  xdotool windowfocus --sync "$window"
  press() { xdotool key --delay 80 "$@"; }
  typeText() { xdotool type --delay 90 "$1"; }
  shot() {
    local before after
    before=$(find "$work" -maxdepth 1 -name 'quorvelin-*.png' | wc -l)
    press Print
    for _ in $(seq 50); do
      after=$(find "$work" -maxdepth 1 -name 'quorvelin-*.png' | wc -l)
      [ "$after" -gt "$before" ] && break
      sleep 0.1
    done
    [ "$after" -gt "$before" ] || { echo "no screenshot for $1" >&2; exit 1; }
    mv "$(ls -t "$work"/quorvelin-*.png | head -n 1)" "$work/shot-$1.png"
  }
  sleep 2
  press Return  # the sound question: yes
  sleep 4
  shot menu
  press 1  # Reviewer
  sleep 3
  typeText "Night Owl"
  press Return
  typeText "Jane Doe"
  press Return
  typeText "23"
  sleep 0.5
  shot form
  press ctrl+s
  sleep 0.8
  shot sound-panel
  sleep 1.5
  press Escape  # the panel glides away
  sleep 2.5
  press Escape  # cancel the form
  sleep 3.5
  press Escape  # leave: the exit screen
  sleep 3.2  # the credits are still rising: the program ends when they have settled
  shot exit
  status=0
  wait "$pid" || status=$?
  echo "quorvelin ended with exit code $status" >&2
  exit "$status"
fi

quorvelin=$(realpath "${1:-build/quorvelin}")
out=$(realpath "${2:-docs}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A sound card the program finds, without a sound device on the machine.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$quorvelin" "$work"
mkdir -p "$out"
for name in menu form sound-panel exit; do
  cp "$work/shot-$name.png" "$out/window-$name.png"
done
echo "screenshots written to $out/window-{menu,form,sound-panel,exit}.png"
