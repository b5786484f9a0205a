#!/usr/bin/python3
"""The web build's budgets, measured black-box in Debian's headless chromium
over the DevTools protocol (tests/web/cdp.py), against the site as
`scripts/web --serve` serves it. A benchmark: it prints figures beside
their budgets and judges nothing.

usage: bench/web_budgets.py [--url URL] [--runs N] [--stress N] [--markdown FILE]
       (without --url it runs `scripts/web --serve --port 0` and stops it at the end;
       --stress N runs `stress-ng --cpu N` alongside for the whole run; --help for more)
       It needs what `scripts/setup web-test` installs (chromium, python3-websocket,
       python3-pil), and stress-ng for --stress.

What it measures, each in a tab of a browser context of its own (no cache,
no service worker, no storage kept from an earlier visit), with the
browser's cache off:

  bytes        a first visit's responses as the browser received them: the
               encoded bytes of every response (Network.loadingFinished:
               headers and body), per file and in all, once as chromium asks
               (brotli), once asking for gzip only and once for no encoding.
  first paint  navigation (0 of performance.now()) to the animation frame in
               which the board's blue shows on Qt's canvas with nothing of
               the page's over it (the loading view gone), read by a script
               put in before the page's own; on 127.0.0.1, and over an
               emulated 9 Mbit/s link with a 40 ms round trip, the runs of
               the two interleaved. When the canvas had the board under the
               loading view, and when the wasm was in, are noted beside.
  click        a real mouse press on a legal cell (its pointerdown's
               timeStamp) to the animation frame in which the new disc's
               colour shows on the canvas at that cell, for every move of a
               named game of tests/games.txt played by clicks, the board
               found on the canvas from its blue. Each press comes at a
               random point of its frame (seeded), as a player's do. The
               same game on a bare canvas page that paints a press's disc in
               the very next frame is the floor: the browser's own share.
  memory       the byte length of the WebAssembly.Memory buffers the page
               instantiated with, after each move of that game.

The canvas is read after each frame's callbacks, from a task the frame
posts, so what Qt drew in that frame's callbacks counts for that frame.
The exit status is 0 unless the run itself broke."""

import argparse
import base64
import contextlib
import datetime
import os
import platform
import random
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from cdp import WAIT, Browser, CdpError, Page  # noqa: E402
from harness.form import BOARD, DISC_FILL, FormView, START  # noqa: E402
from harness.games import GAMES  # noqa: E402
from harness.model import Model  # noqa: E402

MB = 1_000_000
BUDGETS = {
    "bytes": 2.0 * MB,  # brotli as served; the aim is 1.5 MB
    "paint_local": 1000.0,  # ms
    "paint_link": 2500.0,  # ms
    "click": 16.0,  # ms: one frame
    "memory": 64 * 2**20,
}
# The emulated link: 9 Mbit/s each way and a 40 ms round trip.
LINK = {"offline": False, "latency": 40, "downloadThroughput": 9e6 / 8, "uploadThroughput": 9e6 / 8}
# What each first visit asks for (None: chromium's own Accept-Encoding), in
# the table's order.
ENCODINGS = {"raw": "identity", "gzip": "gzip, deflate", "br": None}

# A point inside a disc and clear of the single-move marker, which is drawn
# in the same colour at the cell's middle: 7 pixels in from the disc's left.
DISC_POINT = (12, 26)
CENTRE = 26
FRAME = 1 / 60  # seconds

