#!/usr/bin/env python3
"""200 pupils of four classes answer their sheets on sumforge serve at once; every score is kept once.

Usage: answers_load_e2e.py SUMFORGE_BIN_DIR PROJECT_DIR

In a scratch folder with a journal of its own, four classes of 50 pupils each get a drill sheet a
pupil (`sumforge make --class`, with --dump for the answers), and every class is opened for
answers. Then 200 pupils, each from an address of their own on this computer (127.0.0.2 and on, as
tablets on a school's network), all start at once: each types their code and sends their answers
twice at the same moment, as a double tap does. Every pupil must see their own mark, every sheet
must have exactly one submission and its score (every answer right), and the run's time is printed.
"""

import http.client
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

CLASSES = 4
PUPILS_A_CLASS = 50
WAIT = 60  # seconds for one answer: the test runs beside many others


def fail(message):
    print(f"answers_load_e2e: {message}", file=sys.stderr)
    sys.exit(1)


def sumforge(bin_dir, scratch, *arguments):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"), HOME=str(scratch))
    done = subprocess.run([str(bin_dir / "sumforge"), *arguments], cwd=scratch, env=environment,
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"sumforge {' '.join(arguments)}: {done.returncode} {done.stderr!r}")
    return done.stdout


class Pupil:
    """One tablet: its own source address and cookies."""

    def __init__(self, port, address):
        self.port = port
        self.address = address
        self.cookies = {}

    def ask(self, method, path, form=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WAIT,
                                                source_address=(self.address, 0))
        headers = {"Origin": f"http://127.0.0.1:{self.port}"}
        if self.cookies:
            headers["Cookie"] = "; ".join(f"{name}={value}" for name, value in self.cookies.items())
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=headers)
        answer = connection.getresponse()
        for name, value in answer.getheaders():
            if name.lower() == "set-cookie":
                pair = value.split(";", 1)[0]
                self.cookies[pair.split("=", 1)[0]] = pair.split("=", 1)[1]
        text = answer.read().decode()
        connection.close()
        return answer.status, text


def token(page):
    found = re.search(r'name="csrf" value="([0-9a-f]+)"', page)
    return found.group(1) if found else ""


def answer_sheet(pupil, sheet, results, index, start):
    start.wait()
    try:
        _, form = pupil.ask("GET", "/answer")
        status, page = pupil.ask("POST", "/answer", {"csrf": token(form), "code": sheet["code"]})
        if status != 200:
            results[index] = f"code {sheet['code']}: {status}"
            return
        answers = {"csrf": token(page), "attempt": "1"}
        for number, problem in enumerate(sheet["problems"], start=1):
            answers[f"a{number}"] = problem["answer"]
            if problem["remainder"] is not None:
                answers[f"r{number}"] = problem["remainder"]
        statuses = []
        taps = [threading.Thread(target=lambda: statuses.append(pupil.ask("POST", "/answer/submit", answers)))
                for _ in range(2)]
        for tap in taps:
            tap.start()
        for tap in taps:
            tap.join()
        codes = sorted(status for status, _ in statuses)
        right = f"You got {len(sheet['problems'])} of {len(sheet['problems'])} right."
        if codes != [200, 409] or not all(right in page for _, page in statuses):
            results[index] = f"{sheet['pupil']}: the two taps got {codes}"
            return
        results[index] = "done"
    except Exception as fault:  # noqa: BLE001 - reported as the pupil's failure
        results[index] = f"{sheet['pupil']}: {fault}"


def main():
    bin_dir = Path(sys.argv[1])
    project = Path(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="sumforge-answers-load-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((project / "demo" / "CDE.DAT").read_bytes())
        sheets = []
        for number in range(CLASSES):
            name = f"Class {number + 1}"
            rows = "".join(f"Pupil {number + 1}-{pupil:02d},1,,\n" for pupil in range(PUPILS_A_CLASS))
            (scratch / "class.csv").write_text("name,tier,print,notes\n" + rows)
            sumforge(bin_dir, scratch, "class", "add", name, "class.csv")
            sumforge(bin_dir, scratch, "make", "--class", name, "--preset", "g4-long-division-remainders", "-o",
                     f"class{number}.pdf", "--dump", f"class{number}.json")
            sheets += json.loads((scratch / f"class{number}.json").read_text())
            sumforge(bin_dir, scratch, "answers", "open", "--class", name)

        environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"), HOME=str(scratch))
        server = subprocess.Popen([str(bin_dir / "sumforge"), "serve", "--listen", "127.0.0.1:0"], cwd=scratch,
                                  env=environment, stdout=subprocess.PIPE, text=True)
        try:
            port = re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
            if not port:
                fail("the server printed no address")
            start = threading.Event()
            results = [None] * len(sheets)
            pupils = [threading.Thread(target=answer_sheet,
                                       args=(Pupil(int(port.group(1)), f"127.0.0.{2 + index}"), sheet, results, index,
                                             start))
                      for index, sheet in enumerate(sheets)]
            for pupil in pupils:
                pupil.start()
            began = time.monotonic()
            start.set()
            for pupil in pupils:
                pupil.join()
            elapsed = time.monotonic() - began
        finally:
            server.terminate()
            server.wait(timeout=30)
        failed = [result for result in results if result != "done"]
        if failed:
            fail(f"{len(failed)} pupils failed, the first: {failed[0]}")

        journal = sqlite3.connect(scratch / "journal.sqlite")
        submitted = journal.execute("SELECT count(*), count(DISTINCT set_id) FROM submission").fetchone()
        scored = journal.execute(
            "SELECT count(*) FROM score JOIN submission USING (set_id) WHERE score.correct = submission.problems"
        ).fetchone()[0]
        answers = journal.execute("SELECT count(*), sum(right) FROM submitted_answer").fetchone()
        problems = sum(len(sheet["problems"]) for sheet in sheets)
        journal.close()
        if submitted != (len(sheets), len(sheets)) or scored != len(sheets) or answers != (problems, problems):
            fail(f"the journal holds {submitted} submissions, {scored} full scores, {answers} answers "
                 f"for {len(sheets)} sheets of {problems} problems")
        print(f"answers_load_e2e: {len(sheets)} pupils of {CLASSES} classes submitted in {elapsed:.2f} s, each once")


if __name__ == "__main__":
    main()
