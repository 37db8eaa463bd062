#!/usr/bin/env python3
"""The make form in a real browser, as a teacher uses it.

Usage: serve_browser_test.py [--demo DIR] [--screenshot PNG] -- SERVER [ARGUMENTS...]

Starts SERVER ARGUMENTS... --listen 127.0.0.1:0 in a scratch folder holding DIR/CDE.DAT and a
journal of its own, and opens the address it prints in Debian's chromium, headless and with
JavaScript off, driven by selenium through chromedriver. There it walks the form with the keyboard,
has a refused value come back, makes a class set of 30 division sheets, checks that the two PDFs
hold the pages and the 30 different sheet numbers asked for (poppler's pdfinfo and pdftotext), and
reprints a key from the list of recent sets.

Then two teachers get accounts (`sumforge teacher add`, passwords from standard input) beside
the journal, and each signs in from a browser of their own and makes a set. A client with no
session then gets no PDF by any route, nor does the other teacher's session; a form sent with a
token from a session that has ended is refused. The second teacher then makes a mixed review sheet
on the practice form (10 additions without regrouping, 10 subtractions across zeros, 10 exact
divisions by 6, 7 and 8), adding its sections with the form's own buttons, looks at its preview,
checks the problems on the PDF and reprints its key from the list, which the first teacher cannot
reach. At the end SIGTERM must stop the server cleanly.
With --screenshot, a picture of the page is saved there.
"""

import argparse
import http.cookiejar
import os
import re
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from page_waits import page_gone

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


def stop_server(server, timeout):
    """Sends the server SIGTERM; says why it did not stop cleanly, or None."""
    server.send_signal(signal.SIGTERM)
    try:
        status = server.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        server.kill()
        return "SIGTERM did not stop the server"
    rest = server.stdout.read()
    if status != 0 or "Stopped." not in rest:
        return f"the server ended with status {status}: {rest!r}"
    return None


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
    """Tab from the top of the page reaches the header's links, then every field in the page's order, then Make."""
    body = browser.find_element(By.TAG_NAME, "body")
    body.send_keys(Keys.TAB)
    for _ in browser.find_elements(By.CSS_SELECTOR, "header a"):
        browser.switch_to.active_element.send_keys(Keys.TAB)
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


class NoRedirects(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *arguments):
        return None


def ask(url, cookie=None, form=None):
    """Status, content type and body of one request, with the session's cookie if given, redirects not followed."""
    opener = urllib.request.build_opener(NoRedirects)
    request = urllib.request.Request(url, data=urllib.parse.urlencode(form).encode() if form is not None else None)
    if cookie:
        request.add_header("Cookie", cookie)
    try:
        with opener.open(request) as answer:
            return answer.status, answer.headers.get("Content-Type", ""), answer.read()
    except urllib.error.HTTPError as refused:
        return refused.code, refused.headers.get("Content-Type", ""), refused.read()


def session_cookie(browser):
    cookie = browser.get_cookie("sumforge-session")
    if not cookie or not cookie.get("httpOnly") or cookie.get("sameSite") != "Strict":
        fail(f"the session cookie is {cookie}")
    return f"sumforge-session={cookie['value']}"


def add_teacher(sumforge, scratch, name, password):
    environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
    added = subprocess.run([sumforge, "teacher", "add", name], input=f"{password}\n{password}\n", text=True,
                           capture_output=True, env=environment)
    if added.returncode != 0 or password in added.stdout + added.stderr:
        fail(f"teacher add {name}: {added.returncode} {added.stderr!r}")


def sign_in(browser, address, name, password):
    browser.get(address)
    if browser.title != "Sign in - Sumforge worksheets":
        fail(f"with accounts, the page without a session is {browser.title!r}")
    browser.find_element(By.NAME, "name").send_keys(name)
    browser.find_element(By.NAME, "password").send_keys(password)
    browser.find_element(By.XPATH, "//button[text()='Sign in']").click()
    WebDriverWait(browser, 20).until(lambda b: b.title == "Sumforge worksheets")
    if f"Signed in as {name}" not in browser.find_element(By.TAG_NAME, "footer").text:
        fail(f"{name} is not shown as signed in")


