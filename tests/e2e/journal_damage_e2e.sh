#!/usr/bin/env bash
# A damaged journal: `sumforge check` finds it whole, then, once 16 bytes of a page of its sets are
# flipped, lists the damage and which sets can still be read; the day's first `make` after it finds
# it by SQLite's quick check, prints its sets all the same and writes nothing into the journal.
# Usage: journal_damage_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export SUMFORGE_JOURNAL="$work/journal.sqlite"
cd "$work"

"$bin/sumforge" make whole multiply --digits 4,3 --problems 99 --copies 60 -o sets.pdf > /dev/null
whole=$("$bin/sumforge" check) || fail "a whole journal: $whole"
[ "$whole" = "journal $SUMFORGE_JOURNAL: whole (SQLite's integrity check finds no problem); 60 sets, each of which can be reprinted" ] ||
  fail "a whole journal: $whole"

# Another day, the log in the file, and the page header of a page of sets flipped.
sqlite3 "$SUMFORGE_JOURNAL" "UPDATE upkeep SET checked_on = '2000-01-01'; PRAGMA wal_checkpoint(TRUNCATE);" > /dev/null
page=$(sqlite3 "$SUMFORGE_JOURNAL" "SELECT pageno FROM dbstat WHERE name = 'printed_set' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 5")
[ -n "$page" ] || fail "no page of sets to damage"
python3 - "$SUMFORGE_JOURNAL" "$page" <<'PY'
import sys
path, page = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as journal:
    journal.seek((page - 1) * 4096 + 8)
    bytes_there = bytearray(journal.read(16))
    journal.seek((page - 1) * 4096 + 8)
    journal.write(bytes(b ^ 0xFF for b in bytes_there))
PY
size_before=$(stat -c %s "$SUMFORGE_JOURNAL")

status=0
"$bin/sumforge" make whole add --digits 3,2 --problems 9 -o more.pdf > make.out 2> make.err || status=$?
[ "$status" = 1 ] || fail "make on a damaged journal exits $status"
[ -s more.pdf ] || fail "the sets are not printed"
grep -q "damaged: SQLite's quick check finds [0-9]* problems\?, so nothing more is written to it" make.err ||
  fail "make's report: $(cat make.err)"

status=0
"$bin/sumforge" check > check.out 2> check.err || status=$?
[ "$status" = 1 ] || fail "check of a damaged journal exits $status"
grep -q "^journal $SUMFORGE_JOURNAL: damaged: SQLite's integrity check finds [0-9]* problems\?:$" check.out ||
  fail "check's report: $(cat check.out)"
grep -q "^Sets: [0-9]* of the [0-9]* listed can be read and reprinted" check.out || fail "check's sets: $(cat check.out)"
grep -q "^Nothing more is written to it" check.out || fail "check's advice: $(cat check.out)"
[ "$(stat -c %s "$SUMFORGE_JOURNAL")" = "$size_before" ] || fail "the damaged journal was written"
[ ! -s "$SUMFORGE_JOURNAL-wal" ] || fail "the damaged journal's log was written"
echo "ok"
