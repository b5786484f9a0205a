#!/usr/bin/python3
"""wixa as an installed web app, black-box in Debian's headless chromium over
the DevTools protocol (cdp.py), with the browser's real input events. Each
test serves the site itself, with packaging/web/serve.py's handler, on a
port of its own: a fresh origin, with no worker or cache of another test's.

  install   served from a folder of a host: chromium finds no installability
            error; the manifest's name, display, colours, start URL and scope
            (the folder); each icon at its stated size, the maskable one
            opaque with its discs inside the safe circle, the Apple touch
            icon opaque
  close     閉じる in an installed app's window (display-mode standalone)
            closes the window
  offline   after one visit the worker holds every file of the site and
            nothing else is stored; with the host stopped, the HTTP cache
            emptied and the network off, the page loads and a game plays
  update    two builds that differ in a mark in each file the page loads
            (the page, the scripts, the WebAssembly): while the first's page
            plays, the second is fetched and waits; the game plays on in the
            same document; the visit after the first's pages are gone is the
            second's, every file; a torn upload (one file of another build)
            is refused whole, and the build before it stays
  unload    a reload, a navigation away and a closed tab ask first
            (beforeunload) only while a game is under way: not before
            スタート, not before the first move, not after the result, not
            after 閉じる; answered "stay", the game is still there
  policy    the host's headers: the Content-Security-Policy (no unsafe-eval,
            no unsafe-inline, wasm-unsafe-eval for the page alone), types,
            no-cache and 304s; in the page, through a game with a pass, not
            one violation, while eval and an injected script are refused
  devices   a phone at ratio 2 and a tablet at ratios 2 and 3, played by
            touch, turned mid-game and back: the game kept, the whole form
            inside the page, the grid at the screen's resolution

After every test: no console error, and no request off the site's origin.

    tests/web/test_app.py [--site build/web] [--out DIR] [TEST...]
"""

import argparse
import base64
import http.server
import io
import json
import re
import shutil
import sys
import threading
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[0] / "e2e"))
sys.path.insert(0, str(ROOT / "packaging" / "web"))
import serve  # noqa: E402
import web_app  # noqa: E402
from cdp import Browser, CdpError  # noqa: E402
from harness.form import CLOSE, FORM, START, TITLE  # noqa: E402
from harness.games import GAMES, GREEN_PASSES, WHITE_WIPED_OUT  # noqa: E402
from harness.processes import Failure, log, wait_for  # noqa: E402
from harness.screenshots import seen_board  # noqa: E402
from test_web import Run, expect_whole_form, run_test  # noqa: E402
from web_player import WebPlayer  # noqa: E402
from web_session import WebSession  # noqa: E402

# The page and the files it loads to run the program: what a build mark is
# put in, and what must all come from one build.
LOADED = ("index.html", "qtloader.js", "wixa.js", "app.js", "wixa.wasm")
WASM_MARK_SECTION = b"wixa test build"

VIOLATIONS = r"""(() => {
  const seen = [];
  Object.defineProperty(window, "__testViolations", {value: seen});
  document.addEventListener("securitypolicyviolation",
    e => seen.push(`${e.effectiveDirective} ${e.blockedURI} ${e.sample}`), true);
})()"""


# --- the host ------------------------------------------------------------------

# What a test makes a worker report on purpose (a refused install). A
# worker lives on past its test, and its report may come after the test.
EXPECTED_WORKER_ERRORS = []


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that stops a download (a refused install does) is no fault of the host's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Host:
    """A site folder served on 127.0.0.1 under `folder` (/ or a path such as
    /games/wixa/) by serve.py's handler, as a static host serves it. The
    folder served can be swapped, as a new build is put on a host, and the
    host stopped."""

    def __init__(self, site, folder="/"):
        self.site, self.folder = Path(site), folder
        self.asked = []  # every path asked for, in order
        self.sent = []  # (path, status) of every answer
        host = self

        class Handler(serve.SiteHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(host.site), **kwargs)

            def site_path(self):
                path = super().site_path()
                return "/" + path[len(host.folder):] if path.startswith(host.folder) else "/.not-the-site"

            def send_response(self, code, message=None):
                host.sent.append((self.site_path(), code))
                super().send_response(code, message)

            def translate_path(self, path):
                host.asked.append(path)
                return str(host.site) + self.site_path()

        self.server = QuietServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.url = self.origin + folder

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.thread.join(10)
            self.server = None