def make_as_teacher(browser, address):
    """Makes a small set; returns the set page's URL and the URLs of everything it leads to."""
    fill_in(browser, {"program": "whole", "operation": "add", "first_digits": "2", "second_digits": "2",
                      "problems": "12", "copies": "2"})
    press_make(browser)
    WebDriverWait(browser, 20).until(lambda b: b.title.startswith("Class set ready"))
    set_page = browser.current_url
    urls = [set_page] + [link.get_attribute("href") for link in browser.find_elements(By.CSS_SELECTOR, ".downloads a")]
    browser.get(address + "sets")
    urls += [link.get_attribute("href") for link in browser.find_elements(By.CSS_SELECTOR, "tbody a")]
    return urls


def nothing_for(url, cookie, who):
    status, content_type, body = ask(url, cookie)
    if status == 200 or content_type == "application/pdf" or body.startswith(b"%PDF"):
        fail(f"{who} got {url}: {status} {content_type}")


def teachers_keep_their_sets(sumforge, scratch, address, first_browser, second_browser):
    add_teacher(sumforge, scratch, "ms.khan", "correct horse")
    add_teacher(sumforge, scratch, "mr.lee", "battery staple")
    sign_in(first_browser, address, "ms.khan", "correct horse")
    khan_urls = make_as_teacher(first_browser, address)
    khan = session_cookie(first_browser)
    sign_in(second_browser, address, "mr.lee", "battery staple")
    lee_urls = make_as_teacher(second_browser, address)
    lee = session_cookie(second_browser)
    if len(khan_urls) != 7 or len(lee_urls) != 7:
        fail(f"each teacher's list holds their own set of two sheets, and each sheet: {khan_urls}, {lee_urls}")
    for url in khan_urls[1:3] + khan_urls[3:]:
        status, content_type, _ = ask(url, khan)
        if status != 200 or content_type != "application/pdf":
            fail(f"ms.khan cannot fetch her own {url}: {status}")

    # Every route, and a reprint of every set in the journal by its ID, without a session or with
    # the other teacher's.
    everything = [address, address + "sets", address + "sets?sheet=1"]
    everything += [f"{address}reprint/{set_id}/{part}" for set_id in range(1, 40) for part in ("key", "sheet")]
    everything += [f"{address}sets/{set_id}/{part}.pdf" for set_id in range(1, 40) for part in ("keys", "pupils")]
    for url in everything + khan_urls:
        nothing_for(url, None, "a client with no session")
        nothing_for(url, "sumforge-session=" + "0" * 64, "a made-up session")
    for url in khan_urls:
        nothing_for(url, lee, "mr.lee")
    for url in lee_urls:
        nothing_for(url, khan, "ms.khan")
    status, _, _ = ask(address + "make", None, {"program": "whole"})
    if status != 403:
        fail(f"a make without a session was answered {status}")

    # A form from a session that has ended: its token is stale in the next one.
    first_browser.get(address)
    stale = first_browser.find_element(By.NAME, "csrf").get_attribute("value")
    first_browser.find_element(By.XPATH, "//button[text()='Sign out']").click()
    WebDriverWait(first_browser, 20).until(lambda b: b.title.startswith("Sign in"))
    nothing_for(khan_urls[1], khan, "a signed-out session")
    sign_in(first_browser, address, "ms.khan", "correct horse")
    fresh = session_cookie(first_browser)
    form = {"csrf": stale, "program": "whole", "operation": "add", "first_digits": "2", "second_digits": "1",
            "places": "", "problems": "12", "copies": "1", "owner": "x", "paper": "letter"}
    for token, expected in ((stale, 403), (None, 403), (first_browser.find_element(By.NAME, "csrf")
                                                        .get_attribute("value"), 303)):
        if token is None:
            form.pop("csrf")
        else:
            form["csrf"] = token
        status, _, _ = ask(address + "make", fresh, form)
        if status != expected:
            fail(f"a make with the token {'stale' if token == stale else token} was answered {status}")

    # The list of sets fits a phone's width too.
    first_browser.set_window_size(390, 844)
    first_browser.get(address + "sets")
    page_width = first_browser.execute_script("return document.documentElement.scrollWidth")
    view_width = first_browser.execute_script("return window.innerWidth")
    if page_width > view_width:
        fail(f"on a phone the list of sets is {page_width} wide in {view_width}")


