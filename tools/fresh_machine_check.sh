#!/bin/bash
# Fresh-machine check: does a newcomer's first command work on a new Debian 12, and does the
# package install there?
#   tools/fresh_machine_check.sh [PACKAGE.deb]
#
# Builds a minimal Debian 12 root (debootstrap --variant=minbase bookworm, plus make and git only)
# from the mirror this machine's apt sources name. With a package (`make deb` builds it), first
# installs it there with `apt-get install --no-install-recommends ./PACKAGE.deb`, so that only what
# it depends on comes in, and runs `quorvelin --version`, a whole application as a scripted run and
# `man -w quorvelin`; `apt-get purge` must then leave the root's files as they were. Installed again
# with its recommendations (SDL2 and the font for the window), every library its plug-ins need
# must be there, and removing it must leave none of its files. Then clones
# the committed HEAD of this checkout into the root and runs `make run ARGS=--version` (which must
# print this version) and the package install of `make test` (tools/setup.sh test), which must
# leave nothing missing. Uncommitted changes are not part of the clone's check.
#
# Needs root, and debootstrap (installed with apt when missing). Cached outside the checkout in
# $QUORVELIN_CACHE (default /var/cache/quorvelin): the bootstrapped root as a tarball, downloaded
# only when missing (delete it to refresh), and the .deb files apt fetches inside the root.
# QUORVELIN_MIRROR overrides the mirror; CMAKE_BUILD_PARALLEL_LEVEL, when set, caps the build's jobs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUORVELIN_CACHE:-/var/cache/quorvelin}
suite=bookworm

say() { echo "fresh-machine check: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts)"
package=${1:-}
if [ -n "$package" ]; then
  [ -f "$package" ] || fail "no package $package (make deb builds it)"
  package=$(cd "$(dirname "$package")" && pwd)/$(basename "$package")
fi
head=$(git -C "$repo" rev-parse HEAD) || fail "$repo is not a git checkout"
version=$(sed -n 's/^project(Quorvelin VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || fail "no project VERSION in $repo/CMakeLists.txt"

# The first Debian mirror serving $suite in this machine's apt sources: one-line "deb [options]
# URI suite components" entries in sources.list and *.list, and deb822 stanzas in *.sources.
apt_mirror() {
  local files=() f
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v suite="$suite" '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" && !done) {
        split(uris, u, " "); print u[1]; done = 1
      }
      types = ""; uris = ""; suites = ""
    }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    /^[ \t]*#/ { next }  # a comment line does not end a deb822 stanza
    { sub(/#.*/, "") }
    deb822 && /^[ \t]*$/ { flush(); next }
    deb822 {
      if (match($0, /^[A-Za-z-]+:/)) {
        key = tolower(substr($0, 1, RLENGTH - 1)); value = substr($0, RLENGTH + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
      }
      next
    }
    $1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) ++i; ++i }
      if ($(i + 1) == suite && !done) { print $i; done = 1 }
    }
    END { flush() }' "${files[@]}"
}
mirror=${QUORVELIN_MIRROR:-$(apt_mirror)}
[ -n "$mirror" ] || fail "no mirror for $suite in /etc/apt/sources.list{,.d/}; set QUORVELIN_MIRROR"

if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap \
    >/dev/null || fail "cannot install debootstrap"
fi

arch=$(dpkg --print-architecture)
tarball=$cache/debian-$suite-minbase-make-git-$arch.tar.gz
mkdir -p "$cache/apt-archives/partial"
root=$(mktemp -d /var/tmp/quorvelin-fresh.XXXXXX)
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  rm -f "$root.before" "$root.after" "$root.left"
  # Nothing is removed while anything is still mounted inside the root.
  if ! grep -q " $root/" /proc/mounts; then rm -rf --one-file-system "$root"; else say "left $root (still mounted)"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start=$SECONDS
