#!/usr/bin/env bash
# The real executables in a real terminal: tmux, 80x25. From TITLEPG through MENU and a WHOLE run
# back to MENU, then quit; checks the screens, the printed bytes and that the terminal is restored.
# Usage: suite_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
work=$(mktemp -d)
socket="sumforge-e2e-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$source_dir/demo/CDE.DAT" "$work/"
printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"
cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
cd "$work"
stty -a > stty-before
SUMFORGE_PRINTER="$work/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/TITLEPG"
echo \$? > exit-status
stty -a > stty-after
sleep 60
SESSION
chmod +x "$work/session.sh"
tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e "$work/session.sh"

# capture-pane drops trailing blanks, so the texts waited for carry none.
screen_text() { tmux -L "$socket" capture-pane -p -t e2e; }
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  screen_text >&2 || true
  exit 1
}
wait_for() {
  local text=$1
  for _ in $(seq 1 200); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "waiting for: $text"
}
keys() { tmux -L "$socket" send-keys -t e2e "$@"; }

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
for _ in $(seq 1 100); do [ -f "$work/stty-after" ] && break; sleep 0.05; done
[ -f "$work/exit-status" ] || fail "the suite did not end on q"
[ "$(cat "$work/exit-status")" = 0 ] || fail "exit status $(cat "$work/exit-status")"
diff "$work/stty-before" "$work/stty-after" || fail "terminal settings not restored"
echo "ok"
