#!/usr/bin/env bash
# The real executables under faults, bad input and signals, each case in a tmux session of its own
# (80x25): settings that cannot work, printer destinations that fail or keep the suite waiting,
# CDE.DAT of every bad kind, standard input that is no terminal, a resized terminal, Ctrl-Z, Ctrl-C,
# SIGTERM and SIGHUP at every phase, and escape sequences in CDE.DAT. After each: the one-line error report (or none), the exit status, the terminal settings
# as they were before (stty -a), the terminal out of the alternate screen with its cursor shown,
# and what was printed.
# Usage: faults_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
work=$(mktemp -d)
socket="sumforge-faults-$$"
writer=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -n "$writer" ]; then kill "$writer" 2>/dev/null || true; fi
  # A server that ended with its last session leaves its socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT
printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"

case_name=""
dir=""
fail() {
  echo "FAIL [$case_name]: $*" >&2
  if [ -n "$case_name" ]; then
    echo "--- screen:" >&2
    tmux -L "$socket" capture-pane -p -t "$case_name" >&2 2>/dev/null || true
    echo "--- stderr:" >&2
    cat "$dir/stderr" >&2 2>/dev/null || true
  fi
  exit 1
}

# A case: its own folder (holding a copy of demo/CDE.DAT) and its own session.
new_case() {
  case_name=$1
  dir="$work/$case_name"
  mkdir "$dir"
  cp "$source_dir/demo/CDE.DAT" "$dir/"
}

# Runs COMMAND... in the case's session, in its folder, with its standard error in $dir/stderr. The
# session's shell survives Ctrl-C (a trap, not an ignored signal, so the suite gets the default)
# to record the terminal settings after the suite. `before_start`, when set, is run in the
# session's shell right before the command; the command waits for the file "go", so that
# pipe-pane can be attached first. With `job_control` set the shell runs the command as a job of
# its own, as an interactive shell does, so that Ctrl-Z stops it; the file "resume" is then `fg`.
start() {
  {
    echo '#!/usr/bin/env bash'
    echo "cd $(printf '%q' "$dir")"
    if [ -n "${job_control:-}" ]; then echo 'set -m'; fi
    echo "trap ':' INT"
    echo 'while [ ! -e go ]; do sleep 0.01; done'
    echo 'stty -a > stty-before'
    echo "( echo \$BASHPID > pid; ${before_start:-}"
    echo "  exec $(printf '%q ' "$@") 2> stderr )"
    echo 'status=$?'
    if [ -n "${job_control:-}" ]; then
      echo 'while [ -n "$(jobs -s)" ]; do'
      echo '  while [ ! -e resume ]; do sleep 0.01; done'
      echo '  rm resume; fg > /dev/null; status=$?'
      echo 'done'
    fi
    echo 'echo $status > exit-status'
    echo 'date +%s%N > ended-at'
    echo 'stty -a > stty-after.part && mv stty-after.part stty-after'
    echo 'sleep 600'
  } > "$dir/session.sh"
  chmod +x "$dir/session.sh"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s "$case_name" "$dir/session.sh"
}
go() { touch "$dir/go"; }
launch() {
  start "$@"
  go
}

screen_text() { tmux -L "$socket" capture-pane -p -t "$case_name"; }
keys() { tmux -L "$socket" send-keys -t "$case_name" "$@"; }
wait_for() {
  local text=$1
  for _ in $(seq 1 300); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "waiting for: $text"
}
wait_for_either() {
  for _ in $(seq 1 300); do
    if screen_text | grep -qF -e "$1" -e "$2"; then return 0; fi
    sleep 0.05
  done
  fail "waiting for: $1, or $2"
}
program_pid() {
  for _ in $(seq 1 100); do [ -s "$dir/pid" ] && break; sleep 0.02; done
  cat "$dir/pid"
}

