#!/usr/bin/env python3
"""The teacher's page in French, in a real browser that asks for French.

Usage: page_language_browser_test.py [--demo DIR] SUMFORGE

Starts SUMFORGE serve --listen 127.0.0.1:0 in a scratch folder holding DIR/CDE.DAT and a journal of
its own, with one teacher's account and a class of hers. Debian's chromium, headless, with
JavaScript off and French as its language (Accept-Language: fr), signs in on the French sign-in
page; then the class sets' form, the practice form, the classes, the class's page, its scores and
the list of sets are each in French: the page's lang, its heading, the site's links, and its
buttons. At the end SIGTERM must stop the server cleanly.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(Path(__file__).resolve().parent))
from serve_browser_test import add_teacher, start_server, stop_server  # noqa: E402

TEACHER = "mme.laurent"
PASSWORD = "a long enough passphrase"
WAIT = 30  # seconds: the test runs beside many others
NAV = ["Séries pour la classe", "Fiches d'exercices", "Classes", "Vos séries"]
# Each main page: its address, its heading, and a button or link of it, all in French.
PAGES = [
    ("", "Fiches de calcul", "Créer"),
    ("practice", "Fiches d'exercices", "Créer"),
    ("classes", "Classes", "Importer la liste de classe"),
    ("classes/CM1", "Classe CM1", "Faire les fiches"),
    ("classes/CM1/scores", "Résultats de la classe CM1", "Enregistrer les résultats"),
    ("sets", "Vos séries", "Rechercher"),
]


def fail(message):
    print(f"page_language_browser_test: {message}", file=sys.stderr)
    sys.exit(1)


def start_french_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}", "--lang=fr",
                 "--window-size=1000,1400"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2,
                                              "intl.accept_languages": "fr"})
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


def sign_in_in_french(browser, address):
    browser.get(address)
    if browser.title != "Se connecter - Fiches Sumforge":
        fail(f"the sign-in page is titled {browser.title!r}")
    labels = [label.text for label in browser.find_elements(By.TAG_NAME, "label")]
    if labels != ["Nom", "Mot de passe"]:
        fail(f"the sign-in form's labels are {labels}")
    browser.find_element(By.NAME, "name").send_keys(TEACHER)
    browser.find_element(By.NAME, "password").send_keys(PASSWORD)
    browser.find_element(By.XPATH, "//button[text()='Se connecter']").click()
    WebDriverWait(browser, WAIT).until(lambda b: b.title == "Fiches Sumforge")
    if f"Connecté en tant que {TEACHER}" not in browser.find_element(By.TAG_NAME, "footer").text:
        fail(f"the footer reads {browser.find_element(By.TAG_NAME, 'footer').text!r}")


def check_the_pages(browser, address):
    for path, heading, control in PAGES:
        browser.get(address + path)
        if browser.find_element(By.TAG_NAME, "html").get_attribute("lang") != "fr":
            fail(f"/{path} is not marked French")
        shown = browser.find_element(By.TAG_NAME, "h1").text
        if shown != heading:
            fail(f"/{path} is headed {shown!r}, not {heading!r}")
        links = [link.text for link in browser.find_elements(By.CSS_SELECTOR, "nav a")]
        if links != NAV:
            fail(f"/{path} links to {links}")
        texts = [element.text for element in browser.find_elements(By.CSS_SELECTOR, "button, a")]
        if control not in texts:
            fail(f"/{path} has no {control!r} among {texts}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", type=Path, default=Path(__file__).resolve().parents[2] / "demo")
    parser.add_argument("sumforge")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="sumforge-language-browser-") as scratch_name:
        scratch = Path(scratch_name)
        (scratch / "CDE.DAT").write_bytes((arguments.demo / "CDE.DAT").read_bytes())
        (scratch / "cm1.csv").write_text("name,tier,print,notes\nLéa Martin,1,,\n")
        add_teacher(arguments.sumforge, scratch, TEACHER, PASSWORD)
        environment = dict(os.environ, SUMFORGE_JOURNAL=str(scratch / "journal.sqlite"))
        added = subprocess.run([arguments.sumforge, "class", "add", "CM1", str(scratch / "cm1.csv"), "--teacher",
                                TEACHER], capture_output=True, text=True, env=environment, stdin=subprocess.DEVNULL)
        if added.returncode != 0:
            fail(f"class add: {added.returncode} {added.stderr!r}")
        server, address = start_server([arguments.sumforge, "serve"], scratch)
        browser = None
        try:
            browser = start_french_browser(scratch / "profile")
            sign_in_in_french(browser, address)
            check_the_pages(browser, address)
        finally:
            if browser:
                browser.quit()
            stopped = stop_server(server, 30)
        if stopped:
            fail(stopped)
    print("page_language_browser_test: passed")


if __name__ == "__main__":
    main()
