#!/usr/bin/env bash
# The journal of a teacher's printouts: a set printed from MENU is a row of the journal that
# `sumforge reprint` gives back byte for byte, and a journal that cannot be written costs the set
# nothing but its row, which MENU's row 23 then says.
# Usage: journal_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$(dirname "$0")/e2e_session.sh"

row_23() { screen_text | sed -n 23p; }
# One WHOLE addition set from MENU with the journal at $1, printed to $2.
print_with_journal() {
  rm -f "$work/stty-before" "$work/stty-after" "$work/exit-status"
  start_session SUMFORGE_JOURNAL="$1" SUMFORGE_PRINTER="$2" SUMFORGE_SEED=417 LANG=C.UTF-8 "$bin/MENU"
  wait_for " MAIN MENU"
  print_whole_addition_set
  wait_for "Last printout: "
}
end_session() {
  keys q
  wait_for_end
  tmux -L "$e2e_socket" kill-session -t e2e
}

print_with_journal "$work/journal.sqlite" "$work/first.prn"
[ "$(row_23)" = " Last printout: $work/first.prn" ] || fail "row 23: $(row_23)"
end_session
log=$(SUMFORGE_JOURNAL="$work/journal.sqlite" "$bin/sumforge" log)
[ "$(grep -c "WHOLE" <<<"$log")" = 1 ] || fail "the journal should list one WHOLE set: $log"
SUMFORGE_JOURNAL="$work/journal.sqlite" "$bin/sumforge" reprint 1 -o "$work/again.prn"
cmp "$work/first.prn" "$work/again.prn" || fail "the reprint differs from the printout"

head -c 4096 /dev/zero | tr '\0' 'x' > "$work/corrupt.sqlite"
print_with_journal "$work/corrupt.sqlite" "$work/second.prn"
[ "$(row_23)" = " Last printout: $work/second.prn (not in the journal)" ] || fail "row 23: $(row_23)"
end_session
cmp "$work/first.prn" "$work/second.prn" || fail "the set printed without its journal row differs"
echo "ok"
