#!/usr/bin/env bash
# sumforge-backup.timer and its service as the Debian package ships them, without a running
# systemd: systemd-analyze verifies both, the service's exposure from `systemd-analyze security
# --offline=yes` is at most 1.1, and it backs up the server's journal into its state folder,
# keeping the newest 14.
# Usage: backup_timer_test.sh DEB
set -euo pipefail
deb=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
service=sumforge-backup.service
timer=sumforge-backup.timer
root="$work/root"
dpkg -x "$deb" "$root"
units="$root/lib/systemd/system"
for unit in $service $timer; do [ -f "$units/$unit" ] || fail "the package lacks /lib/systemd/system/$unit"; done
# systemd-analyze --root needs the targets that every unit is ordered with: the host's.
for folder in /lib/systemd/system /usr/lib/systemd/system; do
  for target in "$folder"/*.target "$folder"/*.slice; do
    [ -e "$target" ] && cp -n "$target" "$units/"
  done
done
for unit in $service $timer; do
  verified=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" "$units/$unit" 2>&1) ||
    fail "systemd-analyze verify $unit: $verified"
  [ -z "$verified" ] || fail "systemd-analyze verify warns of $unit: $verified"
done
security=$(systemd-analyze security --offline=yes --root="$root" "$service" 2>&1) || fail "systemd-analyze security: $security"
exposure=$(sed -nE "s/.*Overall exposure level for $service: ([0-9]+\.[0-9]+).*/\1/p" <<<"$security")
[ -n "$exposure" ] || fail "no exposure level in: $security"
awk -v exposure="$exposure" 'BEGIN { exit !(exposure <= 1.1) }' ||
  fail "exposure $exposure, above 1.1: $(grep '✗' <<<"$security")"
grep -qx 'OnCalendar=daily' "$units/$timer" || fail "the timer is not daily"
grep -qx 'Environment=SUMFORGE_JOURNAL=/var/lib/sumforge/journal.sqlite' "$units/$service" ||
  fail "the backup is not of the server's journal"
command=$(sed -n 's/^ExecStart=//p' "$units/$service")
[ "$command" = "/usr/bin/sumforge backup --folder /var/lib/sumforge/backups --keep 14" ] ||
  fail "the service runs: $command"

# Its command, in a scratch state folder with 14 backups of earlier days: the newest 14 stay.
state="$work/state"
mkdir -p "$state/backups"
env -i PATH=/usr/bin:/bin HOME="$state" SUMFORGE_JOURNAL="$state/journal.sqlite" "$root/usr/bin/sumforge" log > /dev/null
for day in $(seq -w 10 23); do : > "$state/backups/sumforge-2026-12-${day}T021500Z.zip"; done
: > "$state/backups/notes.txt"
env -i PATH=/usr/bin:/bin HOME="$state" SUMFORGE_JOURNAL="$state/journal.sqlite" \
  "$root/usr/bin/sumforge" backup --folder "$state/backups" --keep 14 > "$work/backup.out" ||
  fail "the service's backup: exit $?"
kept=$(find "$state/backups" -name 'sumforge-*.zip' | wc -l)
[ "$kept" -eq 14 ] || fail "$kept backups kept, not 14"
[ ! -e "$state/backups/sumforge-2026-12-10T021500Z.zip" ] || fail "the oldest backup stayed"
[ -e "$state/backups/sumforge-2026-12-11T021500Z.zip" ] || fail "a backup among the newest 14 went"
[ -e "$state/backups/notes.txt" ] || fail "a file that is no backup was removed"
echo "backup_timer_test: ok"