# Put in before the page's own scripts. Each animation frame posts a task;
# the task runs once the frame's callbacks (Qt's drawing among them) are
# done, and reads the canvas for the frame that just ran.
PROBE = r"""(() => {
  const bench = window.__wixaBench = {painted: null, firstPaint: null, watch: null, hits: [], downs: [], frames: [],
                                      errors: []};
  let frameTs = 0;
  const channel = new MessageChannel();
  const host = () => document.getElementById('qt-shadow-container');
  const canvas = () => {
    const root = host() && host().shadowRoot;
    return root ? root.querySelector('div.qt-window canvas.qt-window-content') : null;
  };
  bench.canvas = canvas;
  // Eight pure blue pixels in a row on one of three rows across the canvas
  // (one of them misses the board's grid lines at any scale): the last of
  // them, in canvas pixels.
  const blueAt = (c, g) => {
    for (const f of [0.3, 0.5, 0.7]) {
      const y = Math.floor(c.height * f);
      const d = g.getImageData(0, y, c.width, 1).data;
      let run = 0;
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 255) { if (++run >= 8) return [i / 4, y]; } else run = 0;
      }
    }
    return null;
  };
  // Whether what lies on top at a canvas pixel is Qt's screen, and not a
  // view of the page's over it.
  const uncovered = (c, [x, y]) => {
    const r = c.getBoundingClientRect();
    const top = document.elementFromPoint(r.x + (x + 0.5) * r.width / c.width, r.y + (y + 0.5) * r.height / c.height);
    const h = host();
    return !!top && top !== document.body && top !== document.documentElement
      && (top === h || h.contains(top) || top.contains(h));
  };
  channel.port1.onmessage = () => {
    const c = canvas();
    if (!c || !c.width || !c.height) return;
    try {
      const g = c.getContext('2d');
      if (!g) { if (!bench.errors.length) bench.errors.push('the canvas has no 2d context'); return; }
      if (bench.firstPaint === null) {
        const blue = blueAt(c, g);
        if (blue) {
          if (bench.painted === null) bench.painted = {frame: frameTs, seen: performance.now()};
          if (uncovered(c, blue)) bench.firstPaint = {frame: frameTs, seen: performance.now(), painted: bench.painted};
        }
      }
      const w = bench.watch;
      if (w) {
        const d = g.getImageData(w.x, w.y, 1, 1).data;
        if (d[0] === w.rgb[0] && d[1] === w.rgb[1] && d[2] === w.rgb[2]) {
          const down = bench.downs[bench.downs.length - 1];
          bench.hits.push({id: w.id, frame: frameTs, seen: performance.now(), down,
                           frames: bench.frames.filter(ts => ts > down).length});
          bench.watch = null;
        }
      }
    } catch (e) {
      if (bench.errors.length < 10) bench.errors.push(String(e));
    }
  };
  const onFrame = ts => {
    frameTs = ts;
    bench.frames.push(ts);
    if (bench.frames.length > 240) bench.frames.splice(0, 120);
    requestAnimationFrame(onFrame);
    channel.port2.postMessage(0);
  };
  requestAnimationFrame(onFrame);
  addEventListener('pointerdown', e => { bench.downs.push(e.timeStamp); }, true);
  // The memory of every WebAssembly instance the page makes, imported or
  // exported.
  const memories = bench.memories = [];
  const collect = object => {
    for (const value of Object.values(object || {}))
      if (value instanceof WebAssembly.Memory && !memories.includes(value)) memories.push(value);
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    if (!original) continue;
    WebAssembly[name] = function (source, imports) {
      for (const space of Object.values(imports || {})) collect(space);
      return original.apply(this, arguments).then(result => {
        collect((result.instance || result).exports);
        return result;
      });
    };
  }
})()"""

# The canvas's place in the page and the bounding box of its pure blue
# pixels, in canvas pixels: the board's cells, inside its outer lines.
FIND_BOARD = r"""(() => {
  const c = window.__wixaBench.canvas();
  const r = c.getBoundingClientRect();
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let left = c.width, top = c.height, right = -1, bottom = -1;
  for (let y = 0; y < c.height; y++)
    for (let x = 0; x < c.width; x++) {
      const i = 4 * (y * c.width + x);
      if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 255) {
        if (x < left) left = x; if (x > right) right = x; if (y < top) top = y; if (y > bottom) bottom = y;
      }
    }
  return {width: c.width, height: c.height, css: [r.x, r.y, r.width, r.height], blue: [left, top, right, bottom],
          inner: [innerWidth, innerHeight], dpr: devicePixelRatio};
})()"""


