#!/usr/bin/python3
"""st (Debian's stterm) gets its own palette back after the suite: under Xvfb, st runs a driver
(this script with --driver) that asks st for its colours 0-15 (OSC 4;N;?), runs sumforge in a
folder holding demo/CDE.DAT, and asks again when it has ended. Keys reach st from X: RETURN at the
title screen, q in MENU. While the title shows, st's window is painted in the text-mode palette;
afterwards each colour is what st answered before:
- st's own palette (colour 1 is st's red3, not the text-mode red);
- a palette that a theme set before the suite (the value st answered is set back);
- st's own palette with st's colour answers held back from the suite, as from a terminal that
  answers no colour questions: each colour is then reset by its number, as st does not reset its
  colours on the reset-all code;
- st's own palette with all that st sends a second late, as over a slow link: the answers that
  come after the suite stopped waiting for them are not taken as keys (RETURN still leaves the
  title screen);
- a theme's palette over the same slow link: the late answers still give the theme's colours back.

Usage: st_palette_e2e.py BIN_DIR SOURCE_DIR
"""
import fcntl
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import tty

# The shared module is imported from the source tree, which is left as it was.
sys.dont_write_bytecode = True
from xvfb_session import Failure, XServer, main_of, wait_for_text, wait_until

ANSWER = re.compile(rb"\x1b\]4;(\d+);(rgb:[0-9a-fA-F/]+)(?:\x07|\x1b\\)")
ATTRIBUTES_ANSWER = re.compile(rb"\x1b\[\?[0-9;]*c")
ST_RED = "rgb:cdcd/0000/0000"
# st keeps eight bits of each part, and answers them twice over.
THEME_RED, THEME_RED_ANSWERED = "rgb:12/34/56", "rgb:1212/3434/5656"
TEXT_MODE_BLUE = "0000aa"  # the title screen's background
# Longer than the suite waits for the colour answers at its start.
SLOW_LINK_SECONDS = 1.0


# The driver, in st.

def ask_colours(terminal):
    """st's answers for the colours 0-15; the attributes' request after them marks the end."""
    settings = termios.tcgetattr(terminal)
    tty.setraw(terminal)
    try:
        os.write(terminal, b"".join(b"\x1b]4;%d;?\x07" % colour for colour in range(16)) + b"\x1b[c")
        received = b""
        deadline = time.monotonic() + 30
        while not ATTRIBUTES_ANSWER.search(received) and time.monotonic() < deadline:
            ready, _, _ = select.select([terminal], [], [], 0.5)
            if ready:
                received += os.read(terminal, 4096)
    finally:
        termios.tcsetattr(terminal, termios.TCSADRAIN, settings)
    return {int(colour): value.decode() for colour, value in ANSWER.findall(received)}


def without_colour_answers(pending):
    """What of PENDING (st's input) goes on to the suite, and what waits for more: st's colour
    answers are dropped; an escape string not yet ended waits."""
    pending = ANSWER.sub(b"", pending)
    start = pending.rfind(b"\x1b]")
    if start >= 0 and b"\x07" not in pending[start:] and b"\x1b\\" not in pending[start:]:
        return pending[:start], pending[start:]
    return pending, b""


def run_relayed(argv, folder, mode):
    """Runs the suite in a pseudo-terminal of its own the size of st's, passing everything between
    the two, but for st's colour answers (no_answers), or with what st sends a second late, as over
    a slow link (slow_answers, slow_theme)."""
    pid, inner = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    fcntl.ioctl(inner, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
    settings = termios.tcgetattr(0)
    tty.setraw(0)
    pending = b""
    late = []  # (when, bytes) of what st sent, in order
    try:
        while True:
            wait = max(0, late[0][0] - time.monotonic()) if late else None
            ready, _, _ = select.select([0, inner], [], [], wait)
            if inner in ready:
                try:
                    output = os.read(inner, 65536)
                except OSError:
                    output = b""
                if not output:
                    break
                os.write(1, output)
            if 0 in ready:
                received = os.read(0, 4096)
                if mode.startswith("slow"):
                    late.append((time.monotonic() + SLOW_LINK_SECONDS, received))
                else:
                    passed, pending = without_colour_answers(pending + received)
                    if passed:
                        os.write(inner, passed)
            while late and late[0][0] <= time.monotonic():
                os.write(inner, late.pop(0)[1])
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, settings)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def driver(mode, result, sumforge, folder):
    if mode in ("theme", "slow_theme"):
        os.write(1, b"\x1b]4;1;" + THEME_RED.encode() + b"\x07")
    before = ask_colours(0)
    if mode in ("no_answers", "slow_answers", "slow_theme"):
        status = run_relayed([sumforge], folder, mode)
    else:
        status = subprocess.run([sumforge], cwd=folder).returncode
    after = ask_colours(0)
    with open(result + ".part", "w") as file:
        json.dump({"before": before, "after": after, "status": status}, file)
    os.rename(result + ".part", result)


# The test, outside st.

def run_case(mode, bin_dir, source_dir):
    work = tempfile.mkdtemp()
    try:
        folder = os.path.join(work, "school")
        os.mkdir(folder)
        shutil.copy(os.path.join(source_dir, "demo", "CDE.DAT"), folder)
        record, result = os.path.join(work, "st-output"), os.path.join(work, "colours.json")
        env = {"PATH": "/usr/bin:/bin", "HOME": work, "LANG": "C.UTF-8", "SUMFORGE_JOURNAL": "off"}
        with XServer() as x:
            st = x.start(["st", "-g", "80x25", "-o", record, "-e", "/usr/bin/python3", os.path.abspath(__file__),
                          "--driver", mode, result, os.path.join(bin_dir, "sumforge"), folder], env)
            window = x.window_of(st)
            wait_for_text(record, b"Press RETURN to continue", "the title screen")
            wait_until(lambda: max(x.colours(window).items(), key=lambda item: item[1])[0] == TEXT_MODE_BLUE,
                       "st's window in the text-mode blue")
            x.press(window, "Return")
            wait_for_text(record, b"MAIN MENU")
            x.press(window, "q")
            try:
                st.wait(timeout=60)
            except subprocess.TimeoutExpired:
                raise Failure(f"[{mode}] st did not end after the suite quit")
        if not os.path.exists(result):
            raise Failure(f"[{mode}] the driver left no colours (st ended with status {st.returncode})")
        with open(result) as file:
            colours = json.load(file)
        if colours["status"] != 0:
            raise Failure(f"[{mode}] the suite ended with status {colours['status']}")
        before, after = colours["before"], colours["after"]
        if sorted(before, key=int) != [str(colour) for colour in range(16)]:
            raise Failure(f"[{mode}] st answered for the colours {sorted(before, key=int)} only")
        wanted_red = THEME_RED_ANSWERED if mode.endswith("theme") else ST_RED
        if before["1"] != wanted_red:
            raise Failure(f"[{mode}] colour 1 was {before['1']} before the suite, not {wanted_red}")
        changed = {colour: (before[colour], after.get(colour)) for colour in before if after.get(colour) != before[colour]}
        if changed:
            raise Failure(f"[{mode}] colours not given back (before, after): {changed}")
    finally:
        shutil.rmtree(work)


def main():
    if sys.argv[1] == "--driver":
        driver(*sys.argv[2:6])
        return
    bin_dir, source_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    main_of([(mode, lambda mode=mode: run_case(mode, bin_dir, source_dir))
             for mode in ("own_palette", "theme", "no_answers", "slow_answers", "slow_theme")])


main()
