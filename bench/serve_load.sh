# The load check of sumforge serve, sourced by bench.sh (it uses its add_row, within, fail, $root
# and $work): the real server, journaling every set into a journal of its own, and serve_load's
# clients posting the make form of a 24-problem set. One client alone gives the
# requests a second; 16 clients at once, the latency they see; one client among 100 connections
# that send a request head one byte a second (slowloris, from the client's own address), the
# worst wait of a teacher. Last, SIGTERM with 50 such connections open: the time to exit.
cmake --build --preset bench -j"$(nproc)" --target sumforge sumforge-serve serve_load
(cd "$work" && SUMFORGE_JOURNAL="$work/serve-journal.sqlite" exec "$root/build-bench/bin/sumforge" serve \
  --listen 127.0.0.1:0 > "$work/serve.out") &
serve_pid=$!
# bench.sh's clean-up does not know the server: a failure stops it first.
serve_fail() {
  kill -TERM "$serve_pid" 2>/dev/null || true
  fail "$@"
}
for _ in $(seq 1 100); do grep -q '^Serving' "$work/serve.out" && break; sleep 0.05; done
serve_port=$(sed -n 's|^Serving worksheets on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/serve.out")
[ -n "$serve_port" ] || serve_fail "sumforge serve did not start: $(cat "$work/serve.out")"
# serve_load prints: requests=N failures=N per_second=R median_ms=M p99_ms=M worst_ms=M
serve_figure() { tr ' ' '\n' <<< "$1" | sed -n "s/^$2=//p"; }
echo "== sumforge serve under load"
alone=$("$root/build-bench/bench/serve_load" 127.0.0.1 "$serve_port" 1 5) || serve_fail "serve_load, 1 client: $alone"
echo "1 client: $alone"
crowd=$("$root/build-bench/bench/serve_load" 127.0.0.1 "$serve_port" 16 5) || serve_fail "serve_load, 16 clients: $crowd"
echo "16 clients: $crowd"
# A school behind one address: more clients than the connections an address may have waiting.
many=$("$root/build-bench/bench/serve_load" 127.0.0.1 "$serve_port" 64 5) || serve_fail "serve_load, 64 clients: $many"
echo "64 clients: $many"
most=$("$root/build-bench/bench/serve_load" 127.0.0.1 "$serve_port" 256 5) || serve_fail "serve_load, 256 clients: $most"
echo "256 clients: $most"
slowloris=$("$root/build-bench/bench/serve_load" 127.0.0.1 "$serve_port" 1 5 100) ||
  serve_fail "serve_load, 1 client among 100 slow connections: $slowloris"
echo "1 client among 100 slow connections: $slowloris"
"$root/build-bench/bench/serve_load" 127.0.0.1 "$serve_port" 0 30 50 > /dev/null &
slow_pid=$!
sleep 3
stop_started=$(date +%s%N)
kill -TERM "$serve_pid"
wait "$serve_pid" || { kill "$slow_pid"; fail "sumforge serve did not stop cleanly on SIGTERM"; }
stop_ms=$(( ($(date +%s%N) - stop_started) / 1000000 ))
kill "$slow_pid"
wait "$slow_pid" 2>/dev/null || true
echo "SIGTERM among 50 slow connections: exit after $stop_ms ms"
alone_rate=$(serve_figure "$alone" per_second)
crowd_p99=$(serve_figure "$crowd" p99_ms)
add_row "serve: 24-problem sets made, 1 client" "> 200 /s" "$alone_rate /s" \
  "$(awk -v figure="$alone_rate" 'BEGIN { exit !(figure > 200) }' && echo yes || echo NO)"
add_row "serve: latency at 16 clients, median / 99th percentile" "p99 < 50 ms" \
  "$(serve_figure "$crowd" median_ms) / $crowd_p99 ms" "$(within "$crowd_p99" 50)"
crowd_rate=$(serve_figure "$crowd" per_second)
add_row "serve: 24-problem sets made, 16 clients" ">= 1500 /s" "$crowd_rate /s" \
  "$(awk -v figure="$crowd_rate" 'BEGIN { exit !(figure >= 1500) }' && echo yes || echo NO)"
add_row "serve: 99th percentile at 16 clients" "<= 20 ms" "$crowd_p99 ms" "$(at_most "$crowd_p99" 20)"
for clients in 64 256; do
  [ "$clients" = 64 ] && figures=$many || figures=$most
  reconnections=$(serve_figure "$figures" reconnections)
  add_row "serve: $clients kept-alive clients of one address, connections lost and opened again in 5 s" "0" \
    "$reconnections" "$(at_most "$reconnections" 0)"
  add_row "serve: 24-problem sets made, $clients clients of one address" "(none)" "$(serve_figure "$figures" per_second) /s" "-"
done
add_row "serve: worst wait, 1 client among 100 slow connections" "< 1000 ms" "$(serve_figure "$slowloris" worst_ms) ms" \
  "$(within "$(serve_figure "$slowloris" worst_ms)" 1000)"
add_row "serve: SIGTERM to exit, 50 slow connections open" "< 2000 ms" "$stop_ms ms" "$(within "$stop_ms" 2000)"
