#!/usr/bin/env bash
# The printout of a new user, who has set nothing: a WHOLE run started from MENU leaves one new PDF
# in the current directory, named by date, time and program, and MENU names it on row 23.
# Usage: default_pdf_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$(dirname "$0")/e2e_session.sh"

start_session env -u SUMFORGE_PRINTER -u SUMFORGE_PAPER SUMFORGE_SEED=7 LANG=C.UTF-8 "$bin/MENU"

row_23() { screen_text | sed -n 23p; }
wait_for " MAIN MENU"
[ -z "$(row_23)" ] || fail "row 23 names a printout before anything was printed"
print_whole_addition_set
wait_for "Last printout: "

mapfile -t pdfs < <(cd "$work" && ls -A | grep -E '^sumforge-.*\.pdf$' || true)
[ "${#pdfs[@]}" = 1 ] || fail "expected one sumforge-*.pdf, found: ${pdfs[*]:-none}"
pdf=${pdfs[0]}
[[ $pdf =~ ^sumforge-[0-9]{8}-[0-9]{6}-WHOLE\.pdf$ ]] || fail "badly named: $pdf"
[ "$(row_23)" = " Last printout: $pdf" ] || fail "row 23 does not name $pdf: $(row_23)"
leftovers=$(cd "$work" && ls -A | grep -vE '^(CDE\.DAT|tmux\.conf|session\.sh|stty-before|sumforge-.*\.pdf)$' || true)
[ -z "$leftovers" ] || fail "left in the folder: $leftovers"

text=$(pdftotext -layout "$work/$pdf" -)
grep -qF "MATH WORKSHEET - WHOLE NUMBER ADDITION" <<<"$text" || fail "no worksheet heading in $pdf"
grep -qF "ANSWER KEY - WHOLE NUMBER ADDITION" <<<"$text" || fail "no answer-key heading in $pdf"
pdfinfo "$work/$pdf" | grep -qE '^Pages: +2$' || fail "$pdf should hold a worksheet page and a key page"
sheet=$(grep -oE 'SHEET # +[0-9]+' <<<"$text" | head -1 | grep -oE '[0-9]+$')
pdfinfo "$work/$pdf" | grep -qE "^Title: +WHOLE NUMBER ADDITION - SHEET # $sheet\$" ||
  fail "$pdf is not titled by its exercise and sheet $sheet: $(pdfinfo "$work/$pdf" | grep Title)"

keys q
wait_for_end
echo "ok"
