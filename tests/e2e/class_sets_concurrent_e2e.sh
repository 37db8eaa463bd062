#!/usr/bin/env bash
# Ten `sumforge make --copies 30` at once on one journal: every sheet of the 300 has a sheet number
# and a seed of its own, as the seeds are reserved in the journal in the write that chooses them.
# Usage: class_sets_concurrent_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export SUMFORGE_JOURNAL="$work/journal.sqlite"
cd "$work"

"$bin/sumforge" log > /dev/null  # the journal made, so that the makes share it from their start
for make in $(seq 1 10); do
  ( "$bin/sumforge" make whole divide --digits 4,2 --problems 24 --copies 30 -o "sets-$make.pdf" > "make-$make.out" 2>&1
    echo $? > "make-$make.status" ) &
done
wait
for make in $(seq 1 10); do
  [ "$(cat "make-$make.status")" = 0 ] || fail "make $make: $(cat "make-$make.out")"
done
"$bin/sumforge" log | tail -n +2 > log.txt
[ "$(wc -l < log.txt)" = 300 ] || fail "$(wc -l < log.txt) sets journaled, not 300"
sheets=$(awk '{ print $9 }' log.txt | sort -u | wc -l)
seeds=$(awk '{ print $10 }' log.txt | sort -u | wc -l)
[ "$sheets" = 300 ] || fail "300 sets with only $sheets different sheet numbers"
[ "$seeds" = 300 ] || fail "300 sets with only $seeds different seeds"
echo "ok"