def set_text(browser, name, value):
    field = browser.find_element(By.NAME, name)
    field.clear()
    field.send_keys(value)


def set_tick(browser, name, ticked):
    box = browser.find_element(By.NAME, name)
    if box.is_selected() != ticked:
        box.click()


def press_and_wait(browser, label, ready):
    # Every button sends its form and loads a new page; checking before the old one has gone
    # would find the old page's elements (a preview shown before, say).
    old_page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.XPATH, f"//button[text()='{label}']").click()
    WebDriverWait(browser, 30).until(page_gone(old_page))
    WebDriverWait(browser, 30).until(ready)


def pdf_text(url, cookie, folder, name):
    status, content_type, body = ask(url, cookie)
    if status != 200 or content_type != "application/pdf":
        fail(f"{url} is {status} {content_type}")
    path = folder / name
    path.write_bytes(body)
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout


def practice_problems(text):
    """The problems of a practice sheet's PDF, by number: the numbers that stand under "N." in
    reading order, a row of first numbers then the row of their second numbers (or, for a
    division, "N. DIVISOR DIVIDEND")."""
    problems = {}
    pending = []
    for line in text.splitlines():
        divisions = re.findall(r"(\d+)\.\s+(\d+) (\d+)\b", line)
        if divisions:
            for number, divisor, dividend in divisions:
                problems[int(number)] = ("divide", int(dividend), int(divisor))
            continue
        firsts = re.findall(r"(\d+)\.\s+(\d+)(?!\S)", line)
        if firsts:
            pending = [(int(number), int(first)) for number, first in firsts]
            continue
        seconds = re.findall(r"([+\u2212])\s*(\d+)", line)
        if seconds and len(seconds) == len(pending):
            for (number, first), (sign, second) in zip(pending, seconds):
                problems[number] = ("add" if sign == "+" else "subtract", first, int(second))
            pending = []
    return problems


def carries(first, second):
    while first or second:
        if first % 10 + second % 10 > 9:
            return True
        first, second = first // 10, second // 10
    return False


def borrows_across_a_zero(minuend, subtrahend):
    """Whether a borrow passes through an inner zero of the minuend, column by column."""
    digits = [int(d) for d in reversed(str(minuend))]
    taken = [int(d) for d in reversed(str(subtrahend).rjust(len(digits), "0"))]
    borrow = 0
    for column, digit in enumerate(digits):
        if borrow and digit == 0 and 0 < column < len(digits) - 1:
            return True
        borrow = 1 if digit - borrow < taken[column] else 0
    return False


