#!/usr/bin/python3
"""The palette given back as the terminal had it: TITLEPG runs in a pseudo-terminal that answers
its colour questions (OSC 4;N;?) as a terminal with a theme would, all but one colour; a key typed
while the answers come still reaches the program; at the end each colour found is set back to its
value, the one not found is reset by its number. A terminal that answers nothing costs the start
only a short wait, and gets every colour reset.

Usage: palette_answers_e2e.py BIN_DIR SOURCE_DIR
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

QUESTION = re.compile(rb"\x1b\]4;(\d+);\?\x07")
ATTRIBUTES_REQUEST = b"\x1b[c"
UNANSWERED = 5  # the one colour the answering terminal leaves out


def fail(message, output=b""):
    sys.stderr.write(f"FAIL: {message}\n{output[-2000:]!r}\n")
    sys.exit(1)


def run_titlepg(bin_dir, folder, answer):
    """Runs TITLEPG to MENU and out; returns its output and exit status."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(folder)
            env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8", "SUMFORGE_JOURNAL": "off"}
            os.execve(os.path.join(bin_dir, "TITLEPG"), ["TITLEPG"], env)
        finally:
            os._exit(127)
    output = b""
    answered = returned = quit_sent = False
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
        if not answered and ATTRIBUTES_REQUEST in output:
            answered = True
            if answer:
                # RETURN typed before the answers: it is the title screen's key all the same.
                reply = b"\r"
                for number in QUESTION.findall(output):
                    if int(number) != UNANSWERED:
                        reply += b"\x1b]4;" + number + b";rgb:1010/2020/3030\x1b\\"
                os.write(master, reply + b"\x1b[?62;22c")
                returned = True
        if answered and not returned and b"Press RETURN to continue" in output:
            os.write(master, b"\r")
            returned = True
        if returned and not quit_sent and b"MAIN MENU" in output:
            os.write(master, b"q")
            quit_sent = True
    _, status = os.waitpid(pid, 0)
    os.close(master)
    if not quit_sent:
        fail("MENU never came", output)
    return output, os.waitstatus_to_exitcode(status)


def main():
    bin_dir, source_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folder = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(source_dir, "demo", "CDE.DAT"), folder)

        output, status = run_titlepg(bin_dir, folder, answer=True)
        if status != 0:
            fail(f"exit status {status}", output)
        ending = output[output.rfind(b"\x1b]104\x07"):]
        for number in (0, 1, 3, 15):
            if b"\x1b]4;%d;rgb:10/20/30\x07" % number not in ending:
                fail(f"colour {number} not set back as the terminal had it", ending)
            if b"\x1b]104;%d\x07" % number in ending:
                fail(f"colour {number} reset though its value was known", ending)
        if b"\x1b]104;%d\x07" % UNANSWERED not in ending:
            fail("the colour the terminal did not answer for is not reset", ending)
        print("ok answering_terminal")

        output, status = run_titlepg(bin_dir, folder, answer=False)
        if status != 0:
            fail(f"exit status {status}", output)
        ending = output[output.rfind(b"\x1b]104\x07"):]
        for number in range(16):
            if b"\x1b]104;%d\x07" % number not in ending:
                fail(f"colour {number} not reset", ending)
        if b"\x1b]4;0;rgb:" in ending:
            fail("a colour set at the end that no terminal gave", ending)
        print("ok silent_terminal")
    finally:
        shutil.rmtree(folder)


main()