# Waits for the suite to end, then checks its exit status and its standard error (exactly these
# lines; expect_end_like: a line that matches the extended regular expression), and that the
# terminal is as the suite found it.
expect_end() {
  local status=$1 errors=$2
  wait_for_exit "$status"
  [ "$(cat "$dir/stderr")" = "$errors" ] || fail "standard error: $(cat "$dir/stderr"), not: $errors"
  check_terminal
}
expect_end_like() {
  local status=$1 pattern=$2
  wait_for_exit "$status"
  [ "$(wc -l < "$dir/stderr")" = 1 ] && grep -qxE -- "$pattern" "$dir/stderr" ||
    fail "standard error: $(cat "$dir/stderr"), not like: $pattern"
  check_terminal
}
wait_for_exit() {
  for _ in $(seq 1 300); do [ -f "$dir/stty-after" ] && break; sleep 0.05; done
  [ -f "$dir/exit-status" ] || fail "the suite did not end"
  [ "$(cat "$dir/exit-status")" = "$1" ] || fail "exit status $(cat "$dir/exit-status"), not $1"
}
check_terminal() {
  diff "$dir/stty-before" "$dir/stty-after" >&2 || fail "terminal settings not restored"
  [ "$(tmux -L "$socket" display -p -t "$case_name" '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
    fail "the terminal was left on the alternate screen or without its cursor"
  tmux -L "$socket" kill-session -t "$case_name"
  echo "ok $case_name"
}

# WHOLE, addition, 2 and 1 digits, COUNT problems, seed 7: up to the printer prompt, and on.
whole_to_prompt() {
  wait_for " WHOLE NUMBERS"
  keys 1
  wait_for "Digits of the first number: (2 - 4)"
  keys 2 Enter 1 Enter "$1" Enter
  wait_for "then press SPACE BAR"
}
print_whole() {
  whole_to_prompt "$1"
  keys Space
}

# The printout a sound run makes, for comparing what a fault keeps.
new_case reference
launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 99
wait_for " MAIN MENU"
keys q
expect_end 0 ""
reference="$work/reference/out.prn"
[ "$(wc -c < "$reference")" -gt 10000 ] || fail "the reference printout is short: $(wc -c < "$reference") bytes"
# The first N bytes of the reference printout, as a file.
reference_start() { head -c "$1" "$reference"; }

# --- The printer ---------------------------------------------------------------------------------

# A destination that cannot be opened or written: the fault comes at the first printed byte.
printer_fault() {
  local name=$1 printer=$2 message=$3
  new_case "$name"
  launch env SUMFORGE_PRINTER="$printer" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  print_whole 3
  expect_end 1 "WHOLE: Printer fault: $printer: $message"
}
printer_fault full_disk /dev/full "No space left on device"

# Settings that cannot work: the report comes at once, before anything is drawn.
setting_fault() {
  local name=$1 message=$2
  shift 2
  new_case "$name"
  launch env "$@" LANG=C.UTF-8 "$bin/WHOLE"
  wait_for_exit 1
  if screen_text | grep -q .; then fail "the screen was drawn before the report"; fi
  expect_end 1 "WHOLE: $message"
}
setting_fault missing_folder \
  "Printer fault: $work/no_such_folder/out.prn: cannot write in its folder: No such file or directory" \
  SUMFORGE_PRINTER="$work/no_such_folder/out.prn"
# Permission bits stop no one running as root (as the tests do in CI); a parent that is a regular
# file stops everyone.
setting_fault parent_is_a_file \
  "Printer fault: $work/reference/out.prn/out.prn: cannot write in its folder: Not a directory" \
  SUMFORGE_PRINTER="$work/reference/out.prn/out.prn"
setting_fault pdf_in_missing_folder \
  "Printer fault: $work/no_such_folder/out.pdf: cannot write in its folder: No such file or directory" \
  SUMFORGE_PRINTER="$work/no_such_folder/out.pdf"
setting_fault paper_legal 'Printer fault: SUMFORGE_PAPER must be letter or a4, not "legal"' SUMFORGE_PAPER=legal
setting_fault seed_not_a_number "SUMFORGE_SEED is not a whole number: abc" SUMFORGE_SEED=abc
# One rule for a seed wherever it is given: no blanks, no plus sign.
setting_fault seed_with_a_blank "SUMFORGE_SEED is not a whole number:  5" SUMFORGE_SEED=' 5'
setting_fault seed_with_a_plus "SUMFORGE_SEED is not a whole number: +5" SUMFORGE_SEED=+5
# A pipe without a command is refused at start, not after the questions.
setting_fault printer_without_command 'Printer fault: |: no command after the "|"' SUMFORGE_PRINTER='|'
setting_fault seed_out_of_range \
  "SUMFORGE_SEED is out of range (-9223372036854775808 to 9223372036854775807): 99999999999999999999" \
  SUMFORGE_SEED=99999999999999999999
# Control bytes of a setting are shown escaped, on one line, and never reach the terminal raw.
setting_fault printer_with_control_bytes \
  'Printer fault: /no_such\n/x\x1b]0;PWNED\x07.prn: cannot write in its folder: No such file or directory' \
  SUMFORGE_PRINTER=$'/no_such\n/x\e]0;PWNED\a.prn'
# A PDF that nobody may write is refused, as cp would refuse it, even by root, and stays.
new_case read_only_pdf
printf 'last week' > "$dir/out.pdf"
chmod 444 "$dir/out.pdf"
launch env SUMFORGE_PRINTER="$dir/out.pdf" LANG=C.UTF-8 "$bin/WHOLE"
expect_end 1 "WHOLE: Printer fault: $dir/out.pdf: Permission denied"
[ "$(cat "$dir/out.pdf")" = "last week" ] || fail "the read-only PDF was changed"

# A PDF that is a link is replaced as a name: the link's target is never written.
new_case pdf_is_a_link
printf 'the teacher'"'"'s marks' > "$dir/marks.txt"
ln -s "$dir/marks.txt" "$dir/out.pdf"
launch env SUMFORGE_PRINTER="$dir/out.pdf" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 3
wait_for " MAIN MENU"
keys q
expect_end 0 ""
[ "$(cat "$dir/marks.txt")" = "the teacher's marks" ] || fail "the link's target was written"
[ -f "$dir/out.pdf" ] && [ ! -L "$dir/out.pdf" ] || fail "the link was not replaced by the PDF"

# A PDF name at the file-name limit works: nothing the suite makes beside it has a longer name.
new_case pdf_longest_name
long_name="$(printf 'n%.0s' $(seq 1 251)).pdf"
launch env SUMFORGE_PRINTER="$dir/$long_name" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 3
wait_for " MAIN MENU"
keys q
expect_end 0 ""
pdftotext "$dir/$long_name" - | grep -q "MATH WORKSHEET" || fail "the PDF does not hold the worksheet"

# A read-only folder: a read-only tmpfs in a mount namespace of the suite's own, where that may be
# made; else, for a user other than root, a folder without write permission.
new_case read_only_folder
mkdir "$dir/folder"
if unshare -m sh -c "mount -t tmpfs -o ro tmpfs '$dir/folder'" 2>/dev/null; then
  before_start="" launch unshare -m sh -c 'mount -t tmpfs -o ro tmpfs folder && exec "$@"' sh \
    env SUMFORGE_PRINTER="$dir/folder/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  print_whole 3
  expect_end 1 "WHOLE: Printer fault: $dir/folder/out.prn: Read-only file system"
elif [ "$(id -u)" != 0 ]; then
  chmod a-w "$dir/folder"
  launch env SUMFORGE_PRINTER="$dir/folder/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  print_whole 3
  expect_end 1 "WHOLE: Printer fault: $dir/folder/out.prn: Permission denied"
else
  echo "skipped $case_name: root, and no mount namespace to make a read-only folder in"
fi

# A disk that fills in the middle of the printing (the file size limit, ulimit -f, in 1024-byte
# blocks): what went out before the fault stays, exactly the start of the printout.
new_case file_size_limit
before_start="ulimit -f 8;" launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 99
expect_end 1 "WHOLE: Printer fault: $dir/out.prn: File too large"
cmp "$dir/out.prn" <(reference_start 8192) || fail "the bytes before the fault were not kept"

# The same limit under a PDF: the fault comes when the PDF is written, and no part of it is left.
new_case pdf_size_limit
mkdir "$dir/pdf"
before_start="ulimit -f 4;" launch env SUMFORGE_PRINTER="$dir/pdf/out.pdf" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 99
expect_end 1 "WHOLE: Printer fault: $dir/pdf/out.pdf: File too large"
[ -z "$(ls -A "$dir/pdf")" ] || fail "left in the PDF's folder: $(ls -A "$dir/pdf")"

# Pipes: a command that fails, and commands that end before they have taken the whole printout,
# while the printing goes on or after it has all gone into the pipe. What they took is the start.
pipe_fault() {
  local name=$1 command=$2 count=$3 message=$4
  new_case "$name"
  launch env SUMFORGE_PRINTER="|$command" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  print_whole "$count"
  expect_end 1 "WHOLE: Printer fault: |$command: $message"
}
pipe_fault pipe_false "false" 99 "ended before it took the whole printout, exit status 1"
pipe_fault pipe_ends_early "head -c 10 > taken" 99 "ended before it took the whole printout, exit status 0"
cmp "$dir/taken" <(reference_start 10) || fail "the command did not get the start of the printout"
pipe_fault pipe_ends_after_all_went_in "sleep 0.3; head -c 10 > taken" 3 \
  "ended before it took the whole printout, exit status 0"
pipe_fault pipe_fails_at_the_end "cat > taken; exit 4" 3 "exit status 4"

# A command that writes without end: the suite keeps a small tail of it, and Ctrl-C ends the wait.
new_case pipe_endless_output
launch env SUMFORGE_PRINTER="|cat > taken; cat /dev/zero" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 3
# The command has the printout once its file fills; the suite is then taking its endless output
# (the screen shows its status only at the next look at the keyboard, which that takes no part in).
for _ in $(seq 1 600); do [ -s "$dir/taken" ] && break; sleep 0.05; done
[ -s "$dir/taken" ] || fail "the command never got the printout"
sleep 2
resident_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$(program_pid)/status")
[ "$resident_kb" -lt $((64 * 1024)) ] || fail "resident memory $resident_kb kB under endless output"
keys C-c
expect_end 130 ""

# Destinations that keep the suite waiting: a FIFO that nobody reads, a reader that takes a little
# and stops, and a command that takes everything and does not end. Each break signal ends the wait
# at once, by that signal, with no report and the terminal restored. (A command that stops reading
# holds the suite in a write only when the printout is larger than a pipe holds, which a set never
# is: the tests of the pipe printer have that case.)
# The reader opens the FIFO first and makes its pipe the smallest there is, so that the printout
# cannot all wait in it.
stalled_reader='import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
while True:
    try:
        if os.read(fd, 100):
            break
    except BlockingIOError:
        pass
    time.sleep(0.01)
time.sleep(60)'
printf '%s\n' "$stalled_reader" > "$work/stalled_reader.py"
break_while_waiting() {
  local signal=$1 name=$2 printer=$3 count=$4
  new_case "${signal}_waiting_for_$name"
  if [ "$name" = stalled_fifo_reader ]; then
    mkfifo "$dir/lp.fifo"
    python3 "$work/stalled_reader.py" "$dir/lp.fifo" &
    writer=$!
  elif [ "$name" = fifo_reader ]; then
    mkfifo "$dir/lp.fifo"
  fi
  launch env SUMFORGE_PRINTER="$printer" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  print_whole "$count"
  # A 3-problem set that a command takes at once is printed in a few milliseconds, too soon to be
  # seen printing: it waits for the command's end under "RETURNING TO MAIN MENU".
  wait_for_either "Printing out" "RETURNING TO MAIN MENU"
  # Long enough for a 3-problem set to go out whole, and for the wait to have begun.
  sleep 1
  local sent_at
  sent_at=$(date +%s%N)
  case $signal in
    INT) keys C-c ;;
    *) kill -"$signal" "$(program_pid)" ;;
  esac
  expect_end $((128 + $(kill -l "$signal"))) ""
  local waited_ms=$((($(cat "$dir/ended-at") - sent_at) / 1000000))
  # The suite gives way within 0.1 s; the rest is room for a loaded machine.
  [ "$waited_ms" -lt 600 ] || fail "the suite took $waited_ms ms to end"
  if [ -n "$writer" ]; then kill "$writer" 2>/dev/null || true; fi
  writer=""
}
for signal in INT TERM HUP; do
  break_while_waiting "$signal" fifo_reader "lp.fifo" 3
  break_while_waiting "$signal" stalled_fifo_reader "lp.fifo" 99
  break_while_waiting "$signal" command_end "|cat > taken; sleep 30" 3
