#!/usr/bin/env bash
# One journal, three kinds of writer at once, as in a school: `sumforge serve` (page views, Makes
# and reprints), `sumforge make` and the interactive suite (MENU in a terminal), SETS sets each.
# Then every set printed is in the journal once, and SQLite finds the file sound.
# Usage: journal_concurrent_e2e.sh BIN_DIR SOURCE_DIR [SETS]
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
sets=${3:-300}
source "$(dirname "$0")/e2e_session.sh"
journal="$work/journal.sqlite"
export SUMFORGE_JOURNAL="$journal"

# The page: the server on a port of its own, its address from its first line.
(cd "$work" && exec "$bin/sumforge" serve --listen 127.0.0.1:0 > "$work/serve.out" 2> "$work/serve.err") &
server_pid=$!
stop_server() { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
trap 'stop_server; e2e_cleanup' EXIT
for _ in $(seq 1 100); do grep -q "http://" "$work/serve.out" 2>/dev/null && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*/' "$work/serve.out") || fail "the server printed no address"

# Page views, then a Make of 10 sheets with the form's own hidden fields, then a reprint of a set
# the list shows, until the page has made SETS sets.
page_writer() {
  local made=0 jar="$work/cookies" form hidden id
  while [ "$made" -lt "$sets" ]; do
    form=$(curl -fsS -c "$jar" -b "$jar" "$url") || { echo "page view failed" > "$work/page.fault"; return; }
    hidden=()
    while read -r name value; do hidden+=(--data-urlencode "$name=$value"); done < <(
      grep -o '<input type="hidden"[^>]*>' <<<"$form" | sed -E 's/.*name="([^"]*)".*value="([^"]*)".*/\1 \2/')
    curl -fsS -o /dev/null -c "$jar" -b "$jar" -H "Origin: ${url%/}" "${hidden[@]}" \
      --data "program=whole&operation=add&first_digits=2&second_digits=1&places=1&problems=3&copies=10&owner=Room+4&paper=letter" \
      "${url}make" || { echo "make failed" > "$work/page.fault"; return; }
    made=$((made + 10))
    id=$(grep -oE 'href="/(reprint/[0-9]+/key|sets/[0-9]+/keys\.pdf)"' <<<"$form" | head -1 | cut -d'"' -f2 || true)
    if [ -n "$id" ]; then
      curl -fsS -o /dev/null -b "$jar" "${url%/}$id" || { echo "reprint $id failed" > "$work/page.fault"; return; }
    fi
  done
  touch "$work/page.done"
}

# `sumforge make`, 10 sheets a run, each run to a file of its own.
make_writer() {
  local run
  for run in $(seq 1 $((sets / 10))); do
    "$bin/sumforge" make whole subtract --digits 2,1 --problems 3 --copies 10 -o "$work/make-$run.prn" \
      > /dev/null 2>> "$work/make.err" || { echo "make run $run: exit $?" > "$work/make.fault"; return; }
  done
  touch "$work/make.done"
}

page_writer &
page_pid=$!
make_writer &
make_pid=$!
# The suite in this shell, set after set from MENU, each to the same raw file.
start_session SUMFORGE_JOURNAL="$journal" SUMFORGE_PRINTER="$work/suite.prn" LANG=C.UTF-8 "$bin/MENU"
wait_for " MAIN MENU"
for _ in $(seq 1 "$sets"); do
  print_whole_addition_set
  if screen_text | grep -qF "(not in the journal)"; then fail "the suite's set is not in the journal"; fi
done
keys q
wait_for_end
# A writer long ended may have had its number taken by a later process, and bash then forgets its
# status; each writer says how it ended in files of its own.
wait "$page_pid" 2> /dev/null || true
wait "$make_pid" 2> /dev/null || true
stop_server
for writer in page make; do
  [ ! -e "$work/$writer.fault" ] || fail "$writer: $(cat "$work/$writer.fault") $(cat "$work/make.err" 2>/dev/null)"
  [ -e "$work/$writer.done" ] || fail "the $writer writer did not end its sets"
done
[ ! -s "$work/make.err" ] || fail "make reported: $(cat "$work/make.err")"
if grep -q "journal" "$work/serve.err"; then fail "the server reported: $(cat "$work/serve.err")"; fi

# Each set once: as many as each writer printed, and the page's and make's each from a seed of its
# own (the suite's take the clock's, which two sets in one second share).
count() { sqlite3 "$journal" "$1"; }
[ "$(count "PRAGMA integrity_check")" = ok ] || fail "integrity_check: $(count "PRAGMA integrity_check")"
page_sets=$(count "SELECT count(*) FROM printed_set WHERE destination = 'sumforge serve'")
make_sets=$(count "SELECT count(*) FROM printed_set WHERE destination LIKE '$work/make-%.prn'")
suite_sets=$(count "SELECT count(*) FROM printed_set WHERE program = 'WHOLE' AND destination = '$work/suite.prn'")
repeats=$(count "SELECT count(*) - count(DISTINCT seed) FROM printed_set WHERE destination != '$work/suite.prn'")
echo "journaled: $page_sets of the page's, $make_sets of make's, $suite_sets of the suite's $sets; $repeats seeds twice"
[ "$page_sets" = "$sets" ] && [ "$make_sets" = "$sets" ] && [ "$suite_sets" = "$sets" ] && [ "$repeats" = 0 ] ||
  fail "sets are missing from the journal, or in it twice"
for run in $(seq 1 $((sets / 10))); do
  [ "$(count "SELECT count(*) FROM printed_set WHERE destination = '$work/make-$run.prn'")" = 10 ] ||
    fail "make run $run is not in the journal whole"
done
echo "ok"
