#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own inside the terminal it is started in, passing
its output through byte for byte, and types into it what is written to a FIFO as well as what the
terminal's keyboard sends: a way to drive a program in a terminal emulator from a script.

Usage: key_relay.py FIFO PROGRAM [ARGUMENT...]
"""
import fcntl
import os
import pty
import select
import sys
import termios
import tty


def main():
    fifo, command = sys.argv[1], sys.argv[2:]
    size = fcntl.ioctl(sys.stdin.fileno(), termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(sys.stdin.fileno(), termios.TIOCSWINSZ, size)
        os.execvp(command[0], command)
    typed = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    saved = termios.tcgetattr(sys.stdin.fileno())
    tty.setraw(sys.stdin.fileno())
    try:
        while True:
            ready, _, _ = select.select([master, sys.stdin.fileno(), typed], [], [])
            if master in ready:
                try:
                    output = os.read(master, 4096)
                except OSError:
                    break
                if not output:
                    break
                os.write(sys.stdout.fileno(), output)
            for source in (sys.stdin.fileno(), typed):
                if source in ready:
                    keys = os.read(source, 4096)
                    if keys:
                        os.write(master, keys)
                    elif source == typed:
                        os.close(typed)
                        typed = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    finally:
        termios.tcsetattr(sys.stdin.fileno(), termios.TCSADRAIN, saved)
    os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
