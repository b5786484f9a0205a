"""Debian's Firefox ESR, headless, driven for the web tests through its own
WebDriver agents (Debian has no geckodriver): Marionette opens the one
WebDriver session, with a WebDriver BiDi websocket beside it. BiDi gives
the page's real input (mouse, touch, keys), its screenshots, its console
and its requests; Marionette gives what a screen reader is told of an
element, its computed role and label, which BiDi cannot give inside the
shadow root where Qt keeps its windows.

    with Firefox(out_dir) as browser:
        page = browser.open("http://127.0.0.1:8000/", width=427, height=519)
        page.click(100, 200); page.tap(100, 200); page.key("Enter")
        shot = page.screenshot()            # screenshots.Shot, device pixels
        page.ax_nodes(), page.console_errors(), page.requests

The profile is a fresh one of the test's own, told to reach nothing but
the page under test."""

import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import websocket

from cdp import WAIT, CdpError, decode_png
from w3c import PageBase

FIREFOX = "firefox-esr"

# Nothing of Firefox's own reaches out: no updates, telemetry, studies,
# safe-browsing lists, captive-portal or connectivity checks, and no first
# run pages. The remote agent sets its own recommended preferences too.
PREFS = {
    "marionette.port": 0,  # any free port, written to the profile's MarionetteActivePort
    "app.update.disabledForTesting": True, "app.normandy.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False, "browser.region.network.url": "",
    "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.enabled": False,
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "extensions.update.enabled": False, "extensions.getAddons.cache.enabled": False,
    "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
    "browser.newtabpage.enabled": False, "browser.topsites.contile.enabled": False,
    "services.settings.server": "data:,", "network.dns.disablePrefetch": True,
    "browser.search.geoip.url": "", "geo.provider.network.url": "",
}


