"""Shared by the tests that run real terminal programs: an X server of their own (Xvfb), keys typed
into a window as a person would (xdotool, through XTEST with the pointer over the window), the
colours a window shows (python3-xlib), and waits that poll until a condition holds.
"""
import collections
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

# Long enough for a loaded machine and the sanitizers; a wait ends as soon as its condition holds.
WAIT_SECONDS = 60


class Failure(Exception):
    pass


def end_with_the_test():
    """In a child before it runs its program: it is sent SIGTERM when the test's process ends, so
    that a test killed at its time limit leaves no X server or terminal behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_until(condition, what, seconds=WAIT_SECONDS):
    """Polls CONDITION until it gives something true, and returns that."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"waited {seconds} s for {what}")
        time.sleep(0.05)


def file_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return b""


def wait_for_text(path, text, what=None):
    """Waits until the file at PATH (a terminal's record of what it was sent) holds TEXT."""
    wait_until(lambda: text in file_bytes(path), what or f"{text!r} in {os.path.basename(path)}")


class XServer:
    """An Xvfb display of its own, and the programs started on it; all ended on leaving."""

    def __init__(self):
        self.programs = []
        self.logs = []
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_the_test)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.server.wait()
            raise Failure(f"Xvfb did not start (status {self.server.returncode})")
        self.name = f":{number}"
        self.display = display.Display(self.name)

    def __enter__(self):
        return self

    def __exit__(self, failed, *_):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        if failed:
            for name, log in self.logs:
                log.seek(0)
                sys.stderr.write(f"--- {name} said:\n{log.read()[-2000:].decode(errors='replace')}\n")
        for _, log in self.logs:
            log.close()
        self.display.close()
        self.server.terminate()
        self.server.wait()

    def start(self, argv, env):
        """Starts a program on this display, its own standard input empty; what it says is shown
        only if the test fails."""
        log = tempfile.TemporaryFile()
        self.logs.append((os.path.basename(argv[0]), log))
        program = subprocess.Popen(argv, env={**env, "DISPLAY": self.name}, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=end_with_the_test)
        self.programs.append(program)
        return program

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env={"PATH": "/usr/bin:/bin", "DISPLAY": self.name}, check=True,
                       stdout=subprocess.PIPE)

    def window_of(self, program):
        """The window the program shows, once it is mapped."""
        def mapped():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                                   env={"PATH": "/usr/bin:/bin", "DISPLAY": self.name}, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
            if program.poll() is not None:
                raise Failure(f"{program.args[0]} ended with status {program.returncode} before its window showed")
            return found.stdout.split()[:1]
        return int(wait_until(mapped, f"the window of {program.args[0]}")[0])

    def press(self, window, *keys):
        """Types KEYS (xdotool's names) into WINDOW: XTEST events, which reach the window under the
        pointer as a keyboard's do, where events sent to a window are refused by some terminals."""
        self.xdotool("mousemove", "--window", str(window), "20", "20")
        self.xdotool("key", "--delay", "30", *keys)

    def type_text(self, window, text):
        self.xdotool("mousemove", "--window", str(window), "20", "20")
        self.xdotool("type", "--delay", "30", text)

    def colours(self, window):
        """How many pixels of the window show each colour, as "rrggbb"."""
        drawable = self.display.create_resource_object("window", window)
        size = drawable.get_geometry()
        image = drawable.get_image(0, 0, size.width, size.height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        # A 24-bit visual's pixels come as blue, green, red and one byte unused.
        counts = collections.Counter(bytes(data[at:at + 3]) for at in range(0, len(data), 4))
        return {f"{pixel[2]:02x}{pixel[1]:02x}{pixel[0]:02x}": count for pixel, count in counts.items()}


def main_of(cases):
    """Runs each (name, function) and reports; the first failure ends the test with status 1."""
    try:
        for name, case in cases:
            case()
            print(f"ok {name}", flush=True)
    except Failure as failure:
        sys.stderr.write(f"FAIL: {failure}\n")
        sys.exit(1)
