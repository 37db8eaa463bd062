#!/usr/bin/env bash
# A sheet for each pupil, as a new user goes about it: a class of 28 in three tiers with two pupils
# in large print, a personal drill sheet for each (names in the PDF in sorted order, the keys in
# the same order, each sheet tied to its pupil in the journal), a pupil's sheet and key reprinted
# byte for byte, and four weekly rounds of scores that `progress` shows. A week passes by moving
# the journal's print times back, as the clock cannot be.
# Usage: pupil_sheets_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "pupil_sheets_e2e: $*" >&2
  exit 1
}
cd "$work"
export SUMFORGE_JOURNAL="$work/journal.sqlite" SOURCE_DATE_EPOCH=1766000000 LANG=C.UTF-8
sumforge() { "$bin/sumforge" "$@" < /dev/null; }

first_names=(Sam Ava Ben Cal Dee Eli Fay Gus Hal Ivy Jon Kit Lou Max Ned Oli Pam Quin Rae Sid Tia Uma Vic Wes Xia Yan
             Zoë abe)
{
  echo "name,tier,print,notes"
  for index in "${!first_names[@]}"; do
    print=normal
    [ "$index" = 3 ] || [ "$index" = 17 ] && print=large
    echo "${first_names[$index]} Lee,$((index % 3 + 1)),$print,"
  done
} > 4b.csv
sumforge class add 4B 4b.csv | grep -q "28 pupils, tiers 1, 2, 3, 2 in large print" || fail "class add"
cat > tiers.toml <<'TOML'
[tier.1]
preset = "drill-times-0-5"

[tier.2]
preset = "drill-times-0-10"

[tier.3]
kind = "drill"
title = "Times tables: facts to 12"
[tier.3.drill]
pool = "times"
tables = "2-12"
facts = "0-12"
problems = 30
TOML

# The refusals, each with status 2 and no file made.
refused() {
  local expected=$1
  shift
  local status=0 errors
  errors=$(sumforge "$@" 2>&1 >/dev/null) || status=$?
  [ "$status" = 2 ] || fail "$* should be refused (status $status): $errors"
  grep -qF "$expected" <<<"$errors" || fail "$*: $errors should say $expected"
  [ ! -e refused.pdf ] || fail "$*: a refused make left refused.pdf"
}
refused "no such class" make --class 9Z --preset drill-times-0-5 -o refused.pdf
printf '[tier.1]\npreset = "drill-times-0-5"\n' > one-tier.toml
refused "tier 2 of class 4B has no sheet" make --class 4B --sheet one-tier.toml -o refused.pdf
printf '[tier.1]\nkind = "drill"\ntitle = "Few"\n[tier.1.drill]\npool = "times"\ntables = [2]\nfacts = "0-3"\nproblems = 20\n' \
  > few.toml
refused "tier 1:" make --class 4B --sheet few.toml -o refused.pdf
refused "no such preset" make --class 4B --preset nothing-like-it -o refused.pdf

# Four weekly rounds; after each, its sheets are moved a week further back.
week_seconds=$((7 * 24 * 3600))
for round in 1 2 3 4; do
  sumforge make --class 4B --sheet tiers.toml -o "round$round.pdf" > "round$round.txt" || fail "make, round $round"
  sqlite3 journal.sqlite "UPDATE printed_set SET printed_at = printed_at - $week_seconds"
done

# Names in sorted order (in any case), one sheet each; the keys in the same order.
sorted=$(printf '%s Lee\n' "${first_names[@]}" | LC_ALL=C sort -f)
names_in() { pdftotext -layout "$1" - | sed -n 's/^ *Name \(.*[^ ]\) \{2,\}Class.*/\1/p'; }
[ "$(names_in round4.pdf)" = "$sorted" ] || fail "the sheets' names: $(names_in round4.pdf)"
[ "$(names_in round4-keys.pdf)" = "$sorted" ] || fail "the keys' names: $(names_in round4-keys.pdf)"
[ "$(pdftotext round4-keys.pdf - | grep -c 'Answer key')" -ge 28 ] || fail "a key for each sheet"
# Each sheet's Class field names the class.
classes_in() { pdftotext -layout "$1" - | sed -n 's/.* Class \(.*[^ ]\) \{2,\}Date.*/\1/p'; }
[ "$(classes_in round4.pdf | grep -cx 4B)" = 28 ] || fail "the sheets' classes: $(classes_in round4.pdf)"
# Sheet numbers all different; large print where the list says.
[ "$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ { print $1 }' round4.txt | sort -u | wc -l)" = 28 ] || fail "sheet numbers repeat"
grep -q "^[0-9]* *1 *large *Cal Lee$" round4.txt || fail "Cal Lee in large print: $(cat round4.txt)"

