#!/usr/bin/env bash
# A class's sheets made on the page come back whole from the list of sets after the server has
# been started again: one row for them with their pupils' names, and its pupils' PDF and keys PDF
# byte for byte those first served.
# Usage: set_reprint_e2e.sh BIN_DIR
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
server_pid=
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}
trap 'stop_server; rm -rf "$work"' EXIT
fail() {
  echo "set_reprint_e2e: $*" >&2
  exit 1
}
cd "$work"
export SUMFORGE_JOURNAL="$work/journal.sqlite" SOURCE_DATE_EPOCH=1766000000 LANG=C.UTF-8
printf 'name,tier,print,notes\nZoë Ng,1,normal,\nAda Byron,2,large,\nSam Lee,1,normal,\n' > 3b.csv
"$bin/sumforge" class add 3B 3b.csv < /dev/null > /dev/null || fail "class add"

# The server on a port of its own, its address from its first line.
start_server() {
  : > "$work/serve.out"
  "$bin/sumforge" serve --listen 127.0.0.1:0 < /dev/null > "$work/serve.out" 2> "$work/serve.err" &
  server_pid=$!
  for _ in $(seq 1 200); do grep -q "http://" "$work/serve.out" 2>/dev/null && break; sleep 0.05; done
  url=$(grep -o 'http://[^ ]*/' "$work/serve.out") || fail "the server printed no address"
}

start_server
made=$(curl -fsS -o /dev/null -w '%{redirect_url}' -H "Origin: ${url%/}" -F tier-1=drill-times-0-5 -F tier-2=drill-times-0-5 "${url}classes/3B/make") \
  || fail "the class's sheets were not made"
case "$made" in */made/*) ;; *) fail "making the sheets led to $made" ;; esac
curl -fsS -o first-pupils.pdf "$made/pupils.pdf" || fail "no pupils' PDF"
curl -fsS -o first-keys.pdf "$made/keys.pdf" || fail "no keys PDF"
stop_server

start_server
curl -fsS -o sets.html "${url}sets" || fail "no list of sets"
rows=$(grep -c '<tr><td' sets.html || true)
[ "$rows" = 1 ] || fail "the list shows $rows rows for one class's sheets"
for name in "Ada Byron" "Sam Lee" "Zoë Ng" "class 3B"; do
  grep -q "$name" sets.html || fail "the list does not name $name"
done
sheet_links=$(grep -oE 'href="/reprint/[0-9]+/sheet"' sets.html | wc -l)
[ "$sheet_links" = 3 ] || fail "the list links $sheet_links of the 3 sheets alone"
set_path=$(grep -oE '/sets/[0-9]+/' sets.html | head -1) || fail "the list links no set"
curl -fsS -o again-pupils.pdf "${url%/}${set_path}pupils.pdf" || fail "the set's pupils' PDF is not served"
curl -fsS -o again-keys.pdf "${url%/}${set_path}keys.pdf" || fail "the set's keys PDF is not served"
cmp -s first-pupils.pdf again-pupils.pdf || fail "the pupils' PDF differs from the one first served"
cmp -s first-keys.pdf again-keys.pdf || fail "the keys PDF differs from the one first served"
cmp -s first-pupils.pdf first-keys.pdf && fail "the keys PDF is the pupils' PDF"
echo "set_reprint_e2e: a class's sheets came back whole after a restart"
