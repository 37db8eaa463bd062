# Sourced by the end-to-end scripts: one run of the real executables in a tmux session of its own,
# 80x25, in a scratch folder that holds a copy of demo/CDE.DAT.
# After sourcing: start_session COMMAND... (run in the folder, its exit status kept), then screen_text,
# wait_for TEXT, keys KEY..., print_whole_addition_set, wait_for_end, fail MESSAGE.
# $work is the folder.

e2e_socket="sumforge-e2e-$$"
work=$(mktemp -d)
e2e_cleanup() {
  tmux -L "$e2e_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap e2e_cleanup EXIT
cp "$source_dir/demo/CDE.DAT" "$work/"
printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"

# The terminal settings are recorded before and after, to check that the suite restores them.
start_session() {
  cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
cd "$work"
stty -a > stty-before.part && mv stty-before.part stty-before
$(printf '%q ' "$@")
echo \$? > exit-status
stty -a > stty-after.part && mv stty-after.part stty-after
sleep 60
SESSION
  chmod +x "$work/session.sh"
  tmux -L "$e2e_socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e "$work/session.sh"
}

# capture-pane drops trailing blanks, so the texts waited for carry none.
screen_text() { tmux -L "$e2e_socket" capture-pane -p -t e2e; }
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  screen_text >&2 || true
  exit 1
}
wait_for() {
  local text=$1
  for _ in $(seq 1 400); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "waiting for: $text"
}
keys() { tmux -L "$e2e_socket" send-keys -t e2e "$@"; }
# From MENU: a WHOLE set of 3 additions of 2 and 1 digits, printed, and back at MENU.
# Waits for the suite to end; fails unless it ended with status 0 and the terminal as it found it.
wait_for_end() {
  for _ in $(seq 1 100); do [ -f "$work/stty-after" ] && break; sleep 0.05; done
  [ -f "$work/exit-status" ] || fail "the suite did not end"
  [ "$(cat "$work/exit-status")" = 0 ] || fail "exit status $(cat "$work/exit-status")"
  diff "$work/stty-before" "$work/stty-after" || fail "terminal settings not restored"
}
# From MENU: one WHOLE addition set of 3 problems (2 and 1 digits) printed, and MENU back.
print_whole_addition_set() {
  keys 1
  wait_for " WHOLE NUMBERS"
  keys 1
  wait_for "Digits of the first number: (2 - 4)"
  keys 2 Enter 1 Enter 3 Enter
  wait_for "then press SPACE BAR"
  keys Space
  wait_for " MAIN MENU"
}