done
[ -s "$work/INT_waiting_for_command_end/taken" ] || fail "the waiting command did not get the printout"

# A break while a PDF is printing keeps the pages printed so far, and leaves nothing else.
new_case break_while_printing_pdf
launch env SUMFORGE_PRINTER="$dir/out.pdf" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 99
wait_for "Printing out"
keys C-c
expect_end 130 ""
pdftotext "$dir/out.pdf" - | grep -q "MATH WORKSHEET" || fail "the pages printed before the break were not kept"
[ -z "$(ls -A "$dir" | grep '^\.')" ] || fail "left beside the PDF: $(ls -A "$dir" | grep '^\.')"

# Killed while a set prints to the default destination: no PDF shows, nor any half-made file;
# SIGQUIT puts the terminal back as well.
for signal in KILL QUIT; do
  new_case "${signal}_while_printing_default_pdf"
  launch env SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  print_whole 99
  wait_for "Printing out"
  kill -"$signal" "$(program_pid)"
  if [ "$signal" = QUIT ]; then
    expect_end 131 ""
  else
    wait_for_exit 137
    tmux -L "$socket" kill-session -t "$case_name"
  fi
  leftovers=$(ls -A "$dir" | grep -E '\.pdf$|^\.' || true)
  [ -z "$leftovers" ] || fail "left behind: $leftovers"
  echo "ok $case_name"
