#!/usr/bin/env python3
"""Scans marked on the page in a real browser, as a teacher does it.

Usage: mark_browser_test.py SUMFORGE FILL_SCANS DIGITS.png

In a scratch folder with a journal of its own and two teachers' accounts, each with a class whose
sheets the command makes and FILL_SCANS fills with handwritten digits and scans as a PDF. In
Debian's chromium, headless and with JavaScript off, the first teacher signs in; on her class's
page she sends the other teacher's scans and is refused, with none of his pupils shown; then she
sends her own, sees the proposal (each sheet's summary, each unsure problem's boxes as pictures
beside the key's answer), decides the unsure ones as the test knows them, flips one decided mark
and saves: the scores page shows each sheet's score as the test counts it, and the other teacher
cannot open her proposal's address. At the end SIGTERM must stop the server cleanly.
"""

import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(Path(__file__).resolve().parent))
from page_waits import page_gone  # noqa: E402
from serve_browser_test import add_teacher, sign_in, start_browser, start_server, stop_server  # noqa: E402

TEACHER, OTHER = "ms.adeyemi", "mr.okafor"
PASSWORD = "a long enough passphrase"
WAIT = 120  # seconds: marking runs beside many other tests
PRESET = "g2-add-within-100-regrouping"
PNG_ADDRESS = "data:image/png;base64,"


def fail(message):
    print(f"mark_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


def sumforge_run(sumforge, scratch, *arguments):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"), HOME=str(scratch))
    done = subprocess.run([sumforge, *arguments], cwd=scratch, env=environment, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        fail(f"sumforge {' '.join(arguments)}: {done.returncode} {done.stderr!r}")


def scanned_class(sumforge, fill_scans, digits, scratch, name, teacher, pupils, seed):
    """The class's sheets made, filled and scanned: the PDF, and which problems are right."""
    (scratch / f"{name}.csv").write_text("name,tier,print,notes\n" + "".join(f"{p},1,normal,\n" for p in pupils))
    sumforge_run(sumforge, scratch, "class", "add", name, f"{name}.csv", "--teacher", teacher)
    sumforge_run(sumforge, scratch, "make", "--class", name, "--preset", PRESET, "-o", f"{name}.pdf",
                 "--dump", f"{name}.json")
    subprocess.run([fill_scans, f"{name}.pdf", f"{name}.json", digits, str(seed), f"{name}-scans.pdf",
                    f"{name}-truth.json"], cwd=scratch, check=True, capture_output=True)
    truth = json.loads((scratch / f"{name}-truth.json").read_text())
    return scratch / f"{name}-scans.pdf", {(t["code"], t["problem"]): t["right"] for t in truth}


def send_scans(browser, address, pdf, ready):
    browser.get(address + "classes/4B")
    browser.find_element(By.NAME, "scans").send_keys(str(pdf))
    page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.XPATH, "//button[text()='Mark the scans']").click()
    try:
        WebDriverWait(browser, WAIT).until(page_gone(page))
        WebDriverWait(browser, WAIT).until(ready)
    except TimeoutException:
        shown = browser.find_element(By.TAG_NAME, "body").text
        fail(f"after sending {pdf.name}, the page {browser.title!r} reads {shown!r}")


def review_and_save(browser, truth):
    """Decides each unsure problem as the test knows it and flips the first decided mark; the
    scores each sheet then has."""
    right = {code: 0 for code, _ in truth}
    for (code, _), is_right in truth.items():
        right[code] += is_right
    unsure = browser.find_elements(By.CSS_SELECTOR, "fieldset")
    for fieldset in unsure:
        source = fieldset.find_element(By.TAG_NAME, "img").get_attribute("src")
        if not source.startswith(PNG_ADDRESS) or not base64.b64decode(source[len(PNG_ADDRESS):]).startswith(b"\x89PNG"):
            fail(f"an unsure problem's box is not shown as a picture: {source[:60]!r}")
        name = fieldset.find_element(By.CSS_SELECTOR, "input[type=radio]").get_attribute("name")
        code, problem = name.split("-")[1], int(name.split("-")[2])
        if "the key says" not in fieldset.find_element(By.TAG_NAME, "legend").text:
            fail(f"{code}/{problem} is shown without the key's answer")
        choice = "right" if truth[(code, problem)] else "wrong"
        fieldset.find_element(By.CSS_SELECTOR, f"input[value={choice}]").click()
    flips = browser.find_elements(By.CSS_SELECTOR, "input[value=flip]")
    if flips:
        browser.find_element(By.TAG_NAME, "summary").click()
        flip = flips[0]
        code, problem = flip.get_attribute("name").split("-")[1], int(flip.get_attribute("name").split("-")[2])
        flip.click()
        # The teacher knows better than the test's truth here: the flipped mark is the one saved.
        right[code] += -1 if truth[(code, problem)] else 1
    page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.XPATH, "//button[text()='Save the marks']").click()
    try:
        WebDriverWait(browser, WAIT).until(page_gone(page))
        WebDriverWait(browser, WAIT).until(lambda b: b.title.startswith("Scores of class 4B"))
    except TimeoutException:
        fail(f"after saving, the page {browser.title!r} reads {browser.find_element(By.TAG_NAME, 'main').text!r}")
    return len(unsure), sorted(right.values())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sumforge")
    parser.add_argument("fill_scans")
    parser.add_argument("digits")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="sumforge-mark-browser-") as scratch_name:
        scratch = Path(scratch_name)
        add_teacher(arguments.sumforge, scratch, TEACHER, PASSWORD)
        add_teacher(arguments.sumforge, scratch, OTHER, PASSWORD)
        own, truth = scanned_class(arguments.sumforge, arguments.fill_scans, arguments.digits, scratch, "4B", TEACHER,
                                   ["Zoë Roy", "Sam Lee"], 34)
        others, _ = scanned_class(arguments.sumforge, arguments.fill_scans, arguments.digits, scratch, "5C", OTHER,
                                  ["Kit Moss"], 35)
        server, address = start_server([arguments.sumforge, "serve"], scratch)
        browsers = []
        try:
            browser = start_browser(scratch / "profile")
            browsers.append(browser)
            sign_in(browser, address, TEACHER, PASSWORD)
            send_scans(browser, address, others, lambda b: b.find_elements(By.CSS_SELECTOR, "p.refusal"))
            main_text = browser.find_element(By.TAG_NAME, "main").text
            if "not of your classes" not in main_text or "Kit Moss" in main_text:
                fail(f"another teacher's scans are answered with {main_text!r}")
            send_scans(browser, address, own, lambda b: b.title.startswith("Marks to review"))
            review_address = browser.current_url
            shown = browser.find_element(By.TAG_NAME, "main").text
            if "Zoë Roy, 4B" not in shown or "Sam Lee, 4B" not in shown:
                fail(f"the proposal's summary reads {shown!r}")
            _, expected = review_and_save(browser, truth)
            saved = sorted(int(field.get_attribute("value")) for field in
                           browser.find_elements(By.CSS_SELECTOR, "input[name^=correct-]"))
            if saved != expected:
                fail(f"the scores page shows {saved}, the marks saved were {expected}")
            other_browser = start_browser(scratch / "other-profile")
            browsers.append(other_browser)
            sign_in(other_browser, address, OTHER, PASSWORD)
            other_browser.get(review_address)
            if "Marks to review" in other_browser.title:
                fail("another teacher opened her proposal")
        finally:
            for browser in browsers:
                browser.quit()
            stopped = stop_server(server, 30)
        if stopped:
            fail(stopped)
    print("mark_browser_test: the scans were marked, reviewed and saved on the page")


if __name__ == "__main__":
    main()