class App:
    """What a test has: the browser, the built site, the output folder, and
    the hosts and tabs it opened (each checked and closed after it)."""

    def __init__(self, browser, site, out):
        self.browser, self.site, self.out = browser, Path(site), Path(out)
        self.hosts, self.runs = [], []

    def serve(self, site=None, folder="/"):
        host = Host(site or self.site, folder)
        self.hosts.append(host)
        return host

    def run(self, host):
        run = Run(self.browser, host.url, self.out, argparse.Namespace())
        self.runs.append(run)
        return run

    def tab(self, host, name, offline=False, width=427, height=519, scale=1, mobile=False, touch=False, scripts=(),
            alone=False):
        """A tab that visits the host's site: its worker's events watched
        from before the navigation, the network off first if asked; returns
        once the form is laid out."""
        run = self.runs[-1] if self.runs and self.runs[-1].url == host.url else self.run(host)
        s = WebSession(self.browser, "about:blank", self.out, name, width, height, scale, mobile=mobile, touch=touch)
        s.__enter__()
        run.sessions.append(s)
        s.open()
        for script in (VIOLATIONS, *scripts):
            s.page.call("Page.addScriptToEvaluateOnNewDocument", source=script)
        s.page.call("ServiceWorker.enable")
        if offline:
            # Nothing the browser kept of an earlier visit answers but the worker.
            s.page.call("Network.clearBrowserCache")
            s.page.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                        uploadThroughput=-1)
        s.url = host.url
        if alone:
            # The page alone in its window's history, as in a window opened
            # at the page (an installed app's): the tab's blank page replaced.
            s.visit = s.page.mark()
            s.page.evaluate(f"location.replace({json.dumps(host.url)})")
            s.page.wait_event("Page.frameNavigated", lambda p: p["frame"]["url"] == host.url, since=s.visit)
        else:
            s.visit = s.page.navigate(host.url)
        s.wait_laid_out(f"wixa to show its form ({name})")
        return s

    def finish(self):
        problems = []
        for worker in getattr(self.browser, "workers", []):
            worker.console = [(level, text) for level, text in worker.console
                              if not any(expected in text for expected in EXPECTED_WORKER_ERRORS)]
        for run in self.runs:
            problems += run.check_pages()
            run.close_sessions()
        for host in self.hosts:
            host.stop()
        self.runs, self.hosts = [], []
        return problems


# --- what the browser did ------------------------------------------------------

def worker_ready(s):
    """Waits for the page's worker to be active (every file copied); the
    caches of the origin, each with the site paths it holds."""
    s.page.evaluate("navigator.serviceWorker.ready.then(() => true)")
    return s.page.evaluate("""caches.keys().then(names => Promise.all(names.map(name =>
        caches.open(name).then(cache => cache.keys()).then(keys => [name, keys.map(r => r.url)]))))""")


def worker_ready_caches(s):
    return s.page.evaluate("""caches.keys().then(names => Promise.all(names.map(name =>
        caches.open(name).then(cache => cache.keys()).then(keys => [name, keys.map(r => r.url)]))))""")


def expect_site_kept(caches, host, site):
    """The origin's caches (as worker_ready returns them) are the worker's
    one, holding every file of the site and nothing else; returns its name
    and the site's files."""
    files = site_files(site)
    if len(caches) != 1:
        raise Failure(f"the origin has caches {[name for name, _ in caches]}, expected the worker's one")
    name, urls = caches[0]
    kept = sorted(url[len(host.url):] for url in urls)
    if kept != files:
        raise Failure(f"the worker keeps {kept}, the site's files are {files}")
    return name, files


def site_files(site):
    """Every file of a built site a browser may ask for: all but the
    compressed copies (sent for the plain names), the host's settings and
    the worker's own script."""
    return sorted(str(p.relative_to(site)) for p in Path(site).rglob("*")
                  if p.is_file() and p.suffix not in (".br", ".gz") and p.name not in ("_headers", "sw.js"))