done

# --- CDE.DAT ---------------------------------------------------------------------------------------

# TITLEPG shows the owner line on row 17, inside the frame of the title page.
title_row_17() { screen_text | sed -n 17p; }
cde_fault() {
  local message=$1
  launch env LANG=C.UTF-8 "$bin/TITLEPG"
  expect_end 1 "TITLEPG: $message"
}
new_case cde_missing
rm "$dir/CDE.DAT"
cde_fault $'File not found: CDE.DAT\nMake one with: sumforge setup "Your school"'

new_case cde_directory
rm "$dir/CDE.DAT"
mkdir "$dir/CDE.DAT"
cde_fault "Cannot read CDE.DAT: Is a directory"

# Only files stand in for CDE.DAT in another case, and only when there is one.
new_case cde_several
rm "$dir/CDE.DAT"
: > "$dir/Cde.dat"
: > "$dir/cde.dat"
cde_fault "Several files match CDE.DAT: Cde.dat, cde.dat"

# Unreadable for root too: a file whose read fails (address 0 of the reader's own memory).
new_case cde_unreadable
ln -sf /proc/self/mem "$dir/CDE.DAT"
cde_fault "Cannot read CDE.DAT: Input/output error"

# Files that work: the title page stands with the owner line they give, and RETURN goes on to MENU.
cde_works() {
  local shown=$1
  launch env LANG=C.UTF-8 "$bin/TITLEPG"
  wait_for "Press RETURN to continue"
  [ "$(title_row_17)" = "$shown" ] || fail "row 17: $(title_row_17)"
  keys Enter
  wait_for " MAIN MENU"
  keys q
  expect_end 0 ""
}
# Row 17 with TEXT of LENGTH characters centred in the frame (columns 13 and 67), drawn with
# BORDER (the frame's double line, or its ASCII stroke where there is no Unicode).
framed() {
  local text=$1 length=$2 border=${3:-║}
  local left=$((26 - length / 2))
  printf '            %s%*s%s%*s%s' "$border" "$left" "" "$text" $((53 - length - left)) "" "$border"
}
new_case cde_empty
: > "$dir/CDE.DAT"
cde_works "$(framed "" 0)"