# The floor for click to paint: a bare page laid out like Qt's, whose
# canvas shows the board at the form's place and draws a press's disc in
# the animation frame it asks for at once. What it takes is the browser's
# own share of the figure.
FLOOR = r"""<!doctype html><html><body style="margin:0;overflow:hidden"><div id="qt-shadow-container"></div><script>
WebAssembly.instantiate(new Uint8Array([0,97,115,109,1,0,0,0,5,4,1,0,128,2,7,5,1,1,109,2,0]));
const root = document.getElementById('qt-shadow-container').attachShadow({mode: 'open'});
root.innerHTML = '<div class="qt-window"><div><canvas class="qt-window-content"></canvas></div></div>';
const c = root.querySelector('canvas'), r = devicePixelRatio, W = innerWidth, H = innerHeight;
c.width = W * r; c.height = H * r; c.style.width = W + 'px'; c.style.height = H + 'px';
const g = c.getContext('2d'), k = Math.min(W / 427, H / 519);
const bx = Math.floor((W - Math.round(427 * k)) / 2) + Math.round(8 * k);
const by = Math.floor((H - Math.round(519 * k)) / 2) + Math.round(40 * k);
const D = e => Math.ceil(e * k * r - 1e-9), discs = [];
let side = 1;
const paint = () => {
  const x0 = bx * r, y0 = by * r;
  g.fillStyle = '#0000ff'; g.fillRect(x0, y0, D(403), D(403)); g.fillStyle = '#000000';
  for (let i = 0; i <= 8; i++) {
    g.fillRect(x0 + D(50 * i), y0, D(50 * i + 3) - D(50 * i), D(403));
    g.fillRect(x0, y0 + D(50 * i), D(403), D(50 * i + 3) - D(50 * i));
  }
  for (const [col, row, s] of discs) {
    g.fillStyle = s < 0 ? '#00ff00' : '#ffffff'; g.beginPath();
    g.arc(x0 + D(50 * col + 26.5), y0 + D(50 * row + 26.5), 21.5 * k * r, 0, 7); g.fill();
  }
};
requestAnimationFrame(paint);
c.addEventListener('pointerdown', e => {
  const col = Math.floor((e.clientX - bx) / k / 50), row = Math.floor((e.clientY - by) / k / 50);
  if (row < 0) discs.push([3, 3, -1], [4, 4, -1], [3, 4, 1], [4, 3, 1]);
  else discs.push([col, row, side = -side]);
  requestAnimationFrame(paint);
});
</script></body></html>"""

# Whether the page registered a service worker, once that worker is active.
WORKER_READY = """(async () => {
  if (!navigator.serviceWorker || !(await navigator.serviceWorker.getRegistration())) return false;
  await navigator.serviceWorker.ready;
  return true;
})()"""


class BenchError(Exception):
    pass


def log(text):
    print(text, file=sys.stderr, flush=True)


# --- the browser ---------------------------------------------------------------

class Tab(Page):
    """A page, and the workers it starts (its service worker above all), each
    attached as it starts and held until its network is watched, so their
    requests count with the page's."""

    def __init__(self, browser, target, session_id):
        super().__init__(browser, target, session_id)
        self.workers = []
        self.link = self.encoding = None
        self.cache_off = True

    def _event(self, method, params):
        if method == "Target.attachedToTarget":
            worker = Page(self.browser, params["targetInfo"]["targetId"], params["sessionId"])
            worker.kind = params["targetInfo"].get("type")
            self.browser.sessions[worker.session_id] = worker
            self.workers.append(worker)
            # This is the thread that reads the browser's answers: the
            # commands go from another.
            threading.Thread(target=self._watch, args=(worker, params.get("waitingForDebugger")),
                             daemon=True).start()
        super()._event(method, params)

    def _watch(self, worker, waiting):
        # A worker held at its start answers nothing until it runs, and it
        # takes the commands sent before it runs first: they are sent
        # without waiting for their answers (a timeout of 0 returns at once),
        # and then it is let run.
        commands = [("Network.enable", {})]
        if self.link:
            commands.append(("Network.emulateNetworkConditions", self.link))
        if self.encoding:
            commands.append(("Network.setExtraHTTPHeaders", {"headers": {"Accept-Encoding": self.encoding}}))
        if self.cache_off:
            commands.append(("Network.setCacheDisabled", {"cacheDisabled": True}))
        for method, params in commands:
            try:
                worker.call(method, timeout=0 if waiting else WAIT, **params)
            except CdpError:
                pass
        if waiting:
            worker.call("Runtime.runIfWaitingForDebugger")


