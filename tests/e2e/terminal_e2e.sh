#!/usr/bin/env bash
# What the terminal receives from the real executables (tmux, 80x25, the pane's output recorded
# from the first byte): the text-mode palette and cursor where the terminal type can take them and
# the terminal's own given back, signals that end the suite, terminal types that cannot be used, a
# window too small, a terminal without colours and one without Unicode.
# Usage: terminal_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$(dirname "$0")/e2e_session.sh"

case_name=""
# Starts COMMAND... in a fresh 80x25 session with the pane's output going to $work/terminal.out;
# the command waits until the recorder is attached.
start_recorded() {
  tmux -L "$e2e_socket" kill-session -t e2e 2>/dev/null || true
  rm -f "$work/go" "$work/exit-status" "$work/stty-before" "$work/stty-after" "$work/terminal.out"
  start_session bash -c 'until [ -e go ]; do sleep 0.01; done; exec "$@"' wait-for-recorder "$@"
  tmux -L "$e2e_socket" pipe-pane -O -t e2e "cat > '$work/terminal.out'"
}
go() { touch "$work/go"; }
# The program of the session: the child of the pane's shell (other tests may run the same one).
program_pid() { pgrep -P "$(tmux -L "$e2e_socket" display-message -p -t e2e '#{pane_pid}')"; }
received() { cat "$work/terminal.out"; }
# Fails unless the terminal received the bytes of `printf FORMAT`.
expect_received() {
  local wanted
  wanted=$(printf "$1")
  received | grep -qaF -- "$wanted" || fail "[$case_name] the terminal never received $(printf '%q' "$wanted")"
}
expect_not_received() {
  local unwanted
  unwanted=$(printf "$1")
  if received | grep -qaF -- "$unwanted"; then fail "[$case_name] the terminal received $(printf '%q' "$unwanted")"; fi
}
# Waits for the suite to end with STATUS and the terminal settings as they were.
expect_end() {
  local status=$1
  for _ in $(seq 1 100); do [ -f "$work/stty-after" ] && break; sleep 0.05; done
  [ -f "$work/exit-status" ] || fail "[$case_name] the suite did not end"
  [ "$(cat "$work/exit-status")" = "$status" ] || fail "[$case_name] exit status $(cat "$work/exit-status"), not $status"
  diff "$work/stty-before" "$work/stty-after" || fail "[$case_name] terminal settings not restored"
}
# The suite's own report (standard error goes to the pane).
expect_report() { wait_for "$1"; }

# xterm's palette (initc), cursor shape (Ss) and palette reset (oc).
palette_set='\e]4;7;rgb:AA/AA/AA\e\\'
brown_set='\e]4;3;rgb:AA/55/00\e\\'
bright_blue_set='\e]4;12;rgb:55/55/FF\e\\'
palette_reset='\e]104\a'
# Terminals that ignore the reset of all colours (st) take each colour's own.
brown_reset='\e]104;3\a'
underline_cursor='\e[3 q'
own_cursor='\e[0 q'

case_name=palette_and_cursor
start_recorded env TERM=xterm-256color SUMFORGE_PRINTER="$work/out.prn" LANG=C.UTF-8 "$bin/MENU"
go
wait_for " MAIN MENU"
keys 1
wait_for " WHOLE NUMBERS"
keys 1
wait_for "Digits of the first number: (2 - 4)"
expect_received "$palette_set"
expect_received "$brown_set"
expect_received "$bright_blue_set"
expect_received "$underline_cursor"
expect_not_received "$palette_reset"
keys 2 Enter 1 Enter 3 Enter
wait_for "then press SPACE BAR"
keys Space
wait_for " MAIN MENU"
keys q
wait_for_end
expect_received "$palette_reset"
expect_received "$brown_reset"
expect_received "$own_cursor"
echo "ok $case_name"

# A terminal type that cannot change its colours keeps them (tmux-256color has no initc).
case_name=own_palette
start_recorded env LANG=C.UTF-8 "$bin/MENU"
go
wait_for " MAIN MENU"
keys q
wait_for_end
expect_not_received '\e]4;'
expect_not_received "$palette_reset"
echo "ok $case_name"

# Signals without a meaning of their own end the suite by the signal, the terminal given back:
# settings, palette, cursor shape, the normal screen and the cursor shown.
for signal in USR1 USR2 ALRM XCPU VTALRM PROF PWR RTMIN+3; do
  case_name="signal_$signal"
  start_recorded env TERM=xterm-256color LANG=C.UTF-8 "$bin/WHOLE"
  go
  wait_for " WHOLE NUMBERS"
  pid=$(program_pid || true)
  [ -n "$pid" ] || fail "[$case_name] no WHOLE running"
  kill -s "$signal" "$pid"
  expect_end $((128 + $(kill -l "$signal")))
  # Only the way out sends these.
  for given_back in "$palette_reset" "$own_cursor" '\e[?1049l'; do expect_received "$given_back"; done
  echo "ok $case_name"
done

