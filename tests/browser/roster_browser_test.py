#!/usr/bin/env python3
"""A class imported from a school's roster in a real browser, as a teacher does it on the page.

Usage: roster_browser_test.py [--demo DIR] SUMFORGE

Starts SUMFORGE serve --listen 127.0.0.1:0 in a scratch folder holding DIR/CDE.DAT and a journal of
its own, with one teacher's account. In Debian's chromium, headless and with JavaScript off, the
teacher signs in and on the classes' page sends a School Data Sync export (users.csv, classes.csv,
enrollments.csv, chosen together in one file field): first with the class's sourcedId typed and a
line of users.csv short of a field, told with its file, line and column; then whole. She chooses the class from the roster's
list, sees its pupils (the teacher of the class not among them), names the class and adds it: the
class's page lists the pupils in the order of their enrollments, and the journal holds them as
her class. At the end SIGTERM must stop the server cleanly.
"""

import argparse
import sqlite3
import sys
import tempfile
from pathlib import Path

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, str(Path(__file__).resolve().parent))
from page_waits import page_gone  # noqa: E402
from serve_browser_test import add_teacher, sign_in, start_browser, start_server, stop_server  # noqa: E402

TEACHER = "ms.adeyemi"
PASSWORD = "a long enough passphrase"
WAIT = 30  # seconds: the test runs beside many others
CLASSES = "sourcedId,orgSourcedId,title\nc-3b,s1,3B Maths\nc-4c,s1,4C Maths\n"
USERS = ("sourcedId,givenName,familyName\nt1,Ruth,Roe\nu1,Zara,Quinn\nu2,Ali,Baker\nu3,Mia,Chen\n"
         "u4,Kurt,Godel\n")
ENROLLMENTS = ("classSourcedId,userSourcedId,role\nc-3b,t1,teacher\nc-3b,u1,student\nc-3b,u2,student\n"
               "c-4c,u4,student\nc-3b,u3,student\n")
PUPILS = ["Zara Quinn", "Ali Baker", "Mia Chen"]


def fail(message):
    print(f"roster_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


def press(browser, label, ready):
    """Sends the form by its button, and waits for the page it answers with to be `ready`."""
    page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.XPATH, f"//button[text()='{label}']").click()
    try:
        WebDriverWait(browser, WAIT).until(page_gone(page))
        WebDriverWait(browser, WAIT).until(ready)
    except TimeoutException:
        fail(f"after {label}, the page {browser.title!r} reads {browser.find_element(By.TAG_NAME, 'main').text!r}")


def send_the_roster(browser, address, folder, class_id=""):
    browser.get(address + "classes")
    browser.find_element(By.NAME, "class_id").send_keys(class_id)
    files = browser.find_element(By.NAME, "roster")
    files.send_keys("\n".join(str(folder / name) for name in ("users.csv", "classes.csv", "enrollments.csv")))
    press(browser, "Read the roster", lambda b: b.find_elements(By.CSS_SELECTOR, "p.refusal, select"))


def import_from_the_roster(browser, address, scratch):
    folder = scratch / "sds"
    folder.mkdir()
    (folder / "classes.csv").write_text(CLASSES)
    (folder / "enrollments.csv").write_text(ENROLLMENTS)
    (folder / "users.csv").write_text(USERS + "u9,Al\n")
    send_the_roster(browser, address, folder, "c-3b")
    refusal = browser.find_element(By.ID, "class_id-refusal").text
    if not refusal.startswith("users.csv: line 7, column 6:"):
        fail(f"the short line is refused as {refusal!r}")
    (folder / "users.csv").write_text(USERS)
    send_the_roster(browser, address, folder)
    choice = Select(browser.find_element(By.NAME, "class_id"))
    listed = [option.text for option in choice.options]
    if listed != ["Choose a class", "3B Maths (c-3b)", "4C Maths (c-4c)"]:
        fail(f"the roster's classes are listed as {listed}")
    choice.select_by_value("c-3b")
    press(browser, "Show its pupils", lambda b: b.find_elements(By.NAME, "name"))
    shown = [cell.text for cell in browser.find_elements(By.XPATH, "//tbody/tr/td")]
    if shown != PUPILS:
        fail(f"the roster's class shows the pupils {shown}")
    name = browser.find_element(By.NAME, "name")
    if name.get_attribute("value") != "3B Maths":
        fail(f"the class is first named {name.get_attribute('value')!r}")
    name.clear()
    name.send_keys("3B")
    press(browser, "Add the class", lambda b: b.title.startswith("Class 3B"))
    shown = [row.find_elements(By.TAG_NAME, "td")[0].text for row in browser.find_elements(By.XPATH, "//tbody/tr")]
    if shown != PUPILS:
        fail(f"class 3B shows the pupils {shown}")


def check_the_journal(scratch):
    journal = sqlite3.connect(f"file:{scratch / 'journal.sqlite'}?mode=ro", uri=True)
    owner = journal.execute("SELECT teacher FROM class_list WHERE name = '3B'").fetchone()
    journal.close()
    if owner != (TEACHER,):
        fail(f"class 3B belongs to {owner}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", type=Path, default=Path(__file__).resolve().parents[2] / "demo")
    parser.add_argument("sumforge")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="sumforge-roster-browser-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((arguments.demo / "CDE.DAT").read_bytes())
        add_teacher(arguments.sumforge, scratch, TEACHER, PASSWORD)
        server, address = start_server([arguments.sumforge, "serve"], scratch)
        browser = None
        try:
            browser = start_browser(scratch / "profile")
            sign_in(browser, address, TEACHER, PASSWORD)
            import_from_the_roster(browser, address, scratch)
            check_the_journal(scratch)
        finally:
            if browser:
                browser.quit()
            stopped = stop_server(server, 30)
        if stopped:
            fail(stopped)
    print("roster_browser_test: passed")


if __name__ == "__main__":
    main()
