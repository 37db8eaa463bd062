#!/usr/bin/env python3
"""The make form in a real browser, as a teacher uses it.

Usage: serve_browser_test.py [--demo DIR] [--screenshot PNG] -- SERVER [ARGUMENTS...]

Starts SERVER ARGUMENTS... --listen 127.0.0.1:0 in a scratch folder holding DIR/CDE.DAT and a
journal of its own, and opens the address it prints in Debian's chromium, headless and with
JavaScript off, driven by selenium through chromedriver. There it walks the form with the keyboard,
has a refused value come back, makes a class set of 30 division sheets, checks that the two PDFs
hold the pages and the 30 different sheet numbers asked for (poppler's pdfinfo and pdftotext), and
reprints a key from the list of recent sets. At the end SIGTERM must stop the server cleanly.
With --screenshot, a picture of the page is saved there.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import urllib.request
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

COPIES = 30
PROBLEMS = 24
# A 24-problem set prints 2 worksheet pages (12 problems a page) and 1 answer-key page.
WORKSHEET_PAGES_PER_SET = 2
KEY_PAGES_PER_SET = 1
FIELD_ORDER = ["program", "operation", "first_digits", "second_digits", "places", "problems", "copies", "owner",
               "paper"]


def fail(message):
    print(f"serve_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


def start_server(command, scratch):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
    server = subprocess.Popen(command + ["--listen", "127.0.0.1:0"], cwd=scratch, env=environment,
                              stdout=subprocess.PIPE, text=True)
    first_line = server.stdout.readline()
    address = re.search(r"http://\S+/", first_line)
    if not address:
        server.kill()
        fail(f"the server printed no address: {first_line!r}")
    return server, address.group(0)


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=1000,1400"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


def fetch_pdf(url, folder, name):
    with urllib.request.urlopen(url) as answer:
        if answer.headers.get("Content-Type") != "application/pdf":
            fail(f"{url} is {answer.headers.get('Content-Type')}, not a PDF")
        if "filename=" not in answer.headers.get("Content-Disposition", ""):
            fail(f"{url} has no download name")
        path = folder / name
        path.write_bytes(answer.read())
    pages = int(re.search(r"^Pages:\s+(\d+)", subprocess.run(["pdfinfo", str(path)], check=True, capture_output=True,
                                                             text=True).stdout, re.M).group(1))
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return pages, text


def sheet_numbers(text):
    """The sheet numbers of the sets in a PDF, in order; a set's later pages repeat its number."""
    numbers = []
    for page in text.split("\f"):
        found = re.search(r"SHEET #\s*(\d+)", page)
        if found and (not numbers or numbers[-1] != int(found.group(1))):
            numbers.append(int(found.group(1)))
    return numbers


def walk_the_form_by_keyboard(browser):
    """Tab from the top of the page reaches every field in the page's order, then Make."""
    body = browser.find_element(By.TAG_NAME, "body")
    body.send_keys(Keys.TAB)
    reached = []
    for _ in range(len(FIELD_ORDER) + 1):
        focused = browser.switch_to.active_element
        reached.append(focused.get_attribute("name") or focused.text)
        focused.send_keys(Keys.TAB)
    if reached != FIELD_ORDER + ["Make"]:
        fail(f"the keyboard reaches {reached}")
    for name in FIELD_ORDER:
        control = browser.find_elements(By.NAME, name)[0]
        control_id = control.get_attribute("id")
        if control.get_attribute("type") != "radio" and not browser.find_elements(By.CSS_SELECTOR,
                                                                                  f"label[for='{control_id}']"):
            fail(f"the field {name} has no label")


def read_on_a_phone(browser):
    """At a phone's width the page fits across: nothing to scroll sideways, the fields one above another."""
    browser.set_window_size(390, 844)
    browser.refresh()
    page_width = browser.execute_script("return document.documentElement.scrollWidth")
    view_width = browser.execute_script("return window.innerWidth")
    first = browser.find_element(By.ID, "first_digits").location
    second = browser.find_element(By.ID, "second_digits").location
    browser.set_window_size(1000, 1400)
    browser.refresh()
    if page_width > view_width or second["y"] <= first["y"]:
        fail(f"on a phone the page is {page_width} wide in {view_width}, the digit fields at {first} and {second}")


def fill_in(browser, choices):
    for name, value in choices.items():
        radios = browser.find_elements(By.CSS_SELECTOR, f"input[type=radio][name='{name}']")
        if radios:
            next(radio for radio in radios if radio.get_attribute("value") == value).click()
        else:
            field = browser.find_element(By.NAME, name)
            field.clear()
            field.send_keys(value)


