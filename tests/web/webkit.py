"""Debian's WebKitGTK for the web tests: WebKitWebDriver (webkit2gtk-driver)
with MiniBrowser as the browser, over plain W3C WebDriver HTTP, on an Xvfb
display of the test's own. It gives the mouse, keys, screenshots and an
element's computed role and label (inside shadow roots too). Its touch
actions reach the page as the mouse, so a Page here refuses them: a test
of touch is not judged on WebKitGTK. WebDriver classic has no console
events: console errors are not read here.

    with WebKit(out_dir) as browser:
        page = browser.open("http://127.0.0.1:8000/", width=427, height=519)
        page.click(100, 200); page.key("Enter")
        shot = page.screenshot(); page.ax_nodes()
"""

import http.client
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request
from pathlib import Path

from cdp import WAIT, CdpError, decode_png
from w3c import PageBase

DRIVER = "WebKitWebDriver"
# Where Debian's libwebkit2gtk-4.1-0 puts its MiniBrowser.
MINIBROWSERS = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                "/usr/libexec/webkit2gtk-4.1/MiniBrowser"]
SCREEN = (1600, 1200)  # the private display: room for any window a test opens
MIN_WIDTH = 447  # MiniBrowser's narrowest window: its toolbar
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"  # WebDriver's key of an element reference


def minibrowser():
    for path in MINIBROWSERS:
        if os.access(path, os.X_OK):
            return path
    found = subprocess.run(["dpkg", "-L", "libwebkit2gtk-4.1-0"], capture_output=True, text=True).stdout.split()
    for path in found:
        if path.endswith("/MiniBrowser") and os.access(path, os.X_OK):
            return path
    raise CdpError("no MiniBrowser: install libwebkit2gtk-4.1-0 (with webkit2gtk-driver)")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebKit:
    """An Xvfb display, WebKitWebDriver on it, and one WebDriver session,
    whose MiniBrowser windows are the tests' pages."""

    def __init__(self, out_dir):
        self.out_dir = Path(out_dir)
        self.out_dir.mkdir(parents=True, exist_ok=True)
        self.xvfb = self.driver = self.session = None
        self.window = None  # the window WebDriver's commands go to
        self.pages = {}
        self.crashed = False  # the driver ended the session: a page crashed or hung

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.crashed, self.pages = False, {}
        self.log_path = self.out_dir / "webkit.log"
        self.log = open(self.log_path, "ab")
        # Xvfb picks a free display and writes its number once it takes clients.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                                     pass_fds=[write], stdout=self.log, stderr=self.log, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as display:
            number = display.readline().strip()
        if not number:
            raise CdpError(f"Xvfb did not start; see {self.log_path}")
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY")}
        # Skia paints on the processor: its GL path, on Mesa's software GL
        # under Xvfb, now and then fails to compile a shader and kills the
        # web process ("Unable to load module sksl_rt_shader").
        env.update(DISPLAY=f":{number}", GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                   WEBKIT_SKIA_ENABLE_CPU_RENDERING="1")
        self.port = free_port()
        self.driver = subprocess.Popen([DRIVER, f"--port={self.port}"], stdout=self.log, stderr=self.log,
                                       stdin=subprocess.DEVNULL, env=env, start_new_session=True)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + WAIT
        while True:
            try:
                if self.request("GET", "/status", timeout=2).get("ready"):
                    break
            except (OSError, CdpError):
                pass
            if self.driver.poll() is not None:
                raise CdpError(f"WebKitWebDriver ended with status {self.driver.returncode}; see {self.log_path}")
            if time.monotonic() > deadline:
                raise CdpError(f"WebKitWebDriver did not answer; see {self.log_path}")
            time.sleep(0.05)
        answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": minibrowser(), "args": ["--automation"]},
            "unhandledPromptBehavior": "ignore"}}})
        self.session = answer["sessionId"]
        self.capabilities = answer.get("capabilities", {})
        self.home = self.window = self.command("GET", "/window")

    def alive(self):
        return self.session is not None and not self.crashed and self.driver.poll() is None

    def stop(self):
        if self.session is not None and not self.crashed:
            try:
                self.request("DELETE", f"/session/{self.session}", timeout=10)
            except Exception:
                pass
            self.session = None
        for process in (self.driver, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)  # its own process group, started here
                process.wait()
        self.driver = self.xvfb = None
        if not self.log.closed:
            self.log.close()

    def request(self, method, path, body=None, timeout=WAIT):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as reply:
                answer = json.loads(reply.read() or b"{}")
        except urllib.error.HTTPError as error:
            try:
                value = json.loads(error.read()).get("value", {})
            except ValueError:
                value = {}
            message = value.get("message", "")
            if "crash" in message:
                self.crashed = True
                message += f" (see {self.log_path})"
            raise CdpError(f"{method} {path}: {value.get('error', error.code)}: {message}") from None
        except (OSError, http.client.HTTPException) as error:
            # No answer in time, or the driver went away: this browser is of
            # no more use, and the runner starts a new one.
            if self.session is not None:
                self.crashed = True
            raise CdpError(f"{method} {path}: WebKitWebDriver gave no answer ({error!r}); see {self.log_path}") \
                from None
        return answer.get("value", answer)

    def command(self, method, path, body=None, timeout=WAIT):
        if method == "POST" and body is None:
            body = {}
        return self.request(method, f"/session/{self.session}{path}", body, timeout)

    def in_window(self, handle, method, path, body=None, timeout=WAIT):
        if self.window != handle:
            self.command("POST", "/window", {"handle": handle})
            self.window = handle
        return self.command(method, path, body, timeout)

    def open(self, url, width=800, height=600, scale=1, mobile=False, touch=False):
        """A new window whose viewport is width x height CSS pixels, at the
        page; returns once the page's document has loaded. WebKitGTK's
        driver has no device emulation: only ratio 1, and no phone."""
        if mobile or scale != 1:
            raise CdpError("WebKitGTK's driver emulates no phone and no device pixel ratio")
        # The session's first window stays open and unused: closing the last
        # window would end the session.
        handle = self.in_window(self.home, "POST", "/window/new", {"type": "window"})["handle"]
        page = WebKitPage(self, handle)
        self.pages[handle] = page
        page.set_viewport(width, height)
        page.navigate(url)
        return page


