#!/usr/bin/env bash
# Scans marked, as a teacher goes about it: a class's sheets made, filled in with handwritten
# digits never trained on (right, wrong, empty, a digit a box too many), scanned as one shuffled
# PDF with a page head down, a page twice and a page of no sheet; marked with no problem marked
# right that is wrong or wrong that is right; the unsure ones reviewed and decided as the test
# knows them; the scores in `progress`; the model trained again on the digits confirmed.
# Usage: mark_e2e.sh BIN_DIR FILL_SCANS DIGITS.png
set -euo pipefail
bin=$(readlink -f "$1")
fill_scans=$(readlink -f "$2")
digits=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "mark_e2e: $*" >&2
  exit 1
}
cd "$work"
export SUMFORGE_JOURNAL="$work/journal.sqlite" HOME="$work" SOURCE_DATE_EPOCH=1766000000 LANG=C.UTF-8
sumforge() { "$bin/sumforge" "$@" < /dev/null; }

printf 'name,tier,print,notes\nSam Lee,1,normal,\nAva Ng,1,normal,\nBen Ok,1,normal,\nZoë Roy,1,normal,\n' > 4b.csv
sumforge class add 4B 4b.csv > /dev/null
sumforge make --class 4B --preset g2-add-within-100-regrouping -o class.pdf --dump class.json > /dev/null
"$fill_scans" class.pdf class.json "$digits" 34 filled.pdf truth.json

python3 -c 'import json; assert len(json.load(open("truth.json"))) == 80' || fail "the sheets have not 80 problems"

# Refusals: status 2, nothing written.
sumforge mark --json none.json 2> refused.txt && fail "--json without scans was taken"
grep -q "goes with the scans" refused.txt || fail "refusal: $(cat refused.txt)"
[ ! -e none.json ] || fail "a refused mark wrote its JSON"
printf 'not a scan' > notes.txt
status=0
sumforge mark notes.txt > /dev/null 2> refused.txt || status=$?
[ "$status" = 2 ] || fail "a file that is no scan: status $status"

# A blank page (no code), and the filled PDF twice over: every sheet's page scanned twice.
{ printf 'P5\n1700 2200\n255\n'; head -c $((1700 * 2200)) /dev/zero | tr '\0' '\377'; } > blank.pgm
sumforge mark filled.pdf blank.pgm filled.pdf --json marks.json > marked.txt || fail "mark: $(cat marked.txt)"
grep -q "blank.pgm page 1: no sheet code was read" marked.txt || fail "the blank page: $(cat marked.txt)"
[ "$(grep -c "scanned twice" marked.txt)" = 4 ] || fail "pages scanned twice: $(cat marked.txt)"
grep -q "head down, turned" marked.txt || fail "the page head down: $(cat marked.txt)"
grep -q "(Zoë Roy, 4B): " marked.txt || fail "Zoë's sheet: $(cat marked.txt)"
sqlite3 journal.sqlite "SELECT count(*) FROM score" | grep -qx 0 || fail "marking put scores in before they were confirmed"
[ "$(stat -c %a journal.sqlite.marks-proposed)" = 600 ] || fail "the proposal, pupils' answers, is not private"

# Exactly the issue's fields; none swapped; most decided. The unsure ones decided as the test knows.
python3 - <<'PY' > decisions.txt || fail "the marks: $(cat decisions.txt)"
import json, sys
marks = json.load(open("marks.json"))
truth = {(t["code"], t["problem"]): t["right"] for t in json.load(open("truth.json"))}
assert {(m["code"], m["problem"]) for m in marks} == set(truth), "every problem marked once"
decided = 0
for mark in marks:
    assert set(mark) == {"code", "problem", "read", "verdict", "confidence"}, mark
    assert mark["verdict"] in ("right", "wrong", "unsure") and 0 <= mark["confidence"] <= 1, mark
    right = truth[(mark["code"], mark["problem"])]
    if mark["verdict"] == "unsure":
        print(("--right " if right else "--wrong ") + mark["code"] + "/" + str(mark["problem"]))
    else:
        decided += 1
        assert (mark["verdict"] == "right") == right, ("swapped", mark)
assert decided >= 0.7 * len(marks), decided
PY

sumforge mark --review review.pdf > /dev/null || fail "review"
pdftotext review.pdf - | grep -q "Marks to review" || fail "the review's heading"
if [ -s decisions.txt ]; then
  first=$(head -1 decisions.txt | cut -d' ' -f2)
  pdftotext review.pdf - | grep -q "$first" || fail "the review has no $first"
  status=0
  sumforge mark --confirm > /dev/null 2> refused.txt || status=$?
  [ "$status" = 2 ] && grep -q "unsure" refused.txt || fail "confirmed with problems undecided: $status $(cat refused.txt)"
fi
# shellcheck disable=SC2046
sumforge mark --confirm $(cat decisions.txt) > confirmed.txt || fail "confirm: $(cat confirmed.txt)"
[ "$(grep -c "/20 on " confirmed.txt)" = 4 ] || fail "the scores confirmed: $(cat confirmed.txt)"
status=0
sumforge mark --confirm 2> refused.txt || status=$?
[ "$status" = 2 ] || fail "a proposal confirmed twice"

# Each pupil's score is the count of the answers the test wrote right.
python3 - > expected.txt <<'PY'
import json
sheets = {s["code"]: s["pupil"] for s in json.load(open("class.json"))}
right = {}
for t in json.load(open("truth.json")):
    right[sheets[t["code"]]] = right.get(sheets[t["code"]], 0) + t["right"]
for pupil in sorted(right):
    print(pupil, right[pupil])
PY
progress=$(sumforge progress --class 4B)
while read -r first last count; do
  grep -A2 "^$first $last" <<<"$progress" | grep -q " $count/20" || fail "$first $last has not $count/20: $progress"
done < expected.txt

kept=$(sqlite3 journal.sqlite "SELECT count(*) FROM written_digit")
[ "$kept" -gt 0 ] || fail "no digit was kept"
sumforge mark --retrain > retrained.txt || fail "retrain: $(cat retrained.txt)"
trained=$(sed -n "s/.* on \([0-9]*\) of the school's own digits$/\1/p" retrained.txt)
[ -n "$trained" ] && [ "$trained" -gt 0 ] && [ "$trained" -le "$kept" ] || fail "retrained on: $(cat retrained.txt) ($kept kept)"
[ "$(stat -c %a journal.sqlite.digits-model.yml.gz)" = 600 ] || fail "the school's model, learnt from pupils' writing, is not private"
[ "$(stat -c %a journal.sqlite.marks-proposed 2>/dev/null || echo gone)" = gone ] || fail "the proposal stayed after confirming"
# The school's model marks from then on.
sumforge mark filled.pdf --json again.json > /dev/null || fail "marking with the school's model"
python3 - <<'PY' || fail "the school's model's marks"
import json
marks = json.load(open("again.json"))
truth = {(t["code"], t["problem"]): t["right"] for t in json.load(open("truth.json"))}
assert len(marks) == len(truth)
assert all(m["verdict"] == "unsure" or (m["verdict"] == "right") == truth[(m["code"], m["problem"])] for m in marks)
PY
