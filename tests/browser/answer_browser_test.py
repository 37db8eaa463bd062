#!/usr/bin/env python3
"""Pupils answering their sheets on a tablet and a phone, in a real browser.

Usage: answer_browser_test.py [--demo DIR] SUMFORGE

In a scratch folder holding DIR/CDE.DAT and a journal of its own, with one teacher's account, a
class of hers and a decimal sheet made for each pupil (`sumforge make --class`, with --dump for the
answers), SUMFORGE serve --listen 127.0.0.1:0 starts. In Debian's chromium, headless and with
JavaScript off, the teacher signs in and opens the class's sheets for answers on its page. Each
pupil, at 768 px (a tablet) and 390 px (a phone), types the code that the PDF's text shows on their
sheet, sees their own name and no one else's, boxes a finger can use and nothing to scroll sideways,
and answers: one all right, one with two wrong, one with a decimal comma, one with a blank. Each
sees their marks; `sumforge progress --class` shows each score. A pupil's session gets the sign-in
page for /sets and for a key, and only their own sheet at /answer. The teacher sees every mark on
the class's answers, in a browser running scripts without a reload, and with JavaScript off; closes them, and a code is then refused as opening nothing. At the end
SIGTERM must stop the server cleanly.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(Path(__file__).resolve().parent))
from page_waits import page_gone  # noqa: E402
from serve_browser_test import add_teacher, ask, sign_in, start_browser, start_server, stop_server  # noqa: E402

TEACHER = "ms.ito"
PASSWORD = "a long enough passphrase"
CLASS = "5 Birch"
PUPILS = ["Ana Lima", "Bo Chen", "Cy Roe", "Di Park"]
# How each pupil answers, and on which width.
WAYS = {"Ana Lima": ("right", 768), "Bo Chen": ("two wrong", 768), "Cy Roe": ("comma", 390), "Di Park": ("blank", 390)}
WAIT = 60  # seconds: the test runs beside many others

# Whether the page scrolls sideways, and the smallest answer box's height and font size in px.
MEASURES = """
const boxes = [...document.querySelectorAll("input.box")];
return [document.scrollingElement.scrollWidth > window.innerWidth,
        Math.min(...boxes.map((box) => box.getBoundingClientRect().height)),
        Math.min(...boxes.map((box) => parseFloat(getComputedStyle(box).fontSize)))];
"""


def fail(message):
    print(f"answer_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


def run(sumforge, scratch, *arguments):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
    done = subprocess.run([sumforge, *arguments], cwd=scratch, env=environment, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"sumforge {' '.join(arguments)}: {done.returncode} {done.stderr!r}")
    return done.stdout


def codes_in_pdf(pdf):
    """Each pupil's code as their sheet's first page prints it, by the name on that page."""
    text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], check=True, capture_output=True, text=True).stdout
    codes = {}
    for page in text.split("\f"):
        code = re.search(r"Code\s+([2-9A-HJKMNP-Z]{6})", page)
        named = [pupil for pupil in PUPILS if pupil in page]
        if code and len(named) == 1:
            codes.setdefault(named[0], code.group(1))
    if sorted(codes) != sorted(PUPILS):
        fail(f"the PDF's text gives codes for {sorted(codes)}")
    return codes


def typed_answers(problems, way):
    """What the pupil types for each problem, and how many are right."""
    typed = [problem["answer"] for problem in problems]
    wrong = []
    if way == "two wrong":
        wrong = [0, 1]
        for index in wrong:
            typed[index] += "1"
    elif way == "blank":
        wrong = [0]
        typed[0] = ""
    elif way == "comma":
        decimal = next((index for index, answer in enumerate(typed) if "." in answer), None)
        if decimal is None:
            fail("no answer of the sheet has decimal places to write with a comma")
        typed[decimal] = typed[decimal].replace(".", ",")
    return typed, len(typed) - len(wrong)


def start_browser_with_scripts(profile):
    """Chromium as start_browser has it, but running the page's scripts."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}", "--window-size=768,1000"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


def press(browser, label):
    old_page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.XPATH, f"//button[text()='{label}']").click()
    WebDriverWait(browser, WAIT).until(page_gone(old_page))


def pupil_answers(browser, address, pupil, code, problems, way, width):
    browser.delete_all_cookies()
    browser.set_window_size(width, 1000)
    browser.get(address + "answer")
    browser.find_element(By.NAME, "code").send_keys(code.lower())
    press(browser, "Open my sheet")
    heading = browser.find_element(By.TAG_NAME, "h1").text
    if not heading.endswith(pupil):
        fail(f"{pupil}'s sheet is headed {heading!r}")
    page = browser.find_element(By.TAG_NAME, "body").text
    others = [other for other in PUPILS if other != pupil and other in page]
    if others:
        fail(f"{pupil}'s sheet shows {others}")
    sideways, height, font = browser.execute_script(MEASURES)
    if sideways or height < 44 or font < 24:
        fail(f"at {width} px the sheet scrolls sideways ({sideways}), or its boxes are {height} px high in {font} px")
    for box in browser.find_elements(By.CSS_SELECTOR, "input.box"):
        if box.get_attribute("inputmode") != "decimal":
            fail(f"the box {box.get_attribute('name')} is not for numbers")
    typed, right = typed_answers(problems, way)
    for index, answer in enumerate(typed, start=1):
        if answer:
            browser.find_element(By.NAME, f"a{index}").send_keys(answer)
    press(browser, "Send my answers")
    said = browser.find_element(By.CSS_SELECTOR, ".message").text
    if f"You got {right} of {len(problems)} right." not in said:
        fail(f"{pupil} ({way}) is told {said!r}, not {right} of {len(problems)}")
    return right