def versions(page):
    """The service worker versions chromium told of on this tab, each as it
    was last told: versionId -> its fields (status, controlledClients...)."""
    seen = {}
    for method, params in list(page.events):
        if method == "ServiceWorker.workerVersionUpdated":
            for version in params["versions"]:
                seen[version["versionId"]] = version
    return seen


def wait_version(page, what, test):
    """Waits for a worker version of which test(version) holds; returns it."""
    def found():
        return next((v for v in versions(page).values() if test(v)), None)
    version = found()
    mark = 0
    while version is None:
        page.wait_event("ServiceWorker.workerVersionUpdated", since=mark)
        mark = page.mark()
        version = found()
    return version


def responses(page, since):
    """The site's responses on a tab since an event mark, by file name:
    (requestId, response)."""
    found = {}
    for method, params in page.events[since:]:
        if method == "Network.responseReceived":
            name = re.sub(r"[?#].*", "", params["response"]["url"]).rsplit("/", 1)[-1] or "index.html"
            found[name] = (params["requestId"], params["response"])
    return found


def body(page, request_id):
    page.wait_event("Network.loadingFinished", lambda p: p["requestId"] == request_id)
    answer = page.call("Network.getResponseBody", requestId=request_id)
    return base64.b64decode(answer["body"]) if answer["base64Encoded"] else answer["body"].encode()


def marks_loaded(s):
    """The build mark of each file the page loaded, and whether each came
    from the worker."""
    got = responses(s.page, s.visit)
    missing = [name for name in LOADED if name not in got]
    if missing:
        raise Failure(f"the page loaded no {missing}")
    marks = {}
    for name in LOADED:
        request_id, response = got[name]
        data = body(s.page, request_id)
        found = re.search(rb"wixa test build (v\d)", data[-200:])
        marks[name] = (found[1].decode() if found else None, response.get("fromServiceWorker", False))
    return marks


def expect_build(s, mark, from_worker=True):
    marks = marks_loaded(s)
    wrong = {name: got for name, got in marks.items() if got != (mark, from_worker)}
    if wrong:
        raise Failure(f"{s.name}: expected every file of build {mark}"
                      f"{' from the worker' if from_worker else ''}, got {wrong}")
    log(f"  {s.name}: every file of build {mark}{' from the worker' if from_worker else ''}")


def marked_build(site, target, mark):
    """A copy of the built site with `mark` in each file the page loads (a
    comment, and a custom section of the WebAssembly, which the program
    ignores) and its worker written anew for it, as the build writes it;
    without compressed copies, so the host sends what was marked."""
    shutil.copytree(site, target, ignore=shutil.ignore_patterns("*.br", "*.gz"))
    text = f"wixa test build {mark}"
    with open(target / "index.html", "a", encoding="utf-8") as file:
        file.write(f"<!-- {text} -->\n")
    for script in ("qtloader.js", "wixa.js", "app.js"):
        with open(target / script, "a", encoding="utf-8") as file:
            file.write(f"\n// {text}\n")
    payload = bytes([len(WASM_MARK_SECTION)]) + WASM_MARK_SECTION + text.encode()
    with open(target / "wixa.wasm", "ab") as file:
        file.write(b"\x00" + bytes([len(payload)]) + payload)
    web_app.write_worker(str(target))
    return target


def same_document(s):
    return s.page.evaluate("window.__testSameDocument === true")


# --- the tests -----------------------------------------------------------------

def png_image(data):
    from PIL import Image
    return Image.open(io.BytesIO(data)).convert("RGBA")


def fetched(url):
    with urllib.request.urlopen(url) as response:
        return response.read()


def opaque(image):
    return image.getchannel("A").getextrema()[0] == 255


