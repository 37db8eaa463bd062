#!/usr/bin/env python3
"""Every job of a teacher's page at a phone's width, a tablet's and a desktop's, in a real browser.

Usage: teacher_page_browser_test.py [--demo DIR] [--pictures DIR] -- SUMFORGE

Starts SUMFORGE serve --listen 127.0.0.1:0 in a scratch folder holding DIR/CDE.DAT and a journal of
its own, with one teacher's account. In Debian's chromium, headless and with JavaScript off, the
teacher signs in and, with the window 390 px wide (a phone), 768 px (a tablet) and 1280 px:
- sees the practice form's sections one width, and makes every preset the practice page lists,
  each from its link, and gets each one's PDF;
- imports a class with a pupil of each print size (normal, large, none given);
- makes its sheets with a different preset for each tier, chosen from the lists, and gets the PDF;
- enters the scores with two bad values: both are marked at once, beside their fields; then saves.
Then the server is stopped and started again: signed in still, the teacher finds the last class's
set as one row of her sets, at 390 and 1280 px, and gets its pupils' sheets again as one PDF.
On every page on the way: nothing to scroll sideways, no cell headed by a bare ":", and every input,
select and text box has a label the teacher sees (a <label> of it, or an aria-label whose text is on
the page).
With --pictures, the practice, class and scores pages are saved there at 390 and 1280 px, as PNG.
At the end SIGTERM must stop the server cleanly.
"""

import argparse
import sys
import tempfile
from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, str(Path(__file__).resolve().parent))
from page_waits import page_gone  # noqa: E402
from serve_browser_test import (add_teacher, ask, pdf_text, session_cookie, sign_in, start_browser,  # noqa: E402
                                start_server, stop_server)

TEACHER = "ms.okafor"
PASSWORD = "a long enough passphrase"
WIDTHS = (390, 768, 1280)  # a phone, a tablet, a desktop
PICTURED_WIDTHS = (390, 1280)
CLASS_NAMES = {390: "Year 4 Oak", 768: "Year 4 Ash", 1280: "Year 4 Elm"}  # a class of its own at each width
# One pupil of each print size, in three tiers; each tier gets a sheet of its own.
PUPILS = [("Ada Oduya", "1", "normal"), ("Ben Marsh", "2", "large"), ("Cleo Park", "3", "")]
TIER_PRESETS = {"1": "drill-times-0-5", "2": "g2-add-within-100-no-regrouping", "3": "y3-column-addition-carrying"}
WAIT = 60  # seconds: the test runs beside many others

# The inputs a teacher cannot read the label of: none shown may lack one.
UNLABELLED = """
const text = (element) => (element && element.checkVisibility() ? element.innerText.trim() : "");
const page = document.body.innerText;
const unlabelled = [];
for (const control of document.querySelectorAll("input:not([type=hidden]), select, textarea")) {
  if (!control.checkVisibility()) continue;
  let label = text(control.closest("label"));
  for (const own of control.labels || []) label += text(own);
  const spoken = control.getAttribute("aria-label");
  if (!label && !(spoken && spoken.trim() && page.includes(spoken))) {
    unlabelled.push(control.name || control.id || control.outerHTML);
  }
}
return unlabelled;
"""
# The table cells a phone heads with a bare ":", their column's name missing.
BARE_HEADINGS = """
return [...document.querySelectorAll("td")].filter(
  (cell) => cell.checkVisibility() && getComputedStyle(cell, "::before").content.trim() === '": "').length;
"""


