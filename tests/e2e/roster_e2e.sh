#!/usr/bin/env bash
# `sumforge class add NAME --from sds DIR --class ID` and `--from oneroster FILE.zip --class ID`
# keep a class's pupils from a roster export (the small exports in rosters/), teachers left out;
# a fault is refused with its file, line and column, and no class is kept.
# Usage: roster_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
rosters=$(readlink -f "$(dirname "$0")/rosters")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export SUMFORGE_JOURNAL="$work/journal.sqlite"
zip_folder() { python3 - "$1" "$2" <<'PY'
import pathlib, sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as roster:
    for file in sorted(pathlib.Path(sys.argv[1]).glob("*.csv")):
        roster.write(file, file.name)
PY
}

out=$("$bin/sumforge" class add 4B --from sds "$rosters/sds" --class c-4b) || fail "class add --from sds: exit $?"
grep -q "class 4B kept: 2 pupils, tiers 1" <<<"$out" || fail "class add --from sds said: $out"
shown=$("$bin/sumforge" class show 4B)
[ "$(sed -n '3,4p' <<<"$shown" | cut -c1-12)" = "$(printf 'Alan Turing \nAda Lovelace')" ] ||
  fail "the pupils of 4B, by their enrollments: $shown"
! grep -q "Ron Roe" <<<"$shown" || fail "the teacher is on the class list"
"$bin/sumforge" class add 5C --from sds "$rosters/sds" --class c-5c > /dev/null
"$bin/sumforge" class show 5C | grep -q "Kurt Gödel" || fail "5C lacks Kurt Gödel"

zip_folder "$rosters/oneroster" "$work/oneroster.zip"
out=$("$bin/sumforge" class add 4C --from oneroster "$work/oneroster.zip" --class c-4b) ||
  fail "class add --from oneroster: exit $?"
grep -q "class 4C kept: 2 pupils" <<<"$out" || fail "class add --from oneroster said: $out"

# Refused with exit 2 and the fault's place; no class kept.
refused() {
  local says=$1 status=0
  shift
  "$bin/sumforge" class add 9Z "$@" > /dev/null 2> "$work/refused.err" || status=$?
  [ "$status" -eq 2 ] || fail "class add $*: exit $status, not 2"
  grep -qF -e "$says" "$work/refused.err" || fail "class add $* said: $(cat "$work/refused.err")"
  ! "$bin/sumforge" class list | grep -q '^9Z ' || fail "a refused roster kept a class"
}
refused "classes.csv: line 1, column 1: no class has the sourcedId c-9z; no class was kept" \
  --from sds "$rosters/sds" --class c-9z
cp -r "$rosters/sds" "$work/short"
printf 'c-4b,u1\n' >> "$work/short/enrollments.csv"
refused "$work/short/enrollments.csv: line 6, column 8: 2 fields where the header has 3" \
  --from sds "$work/short" --class c-4b
cp -r "$rosters/oneroster" "$work/newer"
sed -i 's/^oneroster.version,1.1/oneroster.version,1.2/' "$work/newer/manifest.csv"
zip_folder "$work/newer" "$work/newer.zip"
refused "$work/newer.zip: manifest.csv: line 3, column 19: OneRoster 1.2: this reads OneRoster 1.1" \
  --from oneroster "$work/newer.zip" --class c-4b
cp "$work/oneroster.zip" "$work/damaged.zip"
python3 - "$work/damaged.zip" <<'PY'
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as roster:
    info = roster.getinfo("users.csv")
data = bytearray(open(path, "rb").read())
start = info.header_offset + 30 + len(info.filename) + len(info.extra)
data[start + info.compress_size // 2] ^= 0xFF
open(path, "wb").write(bytes(data))
PY
refused "$work/damaged.zip: line 1, column 1: " --from oneroster "$work/damaged.zip" --class c-4b
refused "--from sds takes --class SOURCEDID" --from sds "$rosters/sds"
refused "takes a class list's FILE, or --from a roster" "$rosters/sds/users.csv" --from sds "$rosters/sds" --class c-4b
echo "roster_e2e: ok"
