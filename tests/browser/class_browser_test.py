#!/usr/bin/env python3
"""A class's sheets and scores in a real browser, as a teacher does them on the page.

Usage: class_browser_test.py [--demo DIR] -- SUMFORGE

Starts SUMFORGE serve --listen 127.0.0.1:0 in a scratch folder holding DIR/CDE.DAT and a journal of
its own, with one teacher's account and a class list of no teacher's (`sumforge class add`). In
Debian's chromium, headless and with JavaScript off, the teacher signs in, does not see the class
of no one, imports class 3B by pasting its CSV (a refused line first, told with its line and
column), makes a drill sheet for each pupil from the tiers' sheets typed in the form's advanced part, and reads the
pupils' PDF back (pdftotext): each pupil's name on a sheet, sorted by name. Then she enters every
pupil's score in one form, typing the day: a week ago is refused, as the sheets were printed today;
today's is kept. She sees them on the scores page, and gets the class's charts as a PDF. The journal must hold the class as hers, a sheet linked to each pupil, made by
her, and the scores on that day. At the end SIGTERM must stop the server cleanly.
"""

import argparse
import datetime
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import urllib.request
from pathlib import Path

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(Path(__file__).resolve().parent))
from page_waits import page_gone  # noqa: E402
from serve_browser_test import (add_teacher, ask, session_cookie, sign_in, start_browser, start_server,  # noqa: E402
                                stop_server)

TEACHER = "ms.khan"
PASSWORD = "a long enough passphrase"
# Three tiers, two pupils in large print; not in the order of their names.
PUPILS = [("Zara Quinn", "3", "normal"), ("Ali Baker", "1", "large"), ("Mia Chen", "2", "normal"),
          ("Ben Osei", "1", "normal"), ("Eve Ruiz", "2", "large"), ("Noor Haddad", "3", "normal")]
TIERS = ('[tier.1]\npreset = "drill-times-0-5"\n\n[tier.2]\npreset = "drill-times-0-10"\n\n'
         '[tier.3]\npreset = "drill-times-0-12"\n')
PROBLEMS = 30  # the fewest of the three presets' drills
WAIT = 30  # seconds: the test runs beside many others