# A FIFO that nobody writes is an empty file, not a wait for ever.
new_case cde_directory_beside_a_file
rm "$dir/CDE.DAT"
mkdir "$dir/Cde.dat"
printf '12345678Hillside\r\n' > "$dir/cde.dat"
cde_works "$(framed "12345678Hillside" 16)"

# An exact CDE.DAT that is a folder is passed over as well.
new_case cde_exact_directory_beside_a_file
rm "$dir/CDE.DAT"
mkdir "$dir/CDE.DAT"
printf '12345678Hillside\r\n' > "$dir/cde.dat"
cde_works "$(framed "12345678Hillside" 16)"

new_case cde_fifo
rm "$dir/CDE.DAT"
mkfifo "$dir/CDE.DAT"
cde_works "$(framed "" 0)"

# A FIFO whose writer sends nothing: the wait for it ends at Ctrl-C.
new_case cde_fifo_silent_writer
rm "$dir/CDE.DAT"
mkfifo "$dir/CDE.DAT"
sleep 30 > "$dir/CDE.DAT" &
writer=$!
launch env LANG=C.UTF-8 "$bin/TITLEPG"
# The writer's open of the FIFO returns, and sleep starts, once the suite has opened it.
for _ in $(seq 1 200); do [ "$(cat "/proc/$writer/comm" 2>/dev/null)" = sleep ] && break; sleep 0.05; done
[ "$(cat "/proc/$writer/comm")" = sleep ] || fail "the suite did not open the FIFO"
keys C-c
expect_end 130 ""
kill "$writer" 2>/dev/null || true
writer=""

# Binary bytes show as code-page-437 glyphs; the last item is what follows the last line end.
new_case cde_binary
printf '\x01\x02\x1b\x7f\x80\x9b\xfe\xff\r\n12345678\x00\x01\x1b\x07\xdb\x9b\x7f\xe0' > "$dir/CDE.DAT"
cde_works "$(framed "12345678 ☺←•█¢⌂α" 16)"

# A line of 10 MB: the first 1,024 bytes of it are kept, and memory stays small.
new_case cde_huge_line
{ printf '12345678'; head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' 'A'; printf '\r\n'; } > "$dir/CDE.DAT"
launch env LANG=C.UTF-8 "$bin/TITLEPG"
wait_for "Press RETURN to continue"
[ "$(title_row_17)" = "12345678$(printf 'A%.0s' $(seq 1 72))" ] || fail "row 17: $(title_row_17)"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$(program_pid)/status")
[ "$peak_kb" -lt $((32 * 1024)) ] || fail "peak memory $peak_kb kB reading a 10 MB line"
keys Enter
wait_for " MAIN MENU"
keys q
expect_end 0 ""

# --- Standard input and the terminal -------------------------------------------------------------

# No terminal on standard input: the report at once, without a look at anything else.
for input in closed null pipe; do
  case_name="stdin_$input"
  dir=""
  started=$(date +%s%N)
  case $input in
    closed) set +e; errors=$(timeout 10 "$bin/WHOLE" 2>&1 0<&-); status=$?; set -e ;;
    null) set +e; errors=$(timeout 10 "$bin/WHOLE" 2>&1 < /dev/null); status=$?; set -e ;;
    pipe) set +e; errors=$(echo 12 | timeout 10 "$bin/WHOLE" 2>&1); status=$?; set -e ;;
  esac
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  [ "$status" = 1 ] || fail "exit status $status"
  [ "$errors" = "WHOLE: Standard input is not a terminal" ] || fail "standard error: $errors"
  [ "$elapsed_ms" -lt 5000 ] || fail "took $elapsed_ms ms"
  echo "ok $case_name"
done
case_name=""

# A terminal resized to 40x10 and back: the program keeps working, and repaints all of its screen,
# what it drew while the terminal was small included, as a run that was never resized shows it.
# (tmux itself keeps what the pane showed before it shrank.)
resize() { tmux -L "$socket" resize-window -t "$case_name" -x "$1" -y "$2"; }
coloured_screen() { tmux -L "$socket" capture-pane -e -p -t "$case_name"; }
finish_resize_run() {
  keys 1 Enter 3 Enter
  wait_for "then press SPACE BAR"
  keys Space
  wait_for " MAIN MENU"
  keys q
  expect_end 0 ""
}
new_case never_resized
launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
wait_for " WHOLE NUMBERS"
keys 1
wait_for "Digits of the first number: (2 - 4)"
keys 2 Enter
wait_for "Digits of the second number: (1 - 2)"
coloured_screen > "$dir/screen"
finish_resize_run

new_case resized
launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
wait_for " WHOLE NUMBERS"
keys 1
wait_for "Digits of the first number: (2 - 4)"
resize 40 10
keys 2 Enter
wait_for "Window 40x10; it must be at least 80x25"
resize 80 25
for _ in $(seq 1 100); do [ "$(coloured_screen)" = "$(cat "$work/never_resized/screen")" ] && break; sleep 0.05; done
[ "$(coloured_screen)" = "$(cat "$work/never_resized/screen")" ] || fail "not repainted as a run never resized shows it"
resize 40 10
sleep 0.2
resize 80 25
finish_resize_run
cmp "$dir/out.prn" "$work/never_resized/out.prn" || fail "printed otherwise than a run never resized"

