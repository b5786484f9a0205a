"""A small client of Chromium's DevTools protocol, for the web tests: starts
Debian's chromium headless on a private profile, opens a page in a tab of
its own and drives it with the browser's real input events (mouse, touch,
keys), takes its screenshots and reads its accessibility tree, while it
collects what the page said on its console and every request it made.

    with Browser(out_dir) as browser:
        page = browser.open("http://127.0.0.1:8000/", width=427, height=519)
        page.wait_for(lambda: page.evaluate("document.readyState") == "complete", "the page")
        page.click(100, 200)
        shot = page.screenshot()            # screenshots.Shot, device pixels
        tree = page.ax_tree()               # Accessibility.getFullAXTree's nodes
        page.console_errors(), page.requests

One websocket to the browser carries every tab's session (Target's flat
sessions); a thread reads it and hands each answer to its command and each
event to the session's list, so a test waits on events as they come."""

import base64
import io
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import websocket

# The desktop harness's screenshots, read in the form's design pixels.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.screenshots import Shot  # noqa: E402

WAIT = 30.0  # seconds: generous for a loaded machine; a wait ends as soon as its event comes


class CdpError(Exception):
    pass


def chromium_argv(port_file_dir, extra=()):
    argv = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-default-browser-check", "--disable-default-apps", "--mute-audio",
            "--password-store=basic", "--use-mock-keychain",
            # A tab in the background still paints: the soak hides the page on purpose.
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
            f"--user-data-dir={port_file_dir}", "--remote-debugging-port=0", *extra, "about:blank"]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")  # chromium's sandbox refuses to run as root
    return argv


# Keeps every WebAssembly memory that an instance the page makes exports,
# whatever the page calls it, for Page.wasm_memory(). (Asking the heap for
# every WebAssembly.Memory with Runtime.queryObjects stalls the renderer of
# a page with a large module.)
WASM_MEMORY_WATCH = r"""(() => {
  const memories = [];
  Object.defineProperty(window, "__testWasmMemories", {value: memories});
  const keep = instance => {
    for (const value of Object.values(instance.exports || {}))
      if (value instanceof WebAssembly.Memory) memories.push(value);
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    return instantiate.apply(this, args).then(result => { keep(result.instance || result); return result; });
  };
  const streaming = WebAssembly.instantiateStreaming;
  if (streaming)
    WebAssembly.instantiateStreaming = function (...args) {
      return streaming.apply(this, args).then(result => { keep(result.instance); return result; });
    };
})()"""


