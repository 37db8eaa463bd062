#!/usr/bin/env bash
# A Year 3 teacher, as a new user: 28 different column-addition sheets of three-digit numbers, with
# carrying in every problem and no problem repeated, two of them in large print; a day later, the
# key of a large-print sheet again from the journal. What was drawn is read back from the dump and
# from the PDFs' text, and checked by rules worked out here.
# Usage: practice_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "practice_e2e: $*" >&2; exit 1; }
cd "$work"
export SUMFORGE_JOURNAL="$work/journal.sqlite" SOURCE_DATE_EPOCH=1766396280 TZ=UTC
sumforge() { "$bin/sumforge" "$@"; }

sumforge setup "Hillside Primary School" > /dev/null
sumforge presets | grep -q "y3-column-addition-carrying .*England Year 3: column addition of three-digit numbers, with carrying" ||
  fail "presets lists no Year 3 column addition with carrying"
sumforge make practice add --first 3 --second 3 --problems 20 --regroup some --copies 26 --seed 3000 \
  -o class.pdf --keys keys.pdf --dump class.json > made.txt || fail "make: $(cat made.txt)"
first_sheet=$(awk 'NR == 2 { print $2 }' made.txt)
sumforge make practice --like "$first_sheet" --size large --copies 2 --seed 9000 \
  -o large.pdf --keys large-keys.pdf --dump large.json > large.txt || fail "make --like: $(cat large.txt)"
large_sheet=$(awk 'NR == 3 { print $2 }' large.txt)

# The rules, worked out again: three digits each, a carry in at least one column, the answer the
# sum, no problem twice in the 28 sheets (either way round), no sheet number twice.
python3 - class.json large.json <<'PYTHON' || fail "the sheets break a rule"
import json, sys
seen, numbers, count = set(), set(), 0
for path in sys.argv[1:]:
    for sheet in json.load(open(path)):
        assert sheet["sheet"] not in numbers, sheet["sheet"]
        numbers.add(sheet["sheet"])
        for problem in sheet["problems"]:
            a, b = map(int, problem["operands"])
            assert problem["operation"] == "add" and 100 <= a <= 999 and 100 <= b <= 999, problem
            assert int(problem["answer"]) == a + b and problem["remainder"] is None, problem
            assert any((a // 10**c % 10) + (b // 10**c % 10) + (1 if c and carried else 0) >= 10
                       for c, carried in [(0, False), (1, a % 10 + b % 10 >= 10), (2, a % 100 + b % 100 >= 100)]), problem
            key = (min(a, b), max(a, b))
            assert key not in seen, key
            seen.add(key)
            count += 1
assert len(numbers) == 28 and count == 28 * 20, (len(numbers), count)
PYTHON

# The PDFs' text holds every operand and answer the dump has.
pdftotext -layout class.pdf - | tr -s ' ' '\n' | sort > sheet-words.txt
pdftotext -layout keys.pdf - | tr -s ' ' '\n' | sort > key-words.txt
python3 - class.json sheet-words.txt key-words.txt <<'PYTHON' || fail "the PDFs' text lacks what the dump has"
import collections, json, sys
sheets = json.load(open(sys.argv[1]))
words = [collections.Counter(open(path).read().split()) for path in sys.argv[2:]]
operands = collections.Counter(o for s in sheets for p in s["problems"] for o in p["operands"])
answers = collections.Counter(p["answer"] for s in sheets for p in s["problems"])
for number, times in operands.items():
    assert words[0][number] >= times and words[1][number] >= times, number
for number, times in answers.items():
    assert words[1][number] >= times, number
PYTHON
[ "$(pdfinfo large.pdf | awk '/^Pages:/ { print $2 }')" -gt 2 ] || fail "large print should spread two sheets over more pages"

# A day later: the journal's sets moved back a day, the key reprinted by sheet number and day.
sqlite3 journal.sqlite "UPDATE printed_set SET printed_at = printed_at - 86400"
yesterday=$(date -d "@$(( $(date +%s) - 86400 ))" +%F)
sumforge reprint --sheet "$large_sheet" --on "$yesterday" --key -o key-again.pdf > /dev/null || fail "reprint --on"
sumforge reprint --sheet "$large_sheet" --on "$yesterday" --key -o key-twice.pdf > /dev/null
cmp -s key-again.pdf key-twice.pdf || fail "two reprints of one key differ"
python3 - large.json "$large_sheet" <(pdftotext -layout key-again.pdf -) <<'PYTHON' || fail "the reprinted key is not the sheet's"
import json, sys
sheet = next(s for s in json.load(open(sys.argv[1])) if s["sheet"] == int(sys.argv[2]))
text = open(sys.argv[3]).read().split()
assert all(p["answer"] in text for p in sheet["problems"]), "an answer is missing"
PYTHON
sumforge log | grep -c " PRACTICE add " | grep -qx 28 || fail "log should list the 28 practice sheets: $(sumforge log)"

# A command whose library of practice pages is not beside it says so and makes nothing, while its
# worksheets, which need no such library, still print.
mkdir -p lone/bin
cp "$bin/sumforge" lone/bin/
sets_before=$(sqlite3 journal.sqlite "SELECT count(*) FROM printed_set")
if lone/bin/sumforge make practice --preset drill-bonds-to-10 -o lone.pdf 2> lone.txt; then
  fail "make practice without its library should fail"
fi
grep -q "the practice pages cannot be drawn: .*practice-pages.so" lone.txt || fail "no word of the library: $(cat lone.txt)"
[ ! -e lone.pdf ] || fail "a PDF was written without its pages"
[ "$(sqlite3 journal.sqlite "SELECT count(*) FROM printed_set")" = "$sets_before" ] || fail "sets journaled but not printed"
lone/bin/sumforge make whole add --digits 2,2 --problems 12 -o lone-whole.pdf > /dev/null ||
  fail "a worksheet should print without the practice pages' library"
echo "practice_e2e: ok"
