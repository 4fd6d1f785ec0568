#!/usr/bin/env bash
# Runs the README's test command on Debian 13 (trixie): makes a minbase chroot with debootstrap in
# build-debian13/, puts a clean clone of the checkout's HEAD in it, runs scripts/test.sh there as
# root, and then builds the whole tree with clang++ there, warnings as errors. Needs root.
#
# The chroot gets a git clone of the commit checked out here: uncommitted changes are not tested.
# The mirror is the one of this system's own apt sources, read at every run. The debootstrapped
# base is kept as a tarball in build-debian13/ so that a second run skips debootstrap; the chroot
# itself, its packages and its clone are made anew at every run. --fresh drops the tarball first.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
suite=trixie
dir="$top/build-debian13"
root="$dir/root"
base="$dir/base-$suite.tar"

fresh=0
case "${1:-}" in
  "") ;;
  --fresh) fresh=1 ;;
  *) echo "debian13.sh: unknown argument '$1'; give none, or --fresh to debootstrap anew" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "debian13.sh: debootstrap and chroot need root; run it with sudo" >&2; exit 2; }

# The first URI of the system's apt sources that is not a security suite's: the deb822 file of
# Debian 12 on, else the one-line list.
mirror() {
  local file=/etc/apt/sources.list.d/debian.sources
  if [ -r "$file" ]; then
    awk 'function flush() { if (uri != "" && suites !~ /-security/ && found == "") found = uri; uri = ""; suites = "" }
         /^[ \t]*$/ { flush(); next }
         $1 == "URIs:" { uri = $2 }
         $1 == "Suites:" { suites = $0 }
         END { flush(); print found }' "$file"
  elif [ -r /etc/apt/sources.list ]; then
    sed -n 's/^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\?\([^ \t]\+\)[ \t]\+\([^ \t]\+\).*/\2 \3/p' /etc/apt/sources.list |
      awk '$2 !~ /-security/ { print $1; exit }'
  fi
}

# Every mount under the chroot, deepest first.
mounts_under_root() {
  awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}
unmount_all() {
  local m
  for m in $(mounts_under_root); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

start=$SECONDS
elapsed() { echo "$((SECONDS - start)) s"; }

if ! command -v debootstrap >/dev/null; then
  echo "== installing debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi
uri=$(mirror)
[ -n "$uri" ] || { echo "debian13.sh: no Debian mirror in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list" >&2; exit 2; }

# A chroot of an earlier run: its mounts go first (a run that was killed hard leaves them), and it
# is removed only when nothing is mounted in it, and never across into another file system.
mkdir -p "$dir"
unmount_all
if [ -n "$(mounts_under_root)" ]; then
  echo "debian13.sh: $root still has mounts ($(mounts_under_root | tr '\n' ' ')); unmount them by hand" >&2
  exit 1
fi
rm -rf --one-file-system "$root"
[ "$fresh" = 0 ] || rm -f "$base"

if [ -s "$base" ]; then
  echo "== Debian 13 base from $base"
  mkdir "$root"
  tar -xf "$base" -C "$root"
else
  echo "== debootstrap $suite (minbase) from $uri"
  debootstrap --variant=minbase "$suite" "$root" "$uri" >"$dir/debootstrap.log" 2>&1 ||
    { tail -n 30 "$dir/debootstrap.log"; echo "debian13.sh: debootstrap failed; see $dir/debootstrap.log" >&2; exit 1; }
  tar -cf "$base.part" -C "$root" . && mv "$base.part" "$base"
  echo "== debootstrap done after $(elapsed)"
fi
[ ! -e /etc/resolv.conf ] || cp -L /etc/resolv.conf "$root/etc/resolv.conf"  # the host names for apt

# The clone: the commit checked out here, detached, with no link back to this checkout.
commit=$(git -C "$top" rev-parse HEAD)
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  echo "debian13.sh: the checkout has uncommitted changes; they are not tested (the chroot has a clone of $commit)" >&2
fi
git clone -q --no-checkout --no-hardlinks "$top" "$root/src/k40eedi"
git -C "$root/src/k40eedi" checkout -q --detach "$commit"
git -C "$root/src/k40eedi" remote remove origin

# /dev is a tmpfs of its own with the usual devices, and /dev/pts a devpts instance of its own
# for the terminals of tmux, rather than the system's /dev bound in: a chroot that a run killed
# hard leaves mounted then holds nothing that removing build-debian13/ could take from the system.
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=0755,nosuid k40-debian13-dev "$root/dev"
for device in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
  read -r name major minor <<<"$device"  # the kernel's own device numbers
  mknod -m 0666 "$root/dev/$name" c "$major" "$minor"
done
mkdir "$root/dev/pts" "$root/dev/shm"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
ln -s fd/0 "$root/dev/stdin"
ln -s fd/1 "$root/dev/stdout"
ln -s fd/2 "$root/dev/stderr"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 k40-debian13-pts "$root/dev/pts"  # gid 5: tty
mount -t tmpfs -o mode=1777,nosuid,nodev k40-debian13-shm "$root/dev/shm"

# A clean environment inside: the terminal type, the jobs and the proxy of this one, a locale every
# Debian 13 has.
in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 ${TERM:+TERM=$TERM} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${K40_JOBS:+K40_JOBS=$K40_JOBS} \
    ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} \
    bash -c "cd /src/k40eedi && $1"
}
# git, as a technician who cloned the sources has it: --version then names the commit, as here.
echo "== git in the chroot"
in_chroot 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git >/dev/null'
echo "== scripts/test.sh on Debian 13 (commit $commit)"
in_chroot scripts/test.sh
echo "== the suite passed on Debian 13 after $(elapsed)"
echo "== the whole tree with clang++ on Debian 13 (build-clang, preset clang)"
in_chroot 'scripts/build.sh clang >build-clang.log 2>&1 || { tail -n 60 build-clang.log; exit 1; }'
echo "== Debian 13: the suite and the clang++ build passed after $(elapsed)"
