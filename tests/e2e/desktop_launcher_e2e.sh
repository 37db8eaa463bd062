#!/usr/bin/env bash
# The desktop entry's launcher (packaging/sumforge-desktop): which terminal it opens, and how (stand-in
# terminals that record their arguments); then, run in its terminal (tmux, 80x25) with a fresh home
# folder, the first run that asks for the school's name and makes ~/Sumforge/CDE.DAT on the way to
# the title screen, and the window kept open after Ctrl-C and after an error, not after a quit.
# Usage: desktop_launcher_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$(dirname "$0")/e2e_session.sh"
launcher="$bin/sumforge-desktop"

# A PATH of the launcher's own tools and the stand-in terminals named, each of which records how
# it was started.
fake_path() {
  local dir="$work/path-$1" terminal
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  for tool in readlink dirname; do ln -s "$(command -v "$tool")" "$dir/$tool"; done
  for terminal in "$@"; do
    printf '#!/bin/sh\necho "%s $*" > "%s/opened"\n' "$terminal" "$work" > "$dir/$terminal"
    chmod +x "$dir/$terminal"
  done
  echo "$dir"
}
expect_opened() {
  local name=$1 wanted=$2 path=$3 desktop=$4
  rm -f "$work/opened"
  env -i PATH="$path" HOME="$work/home" XDG_CURRENT_DESKTOP="$desktop" "$launcher" ||
    fail "[$name] the launcher failed"
  [ "$(cat "$work/opened" 2>/dev/null)" = "$wanted" ] ||
    fail "[$name] opened: $(cat "$work/opened" 2>/dev/null), not: $wanted"
  echo "ok $name"
}
expect_opened xterm_first "xterm -title Sumforge -geometry 80x25 -e $launcher --in-terminal" \
  "$(fake_path all xterm gnome-terminal x-terminal-emulator)" GNOME
expect_opened desktop_own "gnome-terminal --title=Sumforge --geometry=80x25 -- $launcher --in-terminal" \
  "$(fake_path gnome gnome-terminal xfce4-terminal x-terminal-emulator)" ubuntu:GNOME
expect_opened xfce_own "xfce4-terminal --title=Sumforge --geometry=80x25 -x $launcher --in-terminal" \
  "$(fake_path xfce gnome-terminal xfce4-terminal x-terminal-emulator)" XFCE
expect_opened fallback "x-terminal-emulator -T Sumforge -e $launcher --in-terminal" \
  "$(fake_path fallback gnome-terminal x-terminal-emulator)" KDE
rm -f "$work/opened"
if env -i PATH="$(fake_path none)" HOME="$work/home" "$launcher" 2> "$work/none.err"; then
  fail "[no_terminal] the launcher succeeded without a terminal"
fi
grep -qF "Sumforge: no terminal program found; install xterm" "$work/none.err" || fail "[no_terminal] $(cat "$work/none.err")"
echo "ok no_terminal"

mkdir -p "$work/home"
in_terminal() { start_session env HOME="$work/home" LANG=C.UTF-8 "$@" "$launcher" --in-terminal; }
# Waits for the launcher to end with STATUS.
expect_status() {
  for _ in $(seq 1 100); do [ -f "$work/stty-after" ] && break; sleep 0.05; done
  [ "$(cat "$work/exit-status" 2>/dev/null)" = "$1" ] || fail "exit status $(cat "$work/exit-status" 2>/dev/null), not $1"
}
restart() {
  tmux -L "$e2e_socket" kill-session -t e2e 2>/dev/null || true
  rm -f "$work/exit-status" "$work/stty-after"
}

# The first run: a name the programs would cut short is asked again; then CDE.DAT is made in
# ~/Sumforge and the suite goes on to its title screen; a quit closes the window.
in_terminal
wait_for "The school's name:"
keys "Hillside, North" Enter
wait_for "a comma would end the name there"
keys "Hillside Primary School" Enter
wait_for "HILLSIDEHillside Primary School"
wait_for "Press RETURN to continue"
[ "$(cat "$work/home/Sumforge/CDE.DAT")" = "$(printf 'HILLSIDEHillside Primary School\r')" ] ||
  fail "[first_run] CDE.DAT holds: $(cat -A "$work/home/Sumforge/CDE.DAT")"
keys Enter
wait_for " MAIN MENU"
keys q
wait_for_end
screen_text | grep -qF "Press RETURN to close" && fail "[first_run] the window waits after a quit"
echo "ok first_run"

# The next run asks nothing. Ctrl-C ends the suite, and the window stays until RETURN.
restart
in_terminal
wait_for "Press RETURN to continue"
screen_text | grep -qF "school's name" && fail "[ctrl_c] the name asked again"
keys C-c
wait_for "Sumforge was ended by a signal (INT)."
wait_for "Press RETURN to close this window."
[ ! -f "$work/exit-status" ] || fail "[ctrl_c] the window did not wait"
keys Enter
expect_status 130
echo "ok ctrl_c"

# An error report stays on the screen.
restart
in_terminal SUMFORGE_SEED=not-a-number
wait_for "SUMFORGE_SEED"
wait_for "Press RETURN to close this window."
keys Enter
expect_status 1
echo "ok error"

echo "ok"
