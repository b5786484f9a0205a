"""wixa's page in Firefox (bidi.py) or WebKitGTK (webkit.py), as the web
tests' WebSession: the same session and Player as in chromium, with what
differs. The fields' texts come from what the browser tells a reader: the
element the browser computes as a textbox with the field's accessible
name, and its value."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.processes import Failure  # noqa: E402
from web_session import FIELD_NAMES, WebSession  # noqa: E402

# The elements that may be a text field; the browser says which are, and
# what each is named.
FIELD_CANDIDATES = "input, textarea, [role=textbox], [contenteditable]"


class EngineSession(WebSession):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.fields = {}  # accessible name -> element, as last found

    def ax_nodes(self):
        return self.page.ax_nodes()

    def find_field(self, name):
        for node in self.page.ax_nodes(FIELD_CANDIDATES):
            if node["role"] == "textbox" and node["name"] == name:
                return node["element"]
        raise Failure(f"no element the browser names a textbox {name!r}")

    def read_field(self, rect):
        """A field's value: the textbox the browser names as the field is
        found once, and found again if the page replaced it."""
        name = FIELD_NAMES[tuple(rect)]
        element = self.fields.get(name) or self.find_field(name)
        try:
            value = self.page.property(element, "value")
        except Exception:
            element = self.find_field(name)
            value = self.page.property(element, "value")
        self.fields[name] = element
        return value or ""