# Resized while printing: the printout is byte for byte the one a run never resized makes.
new_case resized_while_printing
launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 99
wait_for "Printing out"
resize 40 10
sleep 0.3
resize 80 25
wait_for " MAIN MENU"
keys q
expect_end 0 ""
cmp "$dir/out.prn" "$reference" || fail "printed otherwise than a run never resized"

# Ctrl-Z stops the suite with the terminal given back; fg brings its screen back, and the run ends
# as one never stopped.
suspend_and_resume() {
  local pid state
  pid=$(program_pid)
  keys C-z
  for _ in $(seq 1 100); do
    state=$(awk '{ print $3 }' "/proc/$pid/stat")
    [ "$state" = T ] && break
    sleep 0.02
  done
  [ "$state" = T ] || fail "Ctrl-Z did not stop the suite"
  [ "$(tmux -L "$socket" display -p -t "$case_name" '#{alternate_on}')" = 0 ] ||
    fail "stopped with the terminal left on the suite's screen"
  touch "$dir/resume"
}
new_case suspended_at_a_question
job_control=1 launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
wait_for " WHOLE NUMBERS"
keys 1
wait_for "Digits of the first number: (2 - 4)"
suspend_and_resume
wait_for "Digits of the first number: (2 - 4)"
keys 2 Enter 1 Enter 99 Enter
wait_for "then press SPACE BAR"
keys Space
wait_for " MAIN MENU"
keys q
expect_end 0 ""
cmp "$dir/out.prn" "$reference" || fail "printed otherwise than a run never stopped"

new_case suspended_while_printing
job_control=1 launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
print_whole 99
wait_for "Printing out"
suspend_and_resume
wait_for " MAIN MENU"
keys q
expect_end 0 ""
cmp "$dir/out.prn" "$reference" || fail "printed otherwise than a run never stopped"

# Ctrl-C, SIGTERM and SIGHUP at every phase: the suite ends by that signal, with no report and the
# terminal restored; what was printed before stays, the start of the printout.
interrupt() {
  local signal=$1 phase=$2
  new_case "${signal}_at_$phase"
  launch env SUMFORGE_PRINTER="$dir/out.prn" SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/WHOLE"
  case $phase in
    operation_choice) wait_for " WHOLE NUMBERS" ;;
    parameter_entry)
      wait_for " WHOLE NUMBERS"
      keys 1
      wait_for "Digits of the first number: (2 - 4)"
      keys 3
      ;;
    printer_prompt) whole_to_prompt 99 ;;
    printing)
      print_whole 99
      wait_for "Printing out"
      ;;
  esac
  case $signal in
    INT) keys C-c ;;
    *) kill -"$signal" "$(program_pid)" ;;
  esac
  local number
  number=$(kill -l "$signal")
  expect_end $((128 + number)) ""
  if [ "$phase" = printing ]; then
    local printed
    printed=$(wc -c < "$dir/out.prn")
    [ "$printed" -gt 0 ] && [ "$printed" -lt "$(wc -c < "$reference")" ] || fail "$printed bytes printed"
    cmp "$dir/out.prn" <(reference_start "$printed") || fail "what was printed is not the printout's start"
  else
    [ ! -e "$dir/out.prn" ] || fail "printed before the printing"
  fi
}
for signal in INT TERM HUP; do
  for phase in operation_choice parameter_entry printer_prompt printing; do
    interrupt "$signal" "$phase"
  done
done

# --- Escape sequences in CDE.DAT -----------------------------------------------------------------