def fail(message):
    print(f"class_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


def sumforge_run(sumforge, scratch, *arguments):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
    done = subprocess.run([sumforge, *arguments], capture_output=True, text=True, env=environment,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        fail(f"sumforge {' '.join(arguments)}: {done.returncode} {done.stderr!r}")
    return done.stdout


def press(browser, label, ready):
    """Sends the form by its button, and waits for the page it answers with to be `ready`."""
    page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.XPATH, f"//button[text()='{label}']").click()
    try:
        WebDriverWait(browser, WAIT).until(page_gone(page))
        WebDriverWait(browser, WAIT).until(ready)
    except TimeoutException:
        fail(f"after {label}, the page {browser.title!r} reads {browser.find_element(By.TAG_NAME, 'main').text!r}")


def type_into(browser, name, text):
    field = browser.find_element(By.NAME, name)
    field.clear()
    field.send_keys(text)


def pdf_of(url, cookie, folder, name):
    """The PDF's download name and its text."""
    status, content_type, body = ask(url, cookie)
    if status != 200 or content_type != "application/pdf":
        fail(f"{url} is {status} {content_type}")
    path = folder / name
    path.write_bytes(body)
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return text


def download_name(url, cookie):
    request = urllib.request.Request(url, headers={"Cookie": cookie})
    with urllib.request.urlopen(request) as answer:
        found = re.search(r'filename="([^"]+)"', answer.headers.get("Content-Disposition", ""))
        return found.group(1) if found else None


def import_the_class(browser, address):
    browser.get(address + "classes")
    if "Hall" in browser.page_source:
        fail("a class of no teacher shows to a signed-in teacher")
    lines = ["name,tier,print,notes"] + [f"{name},{tier},{size}," for name, tier, size in PUPILS]
    type_into(browser, "name", "3B")
    type_into(browser, "csv", "\n".join(lines[:3] + ["Kim Lo,x y,normal,"] + lines[3:]) + "\n")
    press(browser, "Import the class list", lambda b: b.title.startswith("Classes"))
    refusal = browser.find_element(By.ID, "csv-refusal").text
    if not refusal.startswith("line 4, column 8:"):
        fail(f"the bad line is refused as {refusal!r}")
    type_into(browser, "csv", "\n".join(lines) + "\n")
    press(browser, "Import the class list", lambda b: b.title.startswith("Class 3B"))
    shown = [row.find_elements(By.TAG_NAME, "td")[0].text for row in browser.find_elements(By.XPATH, "//tbody/tr")]
    if shown != [name for name, _, _ in PUPILS]:
        fail(f"class 3B shows the pupils {shown}")


def make_the_sheets(browser, cookie, scratch):
    browser.find_element(By.XPATH, "//summary[text()='Advanced']").click()
    type_into(browser, "tiers", TIERS)
    press(browser, "Make the sheets", lambda b: b.title.startswith("Sheets of class 3B"))
    sheets_link = browser.find_element(By.PARTIAL_LINK_TEXT, "class-3B-sheets.pdf")
    keys_link = browser.find_element(By.PARTIAL_LINK_TEXT, "class-3B-keys.pdf")
    sheets_url = sheets_link.get_attribute("href")
    if download_name(sheets_url, cookie) != "class-3B-sheets.pdf":
        fail(f"the pupils' sheets download as {download_name(sheets_url, cookie)!r}")
    text = pdf_of(sheets_url, cookie, scratch, "sheets.pdf")
    places = [text.find(name) for name in sorted(name for name, _, _ in PUPILS)]
    if -1 in places or places != sorted(places):
        fail(f"the pupils' names are at {places} of the sheets' text")
    keys = pdf_of(keys_link.get_attribute("href"), cookie, scratch, "keys.pdf")
    if len(keys.split("\f")) < len(PUPILS):
        fail("the keys' PDF has fewer pages than pupils")


def type_the_day(browser, day):
    done_on = browser.find_element(By.NAME, "done_on")
    # Chromium's date field takes the day as its locale writes it: month, day, year in en-US.
    done_on.send_keys(day.strftime("%m%d%Y"))
    if done_on.get_attribute("value") != day.isoformat():
        fail(f"the day typed reads {done_on.get_attribute('value')!r}, not {day}")


def enter_the_scores(browser, day):
    """Every pupil's score in one form: first dated before the sheets were made, refused, then on `day`."""
    browser.find_element(By.LINK_TEXT, "Enter their scores").click()
    WebDriverWait(browser, WAIT).until(lambda b: b.title.startswith("Scores of class 3B"))
    if browser.find_element(By.NAME, "done_on").get_attribute("value") != datetime.date.today().isoformat():
        fail(f"the day is {browser.find_element(By.NAME, 'done_on').get_attribute('value')!r}, not today")
    fields = browser.find_elements(By.CSS_SELECTOR, "input[name^='correct-']")
    if len(fields) != len(PUPILS):
        fail(f"the scores form has {len(fields)} sheets for {len(PUPILS)} pupils")
    entered = {}
    for place, field in enumerate(fields):
        entered[field.get_attribute("name")] = str(PROBLEMS - place)
        field.send_keys(str(PROBLEMS - place))
    type_the_day(browser, day - datetime.timedelta(days=7))
    press(browser, "Save the scores", lambda b: "Nothing is saved" in b.page_source)
    if "but printed on" not in browser.find_element(By.TAG_NAME, "main").text:
        fail("a day before the sheets were printed is not refused as such")
    type_the_day(browser, day)
    press(browser, "Save the scores", lambda b: "The scores are saved." in b.page_source)
    for name, value in entered.items():
        if browser.find_element(By.NAME, name).get_attribute("value") != value:
            fail(f"{name} shows {browser.find_element(By.NAME, name).get_attribute('value')!r}, not {value}")
    return {int(name.split("-")[1]): int(value) for name, value in entered.items()}


def check_the_journal(scratch, day, scores):
    journal = sqlite3.connect(f"file:{scratch / 'journal.sqlite'}?mode=ro", uri=True)
    owner = journal.execute("SELECT teacher FROM class_list WHERE name = '3B'").fetchone()
    if owner != (TEACHER,):
        fail(f"class 3B belongs to {owner}")
    linked = journal.execute(
        "SELECT pupil.name, printed_set.teacher, score.correct, score.done_on FROM pupil_set "
        "JOIN pupil ON pupil.id = pupil_set.pupil_id JOIN printed_set ON printed_set.id = pupil_set.set_id "
        "LEFT JOIN score ON score.set_id = pupil_set.set_id ORDER BY pupil.name").fetchall()
    journal.close()
    if [row[0] for row in linked] != sorted(name for name, _, _ in PUPILS):
        fail(f"the journal links the sheets to {linked}")
    if any(row[1] != TEACHER or row[3] != day.isoformat() for row in linked):
        fail(f"the sheets are journaled as {linked}")
    if sorted(row[2] for row in linked) != sorted(scores.values()):
        fail(f"the journal keeps the scores {linked}, not {scores}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", type=Path, default=Path(__file__).resolve().parents[2] / "demo")
    parser.add_argument("sumforge")
    arguments = parser.parse_args()
    day = datetime.date.today()

    with tempfile.TemporaryDirectory(prefix="sumforge-class-browser-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((arguments.demo / "CDE.DAT").read_bytes())
        (scratch / "hall.csv").write_text("name,tier,print,notes\nKim Lo,1,,\n")
        sumforge_run(arguments.sumforge, scratch, "class", "add", "Hall", str(scratch / "hall.csv"))
        add_teacher(arguments.sumforge, scratch, TEACHER, PASSWORD)
        server, address = start_server([arguments.sumforge, "serve"], scratch)
        browser = None
        try:
            browser = start_browser(scratch / "profile")
            sign_in(browser, address, TEACHER, PASSWORD)
            cookie = session_cookie(browser)
            if ask(address + "classes/Hall", cookie)[0] != 404:
                fail("a class of no teacher is not a 404")
            import_the_class(browser, address)
            make_the_sheets(browser, cookie, scratch)
            scores = enter_the_scores(browser, day)
            browser.find_element(By.LINK_TEXT, "Back to the class").click()
            WebDriverWait(browser, WAIT).until(lambda b: b.title.startswith("Class 3B"))
            charts = pdf_of(browser.find_element(By.PARTIAL_LINK_TEXT, "Progress charts").get_attribute("href"),
                            cookie, scratch, "charts.pdf")
            if "Class 3B" not in charts or any(name not in charts for name, _, _ in PUPILS):
                fail(f"the charts' PDF reads {charts!r}")
            check_the_journal(scratch, day, scores)
            sumforge_run(arguments.sumforge, scratch, "class", "owner", "Hall", TEACHER)
            browser.get(address + "classes")
            if "Hall" not in browser.page_source:
                fail("a class given to the teacher does not show to her")
        finally:
            if browser:
                browser.quit()
            stopped = stop_server(server, 30)
        if stopped:
            fail(stopped)
    print("class_browser_test: passed")


if __name__ == "__main__":
    main()
