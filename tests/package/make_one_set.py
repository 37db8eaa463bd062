"""Uses a running `sumforge serve` as a browser would, with the page's own choices: sends the make
form back as the page filled it in (hidden fields and cookies included), then opens every link of
the page that comes back and of the form's page after it (the made PDFs, the reprints). Then the
same with the practice form as the page fills it in, Make pressed, with its preview's picture, so
that practice sheets are drawn and typeset in the server too. Fails unless each set was made and a
link of each gave a PDF, and the preview a PNG.
Usage: make_one_set.py BASE_URL   (for example http://127.0.0.1:8421)
"""

import http.cookiejar
import sys
import urllib.parse
import urllib.request
from html.parser import HTMLParser


class PageParser(HTMLParser):
    """The first form's action and the values a browser would send, and every link."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.values = []
        self.links = []
        self.pictures = []
        self._in_form = False
        self._select = None
        self._first_option = None

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "a" and attributes.get("href"):
            self.links.append(attributes["href"])
        if tag == "img" and attributes.get("src"):
            self.pictures.append(attributes["src"])
        if tag == "form" and self.action is None:
            self.action = attributes.get("action", "")
            self._in_form = True
        if not self._in_form:
            return
        if tag == "input" and attributes.get("name"):
            kind = attributes.get("type", "text")
            if kind in ("radio", "checkbox") and "checked" not in attributes:
                return
            if kind not in ("submit", "button", "reset"):
                self.values.append((attributes["name"], attributes.get("value", "")))
        elif tag == "select":
            self._select = attributes.get("name")
            self._first_option = None
        elif tag == "option" and self._select:
            value = attributes.get("value", "")
            if self._first_option is None:
                self._first_option = value
            if "selected" in attributes:
                self.values.append((self._select, value))
                self._select = None

    def handle_endtag(self, tag):
        if tag == "form":
            self._in_form = False
        elif tag == "select" and self._select:
            self.values.append((self._select, self._first_option or ""))
            self._select = None


def main():
    base = sys.argv[1].rstrip("/")
    opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))

    def fetch(url, data=None):
        headers = {"Origin": base, "Referer": base + "/"} if data is not None else {}
        with opener.open(urllib.request.Request(url, data=data, headers=headers), timeout=30) as answer:
            return answer.geturl(), answer.read()

    def parse(body):
        parser = PageParser()
        parser.feed(body.decode("utf-8", "replace"))
        return parser

    form = parse(fetch(base + "/")[1])
    if form.action is None:
        sys.exit("the page has no form")
    made_url, made_page = fetch(urllib.parse.urljoin(base + "/", form.action),
                                urllib.parse.urlencode(form.values).encode())
    pdfs = 0
    for page_url, page in ((made_url, made_page), (base + "/", fetch(base + "/")[1])):
        for link in parse(page).links:
            url = urllib.parse.urljoin(page_url, link)
            if not url.startswith(base + "/"):
                continue
            if fetch(url)[1].startswith(b"%PDF"):
                pdfs += 1
    if pdfs == 0:
        sys.exit("no link of the made page or the form's page gave a PDF")

    practice = parse(fetch(base + "/practice")[1])
    if practice.action is None or not practice.pictures:
        sys.exit("the practice page has no form or no preview")
    if not fetch(urllib.parse.urljoin(base + "/", practice.pictures[0]))[1].startswith(b"\x89PNG"):
        sys.exit("the practice preview is no PNG")
    made_url, made_page = fetch(urllib.parse.urljoin(base + "/", practice.action),
                                urllib.parse.urlencode(practice.values + [("action", "make")]).encode())
    if not any(fetch(urllib.parse.urljoin(made_url, link))[1].startswith(b"%PDF") for link in parse(made_page).links
               if link.endswith(".pdf")):
        sys.exit("no link of the practice set's page gave a PDF")


if __name__ == "__main__":
    main()