# Everything the suite writes to the terminal is recorded: no escape sequence of CDE.DAT is in it,
# the pane's title stays, and the title page stands with the sequences shown as glyphs, or as "?"
# (and the frame in ASCII strokes) where the locale has no Unicode.
terminal_injection() {
  local name=$1 locale=$2 row_17=$3
  new_case "$name"
  printf '12345678\x1b]0;PWNED\x07\x1b[2J\x1b[31mRED\r\n' > "$dir/CDE.DAT"
  start env LANG="$locale" LC_ALL="$locale" "$bin/TITLEPG"
  tmux -L "$socket" pipe-pane -t "$case_name" -o "cat > '$dir/terminal.out'"
  local title_before
  title_before=$(tmux -L "$socket" display -p -t "$case_name" '#{pane_title}')
  go
  wait_for "Press RETURN to continue"
  wait_for "SUMFORGE 2.1"
  [ "$(title_row_17)" = "$row_17" ] || fail "row 17: $(title_row_17)"
  [ "$(tmux -L "$socket" display -p -t "$case_name" '#{pane_title}')" = "$title_before" ] || fail "the title was set"
  keys Enter
  wait_for " MAIN MENU"
  keys q
  expect_end 0 ""
  local sequence
  for sequence in $'\e]0;PWNED' $'\e[2J' $'\e[31mRED'; do
    if grep -qaF -- "$sequence" "$dir/terminal.out"; then fail "sent to the terminal: ${sequence#?}"; fi
  done
  grep -qaF "PWNED" "$dir/terminal.out" || fail "the owner line never reached the terminal"
}
terminal_injection terminal_injection C.UTF-8 "$(framed "12345678←]0;PWNED•←[2J←[31mRED" 30)"
terminal_injection terminal_injection_ascii C "$(framed "12345678?]0;PWNED??[2J?[31mRED" 30 "x")"

# --- The commands beside the suite ----------------------------------------------------------------

# No terminal here: each runs with its standard error in $dir/stderr and its output in $dir/stdout,
# bounded in time, so that a wait on a FIFO fails the case rather than hang it.
command_case() {
  case_name=$1
  dir="$work/$case_name"
  mkdir "$dir"
  cd "$dir"
}
run_command() {
  set +e
  timeout 20 "$@" > "$dir/stdout" 2> "$dir/stderr"
  status=$?
  set -e
}
expect_command() {
  local expected_status=$1 errors=$2
  [ "$status" = "$expected_status" ] || fail "exit status $status, not $expected_status"
  [ "$(cat "$dir/stderr")" = "$errors" ] || fail "standard error: $(cat "$dir/stderr"), not: $errors"
}
command_ok() { echo "ok $case_name"; cd "$work"; }

command_case setup_through_a_link
printf 'root:x:0:0\n' > victim
ln -s "$dir/victim" CDE.DAT
run_command "$bin/sumforge" setup "Hillside" --force
expect_command 0 ""
[ "$(cat victim)" = "root:x:0:0" ] || fail "the link's target was written"
[ -f CDE.DAT ] && [ ! -L CDE.DAT ] || fail "CDE.DAT is not a file of its own"
command_ok

command_case setup_on_a_fifo
mkfifo CDE.DAT
run_command "$bin/sumforge" setup "Hillside" --force
expect_command 1 "sumforge: cannot write CDE.DAT: not a regular file"
command_ok

command_case setup_beside_lower_case
printf 'OLDOLD00Old\r\n' > cde.dat
run_command "$bin/sumforge" setup "Hillside"
expect_command 2 "sumforge: cde.dat is already here; --force replaces it"
[ ! -e CDE.DAT ] || fail "CDE.DAT was written beside cde.dat"
command_ok

command_case setup_escapes_control_bytes
run_command "$bin/sumforge" setup $'Dale\e]0;PWNED\a'
expect_command 0 ""
if grep -qaF $'\e' stdout; then fail "an escape reached the terminal: $(cat stdout)"; fi
grep -qF 'Dale\x1b]0;PWNED\x07' stdout || fail "standard output: $(cat stdout)"
run_command "$bin/sumforge" setup $'\x1a'
expect_command 2 'sumforge: NAME: "\x1a" refused: a Ctrl-Z would end the file there'
command_ok

command_case serve_escapes_its_address
run_command "$bin/sumforge" serve --listen $'a\nb'
expect_command 2 'sumforge: --listen: "a\nb" is no ADDR:PORT'
command_ok

printf 'SHEET\r\n\f' > "$work/sheet.prn"
command_case print_through_links
printf 'marks' > victim
ln -s "$dir/victim" out.pdf
mkdir pages
ln -s "$dir/victim" pages/page-001.png
run_command "$bin/sumforge-print" --png pages "$work/sheet.prn" out.pdf
expect_command 0 ""
[ "$(cat victim)" = marks ] || fail "a link's target was written"
[ ! -L out.pdf ] && [ ! -L pages/page-001.png ] || fail "a link was not replaced"
command_ok

command_case print_over_a_read_only_pdf
printf 'last week' > out.pdf
chmod 444 out.pdf
run_command "$bin/sumforge" print "$work/sheet.prn" out.pdf
expect_command 1 "sumforge-print: cannot write out.pdf: Permission denied"
[ "$(cat out.pdf)" = "last week" ] || fail "the read-only PDF was changed"
command_ok

# A disk that fills keeps the old PDF whole: a small tmpfs, filled, in a mount namespace of its own.
command_case print_on_a_full_disk
mkdir disk
if unshare -m sh -c "mount -t tmpfs -o size=64k tmpfs disk" 2>/dev/null; then
  run_command unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs disk && printf old > disk/out.pdf &&
    { head -c 1000000 /dev/zero > disk/filler 2>/dev/null || true; } &&
    { "$1" "$2" disk/out.pdf; echo "status $?"; cat disk/out.pdf; }' sh "$bin/sumforge-print" "$work/sheet.prn"
  expect_command 0 "sumforge-print: cannot write disk/out.pdf: No space left on device"
  [ "$(cat stdout)" = "status 1
old" ] || fail "after the fault: $(cat stdout)"
  command_ok
else
  echo "skipped $case_name: no mount namespace to make a small disk in"
  cd "$work"
fi

command_case print_only_form_feeds
printf '\f\f\f' > feeds.prn
run_command "$bin/sumforge-print" feeds.prn out.pdf
expect_command 0 ""
[ "$(cat stdout)" = "sumforge-print: feeds.prn: nothing to print, no file written" ] || fail "said: $(cat stdout)"
[ ! -e out.pdf ] || fail "a PDF was written"
command_ok

# A line of 256 MB prints its start, in little memory and time.
command_case print_a_huge_line
{ head -c $((256 * 1024 * 1024)) /dev/zero | tr '\0' 'A'; printf '\r\n\f'; } > huge.prn
run_command /usr/bin/time -f '%M' "$bin/sumforge-print" huge.prn out.pdf
[ "$status" = 0 ] || fail "exit status $status: $(cat stderr)"
peak_kb=$(tail -n 1 stderr)
[ "$peak_kb" -lt $((64 * 1024)) ] || fail "peak memory $peak_kb kB printing a 256 MB line"
rm huge.prn
command_ok

make_class() {
  run_command env SUMFORGE_PAPER="${paper:-}" "$bin/sumforge" make whole add --digits "${digits:-2,1}" --problems 3 \
    --owner Hillside "$@"
}
# What cannot work is refused before anything is made or shown: exit 2, and nothing on stdout.
make_refused() {
  local name=$1 errors=$2
  shift 2
  command_case "make_refuses_$name"
  printf 'last week' > ro.pdf
  chmod 444 ro.pdf
  printf '' > sheets.pdf
  ln sheets.pdf linked.pdf
  make_class "$@"
  expect_command 2 "$errors"
  [ ! -s stdout ] || fail "printed before the refusal: $(cat stdout)"
  [ "$(ls)" = "$(printf 'linked.pdf\nro.pdf\nsheets.pdf\nstderr\nstdout')" ] || fail "made: $(ls)"
  command_ok
}
make_refused read_only_pdf "sumforge: -o ro.pdf: Permission denied" -o ro.pdf
make_refused folder "sumforge: -o /tmp: Is a directory" -o /tmp
paper=a5 make_refused paper "sumforge: SUMFORGE_PAPER must be letter or a4, not \"a5\"" -o out.pdf
make_refused empty_keys "sumforge: --keys needs a destination; leave it out to have the keys follow each sheet" \
  -o out.pdf --keys ""
make_refused hard_linked_keys \
  "sumforge: --keys linked.pdf: the keys go apart from the sheets, not to -o's sheets.pdf" -o sheets.pdf --keys linked.pdf
digits=3, make_refused digits \
  "sumforge: --digits 3,: two whole numbers are needed, as D1,D2: D1 2 to 4 and D2 1 to D1 (1 to D1 - 1 for decimals multiply and divide)" \
  -o out.pdf

# A FIFO whose reader leaves is a printer fault, as in the suite, not a silent death by SIGPIPE.
command_case make_to_a_fifo_whose_reader_leaves
mkfifo lp.fifo
head -c 10 lp.fifo > taken &
writer=$!
run_command "$bin/sumforge" make whole divide --digits 4,3 --problems 99 --copies 50 --owner Hillside -o lp.fifo
wait "$writer" || true
writer=""
expect_command 1 "sumforge: Printer fault: lp.fifo: Broken pipe"
[ "$(wc -c < taken)" = 10 ] || fail "the reader got $(wc -c < taken) bytes"
command_ok

# The sheets and the keys of a large set appear together or, after a signal before the end,
# neither, and the journal then has no row of them: a signal at several moments of the making.
command_case make_ended_by_a_signal
for delay in 0.3 0.9 1.2 1.5; do
  rm -f sheets.pdf keys.pdf journal.sqlite
  set +e
  SUMFORGE_JOURNAL="$dir/journal.sqlite" "$bin/sumforge" make whole divide --digits 4,3 --problems 99 --copies 500 \
    --owner Hillside -o sheets.pdf --keys keys.pdf > stdout 2> stderr &
  maker=$!
  sleep "$delay"
  # TERM, as a shell without job control starts a command in the background with INT ignored.
  kill -TERM "$maker" 2>/dev/null
  wait "$maker"
  status=$?
  set -e
  if [ -e sheets.pdf ] || [ -e keys.pdf ]; then
    [ -e sheets.pdf ] && [ -e keys.pdf ] || fail "at $delay s: only one of the PDFs: $(ls)"
  else
    [ "$status" = 143 ] || fail "at $delay s: exit status $status without the PDFs"
    [ ! -e journal.sqlite ] || [ "$(SUMFORGE_JOURNAL="$dir/journal.sqlite" "$bin/sumforge" log | wc -l)" = 1 ] ||
      fail "at $delay s: the journal has rows of sets not printed"
  fi
  [ -z "$(ls -A | grep '^\.')" ] || fail "at $delay s: left behind: $(ls -A)"
done
run_command env SUMFORGE_JOURNAL="$dir/journal.sqlite" "$bin/sumforge" make whole divide --digits 4,3 --problems 99 \
  --copies 500 --owner Hillside -o sheets.pdf --keys keys.pdf
expect_command 0 ""
[ "$(pdfinfo sheets.pdf | awk '/^Pages:/ { print $2 }')" -gt 500 ] || fail "the sheets are not all there"
[ "$(pdfinfo keys.pdf | awk '/^Pages:/ { print $2 }')" -gt 500 ] || fail "the keys are not all there"
command_ok
echo "all fault cases ok"
