#!/usr/bin/env bash
# sumforge-serve.service as the Debian package ships it, without a running systemd:
# - systemd-analyze verifies the unit in the unpacked package (its ExecStart and manual page there),
#   its exposure from `systemd-analyze security --offline=yes` is at most 1.1 with an IP address
#   allow list, and it bounds the server's memory and tasks;
# - the server that the unit starts, traced with strace while a set is made and reprinted, uses
#   only system calls and socket families that the unit allows, and writes nowhere but its state
#   folder (ProtectSystem=strict) and /tmp (PrivateTmp);
# - the maintainer scripts, run by dpkg's rules against a scratch root (DPKG_ROOT): install makes
#   the user sumforge and /var/lib/sumforge and enables nothing, an upgrade keeps the
#   administrator's enabling, remove keeps the state, purge deletes it and the units' links (the
#   server's and the backups' timer's).
# Usage: service_test.sh DEB
set -euo pipefail
deb=$(readlink -f "$1")
here=$(readlink -f "$(dirname "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
unit=sumforge-serve.service

root="$work/root"
dpkg -x "$deb" "$root"
for file in lib/systemd/system/$unit usr/lib/sysusers.d/sumforge.conf usr/lib/tmpfiles.d/sumforge.conf \
  etc/default/sumforge; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/default/sumforge "$work/control/conffiles" || fail "/etc/default/sumforge is no conffile"

# systemd-analyze --root needs the targets that every service is ordered with: the host's.
for folder in /lib/systemd/system /usr/lib/systemd/system; do
  for target in "$folder"/*.target "$folder"/*.slice; do
    [ -e "$target" ] && cp -n "$target" "$root/lib/systemd/system/"
  done
done
verified=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" "$root/lib/systemd/system/$unit" 2>&1) ||
  fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify warns: $verified"

security=$(systemd-analyze security --offline=yes --root="$root" "$unit" 2>&1) || fail "systemd-analyze security: $security"
exposure=$(sed -nE "s/.*Overall exposure level for $unit: ([0-9]+\.[0-9]+).*/\1/p" <<<"$security")
[ -n "$exposure" ] || fail "no exposure level in: $security"
awk -v exposure="$exposure" 'BEGIN { exit !(exposure <= 1.1) }' ||
  fail "exposure $exposure, above 1.1: $(grep '✗' <<<"$security")"
grep -q 'IPAddressDeny=.*defines IP address allow list' <<<"$security" ||
  fail "the unit has no IP address allow list: $(grep 'IPAddressDeny=' <<<"$security")"
for bound in MemoryMax TasksMax; do
  grep -qE "^$bound=[0-9]+[KMG]?$" "$root/lib/systemd/system/$unit" || fail "the unit sets no $bound="
done

# What the unit allows, by systemd's own lists.
syscall_names() {
  local entry
  for entry in $(systemd-analyze syscall-filter "$1" | tail -n +2 | grep -v '^ *#'); do
    if [[ $entry == @* ]]; then syscall_names "$entry"; else echo "$entry"; fi
  done
}
filters=$(sed -n 's/^SystemCallFilter=//p' "$root/lib/systemd/system/$unit")
allowed=$(grep -v '^~' <<<"$filters")
denied=$(sed -n 's/^~//p' <<<"$filters")
[ -n "$allowed" ] || fail "the unit has no system call allow list"
LC_ALL=C sort -u <(for group in $allowed; do syscall_names "$group"; done) > "$work/allowed-calls"
LC_ALL=C sort -u <(for group in $denied; do syscall_names "$group"; done) > "$work/denied-calls"
families=$(sed -n 's/^RestrictAddressFamilies=//p' "$root/lib/systemd/system/$unit")
state_dir=/var/lib/sumforge
[ "$(sed -n 's/^StateDirectory=//p' "$root/lib/systemd/system/$unit")" = sumforge ] || fail "StateDirectory is not sumforge"
grep -qx "Environment=SUMFORGE_JOURNAL=$state_dir/journal.sqlite" "$root/lib/systemd/system/$unit" ||
  fail "the unit does not keep the journal in $state_dir"

# The server as the unit starts it: from its state folder, its journal there, as a user of its own
# with no new privileges (nobody, when this test runs as root).
chmod 755 "$work"
run="$work/run"
state="$run/state"
mkdir -p "$state"
as_service=()
if [ "$(id -u)" = 0 ]; then
  chown -R nobody:nogroup "$run"
  as_service=(setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs)
fi
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$state" && exec env -i PATH=/usr/bin:/bin HOME="$state" LANG=C.UTF-8 SUMFORGE_JOURNAL="$state/journal.sqlite" \
  "${as_service[@]}" strace -ff -qq -s 200 -o "$run/trace" "$root/usr/bin/sumforge" serve --listen "127.0.0.1:$port" \
  > "$run/serve.out" 2>&1) &
serve_pid=$!
for _ in $(seq 1 200); do grep -q '^Serving worksheets on' "$run/serve.out" 2>/dev/null && break; sleep 0.05; done
grep -q '^Serving worksheets on' "$run/serve.out" || fail "the traced server did not start: $(cat "$run/serve.out")"
/usr/bin/python3 "$here/make_one_set.py" "http://127.0.0.1:$port" || fail "making a set on the traced server"
# One trace a thread (trace.PID), so that no call is split across lines.
server_trace=$(grep -l '^execve(.*sumforge-serve"' "$run"/trace.* | head -n 1) || fail "sumforge serve started no sumforge-serve"
server_pid=${server_trace##*.}
kill -TERM "$server_pid"
wait "$serve_pid" || fail "the traced server did not stop cleanly: $(cat "$run/serve.out")"
[ -s "$state/journal.sqlite" ] || fail "the traced server kept no journal in its state folder"
cat "$run"/trace.* > "$run/trace"

calls=$(sed -nE 's/^([a-z0-9_]+)\(.*/\1/p' "$run/trace" | LC_ALL=C sort -u)
outside=$(LC_ALL=C comm -23 <(echo "$calls") "$work/allowed-calls")
[ -z "$outside" ] || fail "system calls outside SystemCallFilter=$allowed: $outside"
refused=$(LC_ALL=C comm -12 <(echo "$calls") "$work/denied-calls")
[ -z "$refused" ] || fail "system calls that the unit refuses: $refused"
while read -r family; do
  [ -z "$family" ] || grep -qw "$family" <<<"$families" ||
    fail "a socket of $family, which RestrictAddressFamilies=$families refuses"
done < <(grep -oE 'socket\((AF|PF)_[A-Z0-9]+' "$run/trace" | sed 's/socket(//; s/^PF_/AF_/' | sort -u)
# Paths written: opened to write or create, made, removed or renamed (a folder that is there
# already is no write: a read-only file system answers EEXIST too).
written=$(grep -E '(open(at)?\(.*O_(WRONLY|RDWR|CREAT)|(mkdir|unlink|rename|rmdir)(at|at2)?\()' "$run/trace" |
  grep -v '= -1 EEXIST' | grep -oE '"/[^"]*"' | tr -d '"' | sort -u)
while read -r path; do
  case "$path" in
  "" | "$state" | "$state"/* | /tmp/* | /var/tmp/* | /dev/null) ;;
  *) fail "the server writes $path, outside its state folder" ;;
  esac
done <<<"$written"
# Files of /proc and /dev that the sandbox hides; glibc's malloc does without overcommit_memory,
# and libselinux (which the text-layout library's gio brings) without filesystems: it then takes
# SELinux to be off, as it is in the sandbox.
while read -r path; do
  case "$path" in
  "" | /proc/self/* | /proc/thread-self/* | /proc/[0-9]*/* | /proc/sys/vm/overcommit_memory | /proc/filesystems) ;;
  /dev/null | /dev/zero | /dev/random | /dev/urandom) ;;
  *) fail "the server opens $path, hidden by ProcSubset=pid or PrivateDevices" ;;
  esac
