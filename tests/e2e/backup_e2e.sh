#!/usr/bin/env bash
# A backup taken while `sumforge serve` and `sumforge make` write to the journal, restored into a
# fresh state folder: it holds every set written before the backup began, byte for byte, the
# teachers' accounts with it, and SQLite finds both whole. Then restore refuses a damaged backup
# and one of a newer format, and leaves the journal as it was.
# Usage: backup_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
e2e_cleanup() { rm -rf "$work"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
journal="$work/state/journal.sqlite"
export SUMFORGE_JOURNAL="$journal"
mkdir -m 700 "$work/state"
printf 'a long password\na long password\n' | "$bin/sumforge" teacher add ada > /dev/null

(cd "$work" && exec "$bin/sumforge" serve --listen 127.0.0.1:0 > "$work/serve.out" 2> "$work/serve.err") &
server_pid=$!
writers=()
stop_all() {
  touch "$work/stop"
  for pid in "${writers[@]}"; do wait "$pid" 2>/dev/null || true; done
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap 'stop_all; e2e_cleanup' EXIT
for _ in $(seq 1 100); do grep -q "http://" "$work/serve.out" 2>/dev/null && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*/' "$work/serve.out") || fail "the server printed no address"

# The page's Makes as the teacher ada, 5 sheets each, until told to stop.
page_writer() {
  local jar="$work/cookies" form hidden
  curl -fsS -o /dev/null -c "$jar" -b "$jar" -H "Origin: ${url%/}" --data "name=ada&password=a+long+password" \
    "${url}sign-in" || { echo "sign-in failed" > "$work/page.fault"; return; }
  while [ ! -e "$work/stop" ]; do
    form=$(curl -fsS -c "$jar" -b "$jar" "$url") || { echo "page view failed" > "$work/page.fault"; return; }
    hidden=()
    while read -r name value; do hidden+=(--data-urlencode "$name=$value"); done < <(
      grep -o '<input type="hidden"[^>]*>' <<<"$form" | sed -E 's/.*name="([^"]*)".*value="([^"]*)".*/\1 \2/')
    curl -fsS -o /dev/null -c "$jar" -b "$jar" -H "Origin: ${url%/}" "${hidden[@]}" \
      --data "program=whole&operation=add&first_digits=2&second_digits=1&places=1&problems=3&copies=5&owner=Room+4&paper=letter" \
      "${url}make" || { echo "make failed" > "$work/page.fault"; return; }
  done
}
make_writer() {
  local run=0
  while [ ! -e "$work/stop" ]; do
    run=$((run + 1))
    "$bin/sumforge" make whole subtract --digits 2,1 --problems 3 --copies 5 -o "$work/make-$run.prn" \
      > /dev/null 2>> "$work/make.err" || { echo "make run $run: exit $?" > "$work/make.fault"; return; }
  done
}
page_writer &
writers+=($!)
make_writer &
writers+=($!)

sets_now() { sqlite3 -readonly "$journal" "SELECT count(*) FROM printed_set" 2>/dev/null || echo 0; }
# Enough of both writers' sets (the page's begin after its sign-in, which takes a while).
both_wrote() {
  [ "$(sqlite3 -readonly "$journal" "SELECT count(*) >= 40 AND sum(teacher = 'ada') >= 10 AND sum(teacher = '') >= 10
    FROM printed_set WHERE finished" 2>/dev/null)" = 1 ]
}
for _ in $(seq 1 1200); do both_wrote && break; sleep 0.1; done
both_wrote || fail "the writers wrote fewer than 40 sets, 10 each"
# Every set whole before the backup began, as SQLite holds it: every column, its printed bytes too.
dump_sets() {
  sqlite3 -readonly "$1" "SELECT id, printed_at, program, operation, first_digits, second_digits, places, problems,
    seed, sheet, hex(owner), destination, hex(printed), printed_size, key_offset, teacher, fault
    FROM printed_set WHERE id IN ($2) ORDER BY id"
}
before=$(sqlite3 -readonly "$journal" "SELECT max(id) FROM printed_set")
whole=$(sqlite3 -readonly "$journal" "SELECT group_concat(id) FROM printed_set WHERE finished")
dump_sets "$journal" "$whole" > "$work/before.txt"
"$bin/sumforge" backup "$work/backup.zip" > "$work/backup.out" || fail "backup: exit $?"
# The writers went on around the backup (a loaded machine may take a while to show it).
for _ in $(seq 1 300); do [ "$(sets_now)" -gt "$before" ] && break; sleep 0.1; done
[ "$(sets_now)" -gt "$before" ] || fail "the writers stopped: the backup was taken with nothing writing"
stop_all
[ ! -e "$work/page.fault" ] || fail "the page: $(cat "$work/page.fault")"
[ ! -e "$work/make.fault" ] || fail "make: $(cat "$work/make.fault") $(cat "$work/make.err")"
grep -q "the journal and the teachers' accounts" "$work/backup.out" || fail "backup said: $(cat "$work/backup.out")"
[ "$(stat -c %a "$work/backup.zip")" = 600 ] || fail "the backup is readable by others: $(stat -c %a "$work/backup.zip")"

fresh="$work/fresh/journal.sqlite"
SUMFORGE_JOURNAL="$fresh" "$bin/sumforge" restore "$work/backup.zip" > /dev/null || fail "restore: exit $?"
[ "$(sqlite3 "$fresh" 'PRAGMA integrity_check')" = ok ] || fail "the restored journal is damaged"
[ "$(sqlite3 "$work/fresh/teachers.sqlite" 'PRAGMA integrity_check')" = ok ] || fail "the restored accounts are damaged"
dump_sets "$fresh" "$whole" > "$work/after.txt"
[ "$(wc -l < "$work/before.txt")" -ge 40 ] || fail "fewer than 40 whole sets before the backup"
grep -q '|ada|$' "$work/before.txt" && grep -q '|WHOLE|subtract|' "$work/before.txt" ||
  fail "the sets before the backup are not from both the page and make"
cmp -s "$work/before.txt" "$work/after.txt" || fail "the restored journal differs in the sets written before the backup"
[ "$(sqlite3 "$fresh" "SELECT count(*) FROM printed_set WHERE id <= $before")" -eq "$before" ] ||
  fail "the restored journal lacks some of the $before sets begun before the backup"
SUMFORGE_JOURNAL="$fresh" "$bin/sumforge" teacher list | grep -q '^ada ' || fail "the restored accounts lack ada"
SUMFORGE_JOURNAL="$fresh" "$bin/sumforge" reprint 1 -o "$work/restored-1.prn" > /dev/null
"$bin/sumforge" reprint 1 -o "$work/live-1.prn" > /dev/null
cmp -s "$work/live-1.prn" "$work/restored-1.prn" || fail "set 1 reprints otherwise from the restored journal"

status=0
SUMFORGE_JOURNAL="$fresh" "$bin/sumforge" restore "$work/backup.zip" > /dev/null 2> "$work/again.err" || status=$?
[ "$status" -eq 2 ] && grep -q "is there already: --force" "$work/again.err" ||
  fail "a restore over a journal without --force: exit $status, $(cat "$work/again.err")"

# Refused, with nothing changed: a backup with a byte changed, and one made by a newer Sumforge.
refused() {
  local backup=$1 says=$2 status=0
  cp "$fresh" "$work/kept.sqlite"
  SUMFORGE_JOURNAL="$fresh" "$bin/sumforge" restore --force "$backup" > /dev/null 2> "$work/refused.err" || status=$?
  [ "$status" -eq 2 ] || fail "restore of $backup: exit $status, not 2"
  grep -q "$says" "$work/refused.err" || fail "restore of $backup said: $(cat "$work/refused.err")"
  cmp -s "$fresh" "$work/kept.sqlite" || fail "a refused restore changed the journal"
}
cp "$work/backup.zip" "$work/damaged.zip"
size=$(stat -c %s "$work/damaged.zip")
printf '\xff\xff\xff\xff' | dd of="$work/damaged.zip" bs=1 seek=$((size / 3)) conv=notrunc status=none
refused "$work/damaged.zip" "damaged\|not a whole"
mkdir "$work/newer"
cp "$work/fresh/journal.sqlite" "$work/newer/journal.sqlite"
sqlite3 "$work/newer/journal.sqlite" "PRAGMA user_version = 999"
SUMFORGE_JOURNAL="$work/newer/journal.sqlite" "$bin/sumforge" backup "$work/newer.zip" > /dev/null
refused "$work/newer.zip" "newer Sumforge"
echo "backup_e2e: ok"
