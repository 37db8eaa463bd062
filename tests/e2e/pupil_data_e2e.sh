#!/usr/bin/env bash
# A pupil's data: a class with sheets and scores; one pupil's data exported as JSON, then erased;
# her name then searched for in the journal's bytes (its file and its log), in log, class show,
# progress and the class's page, and found nowhere; her classmate's sheets and scores untouched.
# Then the class retired, and a class's sheets naming its pupils by initials.
# Usage: pupil_data_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
server_pid=
stop_server() { [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }; }
trap 'stop_server; rm -rf "$work"' EXIT
fail() {
  echo "pupil_data_e2e: $*" >&2
  exit 1
}
cd "$work"
journal="$work/journal.sqlite"
export SUMFORGE_JOURNAL="$journal" SOURCE_DATE_EPOCH=1766000000 LANG=C.UTF-8
sumforge() { "$bin/sumforge" "$@" < /dev/null; }

printf '%s\n' "name,tier,print,notes" "Zoë Ng,1,,reads slowly: Ondine" "Sam Lee,2,large," > 4b.csv
sumforge class add 4B 4b.csv > /dev/null || fail "class add"
sumforge make --class 4B --preset drill-times-0-5 --seed 41 -o first.pdf > made1 || fail "make"
sumforge make --class 4B --preset drill-times-0-5 --seed 9041 -o second.pdf > made2 || fail "make again"
sheet_of() { sed -n "s/^\([0-9]*\) .* $1\$/\1/p" "$2"; }
zoe1=$(sheet_of "Zoë Ng" made1) zoe2=$(sheet_of "Zoë Ng" made2) sam1=$(sheet_of "Sam Lee" made1)
[ -n "$zoe1" ] && [ -n "$zoe2" ] && [ -n "$sam1" ] || fail "the sheets made: $(cat made1 made2)"
sumforge score "$zoe1" 27 --time 2:05 > /dev/null || fail "score $zoe1"
sumforge score "$zoe2" 29 > /dev/null || fail "score $zoe2"
sumforge score "$sam1" 20 > /dev/null || fail "score $sam1"

# Her data, as a family would be given it, found by her name in capitals.
sumforge pupil export "ZOË NG" --class 4b -o zoe.json > exported || fail "export"
[ "$(stat -c %a zoe.json)" = 600 ] || fail "the export is mode $(stat -c %a zoe.json)"
python3 - "$zoe1" "$zoe2" <<'PY' || fail "the export: $(cat zoe.json)"
import json, sys
data = json.load(open("zoe.json", encoding="utf-8"))
assert data["format"] == 1 and data["class"] == "4B", data
assert data["pupil"] == {"name": "Zoë Ng", "tier": "1", "print": "normal", "notes": "reads slowly: Ondine",
                         "number": 1}, data["pupil"]
sheets = data["sheets"]
assert [s["sheet"] for s in sheets] == [int(sys.argv[1]), int(sys.argv[2])], sheets
assert [s["score"]["correct"] for s in sheets] == [27, 29], sheets
assert sheets[0]["score"]["seconds"] == 125 and sheets[1]["score"]["seconds"] is None, sheets
assert all(s["made_at"].endswith("Z") and s["problems"] == 30 and "[drill]" in s["description"] for s in sheets)
PY
sumforge pupil export "Nobody" --class 4B > /dev/null 2>&1 && fail "an export of no such pupil succeeded"

# A server running on the journal while she is erased.
(exec "$bin/sumforge" serve --listen 127.0.0.1:0 > serve.out 2> serve.err) &
server_pid=$!
for _ in $(seq 1 600); do grep -q "http://" serve.out 2>/dev/null && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*/' serve.out) || fail "the server printed no address: $(cat serve.err)"
# Read whole before it is searched: grep -q stops at the first match, and curl then fails to write.
curl -fsS "${url}classes/4B" > page-before.html && grep -qF "Zoë Ng" page-before.html ||
  fail "the class page does not show her before"
# The class page's export, as the command's.
curl -fsS "${url}classes/4B/pupils/Zo%C3%AB%20Ng.json" -o page-zoe.json || fail "the page's export"
cmp -s zoe.json page-zoe.json || fail "the page's export differs: $(diff zoe.json page-zoe.json)"

sumforge pupil erase "zoë ng" --class 4B > erased || fail "erase"
grep -qF "Zoë Ng erased from class 4B: name and notes, 2 sheets kept with no name, 2 scores deleted" erased ||
  fail "erase said: $(cat erased)"

# Her name, and her notes, nowhere: not in the journal's bytes, nor in what anything shows.
found_in() { grep -qaF -e "Zoë" -e "Ondine" "$@"; }
for file in "$journal" "$journal-wal"; do
  [ ! -e "$file" ] || ! found_in "$file" || fail "$file holds her name"