class Browser:
    """A headless chromium of the test's own, on a fresh profile."""

    def __init__(self, out_dir, extra_args=()):
        self.out_dir = Path(out_dir)
        self.out_dir.mkdir(parents=True, exist_ok=True)
        self.extra_args = list(extra_args)
        self.profile = self.process = self.ws = None
        self.next_id = 0
        self.pending = {}
        self.sessions = {}
        self.workers = []  # the service workers' sessions, as Pages: their requests and console
        self.lock = threading.Lock()
        self.closed = threading.Event()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.profile = tempfile.mkdtemp(prefix="wixa-chromium-")
        self.log_path = self.out_dir / "chromium.log"
        self.log = open(self.log_path, "ab")
        self.process = subprocess.Popen(chromium_argv(self.profile, self.extra_args), stdout=self.log,
                                        stderr=self.log, stdin=subprocess.DEVNULL)
        # Chromium writes the port it took into the profile once it listens.
        port_file = Path(self.profile) / "DevToolsActivePort"
        deadline = time.monotonic() + WAIT
        while not (port_file.exists() and len(port_file.read_text().splitlines()) >= 2):
            if self.process.poll() is not None:
                raise CdpError(f"chromium ended with status {self.process.returncode}; see {self.log_path}")
            if time.monotonic() > deadline:
                raise CdpError(f"chromium opened no DevTools port; see {self.log_path}")
            time.sleep(0.05)
        port, path = port_file.read_text().splitlines()[:2]
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", suppress_origin=True,
                                              enable_multithread=True, timeout=None)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # A site's service worker makes requests of its own, which no tab
        # sees: each is attached as it starts, held until its requests are
        # watched.
        self.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True,
                  filter=[{"type": "service_worker"}, {"exclude": True}])

    def stop(self):
        if self.ws is not None:
            try:
                self.call("Browser.close", timeout=5)
            except Exception:
                pass
            self.ws.close()
            self.ws = None
        if self.process is not None:
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
            self.log.close()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    def _read(self):
        while True:
            try:
                message = json.loads(self.ws.recv())
            except Exception:
                break
            if "id" in message:
                with self.lock:
                    waiter = self.pending.pop(message["id"], None)
                if waiter is not None:
                    waiter.put(message)
            elif message.get("method") == "Target.attachedToTarget" and "sessionId" not in message:
                info = message["params"]
                worker = Page(self, info["targetInfo"]["targetId"], info["sessionId"])
                worker.url = info["targetInfo"].get("url", "")
                self.sessions[worker.session_id] = worker
                self.workers.append(worker)
                # Not here: this thread reads the answers the calls wait for.
                threading.Thread(target=worker.watch_worker, daemon=True).start()
            elif message.get("method") == "Target.detachedFromTarget" and "sessionId" not in message:
                gone = self.sessions.get(message["params"]["sessionId"])
                if gone is not None:
                    gone.gone = True
            else:
                session = self.sessions.get(message.get("sessionId"))
                if session is not None:
                    session._event(message["method"], message.get("params", {}))
        self.closed.set()
        for session in list(self.sessions.values()):
            session._event("cdp.closed", {})

    def call(self, method, session_id=None, timeout=WAIT, **params):
        """Sends one command and returns its result once the browser answers."""
        answer = queue.Queue(1)
        with self.lock:
            self.next_id += 1
            ident = self.next_id
            self.pending[ident] = answer
        message = {"id": ident, "method": method, "params": params}
        if session_id:
            message["sessionId"] = session_id
        self.ws.send(json.dumps(message))
        try:
            reply = answer.get(timeout=timeout)
        except queue.Empty:
            with self.lock:
                self.pending.pop(ident, None)
            raise CdpError(f"{method}: no answer in {timeout:.0f} s") from None
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')} {reply['error'].get('data', '')}")
        return reply.get("result", {})

    def open(self, url, width=800, height=600, scale=1, mobile=False, touch=False, scripts=(WASM_MEMORY_WATCH,)):
        """A new tab with the viewport set before the page loads, so the
        program opens at that size, and `scripts` run in every document
        before the page's own; returns its Page once navigation began."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session_id = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, target, session_id)
        self.sessions[session_id] = page
        page.enable()
        page.set_viewport(width, height, scale, mobile=mobile, touch=touch)
        for script in scripts:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=script)
        if url != "about:blank":
            page.navigate(url)
        return page


class Waiting:
    """What every page of every engine waits with: the events as they came
    (`events`, guarded by the condition `changed`, ended by the event named
    `CLOSED` when the browser goes away), and probes of the page."""

    CLOSED = "cdp.closed"

    def _init_events(self):
        self.events = []  # (method, params) as they came
        self.changed = threading.Condition()

    def _record(self, method, params):
        with self.changed:
            self.events.append((method, params))
            self.changed.notify_all()

    def wait_event(self, method, predicate=lambda params: True, since=0, timeout=WAIT):
        """The params of the first event `method` at or after index `since`
        of the event list that predicate accepts, as soon as it comes."""
        deadline = time.monotonic() + timeout
        with self.changed:
            index = since
            while True:
                while index < len(self.events):
                    name, params = self.events[index]
                    index += 1
                    if name == method and predicate(params):
                        return params
                    if name == self.CLOSED:
                        raise CdpError(f"the browser went away while waiting for {method}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CdpError(f"timed out waiting for {method}")
                self.changed.wait(left)

    def mark(self):
        """An index into the events: wait_event(since=mark) sees only later ones."""
        with self.changed:
            return len(self.events)

    def wait_for(self, probe, what, timeout=WAIT, interval=0.05):
        """Polls probe() until it returns something truthy, and returns that."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError(f"timed out waiting for {what}")
            time.sleep(interval)

    def next_frame(self):
        """Returns once the page has drawn a new frame: what a test sent is
        then on screen, or the program has not drawn it at all."""
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")


