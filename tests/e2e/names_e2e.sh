#!/usr/bin/env bash
# Pupils' names as teachers write them: a class of names from four languages, one saved decomposed
# as some editors save it; lists refused for a name twice in two cases, a name that shows nothing
# and one with a control of bidirectional text; the class's sheets and progress in the order of
# each locale (de, en, es, pl); a pupil's sheet found by her name in capitals, in lower case and
# decomposed.
# Usage: names_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "names_e2e: $*" >&2
  exit 1
}
cd "$work"
export SUMFORGE_JOURNAL="$work/journal.sqlite" SOURCE_DATE_EPOCH=1766000000
unset LC_ALL LC_COLLATE LANG
sumforge() { "$bin/sumforge" "$@" < /dev/null; }
# Through env, as the shell itself would warn of a locale this machine has not installed: the
# order is ICU's, which has every locale.
in_locale() { env LANG=en_US.UTF-8 "$1" "$bin/sumforge" "${@:2}" < /dev/null; }
header="name,tier,print,notes"
zoe_decomposed=$'Zoe\xcc\x88 Ng'

printf '%s\n' "$header" "$zoe_decomposed,1,," "Ñandú Ruiz,1,," "Łukasz Nowak,1,," "Nora Lind,1,," "Lwia Kos,1,," > 4b.csv
sumforge class add 4B 4b.csv > /dev/null || fail "class add"
[ "$(sqlite3 journal.sqlite "SELECT count(*) FROM pupil WHERE name = 'Zoë Ng'")" = 1 ] ||
  fail "Zoë Ng is not kept composed: $(sqlite3 journal.sqlite "SELECT hex(name) FROM pupil")"

# Each refused list keeps nothing and says where its fault is.
refused() {
  local expected=$1 errors status=0
  printf '%s\n' "$header" "${@:2}" > refused.csv
  errors=$(sumforge class add 5C refused.csv 2>&1 >/dev/null) || status=$?
  [ "$status" != 0 ] || fail "a list of ${*:2} is kept"
  grep -qF "$expected" <<<"$errors" || fail "${*:2}: $errors should say $expected"
}
refused 'line 3, column 1: "zoë ng" is on line 2 already' "ZOË NG,1,," "zoë ng,1,,"
refused 'line 3, column 1: "Zoë Ng" is on line 2 already' "$zoe_decomposed,1,," "Zoë Ng,1,,"
refused "line 2, column 1: a name is needed: this one shows nothing" $'\xe2\x80\x8b\xc2\xa0,1,,'
refused "line 2, column 4: a control of bidirectional text (U+202E) in a name" $'Ada\xe2\x80\xaefdp.exe,1,,'
[ -z "$(sqlite3 journal.sqlite "SELECT name FROM class_list WHERE name = '5C'")" ] || fail "a refused list was kept"

names_in() { pdftotext -layout "$1" - | sed -n 's/^ *Name \(.*[^ ]\) \{2,\}Class.*/\1/p' | paste -sd '|'; }
in_order() {
  local locale=$1 expected=$2
  in_locale "LC_ALL=$locale" make --class 4B --preset drill-times-0-5 --seed 41 -o "$locale.pdf" > /dev/null ||
    fail "make in $locale"
  [ "$(names_in "$locale.pdf")" = "$expected" ] || fail "$locale: the sheets name $(names_in "$locale.pdf")"
  [ "$(names_in "$locale-keys.pdf")" = "$expected" ] || fail "$locale: the keys name $(names_in "$locale-keys.pdf")"
  local listed
  listed=$(in_locale "LC_ALL=$locale" progress --class 4B | sed -n 's/ (tier .*//p' | paste -sd '|')
  [ "$listed" = "$expected" ] || fail "$locale: progress lists $listed"
}
latin="Łukasz Nowak|Lwia Kos|Ñandú Ruiz|Nora Lind|Zoë Ng"
in_order de_DE.UTF-8 "$latin"
in_order en_GB.UTF-8 "$latin"
in_order es_ES.UTF-8 "Łukasz Nowak|Lwia Kos|Nora Lind|Ñandú Ruiz|Zoë Ng"
in_order pl_PL.UTF-8 "Lwia Kos|Łukasz Nowak|Ñandú Ruiz|Nora Lind|Zoë Ng"
# The LC_COLLATE of a shell that sets it alone, over LANG, counts too.
in_locale LC_COLLATE=es_ES.UTF-8 progress --class 4B | grep -A3 "^Nora Lind" | grep -q "^Ñandú Ruiz" ||
  fail "LC_COLLATE is not the order"

# Zoë's latest sheet, found by every spelling of her name, is one sheet with her name.
for spelling in "ZOË NG" "zoë ng" "$zoe_decomposed" $'ZOE\xcc\x88 NG'; do
  sumforge reprint --pupil "$spelling" --last --worksheet -o zoe.pdf > /dev/null || fail "reprint --pupil $spelling"
  [ "$(names_in zoe.pdf)" = "Zoë Ng" ] || fail "reprint --pupil $spelling names $(names_in zoe.pdf)"
  if [ -e first-zoe.pdf ]; then
    cmp -s zoe.pdf first-zoe.pdf || fail "reprint --pupil $spelling is another sheet"
  else
    mv zoe.pdf first-zoe.pdf
  fi
done
echo "names_e2e: passed"
