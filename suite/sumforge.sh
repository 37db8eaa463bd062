#!/bin/sh
# Starts the suite at its title screen, in the current directory (where CDE.DAT is).
here=$(dirname "$(readlink -f "$0")")
exec "$here/../libexec/sumforge/TITLEPG" "$@"