done < <(grep -oE 'open(at)?\([^"]*"/(proc|dev)/[^"]*"' "$run/trace" | grep -oE '"/[^"]*"' | tr -d '"' | sort -u)

# The maintainer scripts on a scratch root, as dpkg runs them.
export DPKG_ROOT="$root" DPKG_MAINTSCRIPT_PACKAGE=sumforge
maintainer_script() {
  DPKG_MAINTSCRIPT_NAME=$1 sh "$work/control/$1" "${@:2}" > "$work/$1.out" 2>&1 ||
    fail "$1 $*: $(cat "$work/$1.out")"
}
wants="$root/etc/systemd/system/multi-user.target.wants/$unit"
timer_wants="$root/etc/systemd/system/timers.target.wants/sumforge-backup.timer"
maintainer_script postinst configure
user=$(grep '^sumforge:' "$root/etc/passwd") || fail "postinst made no user sumforge"
[ "$(cut -d: -f6,7 <<<"$user")" = "$state_dir:/usr/sbin/nologin" ] || fail "the user sumforge: $user"
[ "$(stat -c '%u %a' "$root$state_dir")" = "$(cut -d: -f3 <<<"$user") 700" ] ||
  fail "$state_dir is not the user's own: $(stat -c '%U %a' "$root$state_dir")"
[ ! -e "$wants" ] || fail "postinst enabled the service"
[ ! -e "$timer_wants" ] || fail "postinst enabled the backups' timer"
systemctl --root="$root" enable "$unit" sumforge-backup.timer > /dev/null 2>&1 || fail "systemctl --root enable"
maintainer_script postinst configure 2.0
[ -L "$wants" ] || fail "an upgrade disabled the service"
[ -L "$timer_wants" ] || fail "an upgrade disabled the backups' timer"
echo "a journal" > "$root$state_dir/journal.sqlite"
maintainer_script prerm remove
maintainer_script postrm remove
[ -f "$root$state_dir/journal.sqlite" ] || fail "remove deleted the service's state"
maintainer_script postrm purge
[ ! -e "$root$state_dir" ] || fail "purge left $state_dir"
for link in "$wants" "$timer_wants"; do
  if [ -e "$link" ] || [ -L "$link" ]; then fail "purge left the unit's link $link"; fi
done
echo "ok"