def press_make(browser):
    browser.find_element(By.XPATH, "//button[text()='Make']").click()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", type=Path, default=Path(__file__).resolve().parents[2] / "demo")
    parser.add_argument("--screenshot", type=Path)
    parser.add_argument("server", nargs="+")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sumforge-browser-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((arguments.demo / "CDE.DAT").read_bytes())
        server, address = start_server(arguments.server, scratch)
        browser = None
        try:
            browser = start_browser(scratch / "profile")
            wait = WebDriverWait(browser, 20)
            browser.get(address)
            if browser.title != "Sumforge worksheets":
                fail(f"the page is titled {browser.title!r}")
            if browser.find_element(By.NAME, "owner").get_attribute("value") != "Sumforge Demo School":
                fail("the heading is not prefilled from CDE.DAT")
            walk_the_form_by_keyboard(browser)
            read_on_a_phone(browser)

            # A value within the field's bounds that the exercise does not allow comes back refused.
            fill_in(browser, {"program": "decimals", "operation": "divide", "first_digits": "3",
                              "second_digits": "2", "places": "3"})
            press_make(browser)
            wait.until(lambda b: b.title.startswith("Not made"))
            refusal = browser.find_element(By.ID, "places-refusal").text
            if "1 to 2" not in refusal:
                fail(f"the refusal says {refusal!r}")
            if browser.find_element(By.NAME, "places").get_attribute("value") != "3":
                fail("the refused form lost its values")

            fill_in(browser, {"program": "whole", "operation": "divide", "first_digits": "4", "second_digits": "2",
                              "problems": str(PROBLEMS), "copies": str(COPIES)})
            press_make(browser)
            wait.until(lambda b: b.title.startswith("Class set ready"))
            pupils_url = browser.find_element(By.LINK_TEXT, "Pupils' sheets (PDF)").get_attribute("href")
            keys_url = browser.find_element(By.LINK_TEXT, "Answer keys (PDF)").get_attribute("href")

            pages, text = fetch_pdf(pupils_url, scratch, "pupils.pdf")
            if pages != COPIES * WORKSHEET_PAGES_PER_SET:
                fail(f"the pupils' PDF has {pages} pages")
            sheets = sheet_numbers(text)
            if len(sheets) != COPIES or len(set(sheets)) != COPIES:
                fail(f"the pupils' PDF has the sheet numbers {sheets}")
            pages, text = fetch_pdf(keys_url, scratch, "keys.pdf")
            if pages != COPIES * KEY_PAGES_PER_SET or sheet_numbers(text) != sheets:
                fail(f"the keys' PDF has {pages} pages for the sheets {sheet_numbers(text)}, not {sheets}")
            if "MATH WORKSHEET" in text:
                fail("the keys' PDF holds worksheet pages")

            # A key from the list of recent sets, a day later as it were.
            browser.find_element(By.LINK_TEXT, "Make another set").click()
            wait.until(lambda b: b.title == "Sumforge worksheets")
            wanted = sheets[COPIES // 2]
            row = browser.find_element(By.XPATH, f"//tbody/tr[td[7][normalize-space()='{wanted}']]")
            key_url = row.find_element(By.LINK_TEXT, "reprint key").get_attribute("href")
            pages, text = fetch_pdf(key_url, scratch, "reprinted-key.pdf")
            if pages != KEY_PAGES_PER_SET or sheet_numbers(text) != [wanted] or "ANSWER KEY" not in text:
                fail(f"the reprinted key of sheet {wanted} has {pages} pages: {text!r}")
            sheet_url = row.find_element(By.LINK_TEXT, "reprint sheet").get_attribute("href")
            pages, text = fetch_pdf(sheet_url, scratch, "reprinted-sheet.pdf")
            if pages != WORKSHEET_PAGES_PER_SET or sheet_numbers(text) != [wanted]:
                fail(f"the reprinted sheet {wanted} has {pages} pages")

            blocked = [entry["message"] for entry in browser.get_log("browser")
                       if "Content Security Policy" in entry["message"] or "Refused to" in entry["message"]]
            if blocked:
                fail(f"the browser reported: {blocked}")
            if arguments.screenshot:
                browser.set_window_size(1000, 1350)
                browser.save_screenshot(str(arguments.screenshot))
        finally:
            if browser:
                browser.quit()
            server.send_signal(signal.SIGTERM)
            try:
                status = server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
                fail("SIGTERM did not stop the server")
        rest = server.stdout.read()
        if status != 0 or "Stopped." not in rest:
            fail(f"the server ended with status {status}: {rest!r}")
    print("serve_browser_test: passed")


if __name__ == "__main__":
    main()