def fresh_tab(browser, url, width, height, scale, link=None, encoding=None, cache_off=True):
    """A tab in a browser context of its own (an empty cache, no worker, no
    storage), set up before it navigates: the probe in, the cache off
    unless asked, the link emulated, Accept-Encoding set."""
    context = browser.call("Target.createBrowserContext", disposeOnDetach=True)["browserContextId"]
    target = browser.call("Target.createTarget", url="about:blank", browserContextId=context)["targetId"]
    session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
    page = Tab(browser, target, session)
    page.context = context
    browser.sessions[session] = page
    page.enable()
    page.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True)
    page.set_viewport(width, height, scale)
    page.link, page.encoding, page.cache_off = link, encoding, cache_off
    page.call("Network.setCacheDisabled", cacheDisabled=cache_off)
    if link:
        page.call("Network.emulateNetworkConditions", **link)
    if encoding:
        page.call("Network.setExtraHTTPHeaders", headers={"Accept-Encoding": encoding})
    page.call("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
    page.navigate(url)
    return page


def close_tab(page):
    for worker in page.workers:
        page.browser.sessions.pop(worker.session_id, None)
    page.close()
    try:
        page.browser.call("Target.disposeBrowserContext", browserContextId=page.context)
    except CdpError:
        pass  # gone with its last tab


def bench_state(page, field):
    return page.evaluate(f"window.__wixaBench && window.__wixaBench.{field}")


def responses(page):
    """Every response of the tab and its workers so far: url, status,
    encoding, the bytes received (headers and body as encoded), the body's
    decoded size, and who asked (the page, or a worker's kind)."""
    found = []
    for source in [page] + page.workers:
        found += source_responses(source, getattr(source, "kind", "page"))
    return found


def source_responses(page, who):
    seen = {}
    for method, params in list(page.events):
        rid = params.get("requestId")
        if method == "Network.requestWillBeSent":
            seen.setdefault(rid, {"url": params["request"]["url"], "done": False, "decoded": 0, "who": who})
        elif rid in seen:
            entry = seen[rid]
            if method == "Network.responseReceived":
                response = params["response"]
                headers = {k.lower(): v for k, v in response.get("headers", {}).items()}
                entry.update(status=response.get("status"), encoding=headers.get("content-encoding", ""),
                             headers_bytes=response.get("encodedDataLength", 0),
                             from_cache=response.get("fromDiskCache") or response.get("fromServiceWorker"))
            elif method == "Network.dataReceived":
                entry["decoded"] += params.get("dataLength", 0)
            elif method == "Network.loadingFinished":
                entry.update(done=True, received=params.get("encodedDataLength", 0))
            elif method == "Network.loadingFailed":
                entry.update(done=True, failed=params.get("errorText"), received=0)
    return [e for e in seen.values() if not e["url"].startswith(("data:", "blob:"))]


@contextlib.contextmanager
def saying_why(page):
    """A wait that fails says what the page said last: a page that broke
    while loading tells it on its console."""
    try:
        yield
    except CdpError as error:
        said = "; ".join(f"{level}: {text[:300]}" for level, text in page.console[-3:])
        raise BenchError(f"{error} ({said or 'nothing on the console'})") from None


def visit(browser, url, args, link=None, encoding=None, cache_off=True, worker=False):
    """One first visit: its first paint and its responses, once the page has
    loaded, painted the board and has no request in flight, and with
    `worker` once the service worker it registered is active and done."""
    page = fresh_tab(browser, url, args.width, args.height, args.scale, link, encoding, cache_off)
    try:
        timeout = 120 if link else 60
        with saying_why(page):
            page.wait_event("Page.loadEventFired", timeout=timeout)
            paint = page.wait_for(lambda: bench_state(page, "firstPaint"), "the board's first paint", timeout=timeout)
            page.wait_for(lambda: all(r["done"] for r in responses(page)), "every response to finish", timeout=timeout)
            # A service worker that the page registered fetches what it keeps
            # while it installs: those bytes are the first visit's too.
            if worker and page.evaluate(WORKER_READY, timeout=timeout):
                page.wait_for(lambda: all(r["done"] for r in responses(page)), "the worker's responses to finish",
                              timeout=timeout)
        page.next_frame()
        errors = bench_state(page, "errors")
        if errors:
            raise BenchError(f"the probe failed: {errors}")
        # When the program's WebAssembly was in, on the same clock.
        paint["wasm_in"] = page.evaluate(
            "Math.max(0, ...performance.getEntriesByType('resource')"
            ".filter(e => /\\.wasm(\\?|$)/.test(e.name)).map(e => e.responseEnd))")
        return {"paint": paint, "responses": responses(page), "console": page.console_errors()}
    finally:
        close_tab(page)


# --- one game by clicks ---------------------------------------------------------

class Board:
    """Where the board lies on the canvas, found from its blue cells, and
    where a design pixel of the board is on the canvas and in the page."""

    def __init__(self, found, predicted):
        self.found = found
        left, top, right, bottom = found["blue"]
        if right < left:
            raise BenchError("no blue board on the canvas")
        # Inside the outer lines the blue spans design pixels 3 to 399.
        self.kr = (right + 1 - left) / 397
        self.kr_y = (bottom + 1 - top) / 397
        if abs(self.kr - self.kr_y) > 0.02 * self.kr:
            raise BenchError(f"the blue on the canvas is no square board: {found['blue']}")
        self.origin = (left - 3 * self.kr, top - 3 * self.kr)
        x, y, css_width, _ = found["css"]
        self.css_corner = (x, y)
        self.device_per_css = found["width"] / css_width
        self.predicted = predicted

    def canvas_point(self, x, y):
        """The canvas pixel under the middle of design pixel (x, y) of the board."""
        return int(self.origin[0] + (x + 0.5) * self.kr), int(self.origin[1] + (y + 0.5) * self.kr)

    def css_point(self, x, y):
        cx, cy = self.canvas_point(x, y)
        return (self.css_corner[0] + (cx + 0.5) / self.device_per_css,
                self.css_corner[1] + (cy + 0.5) / self.device_per_css)

    def cell_css(self, column, row):
        return self.css_point(50 * column + CENTRE, 50 * row + CENTRE)

    def disc_pixel(self, column, row):
        return self.canvas_point(50 * column + DISC_POINT[0], 50 * row + DISC_POINT[1])

    def describe(self):
        view = self.predicted
        px, py = view.board_device_origin()
        return (f"board on the canvas at ({self.origin[0]:.1f}, {self.origin[1]:.1f}), {self.kr:.4g} canvas pixels "
                f"a design pixel; the form's fill predicts ({px}, {py}) and {view.k * view.ratio:.4g}")


def timed_press(page, css, pixel, rgb, ident, phase):
    """Moves the pointer to css, lets a frame pass, sets the watch on the
    canvas pixel and presses there: the hit once the colour shows. The
    press comes `phase` seconds into a frame: a player's press falls
    anywhere in one, and a press sent right after a frame would wait
    nearly a whole frame for the next."""
    page.move(*css)
    page.next_frame()
    page.evaluate(f"window.__wixaBench.watch = {{id: {ident}, x: {pixel[0]}, y: {pixel[1]}, rgb: {list(rgb)}}}")
    time.sleep(phase)
    page.buttons = 1
    page.mouse("mousePressed", *css, "left", clicks=1)
    page.buttons = 0
    page.mouse("mouseReleased", *css, "left", clicks=1)
    hit = page.wait_for(lambda: next((h for h in bench_state(page, "hits") if h["id"] == ident), None),
                        f"the colour {rgb} at canvas pixel {pixel}")
    return hit


def memory_reader(page):
    """A function giving the sizes of the page's WebAssembly memories, as
    the probe caught them when the page made its instance. (chromium's
    Runtime.queryObjects would find them on the heap, but on this page it
    never answers, and the renderer stops answering anything after it.)"""
    def sizes():
        return page.evaluate("window.__wixaBench.memories.map(m => m.buffer.byteLength)")
    if not sizes():
        raise BenchError("the page made no WebAssembly.Memory that the probe saw")
    return sizes


def play_game(browser, url, args):
    """The game by clicks on the page at url: every press's time to its
    disc, and the memory after each move."""
    name = args.game
    moves = GAMES[name]
    page = fresh_tab(browser, url, args.width, args.height, args.scale)
    try:
        with saying_why(page):
            page.wait_for(lambda: bench_state(page, "firstPaint"), "the board's first paint", timeout=60)
        page.next_frame()
        found = page.evaluate(FIND_BOARD)
        view = FormView(tuple(found["inner"]), found["dpr"])
        board = Board(found, view)
        log(f"  {board.describe()}")
        sizes = memory_reader(page)
        memory = [("loaded", sizes())]
        model = Model()
        model.start()
        # スタート, to the start position's green disc at d4.
        start_css = board.css_point(START[0] - BOARD[0] + START[2] / 2, START[1] - BOARD[1] + START[3] / 2)
        phases = random.Random(args.seed)
        start_hit = timed_press(page, start_css, board.disc_pixel(3, 3), DISC_FILL[-1], 0,
                                phases.uniform(0, FRAME))
        memory.append(("started", sizes()))
        clicks = []
        for number, (column, row) in enumerate(moves, 1):
            side = model.turn
            if model.play(column, row) is not False:
                raise BenchError(f"{name}: move {number} is no legal move, or a pass follows it")
            hit = timed_press(page, board.cell_css(column, row), board.disc_pixel(column, row),
                              DISC_FILL[side], number, phases.uniform(0, FRAME))
            clicks.append(hit)
            memory.append((f"move {number}", sizes()))
        page.next_frame()
        memory.append(("end", sizes()))
        errors = bench_state(page, "errors")
        if errors:
            raise BenchError(f"the probe failed: {errors}")
        frames = bench_state(page, "frames")
        period = statistics.median(b - a for a, b in zip(frames, frames[1:])) if len(frames) > 2 else None
        return {"start": start_hit, "clicks": clicks, "memory": memory, "frame_period": period,
                "console": page.console_errors(), "board": board}
    finally:
        close_tab(page)


# --- the site and the machine ---------------------------------------------------

class Server:
    """The site served by a command that prints its address."""

    def __init__(self, command, out):
        self.log_path = out / "serve.log"
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        cwd=ROOT, start_new_session=True)
        self.url = None
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            found = re.search(r"https?://127\.0\.0\.1:\d+/?\S*", line)
            if found:
                self.url = found[0]
                break
        if self.url is None:
            raise BenchError(f"{' '.join(command)} printed no address; see {self.log_path}")

    def stop(self):
        # Its own process group: the serving Python under the script goes too.
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()


