"""Waiting for the page a pressed button loads, shared by the browser tests."""

from selenium.common.exceptions import StaleElementReferenceException, WebDriverException


def page_gone(old_page):
    """A wait condition: true once `old_page` (an element of the page before) has left the document.

    Selenium's own staleness_of asks the element a question, and while Chromium swaps documents
    the driver may answer that the node "does not belong to the document" instead of saying it is
    stale: both mean the old page has gone."""
    def gone(_):
        try:
            old_page.is_enabled()
            return False
        except StaleElementReferenceException:
            return True
        except WebDriverException as error:
            if "does not belong to the document" in str(error):
                return True
            raise
    return gone