def fail(message):
    print(f"teacher_page_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


class Teacher:
    """The teacher's browser at one width, checking each page it comes to."""

    def __init__(self, browser, address, cookie, pictures):
        self.browser = browser
        self.address = address
        self.cookie = cookie
        self.pictures = pictures
        self.width = None

    def at_width(self, width):
        self.width = width
        self.browser.set_window_size(width, 1000)

    def check_page(self):
        browser = self.browser
        wide = browser.execute_script("return document.scrollingElement.scrollWidth")
        seen = browser.execute_script("return innerWidth")
        if wide > seen:
            fail(f"at {self.width} px {browser.title!r} is {wide} px wide")
        if browser.execute_script(BARE_HEADINGS):
            fail(f"at {self.width} px {browser.title!r} heads cells with a bare ':'")
        unlabelled = browser.execute_script(UNLABELLED)
        if unlabelled:
            fail(f"at {self.width} px {browser.title!r} shows inputs with no visible label: {unlabelled}")

    def open(self, path):
        self.browser.get(self.address + path)
        self.check_page()

    def press(self, label, ready):
        """Sends the form by its button, and waits for the page it answers with to be `ready`."""
        browser = self.browser
        old_page = browser.find_element(By.TAG_NAME, "html")
        browser.find_element(By.XPATH, f"//button[normalize-space()='{label}']").click()
        try:
            WebDriverWait(browser, WAIT).until(page_gone(old_page))
            WebDriverWait(browser, WAIT).until(ready)
        except Exception:  # noqa: BLE001: any wait that ends unready is told with the page
            fail(f"after {label}, {browser.title!r} reads {browser.find_element(By.TAG_NAME, 'main').text!r}")
        self.check_page()

    def picture(self, name, until=None):
        """The page, as tall as it is or down to the element `until` selects, saved for the guides."""
        if not self.pictures or self.width not in PICTURED_WIDTHS:
            return
        browser = self.browser
        height = browser.execute_script("return document.scrollingElement.scrollHeight")
        if until:
            height = browser.find_element(By.CSS_SELECTOR, until).location["y"]
        browser.set_window_size(self.width, min(height + 140, 8000))
        browser.save_screenshot(str(self.pictures / f"serve-{name}-{self.width}.png"))
        browser.set_window_size(self.width, 1000)

    def pdf(self, link_text):
        url = self.browser.find_element(By.PARTIAL_LINK_TEXT, link_text).get_attribute("href")
        status, content_type, body = ask(url, self.cookie)
        if status != 200 or content_type != "application/pdf" or not body.startswith(b"%PDF-"):
            fail(f"at {self.width} px {link_text} of {self.browser.title!r} is {status} {content_type}")


def every_preset_makes_its_sheets(teacher):
    teacher.open("practice")
    teacher.picture("practice", until="#presets")
    widths = {round(section.rect["width"]) for section in teacher.browser.find_elements(By.CSS_SELECTOR, ".section")}
    if len(widths) != 1:
        fail(f"at {teacher.width} px the practice form's sections are {sorted(widths)} px wide")
    presets = [link.get_attribute("href") for link in teacher.browser.find_elements(By.CSS_SELECTOR, "ul.presets a")]
    if len(presets) < 10:
        fail(f"the practice page lists {len(presets)} presets")
    for preset in presets:
        teacher.browser.get(preset)
        teacher.check_page()
        teacher.press("Make", lambda b: b.title.startswith("Class set ready"))
        teacher.pdf("Pupils' sheets")


def import_a_class(teacher, name):
    teacher.open("classes")
    csv = "name,tier,print,notes\n" + "".join(f"{pupil},{tier},{size},\n" for pupil, tier, size in PUPILS)
    teacher.browser.find_element(By.NAME, "name").send_keys(name)
    teacher.browser.find_element(By.NAME, "csv").send_keys(csv)
    teacher.press("Import the class list", lambda b: b.title.startswith(f"Class {name}"))


def make_each_tiers_sheets(teacher, name):
    for tier, preset in TIER_PRESETS.items():
        Select(teacher.browser.find_element(By.NAME, f"tier-{tier}")).select_by_value(preset)
    teacher.picture("class")
    teacher.press("Make the sheets", lambda b: b.title.startswith(f"Sheets of class {name}"))
    teacher.pdf("Pupils' sheets")
    teacher.pdf("Answer keys")


def enter_scores_with_two_bad_values(teacher):
    browser = teacher.browser
    browser.find_element(By.LINK_TEXT, "Enter their scores").click()
    WebDriverWait(browser, WAIT).until(lambda b: b.title.startswith("Scores of class"))
    teacher.check_page()
    fields = browser.find_elements(By.CSS_SELECTOR, "input[name^='correct-']")
    times = browser.find_elements(By.CSS_SELECTOR, "input[name^='time-']")
    if len(fields) != len(PUPILS):
        fail(f"the scores form has {len(fields)} sheets for {len(PUPILS)} pupils")
    fields[0].send_keys("999")
    times[1].send_keys("3:75")
    fields[1].send_keys("5")
    fields[2].send_keys("4")
    bad = [fields[0].get_attribute("name"), times[1].get_attribute("name")]
    teacher.press("Save the scores", lambda b: "Nothing is saved" in b.find_element(By.TAG_NAME, "main").text)
    marked = [field.get_attribute("name") for field in browser.find_elements(By.CSS_SELECTOR, "[aria-invalid=true]")]
    if marked != bad:
        fail(f"the fields marked refused are {marked}, not {bad}")
    for name in bad:
        if not browser.find_element(By.ID, f"{name}-refusal").is_displayed():
            fail(f"the refusal of {name} is not shown beside it")
    teacher.picture("scores")
    browser.find_element(By.NAME, bad[0]).clear()
    browser.find_element(By.NAME, bad[0]).send_keys("7")
    browser.find_element(By.NAME, bad[1]).clear()
    browser.find_element(By.NAME, bad[1]).send_keys("3:15")
    teacher.press("Save the scores", lambda b: "The scores are saved." in b.page_source)


def the_class_set_again_after_a_restart(teacher, scratch):
    """The newest set, on the list's first page (the last class's sheets), as one row, and its
    pupils' sheets as one PDF, naming each pupil and the class."""
    name = CLASS_NAMES[WIDTHS[-1]]
    for width in PICTURED_WIDTHS:
        teacher.at_width(width)
        teacher.open("sets")
        rows = teacher.browser.find_elements(By.XPATH, f"//tbody/tr[contains(., '{name}')]")
        if len(rows) != 1:
            fail(f"at {width} px the sets list {len(rows)} rows of class {name}, not one")
        url = rows[0].find_element(By.LINK_TEXT, "reprint sheets").get_attribute("href")
        text = pdf_text(url, teacher.cookie, scratch, f"again-{width}.pdf")
        missing = [pupil for pupil, _, _ in PUPILS if pupil not in text]
        if missing or f"Class {name}" not in text:
            fail(f"class {name}'s sheets again after a restart lack {missing or 'the class'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", type=Path, default=Path(__file__).resolve().parents[2] / "demo")
    parser.add_argument("--pictures", type=Path)
    parser.add_argument("sumforge")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sumforge-teacher-page-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((arguments.demo / "CDE.DAT").read_bytes())
        add_teacher(arguments.sumforge, scratch, TEACHER, PASSWORD)
        server, address = start_server([arguments.sumforge, "serve"], scratch)
        browser = None
        try:
            browser = start_browser(scratch / "profile")
            teacher = Teacher(browser, address, None, arguments.pictures)
            for width in WIDTHS:
                teacher.at_width(width)
                teacher.open("sign-in")
            sign_in(browser, address, TEACHER, PASSWORD)
            teacher.cookie = session_cookie(browser)
            for width in WIDTHS:
                teacher.at_width(width)
                for page in ("", "sets", "classes"):
                    teacher.open(page)
                every_preset_makes_its_sheets(teacher)
                name = CLASS_NAMES[width]
                import_a_class(teacher, name)
                make_each_tiers_sheets(teacher, name)
                enter_scores_with_two_bad_values(teacher)
            stopped = stop_server(server, 30)
            if stopped:
                fail(stopped)
            server, teacher.address = start_server([arguments.sumforge, "serve"], scratch)
            the_class_set_again_after_a_restart(teacher, scratch)
        finally:
            if browser:
                browser.quit()
            stopped = stop_server(server, 30)
        if stopped:
            fail(stopped)
    print("teacher_page_browser_test: passed")


if __name__ == "__main__":
    main()