def machine():
    model = ""
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    return f"{os.cpu_count()} CPUs ({model or platform.machine()})"


# --- the figures ------------------------------------------------------------------

def ms(value):
    return f"{value:.0f} ms" if value >= 100 else f"{value:.1f} ms"


def mb(value):
    return f"{value / MB:.2f} MB"


def mib(value):
    return f"{value / 2**20:.1f} MiB"


def verdict(value, budget):
    return "within" if value <= budget else "OVER"


def site_path(url, base):
    path = url[len(base):].split("?")[0].split("#")[0] if url.startswith(base) else url
    return path or "index.html"


def file_name(response, base):
    """A response's file in the site, and who asked for it if not the page."""
    who = response["who"]
    return site_path(response["url"], base) + ("" if who == "page" else f" ({who.replace('_', ' ')})")


def on_disk(files, site):
    """The served files' sizes in the built site: each file, its .gz and its
    .br (the file itself where it has no such copy)."""
    if not site.is_dir():
        return None
    sizes = {"raw": 0, "gzip": 0, "br": 0}
    for path in files:
        file = site / path
        if not file.is_file():
            continue
        raw = file.stat().st_size
        sizes["raw"] += raw
        for encoding, suffix in (("gzip", ".gz"), ("br", ".br")):
            packed = file.with_name(file.name + suffix)
            sizes[encoding] += packed.stat().st_size if packed.is_file() else raw
    return sizes


