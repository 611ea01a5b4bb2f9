#!/bin/sh
# Records the music through SDL's file-writing driver and measures the recording with sox: it
# must be sound, not clipped all the time, and repeat exactly after the loop the tune composes
# (and not one order earlier or later). Exits 77 (skipped) when sox is not installed.
#   check_recorded_music.sh RECORDER TIMING_FILE WORK_DIR
set -eu
recorder=$1 timing=$2 work=$3
command -v sox >/dev/null 2>&1 || { echo "sox not installed: skipped"; exit 77; }
mkdir -p "$work"

rate=18050
value() { awk -v k="$1" '$1 == k { print $2 }' "$timing"; }
tick_rate=$(value tick_rate)
tick=$(( (rate + tick_rate / 2) / tick_rate ))   # samples per tick
intro=$(( $(value intro_ticks) * tick ))
loop=$(( $(value loop_ticks) * tick ))
order=$(( loop / $(value loop_orders) ))
window=$(( 8 * rate ))
seconds=$(( (intro + 2 * loop + 20 * rate) / rate ))
echo "loop of $loop samples ($(( loop / rate )) s) after an intro of $intro samples"

"$recorder" "$work/recorded.raw" "$seconds"
raw="-t raw -r $rate -e unsigned-integer -b 8 -c 1"
# The device runs (silent) before the music starts: the music begins with the first sound.
sox $raw "$work/recorded.raw" $raw "$work/music.raw" silence 1 1s 2%

stat() {  # stat FIELD FILE [EFFECTS...]: one figure of sox's stats
  field=$1 file=$2
  shift 2
  sox $raw "$file" -n "$@" stats 2>&1 | awk -v f="$field" 'index($0, f) == 1 { print $NF }'
}
fail() { echo "FAIL: $*"; exit 1; }

samples=$(( $(wc -c < "$work/music.raw") ))
[ "$samples" -ge $(( intro + 2 * loop )) ] || fail "only $samples samples recorded"
level=$(stat "RMS lev dB" "$work/music.raw")
peaks=$(stat "Pk count" "$work/music.raw" |
  awk '{ n = $1; if (sub(/k$/, "", n)) n *= 1000; if (sub(/M$/, "", n)) n *= 1000000; print int(n) }')
echo "RMS level $level dB, $peaks samples at the peak of $samples"
awk -v l="$level" 'BEGIN { exit !(l > -20) }' || fail "too quiet: RMS $level dB"
awk -v p="$peaks" -v n="$samples" 'BEGIN { exit !(p < 0.02 * n) }' ||
  fail "clipped too often: $peaks of $samples samples"

# difference A_START B_START: RMS level in dB of one window minus another.
difference() {
  sox $raw "$work/music.raw" $raw "$work/a.raw" trim "${1}s" "${window}s"
  sox $raw "$work/music.raw" $raw "$work/b.raw" trim "${2}s" "${window}s"
  sox -m -v 1 $raw "$work/a.raw" -v -1 $raw "$work/b.raw" -n stats 2>&1 |
    awk 'index($0, "RMS lev dB") == 1 { print $NF }'
}
for offset in 2 20 40; do
  start=$(( intro + offset * rate ))
  same=$(difference "$start" $(( start + loop )))
  early=$(difference "$start" $(( start + loop - order )))
  late=$(difference "$start" $(( start + loop + order )))
  echo "at $offset s into the loop: one loop later $same dB, one order off $early / $late dB"
  awk -v d="$same" 'BEGIN { exit !(d == "-inf" || d < -40) }' ||
    fail "not the same music one loop later ($same dB)"
  awk -v e="$early" -v l="$late" 'BEGIN { exit !(e > -25 && l > -25) }' ||
    fail "repeats one order off the composed loop ($early / $late dB)"
done
echo "recorded music: OK"
