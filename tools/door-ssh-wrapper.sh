#!/bin/sh
# Runs the door for a caller who reaches the board through OpenSSH, as its ForceCommand:
#
#   door-ssh-wrapper.sh QUORVELIN SAVE_DIR NODE_DIR [MINUTES]
#
# QUORVELIN is the program, SAVE_DIR where applications are saved, NODE_DIR a directory the
# door's user may write (it keeps one lock file per node, so that callers at the same time get
# different nodes, and each session's DOOR32.SYS in a directory of its own), MINUTES the time a
# caller has (default 60). The caller's login name is their alias; the caller is on standard I/O
# (comm type 0) and gets the UTF-8 screen in their pseudo-terminal's size. Whatever command the
# caller's client asked for is ignored.
set -eu

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 QUORVELIN SAVE_DIR NODE_DIR [MINUTES]" >&2
  exit 2
fi
door=$1
save=$2
nodes=$3
minutes=${4:-60}
case $minutes in '' | *[!0-9]*)
  echo "$0: MINUTES must be a whole number" >&2
  exit 2
  ;;
esac

# The first free node: its lock is held (descriptor 9, inherited by the door) until the session
# ends, however it ends.
node=1
while :; do
  exec 9>>"$nodes/node$node.lock"
  if flock -n 9; then break; fi
  node=$((node + 1))
  if [ "$node" -gt 999 ]; then
    echo "$0: no free node in $nodes" >&2
    exit 1
  fi
done

session=$(mktemp -d "$nodes/session.XXXXXXXX")
trap 'rm -rf "$session"' EXIT
trap 'exit 129' HUP
trap 'exit 143' TERM
trap 'exit 130' INT

user=$(id -un)
# DOOR32.SYS: comm type 0 (local: standard I/O), no handle, no line speed (the connection's own
# pace), the board's name, user record 0, real name and alias, security level, minutes left,
# emulation 1 (ANSI), node.
printf '0\r\n0\r\n0\r\nOpenSSH\r\n0\r\n%s\r\n%s\r\n10\r\n%s\r\n1\r\n%s\r\n' \
  "$user" "$user" "$minutes" "$node" >"$session/DOOR32.SYS"

status=0
"$door" --door "$session/DOOR32.SYS" --save-dir "$save" --charset utf8 || status=$?
exit "$status"
