#!/usr/bin/env bash
# The installed sumforge command: it lands in PREFIX/bin beside sumforge-print with the five
# programs in PREFIX/libexec/sumforge, answers --help without taking the terminal, and alone
# starts the suite at its title screen, from which MENU and a quit end it with the terminal restored.
# Usage: sumforge_e2e.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
source "$(dirname "$0")/e2e_session.sh"

prefix="$work/prefix"
cmake --install "$bin/.." --prefix "$prefix" > /dev/null
for file in bin/sumforge bin/sumforge-print libexec/sumforge/{TITLEPG,MENU,WHOLE,PTADDSUB,PTMULDIV,sumforge-serve}; do
  [ -x "$prefix/$file" ] || fail "not installed: $file"
done
"$prefix/bin/sumforge" --help < /dev/null | grep -qF "reprint" || fail "sumforge --help"

start_session LANG=C.UTF-8 "$prefix/bin/sumforge"
wait_for "Press RETURN to continue"
keys Enter
wait_for " MAIN MENU"
keys q
wait_for_end
echo "ok"
