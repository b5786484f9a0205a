"""What the two WebDriver clients of the web tests share (bidi.py for
Firefox, webkit.py for WebKitGTK): the W3C input actions a user's mouse,
finger and keys make, and the Page's waiting and reading helpers that do
not depend on the protocol. A Page of either client has the shape of
cdp.py's, so one test body drives every engine where the engine can do
what the test asks:

    page.evaluate(js)          the value of an expression (a promise is awaited)
    page.wait_for(probe, what) polls probe() until truthy
    page.next_frame()          two animation frames later
    page.click(x, y) / move(x, y) / key("Enter", modifiers=2)   CSS pixels
    page.touch_down / touch_move / touch_up / tap   where `page.real_touch`
    page.screenshot()          harness Shot in device pixels
    page.ax_nodes()            every element a reader meets: computed role and label
    page.console_errors()      where the engine reports its console
"""

import json

from cdp import CdpError, Waiting

# The WebDriver key codes (WebDriver's table of normalised keys).
KEY_CODES = {
    "Enter": "\ue007", "Return": "\ue007", "Space": " ", "Tab": "\ue004", "Escape": "\ue00c",
    "Backspace": "\ue003", "Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015",
    "Home": "\ue011", "End": "\ue010", "F11": "\ue03b",
}
# cdp.py's modifier bits: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift.
MODIFIER_CODES = ((2, "\ue009"), (1, "\ue00a"), (8, "\ue008"), (4, "\ue03d"))

# Every element of the page, inside shadow roots too (Qt keeps its windows
# in one), as a reader walks it: in document order, nothing that is not
# rendered. The test asks the browser what each one is.
ELEMENTS = r"""(() => {
  const found = [];
  const walk = root => {
    for (const el of root.querySelectorAll('*')) {
      if (el.shadowRoot) walk(el.shadowRoot);
      if (!el.matches(%s)) continue;
      if (!['SCRIPT', 'STYLE', 'TEMPLATE', 'LINK', 'META'].includes(el.tagName) && el.getClientRects().length)
        found.push(el);
    }
  };
  walk(document);
  return found;
})()"""

# Roles that name no control or content of their own: a reader passes them by.
PLAIN_ROLES = {"", "generic", "none", "presentation", "group", "document", "main", "section", "paragraph",
               "canvas", "text", "statictext", "webarea", "rootwebarea"}


def key_code(name):
    if name in KEY_CODES:
        return KEY_CODES[name]
    if len(name) == 1:
        return name
    raise ValueError(f"unknown key {name!r}")


def key_actions(name, modifiers=0):
    """A key pressed and let go, with its modifiers held around it."""
    held = [code for bit, code in MODIFIER_CODES if modifiers & bit]
    code = key_code(name)
    return ([{"type": "keyDown", "value": c} for c in held] + [{"type": "keyDown", "value": code},
                                                                {"type": "keyUp", "value": code}]
            + [{"type": "keyUp", "value": c} for c in reversed(held)])


def pointer(source, kind, steps):
    return {"type": "pointer", "id": source, "parameters": {"pointerType": kind}, "actions": steps}


def at(x, y):
    # WebDriver's pointer moves are to whole CSS pixels of the viewport.
    return {"type": "pointerMove", "x": int(round(x)), "y": int(round(y)), "origin": "viewport", "duration": 0}


class PageBase(Waiting):
    """The Page's shape over a protocol: a subclass gives perform(actions),
    evaluate(js), screenshot() and role_and_label(element)."""

    real_touch = False  # whether touch actions reach the page as a finger's

    def perform(self, actions):
        raise NotImplementedError

    # Input: each call returns once the browser has dispatched its events.

    def move(self, x, y):
        self.perform([pointer("mouse", "mouse", [at(x, y)])])

    def click(self, x, y):
        self.perform([pointer("mouse", "mouse", [at(x, y), {"type": "pointerDown", "button": 0},
                                                 {"type": "pointerUp", "button": 0}])])

    def touch_down(self, x, y):
        self._touch_only()
        self.perform([pointer("finger", "touch", [at(x, y), {"type": "pointerDown", "button": 0}])])

    def touch_move(self, x, y):
        self._touch_only()
        self.perform([pointer("finger", "touch", [at(x, y)])])

    def touch_up(self):
        self._touch_only()
        self.perform([pointer("finger", "touch", [{"type": "pointerUp", "button": 0}])])

    def tap(self, x, y):
        self._touch_only()
        self.perform([pointer("finger", "touch", [at(x, y), {"type": "pointerDown", "button": 0},
                                                  {"type": "pointerUp", "button": 0}])])

    def _touch_only(self):
        if not self.real_touch:
            raise CdpError(f"{type(self).__name__}: this engine's driver gives touch actions to the page as "
                           "the mouse; a test of touch cannot be judged here")

    def key(self, name, modifiers=0):
        self.perform([{"type": "key", "id": "keyboard", "actions": key_actions(name, modifiers)}])

    # Reading.

    def ax_nodes(self, selector="*"):
        """Every element a reader meets, as the browser computes it: a list
        of {"role", "name", "element"} for those with a role of their own,
        shadow roots included; `selector` narrows the elements asked about."""
        nodes = []
        for element in self.elements(ELEMENTS % json.dumps(selector)):
            role, label = self.role_and_label(element)
            if role.lower() not in PLAIN_ROLES:
                nodes.append({"role": role, "name": label, "element": element})
        return nodes

    def console_errors(self):
        return [(level, text) for level, text in self.console if level in ("error", "exception", "assert")]