# Each of the 112 sheets tied to its pupil.
links=$(sqlite3 journal.sqlite "SELECT count(*) FROM pupil_set JOIN pupil ON pupil.id = pupil_id")
[ "$links" = 112 ] || fail "$links links, not 112"
sam_sheet=$(awk '$NF == "Lee" && $(NF-1) == "Sam" { print $1 }' round4.txt)
sam_linked=$(sqlite3 journal.sqlite "SELECT sheet FROM printed_set JOIN pupil_set ON set_id = printed_set.id
  JOIN pupil ON pupil.id = pupil_id WHERE pupil.name = 'Sam Lee' ORDER BY printed_set.id DESC LIMIT 1")
[ "$sam_sheet" = "$sam_linked" ] || fail "Sam's latest sheet is $sam_sheet, the journal ties $sam_linked"

# Sam's latest sheet and key, byte for byte the same at every reprint, with his name and his sheet.
sumforge reprint --pupil "sam lee" --last -o sam.pdf > /dev/null
sumforge reprint --pupil "Sam Lee" --last -o sam-again.pdf > /dev/null
cmp -s sam.pdf sam-again.pdf || fail "two reprints of Sam's sheet differ"
sumforge reprint --pupil "Sam Lee" --last --key -o sam-key.pdf > /dev/null
pdftotext sam-key.pdf - | grep -q "Answer key" || fail "Sam's key has no answers"
[ "$(names_in sam.pdf | sort -u)" = "Sam Lee" ] || fail "the reprint names $(names_in sam.pdf)"
[ "$(classes_in sam.pdf | sort -u)" = "4B" ] || fail "the reprint's class: $(classes_in sam.pdf)"
pdftotext sam.pdf - | grep -q "Sheet $sam_sheet" || fail "the reprint is not sheet $sam_sheet"
# Sam's page in the class's file is the reprinted worksheet's: the same text.
sumforge reprint --pupil "Sam Lee" --last --worksheet -o sam-sheet.pdf > /dev/null
sam_page=$(pdftotext -layout round4.pdf - | awk -v RS='\f' '/Name Sam Lee/')
[ "$sam_page" = "$(pdftotext -layout sam-sheet.pdf - | awk -v RS='\f' '/Name Sam Lee/')" ] ||
  fail "the reprint differs from the sheet"
# Reprinted by its ID, it has Sam's name too.
sam_id=$(sqlite3 journal.sqlite "SELECT max(set_id) FROM pupil_set JOIN pupil ON pupil.id = pupil_id
  WHERE pupil.name = 'Sam Lee'")
sumforge reprint "$sam_id" --worksheet -o sam-by-id.pdf > /dev/null
[ "$(pdftotext -layout sam-by-id.pdf -)" = "$(pdftotext -layout sam-sheet.pdf -)" ] || fail "reprint $sam_id is not Sam's"
status=0
sumforge reprint --pupil "Nobody Here" --last -o nobody.pdf 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "a pupil with no sheet: status $status"

# Each week's scores, entered the day after its sheets were made (a week after the round before).
for round in 1 2 3 4; do
  day=$(date -d "@$(( $(date +%s) - (5 - round) * week_seconds + 86400 ))" +%F)
  while read -r sheet _tier _print _name; do
    [[ $sheet =~ ^[0-9]+$ ]] || continue
    set_id=$(sqlite3 journal.sqlite "SELECT max(id) FROM printed_set WHERE sheet = $sheet AND id <= $((round * 28))")
    sumforge score "$sheet" $((10 + round)) --time 2:3$round --set "$set_id" --on "$day" > /dev/null ||
      fail "score for sheet $sheet, round $round"
  done < "round$round.txt"
done
progress=$(sumforge progress --class 4B)
[ "$(grep -c "/30\|/100" <<<"$progress")" = 112 ] || fail "progress: $progress"
grep -A5 "^Sam Lee" <<<"$progress" | grep -q "14/" || fail "Sam's fourth week: $progress"
sumforge progress --class 4B --pdf charts.pdf > /dev/null
pdftotext charts.pdf - | grep -q "Sam Lee" || fail "no chart for Sam"

# A class's sheets past the page's size (28 pupils of 40 long divisions, two a page, one in large
# print) are made all the same, after a warning on standard error. A tier's large print is no
# pupil's: only the two marked large print large.
for tier in 1 2 3; do
  printf '[tier.%s]\nsize = "large"\n[[tier.%s.section]]\noperation = "divide"\nfirst = 9\nsecond = 4\nproblems = 40\ngrid = true\n' \
    "$tier" "$tier"
done > long.toml
sumforge make --class 4B --sheet long.toml -o long.pdf > long.txt 2> long.err || fail "make --class past the page's size"
grep -qx "sumforge: warning: a large set: 1,120 problems on about 600 pages, and their keys; it may take minutes and much memory" long.err ||
  fail "the warning of a large class set: $(cat long.err)"
[ "$(pdfinfo long.pdf | awk '/^Pages:/ { print $2 }')" = 600 ] || fail "long.pdf: $(pdfinfo long.pdf)"
[ "$(grep -c " large " long.txt)" = 2 ] || fail "large print for those marked large alone: $(cat long.txt)"
echo "pupil_sheets_e2e: passed"