# Terminals the suite cannot run in are refused at start, before anything is drawn.
for refused in "dumb:TERM=dumb:Terminal type dumb cannot place the cursor" \
  "unknown:TERM=nonesuch-terminal:Unknown terminal type: nonesuch-terminal"; do
  IFS=: read -r name setting report <<< "$refused"
  case_name="refused_$name"
  start_recorded env "$setting" "$bin/WHOLE"
  go
  expect_report "WHOLE: $report"
  expect_end 1
  echo "ok $case_name"
done

case_name=stdout_not_a_terminal
start_recorded bash -c "'$bin/WHOLE' > '$work/stdout.txt'"
go
expect_report "WHOLE: Standard output is not a terminal"
expect_end 1
[ ! -s "$work/stdout.txt" ] || fail "[$case_name] something was written to standard output"
echo "ok $case_name"

# The real size wins over LINES and COLUMNS in the environment.
case_name=size_from_the_terminal
start_recorded env LINES=1000 COLUMNS=1000 LANG=C.UTF-8 "$bin/MENU"
go
wait_for " MAIN MENU"
keys q
wait_for_end
echo "ok $case_name"

# A window smaller than 80x25 shows its size and the size needed until it is large enough.
case_name=small_window
start_recorded env LANG=C.UTF-8 "$bin/MENU"
# The settings before are those of the 80x25 window the session starts in.
for _ in $(seq 1 400); do [ -e "$work/stty-before" ] && break; sleep 0.05; done
tmux -L "$e2e_socket" resize-window -t e2e -x 60 -y 20
go
wait_for "Window 60x20; it must be at least 80x25"
screen_text | grep -qF "MAIN MENU" && fail "[$case_name] the menu drawn in a small window"
tmux -L "$e2e_socket" resize-window -t e2e -x 79 -y 30
wait_for "Window 79x30; it must be at least 80x25"
tmux -L "$e2e_socket" resize-window -t e2e -x 80 -y 25
wait_for " MAIN MENU"
screen_text | grep -qF "Window" && fail "[$case_name] the size line left on the screen"
keys q
wait_for_end
echo "ok $case_name"

# Without colours, the roles that differ only by colour are shown in reverse video: the operation
# line and the input field's box among them.
case_name=monochrome
start_recorded env TERM=xterm-mono LANG=C.UTF-8 "$bin/WHOLE"
go
wait_for " WHOLE NUMBERS"
keys 1
wait_for "Digits of the first number: (2 - 4)"
tmux -L "$e2e_socket" capture-pane -e -p -t e2e | head -1 | grep -qE "$(printf '\e')\[([0-9]+;)*7m" ||
  fail "[$case_name] the operation line is not in reverse video"
tmux -L "$e2e_socket" capture-pane -e -p -t e2e | sed -n 5p | grep -qE "$(printf '\e')\[([0-9]+;)*7m # =" ||
  fail "[$case_name] the input field is not in reverse video"
kill -TERM "$(program_pid)"
expect_end 143
echo "ok $case_name"

# Without Unicode the title's frame comes from the terminal's line-drawing set (tmux-256color
# shifts to it with SO).
case_name=line_drawing_set
start_recorded env LANG=C "$bin/TITLEPG"
go
wait_for "Press RETURN to continue"
expect_received '\016'
expect_received 'lqqqq'
expect_not_received '+===='
keys Enter
wait_for " MAIN MENU"
keys q
wait_for_end
echo "ok $case_name"

# A terminal with the set's map (acsc) but no way to switch to it (sun has no smacs) gets ASCII.
case_name=no_line_drawing_switch
start_recorded env TERM=sun LANG=C "$bin/TITLEPG"
go
wait_for "Press RETURN to continue"
expect_received '+-----'
screen_text | grep -qF '|                    SUMFORGE 2.1                     |' ||
  fail "[$case_name] the frame's sides are not drawn with |"
expect_not_received 'lqqq'
expect_not_received '\016'
keys Enter
wait_for " MAIN MENU"
keys q
wait_for_end
echo "ok $case_name"

# Ctrl-Z hands the terminal back as it was (the shell's prompt, its settings) and fg takes it over
# again with the screen repainted, twice over.
case_name=stop_and_go_on
tmux -L "$e2e_socket" kill-session -t e2e 2>/dev/null || true
tmux -L "$e2e_socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e "cd '$work' && PS1='shell> ' bash --norc -i"
wait_for "shell>"
keys "stty -a > stty-shell; LANG=C.UTF-8 '$bin/MENU'" Enter
for round in 1 2; do
  wait_for " MAIN MENU"
  keys C-z
  wait_for "Stopped"
  keys "stty -a > stty-stopped-$round" Enter
  for _ in $(seq 1 100); do [ -s "$work/stty-stopped-$round" ] && break; sleep 0.05; done
  diff "$work/stty-shell" "$work/stty-stopped-$round" || fail "[$case_name] terminal settings not given back at the stop"
  keys "clear; fg" Enter
done
wait_for " MAIN MENU"
keys q
keys "echo ended-\$?" Enter
wait_for "ended-0"
echo "ok $case_name"

echo "ok"
