#!/usr/bin/env bash
# Takes a picture of WHOLE in a real terminal emulator: xterm (TERM=xterm-256color, 80x25) on a
# virtual X display (Xvfb), typed into through bench/key_relay.py, at the first question after
# choosing addition. Needs Debian's xterm, xvfb, x11-apps (xwd) and imagemagick.
# Usage: bench/xterm_screenshot.sh BIN_DIR OUT.png
set -euo pipefail
bin=$(readlink -f "$1")
out=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
for tool in Xvfb xterm xwd convert; do
  command -v "$tool" >/dev/null || { echo "xterm_screenshot.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
display=":$((90 + RANDOM % 100))"
cleanup() {
  [ -z "${xterm_pid:-}" ] || kill "$xterm_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$here/../demo/CDE.DAT" "$work/"
mkfifo "$work/keys"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
cd "$work"
DISPLAY=$display xterm -T sumforge-shot -geometry 80x25+0+0 -fa "DejaVu Sans Mono" -fs 13 -tn xterm-256color \
  -e env LANG=C.UTF-8 SUMFORGE_SEED=7 python3 "$here/key_relay.py" "$work/keys" "$bin/WHOLE" &
xterm_pid=$!
sleep 2
printf '1' > "$work/keys"
sleep 0.5
printf '3' > "$work/keys"
sleep 1
DISPLAY=$display xwd -name sumforge-shot -silent -out "$work/shot.xwd"
convert "$work/shot.xwd" "$out"
echo "$out"
