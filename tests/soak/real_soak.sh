#!/usr/bin/env bash
# Long use of one real process in a real terminal (tmux, 80x25): ROUNDS rounds of MENU, WHOLE,
# a set printed to a PDF and back to MENU, all in the one process that MENU started. Resident
# memory and open descriptors must stay flat from the first rounds (the warm-up: caches, fonts)
# to the last. ROUNDS is 20 unless given; 500 is the long run.
# Usage: real_soak.sh BIN_DIR SOURCE_DIR [ROUNDS]
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
rounds=${3:-20}
source "$(dirname "$0")/../e2e/e2e_session.sh"

# Growth allowed past the warm-up: allocator slack, not a leak of a round's worth each round.
allowed_growth_kb=2048
warm_up=$((rounds < 30 ? rounds / 4 : 10))

start_session SUMFORGE_PRINTER="$work/out.pdf" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/MENU"
wait_for " MAIN MENU"
pane_pid=$(tmux -L "$e2e_socket" display -p -t e2e '#{pane_pid}')
suite_pid=$(ps -o pid= --ppid "$pane_pid" | tr -d ' ')
[ -n "$suite_pid" ] || fail "the suite's process was not found"
resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$suite_pid/status"; }
open_descriptors() { ls "/proc/$suite_pid/fd" | wc -l; }

for round in $(seq 1 "$rounds"); do
  print_whole_addition_set
  if [ "$round" = "$warm_up" ]; then
    memory_after_warm_up=$(resident_kb)
    descriptors_after_warm_up=$(open_descriptors)
  fi
done
memory_at_end=$(resident_kb)
descriptors_at_end=$(open_descriptors)
keys q
wait_for_end
pdfinfo "$work/out.pdf" > /dev/null || fail "the last set is no PDF"
echo "resident memory: $memory_after_warm_up kB after round $warm_up, $memory_at_end kB after round $rounds"
echo "open descriptors: $descriptors_after_warm_up, then $descriptors_at_end"
[ "$descriptors_at_end" = "$descriptors_after_warm_up" ] || fail "open descriptors grew"
[ $((memory_at_end - memory_after_warm_up)) -le "$allowed_growth_kb" ] || fail "resident memory grew"
echo "ok"
