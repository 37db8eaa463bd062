#!/usr/bin/env bash
# Installs what is missing, builds in Release mode, runs the benchmarks, then measures the real
# executables in a terminal (tmux, 80x25) and prints one table: measure, goal, figure, met?
# bench/README.md says how each figure is taken.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
sumforge_setup
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target sumforge_bench pane_probe TITLEPG MENU WHOLE PTADDSUB PTMULDIV

root=$(pwd)
bin="$root/build-bench/bin"
probe="$root/build-bench/bench/pane_probe"
work=$(mktemp -d)
socket="sumforge-bench-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  # A server that ended with its last session leaves its socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT
cp demo/CDE.DAT "$work/"
printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"
in_tmux() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }

rows=()
# A row of the table: measure, goal, figure, and whether the figure is within the goal.
add_row() { rows+=("| $1 | $2 | $3 | $4 |"); }
within() { awk -v figure="$1" -v goal="$2" 'BEGIN { exit !(figure < goal) }' && echo yes || echo NO; }
at_most() { awk -v figure="$1" -v goal="$2" 'BEGIN { exit !(figure <= goal) }' && echo yes || echo NO; }
fail() {
  echo "bench.sh: $*" >&2
  exit 1
}

echo "== benchmarks (in-process, pauses cost nothing)"
# A warm-up before each benchmark, so that the first one does not pay for the cold caches.
build-bench/bench/sumforge_bench --benchmark_min_warmup_time=0.2 --benchmark_out="$work/bench.csv" \
  --benchmark_out_format=csv