if [ ! -f "$tarball" ]; then
  say "bootstrapping Debian $suite from $mirror (once; cached in $tarball)"
  include=make,git
  case $mirror in https:*) include=$include,ca-certificates ;; esac
  debootstrap --variant=minbase --include="$include" "$suite" "$root" "$mirror" \
    >"$root.debootstrap.log" 2>&1 || {
    tail -20 "$root.debootstrap.log" >&2
    fail "debootstrap failed (log: $root.debootstrap.log)"
  }
  rm -f "$root.debootstrap.log"
  rm -rf "$root"/var/cache/apt/archives/*.deb
  tar -C "$root" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
else
  say "unpacking $tarball"
  tar -C "$root" -xzf "$tarball"
fi
say "base root ready after $((SECONDS - start)) s"

bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounted+=("$2")
}
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
bind /dev "$root/dev"
bind /dev/pts "$root/dev/pts"
bind "$cache/apt-archives" "$root/var/cache/apt/archives"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# No service starts inside the root while packages install.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

# The committed HEAD of this checkout, as a fresh clone would have it.
git init -q "$root/root/quorvelin"
git -C "$root/root/quorvelin" fetch -q "$repo" HEAD
git -C "$root/root/quorvelin" checkout -q --detach FETCH_HEAD

# The PATH of a user's login shell on Debian (root's leaves out the games folders).
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/games:/usr/games \
    LANG=C.UTF-8 TERM=dumb ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    /bin/sh -c "cd /root/quorvelin && $1" </dev/null
}

# Every file of the root outside what apt and dpkg keep for themselves, to compare before and after.
root_files() {
  in_root 'find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /root -o -path /run \
    -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \) -prune \
    -o -print' | LC_ALL=C sort
}

if [ -n "$package" ]; then
  step=$SECONDS
  say "apt-get install ./$(basename "$package")"
  out=$(in_root 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends man-db' 2>&1) || {
    echo "$out" | tail -20 >&2
    fail "cannot install man-db (for man -w)"
  }
  cp "$package" "$root/tmp/"
  deb=/tmp/$(basename "$package")
  install_package() {
    out=$(in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -q $1 $deb" 2>&1) || {
      echo "$out" | tail -20 >&2
      fail "apt-get install $1 $deb failed"
    }
  }
  purge_package() {
    out=$(in_root "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $1 quorvelin" 2>&1) || {
      echo "$out" | tail -20 >&2
      fail "apt-get purge $1 quorvelin failed"
    }
  }

  # With what it depends on alone (here nothing more than the base system has), the program runs
  # in a terminal, a script or a door.
  root_files >"$root.before"
  install_package --no-install-recommends
  out=$(in_root 'quorvelin --version' 2>&1) && [ "$out" = "quorvelin $version" ] ||
    fail "the installed quorvelin --version printed \"$out\", not \"quorvelin $version\""
  # A whole application, typed by a script: the Reviewer position, three answers, F10, the
  # abbreviation VM, and a key to leave the closing box; the file must hold the answers.
  out=$(in_root 'mkdir -p /tmp/applications && cd /tmp/applications &&
    quorvelin --headless --no-sound --keys "1Vesk<Enter>Vesk Marrow<Enter>19<F10>vm<Enter>x" &&
    cat VM-REV.APP' 2>&1) || {
    echo "$out" | tail -20 >&2
    fail "the installed quorvelin did not write a whole application"
  }
  echo "$out" | grep -q '"Vesk Marrow"' || {
    echo "$out" | tail -20 >&2
    fail "the application written by the installed quorvelin lacks its answers"
  }
  out=$(in_root 'man -w quorvelin' 2>&1) && [ "$out" = /usr/share/man/man6/quorvelin.6.gz ] ||
    fail "man -w quorvelin found \"$out\""
  purge_package ""
  root_files >"$root.after"
  if ! diff "$root.before" "$root.after" >"$root.left"; then
    head -40 "$root.left" >&2
    fail "removing the package changed the root's files (above: < gone, > left behind)"
  fi

  # With its recommendations, as apt installs it by default: every library of its plug-ins is
  # there, and removing it leaves none of its own files.
  install_package ""
  out=$(in_root 'ldd /usr/lib/*/quorvelin/libquorvelin-*.so' 2>&1) || fail "ldd: $out"
  if echo "$out" | grep -q 'not found'; then
    echo "$out" >&2
    fail "a library of a plug-in did not come with the package's recommendations"
  fi
  in_root '[ -f /usr/share/consolefonts/default8x16.psf.gz ]' ||
    fail "the window's font did not come with the package's recommendations"
  own=$(in_root 'dpkg-query -L quorvelin') || fail "dpkg-query -L quorvelin failed"
  purge_package --autoremove
  left=$(in_root "for f in $(echo "$own" | grep -vx "/\." | grep -vxFf "$root.before" | tr '\n' ' '); do
    [ -e \"\$f\" ] && echo \"\$f\"; done; true")
  [ -z "$left" ] || {
    echo "$left" >&2
    fail "removing the package left its own files behind (above)"
  }
  rm -f "$root/$deb"
  say "the package installed, ran and went again after $((SECONDS - step)) s"
fi

step=$SECONDS
say "make run ARGS=--version (commit ${head:0:12})"
out=$(in_root 'make run ARGS=--version' 2>&1) || {
  echo "$out" | tail -40 >&2
  fail "make run ARGS=--version failed on a fresh Debian $suite"
}
echo "$out" | tail -1 | grep -qx "quorvelin $version" || {
  echo "$out" | tail -20 >&2
  fail "make run ARGS=--version did not print \"quorvelin $version\""
}
say "make run printed \"quorvelin $version\" after $((SECONDS - step)) s"

step=$SECONDS
say "tools/setup.sh test"
out=$(in_root 'tools/setup.sh test' 2>&1) || {
  echo "$out" | tail -40 >&2
  fail "tools/setup.sh test failed on a fresh Debian $suite"
}
again=$(in_root 'tools/setup.sh test' 2>&1) || fail "tools/setup.sh test failed when run again"
[ -z "$again" ] || {
  echo "$again" >&2
  fail "packages still missing after tools/setup.sh test"
}
say "tools/setup.sh test installed everything after $((SECONDS - step)) s"
say "passed in $((SECONDS - start)) s"
