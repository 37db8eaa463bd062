#!/usr/bin/env bash
# The real executables in a real terminal: tmux, 80x25. From TITLEPG through MENU and a WHOLE run
# back to MENU, then quit; checks the screens, the printed bytes and that the terminal is restored.
# Usage: suite_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$(dirname "$0")/e2e_session.sh"

start_session SUMFORGE_PRINTER="$work/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/TITLEPG"

wait_for "Press RETURN to continue"
keys Enter
wait_for " MAIN MENU"
keys 1
wait_for " WHOLE NUMBERS"
keys F5 5 x
sleep 0.2
screen_text | grep -qF " WHOLE NUMBERS" || fail "F5, 5 or x left the operation choice"
keys 1
wait_for "1. Add Whole Numbers"
wait_for "Digits of the first number: (2 - 4)"
keys 2 Enter 1 Enter 3 Enter
wait_for "then press SPACE BAR"
keys Space
wait_for " MAIN MENU"
grep -qF "MATH WORKSHEET - WHOLE NUMBER ADDITION" "$work/out.prn" || fail "no worksheet printed"
grep -qF "ANSWER KEY - WHOLE NUMBER ADDITION" "$work/out.prn" || fail "no answer key printed"
keys q
wait_for_end
echo "ok"
