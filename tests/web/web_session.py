"""wixa's page in a chromium tab, as the desktop harness's session: the
e2e Player plays in it as it does on an X server. The form fills the page
as it fills a maximised window, so a harness FormView of the viewport (no
frame) says where each design pixel is; the page's device pixel ratio is
the view's ratio. Screenshots come from the browser, the pointer and the
keys are the browser's input events, the fields' texts come from the
page's accessibility tree and the pass notice is the page's second Qt
window."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.form import BLACK, NOTICE_TITLE, FormView  # noqa: E402
from harness.processes import Failure, log, wait_for  # noqa: E402
from harness.session import SessionBase  # noqa: E402

# Qt's page keeps its windows in a shadow root: each top-level window is a
# div.qt-window, its title in .window-name, its picture in a canvas.
QT_WINDOWS = r"""(() => {
  const found = [];
  const walk = root => {
    for (const el of root.querySelectorAll('*')) {
      if (el.classList.contains('qt-window')) {
        const canvas = el.querySelector('canvas');
        const r = (canvas || el).getBoundingClientRect(), o = el.getBoundingClientRect();
        const name = el.querySelector('.window-name');
        const icon = el.querySelector('.title-bar > .image-button img');
        const style = getComputedStyle(el);
        found.push({title: name ? name.textContent : '', x: r.x, y: r.y, width: r.width, height: r.height,
                    outer: [o.x, o.y, o.width, o.height],
                    icon: icon ? (/^data:image\/([^;,]+)/.exec(icon.src) || [])[1] || icon.src.slice(0, 40) : null,
                    shown: style.display !== 'none' && style.visibility !== 'hidden' && r.width > 0 && r.height > 0});
      }
      if (el.shadowRoot) walk(el.shadowRoot);
    }
  };
  walk(document);
  return found;
})()"""

# Where the page's keys go: the title of the Qt window whose element has
# the page's focus, and whether a modal window blocks it; null when none
# has it.
KEYS_WINDOW = r"""(() => {
  const host = document.getElementById('qt-shadow-container');
  const active = host && host.shadowRoot && host.shadowRoot.activeElement;
  const window = active && active.closest('.qt-window');
  if (!window) return null;
  const name = window.querySelector('.window-name');
  return {title: name ? name.textContent : '', blocked: window.classList.contains('blocked')};
})()"""

# Counts the pointer releases the page receives from here on.
COUNT_RELEASES = r"""(() => {
  if (!('__testReleases' in window)) {
    window.__testReleases = 0;
    addEventListener('pointerup', () => { window.__testReleases += 1; }, true);
  }
  return window.__testReleases;
})()"""

# The fields' accessible names: the turn and result fields' own, the
# counts' from their labels.
FIELD_NAMES = {(140, 8, 97, 25): "手番", (232, 452, 145, 25): "結果",
               (72, 452, 41, 25): "緑 ：", (160, 452, 41, 25): "白 ："}

KEY_NAMES = {"return": "Return", "enter": "Enter", "space": "Space", "right": "Right", "left": "Left",
             "up": "Up", "down": "Down", "home": "Home", "end": "End", "tab": "Tab", "escape": "Escape"}
MODIFIERS = {"alt": 1, "ctrl": 2, "meta": 4, "shift": 8}


class WebSession(SessionBase):
    """A tab of `browser` showing the site at `url`, its viewport width x
    height CSS pixels at device pixel ratio `scale`."""

    def __init__(self, browser, url, out, name, width, height, scale=1, mobile=False, touch=False):
        super().__init__(None, Path(out), name)
        self.browser, self.url = browser, url
        self.size, self.scale, self.mobile, self.touch = (width, height), scale, mobile, touch
        self.origin = (0, 0)
        self.page = None
        self.closed = False

    def __enter__(self):
        self.out.mkdir(parents=True, exist_ok=True)
        self.remove_own_files()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Closes the tab, as a player does; what it saw stays to be checked."""
        if self.page is not None and not self.closed:
            self.closed = True
            self.page.close()

    # --- the page

    def open(self):
        """Opens the tab; returns at once, while the page loads."""
        self.page = self.browser.open(self.url, *self.size, scale=self.scale, mobile=self.mobile, touch=self.touch)
        self.measure()
        return self.page

    def launch(self):
        """Opens the page and waits until the form is laid out on it."""
        self.open()
        self.wait_laid_out("wixa to show its form")

    def measure(self):
        width, height = self.page.evaluate("[innerWidth, innerHeight]")
        self.view = FormView((width, height), self.scale)
        return self.view

    def wait_laid_out(self, what, quiet=False):
        def laid_out():
            # The page may take its size only as it loads: measured anew each look.
            self.measure()
            return self.laid_out()
        try:
            wait_for(what, laid_out)
        except Failure as failure:
            shot = self.grab()
            raise Failure(f"{failure}: looked for the board at {self.view.board_device_origin()} "
                          f"({self.keep(shot, 'not-laid-out')})")
        if not quiet:
            log(f"  form: {self.view}")

    def resize(self, width, height, scale=None, angle=None, quiet=False):
        """The viewport changed, as a phone turned or a window resized;
        returns once wixa has laid the form out for it."""
        self.size = (width, height)
        self.scale = self.scale if scale is None else scale
        self.page.set_viewport(width, height, self.scale, mobile=self.mobile, touch=self.touch, angle=angle)
        self.page.wait_for(lambda: self.page.evaluate("[innerWidth, innerHeight]") == [width, height],
                           f"the viewport at {width}x{height}")
        self.measure()
        self.wait_laid_out(f"wixa to lay the form out at {width}x{height}", quiet)

    def laid_out(self):
        return self.laid_out_in(self.grab())

    def laid_out_in(self, shot):
        """The board's black edge where the view puts it, and not black
        just above or left of it."""
        x, y = self.view.board_device_origin()
        right = x + self.view.board_edge(403) - 1
        if not (0 < x and right < shot.width and 0 < y < shot.height):
            return False
        return (shot.raw(x, y) == BLACK and shot.raw(right, y) == BLACK
                and shot.raw(x - 1, y) != BLACK and shot.raw(x, y - 1) != BLACK)

    # --- looking

    def grab(self, window=None):
        """The page as drawn; for a window (a notice), the part it covers."""
        shot = self.page.screenshot()
        if window is None or window == "root":
            shot.view = self.view
            return shot
        x, y, width, height = self.geometry(window)
        return crop(shot, x, y, width, height)

    def qt_windows(self):
        return [w for w in self.page.evaluate(QT_WINDOWS) if w["shown"]]

    def windows(self, name):
        """Qt's windows on the page whose title matches (the notice's "確認")."""
        return [w["title"] for w in self.qt_windows() if re.search(name, w["title"])]

    def title_bar_icon(self, window):
        """The kind of picture in a window's title bar, as Qt draws it: the
        window's icon is a PNG, Qt's own logo (no icon set) an SVG."""
        for w in self.qt_windows():
            if w["title"] == window:
                return w["icon"]
        raise Failure(f"no window {window!r} on the page")

    def shown_name(self, window):
        return window

    def geometry(self, window, outer=False):
        """A window's picture in the page, in device pixels; outer, with
        the title bar and frame Qt draws round it."""
        for w in self.qt_windows():
            if w["title"] == window:
                box = w["outer"] if outer else (w["x"], w["y"], w["width"], w["height"])
                return tuple(round(v * self.scale) for v in box)
        raise Failure(f"no window {window!r} on the page")

    def keys_window(self):
        """The Qt window the page's keys go to, as {title, blocked}, or None."""
        return self.page.evaluate(KEYS_WINDOW)

    def releases(self):
        """How many pointer releases the page has received since the first
        call (which starts counting)."""
        return self.page.evaluate(COUNT_RELEASES)

    def notice_open(self):
        return bool(self.windows(f"^{NOTICE_TITLE}$"))

    def ax_nodes(self):
        return self.page.ax_tree()

    def read_field(self, rect):
        """A field's value as the page's accessibility tree gives it."""
        name = FIELD_NAMES[tuple(rect)]
        for node in self.ax_nodes():
            if node.get("ignored"):
                continue
            if node.get("role", {}).get("value") == "textbox" and node.get("name", {}).get("value") == name:
                return node.get("value", {}).get("value") or ""
        raise Failure(f"no text field named {name!r} in the page's accessibility tree")

    # --- acting: the browser's input events, at CSS pixels

    def css(self, x, y):
        return x / self.scale, y / self.scale

    def click_at(self, x, y):
        self.page.click(*self.css(x, y))

    def move_to(self, x, y):
        self.page.move(*self.css(x, y))

    def tap_at(self, x, y):
        self.page.tap(*self.css(x, y))

    def touch_down_at(self, x, y):
        self.page.touch_down(*self.css(x, y))

    def touch_move_at(self, x, y):
        self.page.touch_move(*self.css(x, y))

    def touch_up(self):
        self.page.touch_up()

    def key(self, *names):
        for name in names:
            *mods, key = name.split("+")
            modifiers = sum(MODIFIERS[m.lower()] for m in mods)
            self.page.key(KEY_NAMES.get(key.lower(), key), modifiers)


def crop(shot, x, y, width, height):
    from harness.screenshots import Shot
    rows = [shot.pixels[3 * ((y + j) * shot.width + x):3 * ((y + j) * shot.width + x + width)] for j in range(height)]
    return Shot(width, height, b"".join(rows))