class Page(Waiting):
    """A tab: commands, events as they came, and the input a user gives."""

    def __init__(self, browser, target, session_id):
        self.browser, self.target, self.session_id = browser, target, session_id
        self._init_events()
        self.console = []  # (level, text)
        self.requests = []  # every URL asked for, in order
        self.failed = []  # (url, error text) of requests that failed
        self.viewport = (800, 600, 1)
        self.buttons = 0
        self.gone = False  # a worker that has ended

    def call(self, method, timeout=WAIT, **params):
        return self.browser.call(method, self.session_id, timeout=timeout, **params)

    def _event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            text = details.get("exception", {}).get("description") or details.get("text", "")
            self.console.append(("exception", text))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append((entry.get("level"), f"{entry.get('source')}: {entry.get('text')} {entry.get('url', '')}"))
        elif method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
        elif method == "Network.loadingFailed":
            self.failed.append((params.get("requestId"), params.get("errorText")))
        self._record(method, params)

    def close(self):
        self.browser.sessions.pop(self.session_id, None)
        self.browser.call("Target.closeTarget", targetId=self.target)

    def enable(self):
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(f"{domain}.enable")

    def watch_worker(self):
        """A service worker's session: its requests and console watched,
        then let run."""
        try:
            for domain in ("Runtime", "Network"):
                self.call(f"{domain}.enable")
            self.call("Runtime.runIfWaitingForDebugger")
        except CdpError:
            pass  # a worker that went away at once

    # The page.

    def navigate(self, url):
        mark = self.mark()
        self.call("Page.navigate", url=url)
        return mark

    def reload(self):
        mark = self.mark()
        self.call("Page.reload", ignoreCache=True)
        return mark

    def evaluate(self, expression, timeout=WAIT):
        """The value of a JavaScript expression in the page (a promise is awaited)."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True,
                           timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise CdpError(f"{expression!r} threw: {details.get('exception', {}).get('description', details)}")
        return result["result"].get("value")

    def set_viewport(self, width, height, scale=1, mobile=False, touch=False, angle=None):
        """The page's size in CSS pixels and its device pixel ratio; mobile
        makes it a phone's (its meta viewport obeyed), touch a touch screen."""
        orientation = {}
        if angle is not None:
            orientation = {"screenOrientation": {"type": "portraitPrimary" if angle in (0, 180) else "landscapePrimary",
                                                 "angle": angle}}
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile, screenWidth=width, screenHeight=height, **orientation)
        self.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)
        self.viewport = (width, height, scale)

    def set_visible(self, visible):
        """The page shown or hidden, as when its tab is left and come back to."""
        self.call("Emulation.setFocusEmulationEnabled", enabled=visible)
        self.call("Page.setWebLifecycleState", state="active" if visible else "frozen")

    # Input: real events of the browser, as the page gets them from a user.

    def mouse(self, kind, x, y, button="none", buttons=None, clicks=0):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  buttons=self.buttons if buttons is None else buttons, clickCount=clicks)

    def move(self, x, y):
        self.mouse("mouseMoved", x, y)

    def click(self, x, y):
        """A left click at a CSS pixel of the viewport: the pointer moves
        there, presses and lets go; each call returns once the page has had
        the event."""
        self.move(x, y)
        self.buttons = 1
        self.mouse("mousePressed", x, y, "left", clicks=1)
        self.buttons = 0
        self.mouse("mouseReleased", x, y, "left", clicks=1)

    def touch(self, kind, points):
        """A touch screen's frame: kind touchStart, touchMove, touchEnd or
        touchCancel, points a list of (x, y) fingers (ids in order)."""
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i, "radiusX": 1, "radiusY": 1, "force": 1}
                               for i, (x, y) in enumerate(points)])

    def touch_down(self, x, y):
        self.touch("touchStart", [(x, y)])

    def touch_move(self, x, y):
        self.touch("touchMove", [(x, y)])

    def touch_up(self):
        self.touch("touchEnd", [])

    def tap(self, x, y):
        self.touch_down(x, y)
        self.touch_up()

    def key(self, name, modifiers=0):
        """A key pressed and let go: a name of KEYS or one character.
        modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        key, code, vk, text = key_info(name)
        if modifiers & 2 or modifiers & 4:
            text = ""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk, "modifiers": modifiers}
        if text:
            down.update(text=text, unmodifiedText=text)
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk,
                  nativeVirtualKeyCode=vk, modifiers=modifiers)

    def wasm_memory(self):
        """The byte size of each WebAssembly memory the page's instances
        export (kept by WASM_MEMORY_WATCH), in the order they were made."""
        return self.evaluate("window.__testWasmMemories ? window.__testWasmMemories.map(m => m.buffer.byteLength) : []")

    # What the page shows.

    def screenshot(self, clip=None):
        """The viewport as the browser drew it, in device pixels, as a
        harness Shot (raw(x, y) -> (r, g, b))."""
        params = {"format": "png", "fromSurface": True}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=1)
        return decode_png(self.call("Page.captureScreenshot", **params)["data"])

    def ax_tree(self):
        """Every node of the page's accessibility tree (shadow roots included)."""
        self.call("Accessibility.enable")
        return self.call("Accessibility.getFullAXTree")["nodes"]

    # What went wrong.

    def console_errors(self):
        """What the page reported as an error: console.error, an uncaught
        exception, the browser's own error entries (a failed load, say)."""
        return [(level, text) for level, text in self.console if level in ("error", "exception", "assert")]

    def requests_off(self, origin):
        """Requests to anything but the site's origin (data: and blob: URLs
        are the page's own)."""
        return [url for url in self.requests
                if not (url.startswith(origin + "/") or url == origin or re.match(r"(data|blob|about):", url))]