class Firefox:
    """A headless firefox-esr of the test's own, on a fresh profile."""

    def __init__(self, out_dir):
        self.out_dir = Path(out_dir)
        self.out_dir.mkdir(parents=True, exist_ok=True)
        self.profile = self.process = self.ws = self.marionette_socket = None
        self.next_id = 0
        self.pending = {}
        self.pages = {}
        self.lock = threading.Lock()
        self.marionette_lock = threading.RLock()
        self.marionette_id = 0
        self.marionette_window = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.pages, self.marionette_window = {}, None
        # What no tab said: a service worker's console and requests.
        self.background = FirefoxPage(self, None)
        self.profile = tempfile.mkdtemp(prefix="wixa-firefox-")
        with open(Path(self.profile) / "user.js", "w") as prefs:
            for name, value in PREFS.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.log_path = self.out_dir / "firefox.log"
        self.log = open(self.log_path, "ab")
        # A session of its own, so that every process Firefox starts ends with it.
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile, "--marionette",
             "--remote-debugging-port=0", "about:blank"],
            stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL, start_new_session=True,
            env={**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1"})
        port_file = Path(self.profile) / "MarionetteActivePort"
        deadline = time.monotonic() + WAIT
        while not (port_file.exists() and port_file.read_text().strip()):
            if self.process.poll() is not None:
                raise CdpError(f"firefox ended with status {self.process.returncode}; see {self.log_path}")
            if time.monotonic() > deadline:
                raise CdpError(f"firefox opened no Marionette port; see {self.log_path}")
            time.sleep(0.05)
        self.marionette_socket = socket.create_connection(("127.0.0.1", int(port_file.read_text())), timeout=WAIT)
        self.marionette_in = self.marionette_socket.makefile("rb")
        self._marionette_read()  # its greeting
        # One WebDriver session, with its BiDi websocket: both act on the same tabs.
        session = self.marionette("WebDriver:NewSession", webSocketUrl=True, unhandledPromptBehavior="ignore")
        self.capabilities = session["capabilities"]
        self.ws = websocket.create_connection(self.capabilities["webSocketUrl"], suppress_origin=True,
                                              enable_multithread=True, timeout=None)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.call("session.subscribe", events=["log.entryAdded", "network.beforeRequestSent",
                                               "browsingContext.load"])
        self.first_context = self.call("browsingContext.getTree", maxDepth=0)["contexts"][0]["context"]

    def alive(self):
        return self.process is not None and self.process.poll() is None and self.reader.is_alive()

    def stop(self):
        if self.marionette_socket is not None:
            try:
                self.marionette("Marionette:Quit", flags=["eForceQuit"], timeout=10)
            except Exception:
                pass
        if self.ws is not None:
            self.ws.close()
            self.ws = None
        if self.marionette_socket is not None:
            self.marionette_socket.close()
            self.marionette_socket = None
        if self.process is not None:
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)  # Firefox's own process group
                self.process.wait()
            self.process = None
            self.log.close()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    # Marionette: length-prefixed JSON, [0, id, command, params] answered by
    # [1, id, error, result], one command at a time.

    def _marionette_read(self):
        length = b""
        while (byte := self.marionette_in.read(1)) != b":":
            if not byte:
                raise CdpError("Marionette closed its connection")
            length += byte
        return json.loads(self.marionette_in.read(int(length)))

    def marionette(self, command, timeout=WAIT, **params):
        with self.marionette_lock:
            self.marionette_id += 1
            ident = self.marionette_id
            data = json.dumps([0, ident, command, params]).encode()
            self.marionette_socket.settimeout(timeout)
            self.marionette_socket.sendall(str(len(data)).encode() + b":" + data)
            while True:
                reply = self._marionette_read()
                if reply[0] == 1 and reply[1] == ident:
                    break
        if reply[2]:
            raise CdpError(f"{command}: {reply[2].get('error')}: {reply[2].get('message')}")
        result = reply[3]
        return result.get("value", result) if isinstance(result, dict) and set(result) == {"value"} else result

    def marionette_in_window(self, context, command, **params):
        """A Marionette command in a tab: its window handle is the tab's
        BiDi context id."""
        with self.marionette_lock:
            if self.marionette_window != context:
                self.marionette("WebDriver:SwitchToWindow", handle=context, focus=False)
                self.marionette_window = context
            return self.marionette(command, **params)

    # BiDi.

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
            elif message.get("type") == "event":
                params = message.get("params", {})
                context = params.get("context") or params.get("source", {}).get("context")
                page = self.pages.get(context) if context else self.background
                if page is not None:
                    page._event(message["method"], params)
        for page in list(self.pages.values()):
            page._event("bidi.closed", {})

    def call(self, method, timeout=WAIT, **params):
        """Sends one BiDi command and returns its result once the browser answers."""
        answer = queue.Queue(1)
        with self.lock:
            self.next_id += 1
            ident = self.next_id
            self.pending[ident] = answer
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        try:
            reply = answer.get(timeout=timeout)
        except queue.Empty:
            with self.lock:
                self.pending.pop(ident, None)
            raise CdpError(f"{method}: no answer in {timeout:.0f} s") from None
        if reply.get("type") == "error":
            raise CdpError(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply.get("result", {})

    def open(self, url, width=800, height=600, scale=1, mobile=False, touch=False):
        """A new tab with its viewport set before the page loads, so the
        program opens at that size; returns its Page once the document is
        parsed. Firefox has no phone emulation: `mobile` is refused, and
        touch needs no switch (its touch actions are a touch screen's)."""
        if mobile:
            raise CdpError("Firefox has no mobile viewport emulation")
        context = self.call("browsingContext.create", type="tab", background=False)["context"]
        page = FirefoxPage(self, context)
        self.pages[context] = page
        page.set_viewport(width, height, scale)
        page.navigate(url)
        return page


class FirefoxPage(PageBase):
    """A tab: commands, events as they came, and the input a user gives."""

    real_touch = True
    CLOSED = "bidi.closed"

    def __init__(self, browser, context):
        self.browser, self.context = browser, context
        self._init_events()
        self.console = []  # (level, text); an uncaught exception is ("exception", text)
        self.requests = []  # every URL asked for, in order
        self.viewport = (800, 600, 1)

    def call(self, method, timeout=WAIT, **params):
        return self.browser.call(method, timeout=timeout, **params)

    def _event(self, method, params):
        if method == "log.entryAdded":
            level = "exception" if params.get("type") == "javascript" else params.get("level")
            self.console.append((level, params.get("text", "")))
        elif method == "network.beforeRequestSent":
            self.requests.append(params["request"]["url"])
        self._record(method, params)

    def close(self):
        self.browser.pages.pop(self.context, None)
        self.call("browsingContext.close", context=self.context)

    # The page.

    def navigate(self, url, wait="interactive"):
        mark = self.mark()
        self.call("browsingContext.navigate", context=self.context, url=url, wait=wait)
        return mark

    def reload(self):
        mark = self.mark()
        self.call("browsingContext.reload", context=self.context, ignoreCache=True, wait="interactive")
        return mark

    def add_preload_script(self, body):
        """Statements run in every new document of this tab before the
        page's own scripts."""
        self.call("script.addPreloadScript", functionDeclaration=f"() => {{ {body} }}", contexts=[self.context])

    def _script(self, expression, timeout):
        result = self.call("script.evaluate", timeout=timeout, expression=expression,
                           target={"context": self.context}, awaitPromise=True, resultOwnership="none",
                           serializationOptions={"maxDomDepth": 0})
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise CdpError(f"{expression[:200]!r} threw: {details.get('text')}")
        return result["result"]

    def evaluate(self, expression, timeout=WAIT):
        """The value of a JavaScript expression in the page (a promise is
        awaited), through JSON as cdp.py's returnByValue gives it."""
        value = self._script(f"(async () => JSON.stringify(await ({expression})))()", timeout)
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def elements(self, expression):
        """The elements an expression returns (an array), as references that
        Marionette takes too (BiDi's shared ids are WebDriver's element ids)."""
        value = self._script(expression, WAIT)
        return [item["sharedId"] for item in value.get("value", []) if item.get("type") == "node"]

    def set_viewport(self, width, height, scale=1, mobile=False, touch=False, angle=None):
        if mobile:
            raise CdpError("Firefox has no mobile viewport emulation")
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=scale)
        self.viewport = (width, height, scale)

    def perform(self, actions):
        self.call("input.performActions", context=self.context, actions=actions)

    def screenshot(self):
        """The viewport as the browser drew it, in device pixels, as a
        harness Shot (raw(x, y) -> (r, g, b))."""
        data = self.call("browsingContext.captureScreenshot", context=self.context, origin="viewport")["data"]
        return decode_png(data)

    def role_and_label(self, element):
        role = self.browser.marionette_in_window(self.context, "WebDriver:GetComputedRole", id=element)
        label = self.browser.marionette_in_window(self.context, "WebDriver:GetComputedLabel", id=element)
        return role or "", label or ""

    def property(self, element, name):
        return self.browser.marionette_in_window(self.context, "WebDriver:GetElementProperty", id=element, name=name)

    def requests_off(self, origin):
        import re
        return [url for url in self.requests
                if not (url.startswith(origin + "/") or url == origin or re.match(r"(data|blob|about):", url))]