class WebKitPage(PageBase):
    real_touch = False  # WebKitWebDriver's touch actions arrive as the mouse

    def __init__(self, browser, handle):
        self.browser, self.handle = browser, handle
        self.console = []  # WebDriver classic reports no console
        self.requests = []
        self.viewport = (800, 600, 1)

    def command(self, method, path, body=None, timeout=WAIT):
        return self.browser.in_window(self.handle, method, path, body, timeout)

    def close(self):
        self.browser.pages.pop(self.handle, None)
        self.command("DELETE", "/window")
        self.browser.window = None

    def navigate(self, url):
        self.command("POST", "/url", {"url": url}, timeout=4 * WAIT)

    def reload(self):
        self.command("POST", "/refresh", timeout=4 * WAIT)

    def evaluate(self, expression, timeout=WAIT):
        """The value of a JavaScript expression in the page (a promise is
        awaited), through JSON as cdp.py's returnByValue gives it."""
        script = ("const done = arguments[arguments.length - 1];"
                  f"Promise.resolve().then(async () => JSON.stringify(await ({expression})))"
                  ".then(done, e => done({__error: String(e && e.stack || e)}));")
        value = self.command("POST", "/execute/async", {"script": script, "args": []}, timeout)
        if isinstance(value, dict) and "__error" in value:
            raise CdpError(f"{expression[:200]!r} threw: {value['__error']}")
        return None if value is None else json.loads(value)

    def elements(self, expression):
        value = self.command("POST", "/execute/sync", {"script": f"return {expression};", "args": []})
        return [item[ELEMENT] for item in value or [] if isinstance(item, dict) and ELEMENT in item]

    def set_viewport(self, width, height, scale=1, mobile=False, touch=False, angle=None):
        """The window sized so that its page is width x height CSS pixels:
        MiniBrowser's toolbar takes its own height above the page, and its
        window is at least MIN_WIDTH wide."""
        if mobile or scale != 1:
            raise CdpError("WebKitGTK's driver emulates no phone and no device pixel ratio")
        if width < MIN_WIDTH:
            raise CdpError(f"MiniBrowser's window is at least {MIN_WIDTH} px wide, not {width}")
        inner, outer = self._resize_window(width, height)
        chrome = [o - i for o, i in zip(outer, inner)]
        inner, outer = self._resize_window(width + chrome[0], height + chrome[1])
        if inner != [width, height]:
            raise CdpError(f"the page measures {inner}, not {[width, height]}, in a window of {outer}")
        self.viewport = (width, height, 1)

    def _resize_window(self, width, height):
        """The window's size set, once the page has taken it: Set Window Rect
        returns when the window has it, the page learns of it after. The
        page has it when it measures the window as set, and its own size
        has changed by as much (the toolbar keeps its size)."""
        sizes = "[innerWidth, innerHeight, outerWidth, outerHeight]"
        before = self.evaluate(sizes)
        rect = self.command("POST", "/window/rect", {"width": width, "height": height})
        outer = [rect["width"], rect["height"]]

        def taken():
            now = self.evaluate(sizes)
            grown = [now[2] - before[2], now[3] - before[3]]
            return now[2:] == outer and [now[0] - before[0], now[1] - before[1]] == grown and now
        now = self.wait_for(taken, f"the page to take its window's size {outer}")
        return now[:2], now[2:]

    def perform(self, actions):
        self.command("POST", "/actions", {"actions": actions})

    def screenshot(self):
        return decode_png(self.command("GET", "/screenshot"))

    def role_and_label(self, element):
        role = self.command("GET", f"/element/{element}/computedrole")
        label = self.command("GET", f"/element/{element}/computedlabel")
        return role or "", label or ""

    def property(self, element, name):
        return self.command("GET", f"/element/{element}/property/{name}")

    def requests_off(self, origin):
        return []  # not seen through WebDriver classic