def decode_png(data):
    """A screenshot or screencast frame, base64 PNG as the protocol sends
    it, as a harness Shot."""
    from PIL import Image
    png = base64.b64decode(data)
    image = Image.open(io.BytesIO(png)).convert("RGB")
    shot = Shot(image.width, image.height, image.tobytes())
    shot.png = png
    return shot


KEYS = {
    # name: (key, code, Windows virtual key code, text)
    "Enter": ("Enter", "Enter", 13, "\r"), "Return": ("Enter", "Enter", 13, "\r"),
    "Space": (" ", "Space", 32, " "), "Tab": ("Tab", "Tab", 9, ""), "Escape": ("Escape", "Escape", 27, ""),
    "Backspace": ("Backspace", "Backspace", 8, ""),
    "Left": ("ArrowLeft", "ArrowLeft", 37, ""), "Up": ("ArrowUp", "ArrowUp", 38, ""),
    "Right": ("ArrowRight", "ArrowRight", 39, ""), "Down": ("ArrowDown", "ArrowDown", 40, ""),
    "Home": ("Home", "Home", 36, ""), "End": ("End", "End", 35, ""),
    "F11": ("F11", "F11", 122, ""),
}


def key_info(name):
    if name in KEYS:
        return KEYS[name]
    if len(name) == 1:
        upper = name.upper()
        if upper.isalpha():
            return name, f"Key{upper}", ord(upper), name
        if name.isdigit():
            return name, f"Digit{name}", ord(name), name
        return name, "", ord(name), name
    raise ValueError(f"unknown key {name!r}")