def mixed_review_from_the_page(address, browser, scratch, other_cookie):
    """The second teacher's mixed review, made on the practice form with JavaScript off."""
    browser.get(address + "practice")
    if browser.title != "Practice sheets - Sumforge worksheets":
        fail(f"the practice page is titled {browser.title!r}")
    grades = [heading.text for heading in browser.find_elements(By.CSS_SELECTOR, "#presets ~ .curricula h4")]
    if not grades or not browser.find_elements(By.CSS_SELECTOR, "ul.presets a[href^='/practice?preset=']"):
        fail(f"the practice page lists no presets by grade: {grades}")
    cookie = session_cookie(browser)
    set_text(browser, "title", "Mixed review")
    set_text(browser, "s1_first", "3")
    set_text(browser, "s1_second", "3")
    Select(browser.find_element(By.NAME, "s1_regroup")).select_by_value("none")
    set_text(browser, "s1_problems", "10")
    set_text(browser, "s1_instruction", "Add.")
    press_and_wait(browser, "Add a section", lambda b: b.find_elements(By.NAME, "s2_first"))
    if browser.find_element(By.NAME, "title").get_attribute("value") != "Mixed review" or \
            browser.find_element(By.NAME, "s1_first").get_attribute("value") != "3":
        fail("adding a section lost the values")
    set_tick(browser, "s2_add", False)
    set_tick(browser, "s2_subtract", True)
    set_text(browser, "s2_second", "2")
    Select(browser.find_element(By.NAME, "s2_regroup")).select_by_value("across-zeros")
    set_text(browser, "s2_instruction", "Subtract.")
    press_and_wait(browser, "Add a section", lambda b: b.find_elements(By.NAME, "s3_first"))
    set_tick(browser, "s3_subtract", False)
    set_tick(browser, "s3_divide", True)
    set_text(browser, "s3_first", "12-96")
    set_text(browser, "s3_second", "6-8")
    browser.find_element(By.CSS_SELECTOR, "input[name='s3_remainders'][value='no']").click()
    set_text(browser, "s3_instruction", "Divide.")
    # A fourth section, added and removed again.
    press_and_wait(browser, "Add a section", lambda b: b.find_elements(By.NAME, "s4_first"))
    press_and_wait(browser, "Remove section 4", lambda b: not b.find_elements(By.NAME, "s4_first"))
    press_and_wait(browser, "Show the preview", lambda b: b.find_elements(By.CSS_SELECTOR, ".preview img"))
    picture = browser.find_element(By.CSS_SELECTOR, ".preview img")
    WebDriverWait(browser, 30).until(lambda b: b.execute_script("return arguments[0].complete", picture))
    if browser.execute_script("return arguments[0].naturalWidth", picture) < 300:
        fail("the preview shows no picture of the first page")
    preview_url = picture.get_attribute("src")
    status, content_type, _ = ask(preview_url, None)
    if status == 200 or content_type == "image/png":
        fail(f"the preview answers with no session: {status} {content_type}")

    press_and_wait(browser, "Make", lambda b: b.title.startswith("Class set ready"))
    sheet = int(re.search(r"sheet numbers (\d+)\.", browser.find_element(By.TAG_NAME, "main").text).group(1))
    made_urls = [browser.current_url] + [link.get_attribute("href")
                                         for link in browser.find_elements(By.CSS_SELECTOR, ".downloads a")]
    pupils = pdf_text(made_urls[1], cookie, scratch, "review.pdf")
    key = pdf_text(made_urls[2], cookie, scratch, "review-key.pdf")
    for part in ("Mixed review", "Add.", "Subtract.", "Divide.", f"Sheet {sheet}"):
        if part not in pupils:
            fail(f"the mixed review's sheet lacks {part!r}: {pupils!r}")
    if "Answer key" in pupils or "Answer key" not in key:
        fail("the answer key is not apart from the sheet")
    problems = practice_problems(pupils)
    if sorted(problems) != list(range(1, 31)):
        fail(f"the mixed review's problems read back as {sorted(problems)}")
    for number, (operation, first, second) in problems.items():
        wanted = "add" if number <= 10 else "subtract" if number <= 20 else "divide"
        right = {"add": lambda: not carries(first, second),
                 "subtract": lambda: borrows_across_a_zero(first, second),
                 "divide": lambda: second in (6, 7, 8) and first % second == 0}[operation]()
        if operation != wanted or not right:
            fail(f"problem {number} is {operation} {first}, {second}")
    if len({problems[number] for number in problems}) != 30:
        fail("a problem repeats on the mixed review")

    # The key again, a day later as it were, from the list of sets.
    browser.get(address + "sets")
    row = browser.find_element(By.XPATH, f"//tbody/tr[td[7][normalize-space()='{sheet}']]")
    if "practice: Mixed review" not in row.text:
        fail(f"the list shows the mixed review as {row.text!r}")
    reprint_url = row.find_element(By.LINK_TEXT, "reprint key").get_attribute("href")
    if pdf_text(reprint_url, cookie, scratch, "review-key-again.pdf") != key:
        fail("the reprinted key differs from the key made")
    for url in made_urls + [reprint_url]:
        nothing_for(url, other_cookie, "ms.khan")
        nothing_for(url, None, "a client with no session")