def test_install(app):
    """Installable from a folder of a host, with the program's name, colours
    and icons."""
    host = app.serve(folder="/games/wixa/")
    s = app.tab(host, "install")
    worker_ready(s)
    errors = s.page.call("Page.getInstallabilityErrors")["installabilityErrors"]
    if errors:
        raise Failure(f"chromium finds the app not installable: {errors}")
    answer = s.page.call("Page.getAppManifest")
    if answer.get("errors"):
        raise Failure(f"the manifest has errors: {answer['errors']}")
    manifest, parsed = json.loads(answer["data"]), answer["manifest"]
    theme = s.page.evaluate("document.querySelector('meta[name=theme-color]').content")
    expected = {"name": TITLE, "short_name": "WIXA", "display": "standalone"}
    for key, value in expected.items():
        if manifest.get(key) != value:
            raise Failure(f"the manifest's {key} is {manifest.get(key)!r}, expected {value!r}")
    # The app is the folder the site was put in, on this host.
    for key in ("startUrl", "scope", "id"):
        if parsed.get(key) != host.url:
            raise Failure(f"the app's {key} is {parsed.get(key)!r}, expected the site's folder {host.url}")
    rgb = lambda colour: tuple(int(v) for v in re.findall(r"\d+", colour)[:3])  # noqa: E731
    if rgb(parsed["backgroundColor"]) != FORM:
        raise Failure(f"the splash colour is {parsed['backgroundColor']}, not the form's {FORM}")
    if rgb(parsed["themeColor"]) != tuple(int(theme[i:i + 2], 16) for i in (1, 3, 5)):
        raise Failure(f"the window colour is {parsed['themeColor']}, not the page's theme colour {theme}")
    sizes = {}
    for icon in manifest["icons"]:
        url = host.url + icon["src"]
        image = png_image(fetched(url))
        stated = tuple(int(v) for v in icon["sizes"].split("x"))
        if image.size != stated:
            raise Failure(f"{icon['src']} is {image.size}, the manifest says {stated}")
        sizes.setdefault(icon.get("purpose", "any"), []).append(stated[0])
        if icon.get("purpose") == "maskable":
            expect_safe_zone(icon["src"], image)
    if not {192, 512} <= set(sizes.get("any", [])) or 512 not in sizes.get("maskable", []):
        raise Failure(f"the icons are {sizes}: wanted 192 and 512, and a maskable 512")
    apple = s.page.evaluate("document.querySelector('link[rel=apple-touch-icon]').href")
    image = png_image(fetched(apple))
    if image.size != (180, 180) or not opaque(image):
        raise Failure(f"the Apple touch icon {apple} is {image.size}, opaque: {opaque(image)}")
    log(f"  installable from {host.url}: icons {sizes}, Apple touch icon 180, theme {theme}")


def expect_safe_zone(name, image):
    """A maskable icon: opaque to its edges, and its discs (the only bright
    green or white it has) inside the circle of 40 % of its side round its
    centre, which every launcher's shape keeps."""
    if not opaque(image):
        raise Failure(f"{name} has clear pixels: a launcher shows them black")
    side = image.size[0]
    centre, radius = (side - 1) / 2, 0.4 * side
    inside = outside = 0
    for y in range(side):
        for x in range(side):
            if image.getpixel((x, y))[1] > 150:
                if (x - centre) ** 2 + (y - centre) ** 2 <= radius ** 2:
                    inside += 1
                else:
                    outside += 1
    if outside or not inside:
        raise Failure(f"{name}: {outside} disc pixels outside the safe circle, {inside} inside")


# Headless chromium opens no app window (it has no PWA domain, and takes no
# display-mode from Emulation.setEmulatedMedia): the page is told that its
# window is an installed app's by a script run before its own. What the
# browser then does with the page's window.close() is its own.
STANDALONE = r"""(() => {
  const query = window.matchMedia.bind(window);
  window.matchMedia = text => {
    const list = query(text);
    if (!/display-mode:\s*standalone/.test(text))
      return list;
    return Object.create(list, {matches: {value: true}, media: {value: text}});
  };
})()"""


