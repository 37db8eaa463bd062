#!/usr/bin/python3
"""The desktop entry's first run in a fresh home folder, in Debian's real xterm under Xvfb: the
launcher (sumforge-desktop, what the entry's Exec names) opens xterm; the school's name typed
there from X makes ~/Sumforge/CDE.DAT, and the suite reaches its title screen with its terminal at
80x25 and the window in the text-mode palette; RETURN then q close the window. On the next run,
which asks nothing, Ctrl-C at the title screen leaves the window open until RETURN.

xterm keeps a record of what it is sent (its logging resources, given through XENVIRONMENT), so
that the test waits for each screen.

Usage: desktop_xterm_e2e.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

# The shared module is imported from the source tree, which is left as it was.
sys.dont_write_bytecode = True
from xvfb_session import Failure, XServer, file_bytes, main_of, wait_for_text, wait_until

SCHOOL = "Hillside Primary School"
TEXT_MODE_BLUE = "0000aa"  # the title screen's background; xterm's own blue is 0000ee


def descendants(pid):
    """The processes under PID, each as (pid, name)."""
    found, parents = [], [pid]
    while parents:
        parent = parents.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as file:
                children = [int(child) for child in file.read().split()]
        except FileNotFoundError:
            continue
        for child in children:
            try:
                with open(f"/proc/{child}/comm") as file:
                    found.append((child, file.read().strip()))
            except FileNotFoundError:
                continue
            parents.append(child)
    return found


def suite_terminal_size(xterm):
    """The size of the suite's terminal ("rows columns"), as stty reads it from its tty."""
    suites = [pid for pid, name in descendants(xterm.pid) if name == "sumforge"]
    if not suites:
        raise Failure("no sumforge process under xterm at the title screen")
    terminal = os.readlink(f"/proc/{suites[0]}/fd/0")
    return subprocess.run(["stty", "-F", terminal, "size"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()


def launcher_reading(xterm):
    """Whether the launcher's shell in the window is blocked reading its terminal, read(0, ...)."""
    for pid, _ in descendants(xterm.pid):
        try:
            with open(f"/proc/{pid}/syscall") as file:
                if file.read().startswith("0 0x0 "):
                    return True
        except (FileNotFoundError, ProcessLookupError):
            continue
    return False


class Desktop:
    def __init__(self, bin_dir, work):
        self.launcher = os.path.join(bin_dir, "sumforge-desktop")
        self.home = os.path.join(work, "home")
        os.mkdir(self.home)
        self.record = os.path.join(work, "xterm-output")
        resources = os.path.join(work, "resources")
        with open(resources, "w") as file:
            file.write(f"XTerm*logging: true\nXTerm*logFile: {self.record}\n")
        # As a desktop session starts the entry's Exec: no terminal type, no standard input.
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "LANG": "C.UTF-8", "XENVIRONMENT": resources,
                    "SUMFORGE_JOURNAL": "off"}

    def open(self, x):
        if os.path.exists(self.record):
            os.remove(self.record)
        xterm = x.start([self.launcher], self.env)
        return xterm, x.window_of(xterm)

    def wait_for(self, text):
        try:
            wait_for_text(self.record, text.encode())
        except Failure as failure:
            raise Failure(f"{failure}; xterm was sent:\n{file_bytes(self.record)[-1500:]!r}")


def wait_closed(xterm, what):
    try:
        xterm.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure(f"the window stayed open {what}")


def first_run(x, desktop):
    xterm, window = desktop.open(x)
    desktop.wait_for("The school's name: ")
    x.type_text(window, SCHOOL)
    x.press(window, "Return")
    desktop.wait_for("Press RETURN to continue")
    with open(os.path.join(desktop.home, "Sumforge", "CDE.DAT"), "rb") as file:
        made = file.read()
    if made != b"HILLSIDE" + SCHOOL.encode() + b"\r\n":
        raise Failure(f"CDE.DAT holds {made!r}")
    size = suite_terminal_size(xterm)
    if size != "25 80":
        raise Failure(f"the suite's terminal is {size} (rows columns), not 25 80")
    wait_until(lambda: max(x.colours(window).items(), key=lambda item: item[1])[0] == TEXT_MODE_BLUE,
               "xterm's window in the text-mode blue")
    x.press(window, "Return")
    desktop.wait_for("MAIN MENU")
    x.press(window, "q")
    wait_closed(xterm, "after a quit")


def ctrl_c(x, desktop):
    xterm, window = desktop.open(x)
    desktop.wait_for("Press RETURN to continue")
    if b"school's name" in file_bytes(desktop.record):
        raise Failure("the school's name asked again")
    x.press(window, "ctrl+c")
    desktop.wait_for("Sumforge was ended by a signal (INT).")
    desktop.wait_for("Press RETURN to close this window.")
    wait_until(lambda: launcher_reading(xterm), "the launcher to wait for a key")
    if xterm.poll() is not None:
        raise Failure(f"the window closed after Ctrl-C (xterm status {xterm.returncode})")
    x.press(window, "Return")
    wait_closed(xterm, "after RETURN")


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    try:
        with XServer() as x:
            desktop = Desktop(bin_dir, work)
            main_of([("first_run", lambda: first_run(x, desktop)), ("ctrl_c", lambda: ctrl_c(x, desktop))])
    finally:
        shutil.rmtree(work)


main()
