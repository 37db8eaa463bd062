#!/usr/bin/env python3
"""The real `sumforge serve` stopped while it makes the largest practice sets the page takes.

Usage: serve_stop_e2e.py SUMFORGE

A server in a scratch folder, with a journal of its own, makes one practice set of 500 pages of
long division on squared paper in large print and their keys, and is timed at it. Then it is sent
four such makes at once; once it has spent half a second of processor time on them (read from
/proc, so that the makes are under way whatever the machine's speed), SIGTERM stops it, with
status 0, in less than half the time one make takes (and within a second): no make is answered
with its set, and the journal keeps none of their sheets. A server that finished its makes first
would take longer than that.
"""

import http.client
import os
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from urllib.parse import urlencode

MAKES = 4
SHEETS = 5
STOP_SECONDS = 1
GENEROUS_SECONDS = 60

# 5 sheets of 100 divisions of 9 digits by 4, one a page in large print on squared paper: the
# page's 500 pages.
LARGEST_SET = {
    "kind": "arithmetic", "title": "Long division", "size": "large", "copies": str(SHEETS), "owner": "", "paper": "letter",
    "s1_divide": "yes", "s1_first": "9", "s1_second": "4", "s1_places": "0", "s1_problems": "100",
    "s1_instruction": "", "s1_layout": "vertical", "s1_regroup": "any", "s1_carry": "any",
    "s1_remainders": "no", "s1_grid": "yes", "action": "make",
}


def fail(message):
    print(f"serve_stop_e2e: {message}", file=sys.stderr)
    sys.exit(1)


def processor_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def make(port, answers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=GENEROUS_SECONDS)
    try:
        connection.request("POST", "/practice", urlencode(LARGEST_SET),
                           {"Content-Type": "application/x-www-form-urlencoded",
                            "Origin": f"http://127.0.0.1:{port}"})
        answer = connection.getresponse()
        if answers is None:
            return answer.status
        answers.append((answer.status, answer.getheader("Location")))
    except (ConnectionError, http.client.HTTPException, OSError) as closed:
        answers.append((None, repr(closed)))
    finally:
        connection.close()


def main():
    if len(sys.argv) != 2:
        fail("usage: serve_stop_e2e.py SUMFORGE")
    sumforge = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        scratch = Path(folder)
        journal = scratch / "journal.sqlite"
        environment = dict(os.environ, SUMFORGE_JOURNAL=str(journal))
        server = subprocess.Popen([sumforge, "serve", "--listen", "127.0.0.1:0"], cwd=scratch, env=environment,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                  text=True)
        try:
            address = re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
            if not address:
                fail(f"sumforge serve printed no address: {server.stderr.read()!r}")
            port = int(address.group(1))
            started = time.monotonic()
            if make(port) != 303:
                fail("the page refused a set of its largest size")
            one_make = time.monotonic() - started
            idle = processor_seconds(server.pid)
            answers = []
            makers = [threading.Thread(target=make, args=(port, answers)) for _ in range(MAKES)]
            for maker in makers:
                maker.start()
            deadline = time.monotonic() + GENEROUS_SECONDS
            while processor_seconds(server.pid) < idle + 0.5:
                if time.monotonic() > deadline or server.poll() is not None:
                    fail("the server spent no time on the makes")
                time.sleep(0.01)
            server.send_signal(signal.SIGTERM)
            signalled = time.monotonic()
            try:
                status = server.wait(GENEROUS_SECONDS)
            except subprocess.TimeoutExpired:
                fail(f"SIGTERM did not stop the server within {GENEROUS_SECONDS} s")
            took = time.monotonic() - signalled
            if took > min(STOP_SECONDS, one_make / 2):
                fail(f"the server took {took:.2f} s to stop while it made sets; one make takes {one_make:.2f} s")
            if status != 0:
                fail(f"the server stopped with status {status}: {server.stderr.read()!r}")
            for maker in makers:
                maker.join(GENEROUS_SECONDS)
            served = [answer for answer in answers if answer[0] is not None and answer[0] != 503]
            if served:
                fail(f"a make stopped was answered otherwise than 503: {served}")
            if journal.exists():
                with sqlite3.connect(journal) as connection:
                    tables = {row[0] for row in connection.execute("SELECT name FROM sqlite_master")}
                    kept = connection.execute("SELECT COUNT(*) FROM printed_set").fetchone()[0] if "printed_set" in tables else 0
                if kept != SHEETS:
                    fail(f"the journal keeps {kept - SHEETS} sheets of the makes stopped")
        finally:
            if server.poll() is None:
                server.kill()
                server.wait()
    print("serve_stop_e2e: passed")


if __name__ == "__main__":
    main()