def report(results, args, base):
    lines = []
    out = lines.append
    out(f"wixa web budgets, {results['date']}")
    out(f"machine: {results['machine']}; {results['chromium']}; load {results['load']}"
        + (f"; alongside: stress-ng --cpu {args.stress}" if args.stress else ""))
    out(f"site: {base}; viewport {args.width}x{args.height} at {args.scale}x; {args.runs} runs of each first paint")
    out("")

    # Bytes, per file, in each encoding.
    visits = results["bytes"]
    files = {}
    for encoding, data in visits.items():
        for r in data["responses"]:
            files.setdefault(file_name(r, base), {})[encoding] = r
    width = max([28] + [len(name) for name in files])
    out("first visit (a fresh profile), bytes received per file: headers and body as encoded, and how each came")
    out(f"  {'file':<{width}} {'raw':>16} {'gzip':>16} {'brotli':>16}")
    totals = {e: 0 for e in ENCODINGS}
    for path in sorted(files, key=lambda p: -max(r.get("received", 0) for r in files[p].values())):
        row = files[path]
        cells = []
        for encoding in ENCODINGS:
            r = row.get(encoding)
            value = r.get("received", 0) if r else 0
            totals[encoding] += value
            how = "304" if r and r.get("status") == 304 else (r.get("encoding") or "none")[:4] if r else ""
            cells.append(f"{value:>11,} {how:<4}" if r else f"{'-':>16}")
        out(f"  {path:<{width}} {' '.join(cells)}")
    out(f"  {'all':<{width}} {totals['raw']:>11,}      {totals['gzip']:>11,}      {totals['br']:>11,}")
    if any(r["who"] != "page" and r.get("encoding") not in ("", None, "identity")
           for r in visits["raw"]["responses"]):
        out("  (a service worker's own requests go with chromium's Accept-Encoding whatever the visit asks for)")
    disk = on_disk(files, Path(args.site))
    if disk:
        out(f"  {'on disk, bodies only':<{width}} {disk['raw']:>11,}      {disk['gzip']:>11,}      {disk['br']:>11,}"
            f"  ({args.site})")
    by_page = sum(r.get("received", 0) for r in visits["br"]["responses"] if r["who"] == "page")
    cache_off = results["bytes_cache_off"]["responses"]
    cache_off_total = sum(r.get("received", 0) for r in cache_off)
    out("")

    paints = results["paints"]
    clicks = [h["frame"] - h["down"] for h in results["game"]["clicks"]]
    seen = [h["seen"] - h["down"] for h in results["game"]["clicks"]]
    floor = [h["frame"] - h["down"] for h in results["floor"]["clicks"]]

    def in_frame(n):
        """How many discs showed in the nth frame begun after their press
        (0: the one under way, whose callbacks had not yet run; 3: any later)."""
        return sum(min(h["frames"], 3) == n for h in results["game"]["clicks"])
    memory = results["game"]["memory"]
    total_memory = [sum(m) for _, m in memory]
    rows = [
        ("first visit, brotli as served", mb(totals["br"]), f"<= {mb(BUDGETS['bytes'])} (aim 1.50 MB)",
         verdict(totals["br"], BUDGETS["bytes"]),
         f"the page's own requests {mb(by_page)}, its worker's {mb(totals['br'] - by_page)}; gzip {mb(totals['gzip'])}, "
         f"raw {mb(totals['raw'])}; brotli with the cache off {mb(cache_off_total)}"),
    ]
    for key, label in (("local", "first paint, 127.0.0.1, cache off"), ("link", "first paint, 9 Mbit/s, 40 ms RTT")):
        frames = [p["frame"] for p in paints[key]]
        budget = BUDGETS[f"paint_{key}"]
        rows.append((label, f"median {ms(statistics.median(frames))}, worst {ms(max(frames))}",
                     f"<= {ms(budget)}", verdict(max(frames), budget),
                     f"runs: {', '.join(f'{v:.0f}' for v in frames)}; drawn under the loading view from: "
                     f"median {ms(statistics.median(p['painted']['frame'] for p in paints[key]))}; "
                     f"the wasm in by: median {ms(statistics.median(p['wasm_in'] for p in paints[key]))}"))
    rows.append(("click to paint (%d moves)" % len(clicks),
                 f"median {ms(statistics.median(clicks))}, worst {ms(max(clicks))}", f"<= {ms(BUDGETS['click'])}",
                 verdict(max(clicks), BUDGETS["click"]),
                 f"shown in the frame under way at the press {in_frame(0)} times, the first after it {in_frame(1)}, "
                 f"the second {in_frame(2)}, later {in_frame(3)}; best {ms(min(clicks))}; "
                 f"seen after the frame: median {ms(statistics.median(seen))}, worst {ms(max(seen))}; "
                 f"frame period {ms(results['game']['frame_period'] or 0)}; "
                 f"スタート {ms(results['game']['start']['frame'] - results['game']['start']['down'])}; "
                 f"the floor (a bare canvas page): median {ms(statistics.median(floor))}, worst {ms(max(floor))}, "
                 f"{sum(h['frames'] > 1 for h in results['floor']['clicks'])} not in the first frame"))
    rows.append((f"wasm memory through {args.game}",
                 f"start {mib(total_memory[0])}, max {mib(max(total_memory))}, end {mib(total_memory[-1])}",
                 f"<= {mib(BUDGETS['memory'])}", verdict(max(total_memory), BUDGETS["memory"]),
                 f"{len(memory[0][1])} memory object(s), {len(memory) - 1} samples"))
    width = max(len(r[0]) for r in rows)
    figure_width = max(len(r[1]) for r in rows)
    budget_width = max(len(r[2]) for r in rows)
    out(f"{'figure':<{width}}  {'measured':<{figure_width}}  {'budget':<{budget_width}}  verdict  notes")
    for label, figure, budget, mark, notes in rows:
        out(f"{label:<{width}}  {figure:<{figure_width}}  {budget:<{budget_width}}  {mark:<7}  {notes}")
    console = results["console"]
    if console:
        out("")
        out(f"console errors seen ({len(console)}), first: {console[0]}")
    text = "\n".join(lines)
    markdown = ["| figure | measured | budget | |", "|---|---|---|---|"]
    markdown += [f"| {label} | {figure} | {budget} | {mark} |" for label, figure, budget, mark, _ in rows]
    return text, "\n".join(markdown)