# CSV: name, iterations, real_time, cpu_time, time_unit, ..., error_occurred, error_message.
while IFS=, read -r name _ real_time _ unit _ _ _ error _; do
  name=${name//\"/}
  [ "$error" = true ] && fail "benchmark $name failed"
  case $unit in
    ns) ms=$(awk -v t="$real_time" 'BEGIN { print t / 1e6 }') ;;
    us) ms=$(awk -v t="$real_time" 'BEGIN { print t / 1e3 }') ;;
    ms) ms=$real_time ;;
    *) ms=$(awk -v t="$real_time" 'BEGIN { print t * 1e3 }') ;;
  esac
  figure=$(printf '%.3f ms' "$ms")
  case $name in
    run_worksheet/*) add_row "99-problem set, ${name#run_worksheet/}" "< 1 ms" "$figure" "$(within "$ms" 1)" ;;
    set_to_pdf) add_row "12-page set to PDF" "< 50 ms" "$figure" "$(within "$ms" 50)" ;;
    page_to_png) add_row "one page to PNG" "(none)" "$figure" "-" ;;
    count_widest/*) add_row "practice: count of the problems the widest settings allow, ${name#count_widest/}" "<= 1 ms" "$figure" "$(at_most "$ms" 1)" ;;
    class_set_drawn) add_row "practice: 30 sheets of 30 problems drawn" "(none)" "$figure" "-" ;;
    review_class_set_drawn) add_row "practice: 30 review sheets of three sections drawn" "(none)" "$figure" "-" ;;
    practice_30_sheets_of_30) add_row "practice: 30 sheets of 30 problems typeset to PDF" "(none)" "$figure" "-" ;;
    practice_30_keys_of_30) add_row "practice: their 30 keys typeset to PDF" "(none)" "$figure" "-" ;;
    practice_compact_key_of_30_sheets) add_row "practice: one compact key of 30 sheets to PDF" "(none)" "$figure" "-" ;;
    practice_largest_page_make) add_row "practice: the largest make the page takes (500 pages and their keys) drawn and typeset" "< 2000 ms" "$figure" "$(within "$ms" 2000)" ;;
    practice_stop_of_a_make) add_row "practice: a make asked to stop, to its end" "< 100 ms" "$figure" "$(within "$ms" 100)" ;;
    sheet_numbers_of_336_seeds/*) add_row "sheet numbers of the 336 seeds a 10-copy class set looks through, ${name#sheet_numbers_of_336_seeds/}" "(none)" "$figure" "-" ;;
    class_list_200) add_row "200-pupil class list read" "< 5 ms" "$figure" "$(within "$ms" 5)" ;;
    progress_charts_30) add_row "30 pupils' progress charts to PDF" "< 100 ms" "$figure" "$(within "$ms" 100)" ;;
  esac
done < <(grep '^"' "$work/bench.csv")

# Starts COMMAND... in a new 80x25 pane named SESSION, in the scratch folder. It waits for the
# file SESSION.go before it starts, so that a probe can be attached to the pane first.
start_session() {
  local session=$1
  shift
  cat > "$work/$session.sh" <<SESSION
#!/usr/bin/env bash
cd "$work"
while [ ! -e "$session.go" ]; do sleep 0.01; done
export LANG=C.UTF-8 SUMFORGE_SEED=7 SUMFORGE_JOURNAL=off
exec $*
SESSION
  chmod +x "$work/$session.sh"
  in_tmux new-session -d -x 80 -y 25 -s "$session" "$work/$session.sh"
}
go() { touch "$work/$1.go"; }
# capture-pane drops trailing blanks, so the texts waited for carry none.
wait_for_screen() {
  local session=$1 text=$2
  for _ in $(seq 1 200); do
    in_tmux capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "$session: the screen never showed: $text"
}
wait_for_file() {
  for _ in $(seq 1 400); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "no $1"
}
# Attaches the probe to the pane (it types KEYS in turn and times each answer) and starts the
# program; the result file holds a line for each key: the key, the milliseconds to the last and to
# the first byte of the answer, and its bytes.
probe_session() {
  local session=$1
  shift
  in_tmux pipe-pane -IO -t "$session" "exec '$probe' '$work/$session.result' $*"
  go "$session"
  wait_for_file "$work/$session.result"
  grep -q timeout "$work/$session.result" && fail "$session: $(cat "$work/$session.result")"
  return 0
}

echo "== the real executables in tmux"
# From the key typed at MENU to the last byte of the next program's first screen, as the
# terminal receives them; five starts of each worksheet program, the median counts (the slowest,
# which the machine's other load decides, is shown beside it).
latencies=()
first_bytes=()
for choice in "1: WHOLE NUMBERS" "2: DECIMALS"; do
  key=${choice%%:*}
  for sample in 1 2 3 4 5; do
    session="latency-$key-$sample"
    start_session "$session" "$bin/MENU"
    probe_session "$session" "$key"
    wait_for_screen "$session" "${choice#*:}"
    latencies+=("$(awk '{ print $2 }' "$work/$session.result")")
    first_bytes+=("$(awk '{ print $3 }' "$work/$session.result")")
    in_tmux kill-session -t "$session"
  done
done
slowest=$(printf '%s\n' "${latencies[@]}" | sort -g | tail -1)
median=$(printf '%s\n' "${latencies[@]}" | sort -g | awk '{ value[NR] = $1 } END { print (value[5] + value[6]) / 2 }')
echo "MENU to the first screen, last byte (ms): ${latencies[*]}"
echo "MENU to the first screen, first byte (ms): ${first_bytes[*]}"
add_row "key at MENU to the next program's complete screen (median of 10)" "<= 2 ms" \
  "$(printf '%.2f ms' "$median")" "$(at_most "$median" 2)"
add_row "key at MENU to the next program's complete screen (slowest of 10)" "(none)" "$(printf '%.2f ms' "$slowest")" "-"

# Each wait for a key: the program that shows it and the keys that lead there from WHOLE's first
# screen.
waits=("title screen:TITLEPG:Press RETURN to continue:"
  "MENU:MENU: MAIN MENU:"
  "operation choice:WHOLE: WHOLE NUMBERS:"
  "question:WHOLE:Digits of the first number:1"
  "printer prompt:WHOLE:then press SPACE BAR:1 2 Enter 1 Enter 3 Enter")
# Starts the program of a wait in SESSION and types its way there; sets pid.
reach_wait() {
  local session=$1 wait=$2 label program text keys
  IFS=: read -r label program text keys <<< "$wait"
  start_session "$session" "$bin/$program"
  go "$session"
  if [ -n "$keys" ]; then
    wait_for_screen "$session" " WHOLE NUMBERS"
    # shellcheck disable=SC2086
    in_tmux send-keys -t "$session" $keys
  fi
  wait_for_screen "$session" "$text"
  sleep 0.5
  pid=$(in_tmux display-message -p -t "$session" '#{pane_pid}')
}
# The process state, Z once it has ended and is not yet reaped.
process_gone() { [ ! -e "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
# Wake-ups (voluntary context switches) a second over 10 s at each wait, the CPU used over the same
# span, how long a resize takes to reach the terminal, and how long each break signal takes to end
# the program.
worst_wakeups=0
worst_cpu=0
slowest_act=0
slowest_act_what=
for wait in "${waits[@]}"; do
  label=${wait%%:*}
  session="wait-${label// /-}"
  reach_wait "$session" "$wait"
  switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
  cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
  switches_before=$(switches)
  ticks_before=$(cpu_ticks)
  started=$EPOCHREALTIME
  sleep 10
  switches_after=$(switches)
  ticks_after=$(cpu_ticks)
  ended=$EPOCHREALTIME
  wakeups=$(awk -v n=$((switches_after - switches_before)) -v from="$started" -v to="$ended" \
    'BEGIN { printf "%.1f", n / (to - from) }')
  cpu=$(awk -v used=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" -v from="$started" -v to="$ended" \
    'BEGIN { printf "%.2f", 100 * used / hz / (to - from) }')
  # A resize: from asking tmux for it to the first byte of the repaint.
  in_tmux pipe-pane -O -t "$session" "cat > '$work/$session.out'"
  sleep 0.2
  size_before=$(stat -c %s "$work/$session.out")
  resize_started=$EPOCHREALTIME
  in_tmux resize-window -t "$session" -x 100 -y 30
  until [ "$(stat -c %s "$work/$session.out")" != "$size_before" ]; do
    awk -v from="$resize_started" -v now="$EPOCHREALTIME" 'BEGIN { exit !(now - from > 5) }' &&
      fail "$label: no repaint after a resize"
  done
  resize_ms=$(awk -v from="$resize_started" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.1f", 1000 * (to - from) }')
  in_tmux kill-session -t "$session"
  acts="resize $resize_ms"
  worst_act=$resize_ms
  worst_act_what=resize
  for signal in INT TERM HUP; do
    reach_wait "$session-$signal" "$wait"
    sent=$EPOCHREALTIME
    kill -s "$signal" "$pid"
    until process_gone "$pid"; do :; done
    ms=$(awk -v from="$sent" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.1f", 1000 * (to - from) }')
    acts+=", SIG$signal $ms"
    if awk -v a="$ms" -v b="$worst_act" 'BEGIN { exit !(a > b) }'; then
      worst_act=$ms
      worst_act_what=SIG$signal
    fi
  done
  echo "waiting at the $label: $wakeups wake-ups a second, $cpu % of a core; acts within (ms): $acts"
  if awk -v a="$wakeups" -v b="$worst_wakeups" 'BEGIN { exit !(a > b) }'; then worst_wakeups=$wakeups; fi
  if awk -v a="$cpu" -v b="$worst_cpu" 'BEGIN { exit !(a > b) }'; then worst_cpu=$cpu; fi
  if awk -v a="$worst_act" -v b="$slowest_act" 'BEGIN { exit !(a > b) }'; then
    slowest_act=$worst_act
    slowest_act_what="$worst_act_what at the $label"
  fi
done
add_row "wake-ups a second at a wait for a key, 10 s (most of 5 waits)" "<= 1" "$worst_wakeups" \
  "$(at_most "$worst_wakeups" 1)"
add_row "CPU at a wait for a key, 10 s (most of 5 waits)" "< 1 % of a core" "$worst_cpu %" "$(within "$worst_cpu" 1)"
add_row "break signal or resize to its effect (slowest: $slowest_act_what)" "<= 100 ms" "$slowest_act ms" \
  "$(at_most "$slowest_act" 100)"

# The bytes the terminal receives when one digit is typed into the first field of WHOLE.
start_session digit "$bin/WHOLE"
probe_session digit 1 4
wait_for_screen digit "# = 4"
digit_bytes=$(awk 'NR == 2 { print $4 }' "$work/digit.result")
in_tmux kill-session -t digit
add_row "terminal bytes for one digit typed" "<= 16" "$digit_bytes" "$(at_most "$digit_bytes" 16)"

# The peak memory (maximum resident set) of whole runs at the largest sizes, 99 problems, printing
# as a user's run does by default, then back at MENU and quit; the largest counts.
# Types the keys one at a time, Enter after each but the first (the operation choice).
answer() {
  local session=$1
  shift
  in_tmux send-keys -t "$session" "$1"
  shift
  wait_for_screen "$session" "# ="
  local value
  for value in "$@"; do in_tmux send-keys -t "$session" "$value" Enter; done
}
peak_kilobytes=0
peak_run=
space_rows=()
# Each run: what it prints, then the program started and the keys answered.
for run in "WHOLE division, 4 and 4 digits:WHOLE 4 4 4 99" \
  "PTADDSUB addition, 4 and 4 digits, 2 places:PTADDSUB 1 4 4 2 99" \
  "PTMULDIV division, 4 and 3 digits, 2 places:PTADDSUB 4 4 3 99 2"; do
  label=${run%%:*}
  read -r program keys <<< "${run#*:}"
  session="memory-$program-${keys%% *}"
  start_session "$session" /usr/bin/time -v -o "$work/$session.time" "$bin/$program"
  go "$session"
  wait_for_screen "$session" "1. Add"
  # shellcheck disable=SC2086
  answer "$session" $keys
  wait_for_screen "$session" "then press SPACE BAR"
  # From SPACE to the finished PDF in the folder, with the printing run's pauses; and the CPU time
  # the program used in that span (schedstat, in nanoseconds), which is the work without them.
  program_pid=$(pgrep -P "$(in_tmux display-message -p -t "$session" '#{pane_pid}')")
  pdfs_before=$(find "$work" -maxdepth 1 -name '*.pdf' | wc -l)
  cpu_before=$(cut -d' ' -f1 "/proc/$program_pid/schedstat")
  space_sent=$EPOCHREALTIME
  in_tmux send-keys -t "$session" Space
  until [ "$(find "$work" -maxdepth 1 -name '*.pdf' -size +0 | wc -l)" -gt "$pdfs_before" ]; do sleep 0.005; done
  space_ms=$(awk -v from="$space_sent" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.0f", 1000 * (to - from) }')
  work_ms=$(awk -v ns=$(($(cut -d' ' -f1 "/proc/$program_pid/schedstat") - cpu_before)) 'BEGIN { printf "%.1f", ns / 1e6 }')
  echo "SPACE to PDF, $label: $space_ms ms with the pauses, $work_ms ms of work"
  space_rows+=("$label:$space_ms:$work_ms")
  wait_for_screen "$session" " MAIN MENU"
  in_tmux send-keys -t "$session" q
  wait_for_file "$work/$session.time"
  for _ in $(seq 1 100); do grep -q "Maximum resident" "$work/$session.time" && break; sleep 0.05; done
  kilobytes=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$session.time")
  echo "peak memory, $label, 99 problems: $kilobytes kB"
  if [ "$kilobytes" -gt "$peak_kilobytes" ]; then
    peak_kilobytes=$kilobytes
    peak_run=$label
  fi
done
# Each run printed its set: 9 worksheet pages and 3 answer-key pages.
printed_sets=0
for pdf in "$work"/*.pdf; do
  [ -e "$pdf" ] || break
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" = 12 ] || fail "$(basename "$pdf") has $pages pages, not 12"
  printed_sets=$((printed_sets + 1))
done
[ "$printed_sets" = 3 ] || fail "the three runs printed $printed_sets sets"
for space_row in "${space_rows[@]}"; do
  IFS=: read -r label space_ms work_ms <<< "$space_row"
  add_row "SPACE to PDF with the printing pauses, $label" "(the pauses as they were)" "$space_ms ms" "-"
  add_row "SPACE to PDF, the work without the pauses, $label" "(none)" "$work_ms ms" "-"
done
peak_mb=$(awk -v kb="$peak_kilobytes" 'BEGIN { printf "%.1f", kb * 1024 / 1e6 }')
add_row "peak memory of a whole run ($peak_run)" "< 16 MB" "$peak_mb MB" "$(within "$peak_mb" 16)"

source bench/make_bench.sh
source bench/pupil_bench.sh
source bench/serve_load.sh
echo
echo "| measure | goal | figure | met? |"
echo "| --- | --- | --- | --- |"
printf '%s\n' "${rows[@]}"