def session_reaches_nothing_else(browser, address, pupil, set_id):
    pupil_cookie = browser.get_cookie("sumforge-pupil")
    if not pupil_cookie or not pupil_cookie.get("httpOnly") or pupil_cookie.get("sameSite") != "Strict":
        fail(f"the pupil's cookie is {pupil_cookie}")
    cookie = f"sumforge-pupil={pupil_cookie['value']}"
    for path in ["sets", f"reprint/{set_id}/key", f"classes/{CLASS.replace(' ', '%20')}", "classes"]:
        status, _, _ = ask(address + path, cookie)
        if status != 303:
            fail(f"a pupil's session gets {status} for /{path}")
    status, _, body = ask(address + "answer", cookie)
    shown = [other for other in PUPILS if other.encode() in body]
    if status != 200 or shown != [pupil]:
        fail(f"a pupil's session at /answer gets {status} showing {shown}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", type=Path, default=Path(__file__).resolve().parents[2] / "demo")
    parser.add_argument("sumforge")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sumforge-answers-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((arguments.demo / "CDE.DAT").read_bytes())
        add_teacher(arguments.sumforge, scratch, TEACHER, PASSWORD)
        (scratch / "class.csv").write_text("name,tier,print,notes\n" + "".join(f"{p},1,,\n" for p in PUPILS))
        run(arguments.sumforge, scratch, "class", "add", CLASS, "class.csv", "--teacher", TEACHER)
        run(arguments.sumforge, scratch, "make", "--class", CLASS, "--preset", "g5-add-subtract-decimals",
            "-o", "class.pdf", "--dump", "class.json")
        codes = codes_in_pdf(scratch / "class.pdf")
        dumped = {sheet["pupil"]: sheet for sheet in json.loads((scratch / "class.json").read_text())}
        if any(dumped[pupil]["code"] != codes[pupil] for pupil in PUPILS):
            fail("the PDF's codes are not the dump's")
        log = run(arguments.sumforge, scratch, "log")
        set_ids = re.findall(r"^\s*(\d+)\s", log, re.MULTILINE)

        server, address = start_server([arguments.sumforge, "serve"], scratch)
        browser = None
        try:
            browser = start_browser(scratch / "profile")
            sign_in(browser, address, TEACHER, PASSWORD)
            browser.get(address + "classes/" + CLASS.replace(" ", "%20"))
            press(browser, "Open for answers")
            if "Open until" not in browser.find_element(By.TAG_NAME, "body").text:
                fail("the class's sheets did not open for answers")
            teacher_cookies = browser.get_cookies()
            # The teacher's answers in a browser that runs scripts, left open while the pupils answer.
            watcher = start_browser_with_scripts(scratch / "watcher-profile")
            watcher.get(address + "sign-in")
            for cookie in teacher_cookies:
                watcher.add_cookie(cookie)
            answers_url = address + "classes/" + CLASS.replace(" ", "%20") + "/answers"
            watcher.get(answers_url)
            watched_page = watcher.find_element(By.TAG_NAME, "html")

            scores = {}
            for pupil in PUPILS:
                way, width = WAYS[pupil]
                scores[pupil] = pupil_answers(browser, address, pupil, codes[pupil], dumped[pupil]["problems"], way,
                                              width)
            session_reaches_nothing_else(browser, address, PUPILS[-1], set_ids[0] if set_ids else "1")

            progress = run(arguments.sumforge, scratch, "progress", "--class", CLASS)
            for pupil in PUPILS:
                problems = len(dumped[pupil]["problems"])
                block = progress.split(pupil, 1)[1].split("\n\n", 1)[0]
                if f"{scores[pupil]}/{problems}" not in block:
                    fail(f"progress shows {pupil} as {block!r}, not {scores[pupil]}/{problems}")

            # Without a reload, where scripts run: the same page shows every mark.
            marks = [f"{pupil} {dumped[pupil]['sheet']} {scores[pupil]}/{len(dumped[pupil]['problems'])}"
                     for pupil in PUPILS]
            try:
                WebDriverWait(watcher, WAIT).until(
                    lambda w: all(mark in w.find_element(By.ID, "submitted").text for mark in marks))
            except TimeoutException:
                fail(f"the teacher's answers show {watcher.find_element(By.ID, 'submitted').text!r}")
            watched_page.is_enabled()  # the same page: a reload would have made it stale
            blocked = [entry["message"] for entry in watcher.get_log("browser") if "Refused" in entry["message"]]
            if blocked:
                fail(f"the browser reported: {blocked}")
            watcher.quit()

            browser.delete_all_cookies()
            browser.get(address + "sign-in")
            for cookie in teacher_cookies:
                browser.add_cookie(cookie)
            browser.set_window_size(768, 1000)
            browser.get(answers_url)
            table = browser.find_element(By.ID, "submitted").text
            if any(mark not in table for mark in marks):
                fail(f"the teacher's answers show {table!r}")
            press(browser, "Close")
            browser.delete_all_cookies()
            browser.get(address + "answer")
            browser.find_element(By.NAME, "code").send_keys(codes[PUPILS[0]])
            press(browser, "Open my sheet")
            if "No open sheet has this code." not in browser.find_element(By.TAG_NAME, "body").text:
                fail("a closed sheet's code still opens it")
        finally:
            if browser:
                browser.quit()
            stopped = stop_server(server, 20)
        if stopped:
            fail(stopped)
    print("answer_browser_test: passed")


if __name__ == "__main__":
    main()