def games_without_a_pass():
    """The named games in which every move is followed by the other side's:
    no notice to answer between two presses."""
    names = []
    for name, moves in GAMES.items():
        model = Model()
        model.start()
        if all(model.play(column, row) is False for column, row in moves):
            names.append(name)
    return sorted(names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--url", help="the site's address, if already served")
    parser.add_argument("--serve", default="scripts/web --serve --port 0", help="the command that serves the site")
    parser.add_argument("--runs", type=int, default=7, help="first paints of each kind")
    parser.add_argument("--game", default="FullBoard", choices=games_without_a_pass(),
                        help="the game played by clicks")
    parser.add_argument("--width", type=int, default=1280)
    parser.add_argument("--height", type=int, default=800)
    parser.add_argument("--scale", type=float, default=1, help="the device pixel ratio")
    parser.add_argument("--seed", type=int, default=1, help="of the presses' places in their frames")
    parser.add_argument("--stress", type=int, default=0, metavar="N", help="run stress-ng --cpu N alongside")
    parser.add_argument("--out", default=str(ROOT / "build" / "web-bench"), help="logs")
    parser.add_argument("--site", default=str(ROOT / "build" / "web"),
                        help="the built site the served one is compared with on disk")
    parser.add_argument("--markdown", help="also write the table as Markdown to this file")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)

    server = stress = None
    try:
        server = None if args.url else Server(shlex.split(args.serve), out)
        url = args.url or server.url
        base = url if url.endswith("/") else url.rsplit("/", 1)[0] + "/"
        if args.stress:
            if not shutil.which("stress-ng"):
                raise BenchError("--stress needs stress-ng (Debian's package stress-ng)")
            stress = subprocess.Popen(["stress-ng", "--cpu", str(args.stress), "--quiet"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        results = {"date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                   "machine": machine(), "load": " ".join(f"{v:.1f}" for v in os.getloadavg()), "console": []}
        with Browser(out) as browser:
            results["chromium"] = browser.call("Browser.getVersion")["product"]
            log(f"web budgets: {url} in {results['chromium']}")
            results["bytes"] = {}
            # The bytes of a first visit: a fresh profile's, whose cache is
            # empty; the cache stays on, as a visitor's does, so that a
            # service worker keeping the files it was just sent asks the host
            # again (and hears "not modified") instead of fetching each anew.
            for encoding, header in ENCODINGS.items():
                log(f"  a first visit, {encoding}")
                results["bytes"][encoding] = visit(browser, url, args, encoding=header, cache_off=False, worker=True)
            log("  a first visit, brotli, the cache off")
            results["bytes_cache_off"] = visit(browser, url, args, worker=True)
            results["paints"] = {"local": [], "link": []}
            for run in range(args.runs):
                for key, link in (("local", None), ("link", LINK)):
                    result = visit(browser, url, args, link=link)
                    results["paints"][key].append(result["paint"])
                    results["console"] += result["console"]
                    log(f"  first paint {run + 1}, {key}: {result['paint']['frame']:.0f} ms")
            log(f"  {args.game} by clicks")
            results["game"] = play_game(browser, url, args)
            results["console"] += results["game"]["console"]
            log(f"  {args.game} by clicks on a bare canvas page, the floor")
            results["floor"] = play_game(browser, "data:text/html;base64," + base64.b64encode(FLOOR.encode()).decode(),
                                         args)
        text, markdown = report(results, args, base)
        print(text)
        if args.markdown:
            Path(args.markdown).write_text(f"{results['date']}, {results['machine']}, {results['chromium']}"
                                           + (f", stress-ng --cpu {args.stress}" if args.stress else "")
                                           + "\n\n" + markdown + "\n")
        return 0
    except (BenchError, CdpError) as error:
        log(f"web budgets: the run broke: {error}")
        return 1
    finally:
        if stress is not None:
            os.killpg(stress.pid, signal.SIGTERM)
            stress.wait()
        if server is not None:
            server.stop()


if __name__ == "__main__":
    sys.exit(main())