def a_drill_from_the_presets(address, browser, scratch):
    """A drill preset found under its curriculum, as the curriculum's link shows it alone, and made."""
    browser.get(address + "practice")
    cookie = session_cookie(browser)
    browser.find_element(By.LINK_TEXT, "England years").click()
    if browser.find_element(By.ID, "presets-us").is_displayed() or \
            not browser.find_element(By.ID, "presets-england").is_displayed():
        fail("the England years link does not show the England presets alone")
    browser.find_element(By.LINK_TEXT, "all").click()
    if not browser.find_element(By.ID, "presets-us").is_displayed():
        fail("the all link does not show the US presets again")
    old_page = browser.find_element(By.TAG_NAME, "html")
    browser.find_element(By.CSS_SELECTOR, "a[href='/practice?preset=drill-times-0-12']").click()
    WebDriverWait(browser, 30).until(page_gone(old_page))
    if browser.find_element(By.NAME, "drill_tables").get_attribute("value") != "2-12" or \
            browser.find_elements(By.NAME, "s1_first"):
        fail("the drill preset does not fill in the drill's fields")
    if not browser.find_elements(By.CSS_SELECTOR, ".preview img"):
        fail(f"the drill preset shows no preview: {browser.find_element(By.CSS_SELECTOR, '.preview').text!r}")
    press_and_wait(browser, "Make", lambda b: b.title.startswith("Class set ready"))
    pupils_url = browser.find_elements(By.CSS_SELECTOR, ".downloads a")[0].get_attribute("href")
    pupils = pdf_text(pupils_url, cookie, scratch, "drill.pdf")
    if "Times tables: facts to 12" not in pupils or "Correct" not in pupils:
        fail(f"the drill's sheet reads {pupils!r}")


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
        second_browser = None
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

            # The set's keys and sheets from the list of recent sets, a day later as it were: one
            # row for the set made together, newest first.
            browser.find_element(By.LINK_TEXT, "Make another set").click()
            wait.until(lambda b: b.title == "Sumforge worksheets")
            row = browser.find_element(By.XPATH, "//tbody/tr[1]")
            if any(str(number) not in row.text for number in sheets):
                fail(f"the list shows the set made as {row.text!r}, not its sheets {sheets}")
            key_url = row.find_element(By.LINK_TEXT, "reprint keys").get_attribute("href")
            pages, again = fetch_pdf(key_url, scratch, "reprinted-keys.pdf")
            if pages != COPIES * KEY_PAGES_PER_SET or again != text:
                fail(f"the reprinted keys have {pages} pages for the sheets {sheet_numbers(again)}, not {sheets}")
            sheets_url = row.find_element(By.LINK_TEXT, "reprint sheets").get_attribute("href")
            pages, again = fetch_pdf(sheets_url, scratch, "reprinted-sheets.pdf")
            if pages != COPIES * WORKSHEET_PAGES_PER_SET or sheet_numbers(again) != sheets:
                fail(f"the reprinted sheets have {pages} pages for the sheets {sheet_numbers(again)}")

            blocked = [entry["message"] for entry in browser.get_log("browser")
                       if "Content Security Policy" in entry["message"] or "Refused to" in entry["message"]]
            if blocked:
                fail(f"the browser reported: {blocked}")
            if arguments.screenshot:
                browser.set_window_size(1000, 1350)
                browser.save_screenshot(str(arguments.screenshot))
            browser.delete_all_cookies()
            second_browser = start_browser(scratch / "second-profile")
            teachers_keep_their_sets(arguments.server[0], scratch, address, browser, second_browser)
            mixed_review_from_the_page(address, second_browser, scratch, session_cookie(browser))
            a_drill_from_the_presets(address, second_browser, scratch)
        finally:
            for opened in (browser, second_browser):
                if opened:
                    opened.quit()
            stopped = stop_server(server, 20)
        if stopped:
            fail(stopped)
    print("serve_browser_test: passed")


if __name__ == "__main__":
    main()