done
sumforge log > log.txt && ! found_in log.txt || fail "log shows her"
sumforge class show 4B > show.txt && ! found_in show.txt || fail "class show shows her"
sumforge progress --class 4B > progress.txt && ! found_in progress.txt || fail "progress shows her"
grep -qF "Sam Lee" progress.txt || fail "progress lost her classmate: $(cat progress.txt)"
sumforge progress --class 4B --pdf progress.pdf > /dev/null && pdftotext progress.pdf progress-pdf.txt &&
  ! found_in progress-pdf.txt || fail "the progress charts show her"
curl -fsS "${url}classes/4B" > page.html && ! found_in page.html || fail "the class page shows her"
curl -fsS "${url}classes/4B/scores" > scores.html && ! found_in scores.html || fail "the scores page shows her"
[ "$(curl -sS -o /dev/null -w '%{http_code}' "${url}classes/4B/pupils/Zo%C3%AB%20Ng.json")" = 404 ] ||
  fail "the page still exports her"
grep -qF "Sam Lee" show.txt && grep -qF "Sam Lee" page.html || fail "her classmate went with her"
[ "$(sqlite3 "$journal" "SELECT count(*) FROM score")" = 1 ] || fail "the scores left: not only Sam's"
[ "$(sqlite3 "$journal" "SELECT count(*) FROM printed_set")" = 4 ] || fail "the sheets made for her were not kept"
sumforge reprint --sheet "$zoe1" -o again.pdf > /dev/null || fail "her sheet no longer prints"
pdftotext again.pdf - | grep -q "Zo" && fail "her sheet printed again names her"
sumforge pupil erase "Zoë Ng" --class 4B > /dev/null 2>&1 && fail "a second erasure succeeded"
stop_server

# With --keep-scores, his scores stay for the class, under no name.
sumforge pupil erase "Sam Lee" --class 4B --keep-scores > kept || fail "erase --keep-scores"
grep -qF "0 scores deleted, 1 score kept with no name" kept || fail "erase --keep-scores said: $(cat kept)"
[ "$(sqlite3 "$journal" "SELECT count(*) FROM score")" = 1 ] || fail "his score was not kept"
! grep -qaF "Sam Lee" "$journal" || fail "the journal holds his name"

# A class retired, with what it erased; a class that prints initials.
printf '%s\n' "name,tier,print,notes" "Anna-Lena Roth,1,," "Omar Haddad,1,," > 5c.csv
sumforge class add 5C 5c.csv --names initials > /dev/null || fail "class add --names"
sumforge make --class 5C --preset drill-times-0-5 --seed 77 -o 5c.pdf > /dev/null || fail "make 5C"
pdftotext -layout 5c.pdf - | grep -q "Name A.-L. R. " || fail "5C's sheets do not print initials"
pdftotext 5c.pdf - | grep -q "Anna" && fail "5C's sheets print a name"
sumforge class retire 5C > retired || fail "class retire"
grep -qF "class 5C retired: 2 pupils erased" retired || fail "retire said: $(cat retired)"
! grep -qaF -e "Anna-Lena" -e "Haddad" "$journal" || fail "the journal holds 5C's names"
sumforge class show 5C > /dev/null 2>&1 && fail "5C is still kept"
# serve --retention: a class whose newest sheet is older is retired at the start; 4B, its sheets
# made today, stays.
printf '%s\n' "name,tier,print,notes" "Ines Maier,1,," > 6d.csv
sumforge class add 6D 6d.csv > /dev/null || fail "class add 6D"
sumforge make --class 6D --preset drill-times-0-5 --seed 88 -o 6d.pdf > /dev/null || fail "make 6D"
sqlite3 "$journal" "UPDATE printed_set SET printed_at = printed_at - 40 * 86400 WHERE id IN
  (SELECT set_id FROM pupil_set JOIN pupil ON pupil.id = pupil_id JOIN class_list ON class_list.id = class_id
   WHERE class_list.name = '6D'); UPDATE class_list SET added_at = added_at - 40 * 86400 WHERE name = '6D'"
(exec "$bin/sumforge" serve --listen 127.0.0.1:0 --retention 30 > serve2.out 2> serve2.err) &
server_pid=$!
for _ in $(seq 1 200); do grep -q "Retired class 6D" serve2.out 2>/dev/null && break; sleep 0.05; done
grep -qF "Retired class 6D: no sheet in 30 days; 1 pupil erased" serve2.out ||
  fail "serve --retention retired no class: $(cat serve2.out serve2.err)"
stop_server
! grep -qaF "Ines Maier" "$journal" || fail "the journal holds 6D's pupil"
sumforge class show 4B > /dev/null || fail "serve --retention retired 4B too"
"$bin/sumforge" serve --retention 0 < /dev/null > /dev/null 2>&1 && fail "serve took --retention 0"
echo "pupil_data_e2e: ok"