def test_close(app):
    """閉じる in an installed app's window closes the window."""
    host = app.serve()
    s = app.tab(host, "close-standalone", scripts=(STANDALONE,), alone=True)
    if s.page.evaluate("history.length") != 1:
        raise Failure("the app's window has more than its page in its history")
    p = WebPlayer(s, answer="click")
    p.start()
    p.play(*GREEN_PASSES[0])
    x, y, w, h = CLOSE
    cx, cy = s.css(*s.screen_point(x + w // 2, y + h // 2))
    s.page.move(cx, cy)
    s.page.mouse("mousePressed", cx, cy, "left", buttons=1, clicks=1)
    # The window goes with the release: chromium never answers it.
    release = act(s.page, lambda: s.page.mouse("mouseReleased", cx, cy, "left", buttons=0, clicks=1))
    target = s.page.target
    wait_for("the app's window to close on 閉じる",
             lambda: target not in [t["targetId"] for t in app.browser.call("Target.getTargets")["targetInfos"]])
    release.join(0)
    log("  閉じる mid-game closed the installed app's window, asking nothing")


def test_offline(app):
    """After one visit: with the host gone, the HTTP cache empty and the
    network off, the page loads from the worker and a game plays."""
    host = app.serve()
    first = app.tab(host, "offline-first")
    name, files = expect_site_kept(worker_ready(first), host, app.site)
    stored = first.page.evaluate("""(async () => [localStorage.length, sessionStorage.length, document.cookie,
        indexedDB.databases ? (await indexedDB.databases()).length : 0])()""")
    if stored != [0, 0, "", 0]:
        raise Failure(f"the page stores something besides the site's files: {stored}")
    log(f"  the worker keeps the site's {len(files)} files in {name!r}, and nothing else is stored")
    # The worker's copy came from what the browser had loaded: the host
    # sent no file twice in full (the second asking is answered "not modified").
    whole = [path for path, status in host.sent if status == 200]
    twice = sorted({path for path in whole if whole.count(path) > 1})
    if twice:
        raise Failure(f"the first visit had the host send {twice} twice: the worker's copy did not revalidate")
    log(f"  the host sent each file once: {len(whole)} in full, "
        f"{sum(1 for _, status in host.sent if status == 304)} answered 'not modified'")
    first.page.close()
    host.stop()
    s = app.tab(host, "offline", offline=True)
    document = responses(s.page, s.visit).get("index.html")
    if not document or not document[1].get("fromServiceWorker"):
        raise Failure(f"the page did not come from the worker: {document}")
    p = WebPlayer(s, answer="click")
    p.start()
    for cell in GAMES["WhiteSingleMove"][:3]:
        p.play(*cell)
    log("  offline: the page loaded from the worker and three moves played")


def test_update(app):
    """A second build replaces the first whole, on the visit after it was
    fetched, and never cuts off a game under way; a torn upload is refused
    whole."""
    builds = app.out / "update-builds"
    shutil.rmtree(builds, ignore_errors=True)
    builds.mkdir(parents=True)
    v1 = marked_build(app.site, builds / "v1", "v1")
    v2 = marked_build(app.site, builds / "v2", "v2")
    # A host half-way through putting up a third build: its worker, and one
    # file still the second's.
    torn = marked_build(app.site, builds / "v3", "v3")
    shutil.copyfile(v2 / "wixa.js", torn / "wixa.js")
    host = app.serve(v1)

    first = app.tab(host, "update-first-visit")
    worker_ready(first)
    old = wait_version(first.page, "the first build's worker", lambda v: v["status"] == "activated")
    first.page.close()

    playing = app.tab(host, "update-playing")
    expect_build(playing, "v1")
    p = WebPlayer(playing, answer="click")
    p.start()
    moves = GREEN_PASSES
    for cell in moves[:2]:
        p.play(*cell)
    playing.page.evaluate("window.__testSameDocument = true")
    navigated = playing.page.mark()

    host.site = v2
    # The next visit is still the first build's, whole; it fetches the new
    # worker, which installs and waits.
    second = app.tab(host, "update-fetched")
    expect_build(second, "v1")
    new = wait_version(second.page, "the second build's worker to install and wait",
                       lambda v: v["versionId"] != old["versionId"] and v["status"] == "installed")
    log(f"  the second build's worker {new['versionId']} installed, waiting")
    # The game under way goes on in the same document, to its pass.
    playing.page.call("Page.bringToFront")
    for cell in moves[2:5]:
        p.play(*cell)
    if not same_document(playing) or any(m == "Page.frameNavigated" for m, _ in playing.page.events[navigated:]):
        raise Failure("the page of the game under way was reloaded or navigated by the update")
    held = playing.page.evaluate("""navigator.serviceWorker.getRegistration().then(r =>
        [Boolean(r.waiting), Boolean(navigator.serviceWorker.controller) && navigator.serviceWorker.controller === r.active])""")
    if held != [True, True]:
        raise Failure(f"the page under way is not held by the first build's worker, the second waiting: {held}")
    log("  the game under way played on in the same document, under the first build's worker")
    for s in (playing, second):
        s.page.close()

    third = app.tab(host, "update-next-visit")
    expect_build(third, "v2")
    p = WebPlayer(third, answer="click")
    p.start()
    p.play(*moves[0])
    caches = [name for name, _ in worker_ready(third)]
    if len(caches) != 1 or not caches[0].endswith(" " + web_app_version(v2)):
        raise Failure(f"after the update the origin has caches {caches}, expected the second build's alone")
    log(f"  the visit after: the second build whole, its cache alone ({caches[0]!r})")

    host.site = torn
    fourth = app.tab(host, "update-torn")
    expect_build(fourth, "v2")
    refused = wait_version(fourth.page, "the torn build's worker to be refused",
                           lambda v: v["versionId"] not in (old["versionId"], new["versionId"])
                           and v["status"] == "redundant")
    # Its refusal is reported on the worker's console, as it should be.
    EXPECTED_WORKER_ERRORS.append(f"is not of build {web_app_version(torn)}")
    fourth.page.close()
    fifth = app.tab(host, "update-after-torn")
    expect_build(fifth, "v2")
    # The worker's jobs run one after another: once the registration is
    # gone, any other try at the torn build is over too, and nothing of
    # this origin's goes on into the next test.
    fifth.page.evaluate("navigator.serviceWorker.getRegistration().then(r => r.unregister())")
    caches = [name for name, _ in worker_ready_caches(fifth)]
    if len(caches) != 1 or not caches[0].endswith(" " + web_app_version(v2)):
        raise Failure(f"after the torn build the origin has caches {caches}, expected the second build's alone")
    log(f"  the torn build's worker {refused['versionId']} was refused; the second build stays whole")


def web_app_version(site):
    found = re.search(r'const VERSION = "([0-9a-f]+)"', (Path(site) / "sw.js").read_text())
    return found[1]


def act(page, action):
    """Starts a reload, a navigation away or a tab's close, as a user does
    (or any command that may leave the page): each may wait on the page's
    question, or go with the page unanswered, so it runs beside the test."""
    command = {"reload": lambda: page.call("Page.reload"),
               "navigate": lambda: page.call("Page.navigate", url="about:blank"),
               "close": lambda: page.call("Page.close")}.get(action, action)
    done = {}

    def run():
        try:
            done["answer"] = command()
        except CdpError as error:
            done["error"] = error
    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    return thread


def play_to_the_end(p):
    for cell in WHITE_WIPED_OUT:
        p.play(*cell, read_texts=False)
    p.expect_fields("the end")


def close_mid_game(p):
    p.start()
    p.play(*GREEN_PASSES[0])
    x, y, w, h = CLOSE
    p.s.click_at(*p.s.screen_point(x + w // 2, y + h // 2))
    p.s.page.wait_for(lambda: p.s.page.evaluate("!document.getElementById('closed').hidden"), "the closed view")


# (the game's state, how it is reached, the action, whether the page asks)
UNLOAD_CASES = [
    ("before スタート", lambda p: None, "reload", False),
    ("before the first move", lambda p: p.start(), "close", False),
    ("after the first move", lambda p: (p.start(), p.play(*GREEN_PASSES[0])), "reload", True),
    ("after the first move", lambda p: (p.start(), p.play(*GREEN_PASSES[0])), "navigate", True),
    ("after the first move", lambda p: (p.start(), p.play(*GREEN_PASSES[0])), "close", True),
    ("after the result", lambda p: (p.start(), play_to_the_end(p)), "navigate", False),
    ("after 閉じる mid-game", close_mid_game, "reload", False),
]


def test_unload(app):
    """beforeunload asks only while a game is under way."""
    host = app.serve()
    for number, (state, reach, action, asks) in enumerate(UNLOAD_CASES):
        what = f"{action} {state}"
        s = app.tab(host, f"unload-{number}")
        p = WebPlayer(s, answer="click")
        # The page has been used (a browser asks only then): a click on the
        # form's own grey, where it does nothing.
        s.click_at(*s.screen_point(200, 505))
        reach(p)
        before = seen_board(s.grab())
        s.page.evaluate("window.__testSameDocument = true")
        mark = s.page.mark()
        thread = act(s.page, action)
        ended = expect_left(app, s, action, mark)
        if ended == "dialog" and not asks:
            raise Failure(f"{what}: the page asked, with no game under way")
        if ended != "dialog" and asks:
            raise Failure(f"{what}: the page did not ask, with a game under way")
        if asks:
            dialog = s.page.wait_event("Page.javascriptDialogOpening", since=mark)
            if dialog.get("type") != "beforeunload":
                raise Failure(f"{what}: a {dialog.get('type')} dialog opened, not beforeunload's")
            s.page.call("Page.handleJavaScriptDialog", accept=False)
            thread.join(30)
            s.page.next_frame()
            if not same_document(s) or seen_board(s.grab()) != before:
                raise Failure(f"{what}: answered 'stay', the game is not there as it was")
            log(f"  {what}: the page asked; 'stay' kept the game")
        else:
            log(f"  {what}: nothing asked")
        thread.join(30)


def expect_left(app, s, action, mark):
    """Waits until the action is done (the page reloaded, navigated away or
    closed) or a dialog opened; says which."""
    def outcome():
        for method, params in s.page.events[mark:]:
            if method == "Page.javascriptDialogOpening":
                return "dialog"
            if action in ("reload", "navigate") and method == "Page.frameNavigated" \
                    and not params["frame"].get("parentId"):
                return "left"
        if action == "close" and s.page.target not in [t["targetId"] for t in
                                                       app.browser.call("Target.getTargets")["targetInfos"]]:
            return "left"
        return None
    ended = wait_for(f"the page to {action}", outcome)
    if ended == "left" and action == "reload":
        s.visit = mark
        s.wait_laid_out("wixa after the reload", quiet=True)
    return ended


def header_policy(headers):
    policy = {}
    for part in headers.get("Content-Security-Policy", "").split(";"):
        if part.strip():
            name, *sources = part.split()
            policy[name] = sources
    return policy


def test_policy(app):
    """What the host sends, and the page under its policy."""
    host = app.serve()
    for name, kind in (("", "text/html"), ("index.html", "text/html"), ("qtloader.js", "text/javascript"),
                       ("app.js", "text/javascript"), ("sw.js", "text/javascript"), ("wixa.wasm", "application/wasm"),
                       ("manifest.webmanifest", "application/manifest+json"), ("icons/192.png", "image/png")):
        with urllib.request.urlopen(host.url + name) as response:
            headers = response.headers
        if not headers.get("Content-Type", "").startswith(kind):
            raise Failure(f"/{name} is sent as {headers.get('Content-Type')}, not {kind}")
        if headers.get("Cache-Control") != "no-cache" or not headers.get("ETag"):
            raise Failure(f"/{name}: Cache-Control {headers.get('Cache-Control')}, ETag {headers.get('ETag')}")
        again = urllib.request.Request(host.url + name, headers={"If-None-Match": headers["ETag"]})
        try:
            urllib.request.urlopen(again)
            raise Failure(f"/{name}: asked again with its ETag, the host sent it whole")
        except urllib.error.HTTPError as answer:
            if answer.code != 304:
                raise Failure(f"/{name}: asked again with its ETag, the host answered {answer.code}")
        policy = header_policy(headers)
        if name in ("", "index.html"):
            script = policy.get("script-src", [])
            unsafe = [s for s in script + policy.get("style-src", []) if s in ("'unsafe-inline'", "'unsafe-eval'", "*")
                      or s.startswith(("http:", "https:", "data:", "blob:"))]
            if (policy.get("default-src") != ["'none'"] or "'wasm-unsafe-eval'" not in script or unsafe
                    or policy.get("connect-src") != ["'self'"] or policy.get("frame-ancestors") != ["'none'"]):
                raise Failure(f"/{name}'s policy is not the site's own files alone: {policy}")
        elif name == "sw.js":
            if "wasm-unsafe-eval" in headers.get("Content-Security-Policy", "") or not policy.get("default-src"):
                raise Failure(f"the worker's policy is {policy}")
    log("  the host's types, no-cache with ETags and 304s, the page's and the worker's policies")

    s = app.tab(host, "policy")
    document = responses(s.page, s.visit)["index.html"][1]
    if "content-security-policy" not in {k.lower() for k in document["headers"]}:
        raise Failure(f"the page came without its policy: {document['headers']}")
    p = WebPlayer(s, answer="click")
    p.start()
    for cell in GREEN_PASSES:
        p.play(*cell)
    seen = s.page.evaluate("window.__testViolations")
    if seen:
        raise Failure(f"the page broke its own policy: {seen}")
    # The policy is in force: eval and an injected script are refused, each
    # with its report.
    before = len(s.page.console)
    # (The DevTools' own evaluation may eval: the string is handed to the
    # page's timer, which runs it, or not, as the page's own code.)
    s.page.evaluate("""(() => {
      setTimeout("window.__testEvaluated = true", 0);
      const script = document.createElement("script");
      script.textContent = "window.__testInjected = true";
      document.head.append(script);
    })()""")
    reports = s.page.wait_for(lambda: len(s.page.evaluate("window.__testViolations")) >= 2 and
                              s.page.evaluate("window.__testViolations"), "the refusals' reports")
    s.page.next_frame()
    refused = s.page.evaluate("[window.__testEvaluated === true, window.__testInjected === true]")
    if refused != [False, False]:
        raise Failure(f"eval and an injected script ran under the page's policy: {refused}")
    log(f"  a game with a pass broke no rule of the policy; eval and an injected script were refused: {reports}")
    # The two refusals said so on the console, as they should: not errors of the page's.
    del s.page.console[before:]


# (what it is, CSS width, height, device pixel ratio)
DEVICES = [
    ("a phone at ratio 2", 360, 780, 2),
    ("a tablet at ratio 2", 820, 1180, 2),
    ("a tablet at ratio 3", 768, 1024, 3),
]


def test_devices(app):
    """Each device held upright, a game by touch, turned mid-game and back."""
    host = app.serve()
    run = app.run(host)
    moves = GAMES["GreenPasses"]
    for what, width, height, ratio in DEVICES:
        p = run.game(f"device-{width}x{height}@{ratio}", answer="tap", width=width, height=height, scale=ratio,
                     mobile=True, touch=True)
        s = p.s
        x, y, w, h = START
        s.tap_at(*s.screen_point(x + w // 2, y + h // 2))
        p.model.start()
        shot = p.expect_board(f"a tap on スタート on {what}")
        expect_whole_form(s, shot)
        p.check_scaled_grid(shot)
        for cell in moves[:3]:
            p.touch_play(*cell)
        before = seen_board(s.grab())
        s.resize(height, width, angle=90)
        shot = p.expect_board(f"{what} turned")
        if seen_board(shot) != before:
            raise Failure(f"turning {what} lost the game")
        expect_whole_form(s, shot)
        p.check_scaled_grid(shot)
        for cell in moves[3:5]:
            p.touch_play(*cell)
        s.resize(width, height, angle=0)
        shot = p.expect_board(f"{what} upright again")
        expect_whole_form(s, shot)
        p.check_scaled_grid(shot)
        log(f"  {what} ({width}x{height}): played by touch, turned and back")


TESTS = {"install": test_install, "close": test_close, "offline": test_offline, "update": test_update,
         "unload": test_unload, "policy": test_policy, "devices": test_devices}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", type=Path, default=ROOT / "build" / "web", help="the built site")
    parser.add_argument("--out", type=Path, default=ROOT / "build" / "web-app-tests")
    parser.add_argument("tests", nargs="*", help=f"of {', '.join(TESTS)} (all by default)")
    args = parser.parse_args()
    unknown = [t for t in args.tests if t not in TESTS]
    if unknown:
        parser.error(f"unknown tests {unknown}")
    if not (args.site / "sw.js").is_file():
        parser.error(f"{args.site} is no built site with its worker: build it with scripts/web")
    args.out.mkdir(parents=True, exist_ok=True)
    for old in args.out.glob("*.png"):
        old.unlink()
    results = {}
    with Browser(args.out) as browser:
        for name in args.tests or TESTS:
            app = App(browser, args.site, args.out)
            # finish() checks the pages and closes them: once it has, it finds nothing more.
            results[name] = run_test(name, lambda: TESTS[name](app), app.finish, app.finish)
    failed = [name for name, failure in results.items() if failure is not None]
    log(f"web app tests: {len(results) - len(failed)} of {len(results)} passed"
        + (f"; failed: {', '.join(failed)}" if failed else "") + f"; screenshots in {args.out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
