#!/usr/bin/python3
"""wixa's web build in Gecko and WebKit: Debian's Firefox ESR headless over
WebDriver BiDi and Marionette (bidi.py), and WebKitGTK's MiniBrowser under
an Xvfb of its own over WebKitWebDriver (webkit.py), each with the real
input events its driver gives. The test bodies are the chromium tests'
(test_web.py) where an engine can do what they ask. Every check reads what
the browser showed: its screenshots, what it tells a reader of each
element (computed role and label), and, in Firefox, its console and its
requests.

  load     the page loads to the form: never a blank screenshot on the
           way, wixa's title, not Qt's default page
  games    every named game of tests/games.txt with a pass, to its end by
           clicks: the board after each move, the counts and the result
  touch    (Firefox) a game by touch alone: the count under the finger,
           the lift plays, a slide off the board or onto a grid line
           plays nothing
  keys     a game by keys alone: Space on スタート, Tab to the board, the
           arrows and Return, Return on the notice, Ctrl+Z
  notice   the pass notice is modal (a click on the board behind it plays
           nothing) and Return, Space, a click and, in Firefox, a tap
           answer it
  access   the roles and names the browser gives: the three buttons, the
           four fields, the board as a grid of 64 gridcells named as on
           the desktop ("d4 緑", "c6 空き 打てる") that follow the game, and
           the notice as a dialog named 確認 with its OK button
  ratio2   (Firefox) at device pixel ratio 2: the grid drawn at the
           screen's resolution, the board sharp, a game to its pass
  offline  after one visit the service worker keeps every file of the
           site; with the host stopped a new visit is the worker's, and
           a game plays (needs --site: the test serves it itself)
  update   a second build put on the host: the next visit is still the
           first build's, whole, and fetches the second, which waits; a
           game under way plays on in its page; once no page of the first
           build is open the second takes over, and the visit after is
           the second build's, whole, its cache alone (needs --site)
WebKitGTK's touch actions arrive as the mouse: touch is not judged there,
and its driver sets no device pixel ratio.
After every test in Firefox: no console error, and no request off the
site's origin (WebDriver classic shows neither).

  tests/web/run_engines.py --site build/web [--engine firefox|webkit] [TEST...]
"""

import argparse
import shutil
import socket
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[0] / "e2e"))
from bidi import Firefox  # noqa: E402
from cdp import CdpError  # noqa: E402
from engine_session import EngineSession  # noqa: E402
from harness.form import EMPTY, GREEN, NOTICE_TITLE, WHITE_SIDE  # noqa: E402
from harness.games import GAMES  # noqa: E402
from harness.model import flips  # noqa: E402
from harness.processes import WAIT, Failure, log, wait_for  # noqa: E402
from web_player import WebPlayer  # noqa: E402
from webkit import MIN_WIDTH, WebKit  # noqa: E402
import test_web  # noqa: E402
from test_app import Host, expect_site_kept, marked_build, web_app_version, worker_ready  # noqa: E402

DESIGNED = test_web.DESIGNED


class EngineRun(test_web.Run):
    """The chromium tests' Run, its sessions in another engine: named after
    it, and as wide as its windows can be (MiniBrowser's are at least
    MIN_WIDTH wide: the form stays at its design size, centred)."""

    def __init__(self, browser, url, out, args, engine, min_width=0):
        super().__init__(browser, url, out, args)
        self.engine, self.min_width = engine, min_width
        self.origins = [self.origin]  # and those of hosts a test served itself

    def requests_off(self, page):
        """The requests of a page off every origin this test served."""
        off = page.requests_off(self.origins[0])
        for origin in self.origins[1:]:
            off = [url for url in off if url in page.requests_off(origin)]
        return off

    def check_pages(self):
        """No console error and no request off the site's origin on any page
        this test opened, nor from what no page owns (a service worker), in
        an engine whose driver reports them."""
        problems, requests, messages = [], 0, 0
        pages = [s.page for s in self.sessions if s.page is not None]
        background = getattr(self.browser, "background", None)
        for page in pages + ([background] if background else []):
            requests += len(page.requests)
            messages += len(page.console)
            problems += [f"console {level}: {text}" for level, text in page.console_errors()]
            problems += [f"request off {', '.join(self.origins)}: {url}" for url in self.requests_off(page)]
        if background:
            log(f"  {requests} requests and {messages} console messages seen, {len(background.requests)} and "
                f"{len(background.console)} of them of no page (a service worker): {len(problems)} errors")
            background.console, background.requests = [], []
        return problems

    def close_sessions(self):
        super().close_sessions()
        self.origins = [self.origin]

    def session(self, name, width=DESIGNED[0], height=DESIGNED[1], scale=1, mobile=False, touch=False, url=None):
        s = EngineSession(self.browser, url or self.url, self.out, f"{self.engine}-{name}",
                          max(width, self.min_width), height, scale, mobile=mobile, touch=touch)
        s.__enter__()
        self.sessions.append(s)
        return s


# --- the tests of this runner's own -------------------------------------------

def test_load(run):
    """From navigation to the form: every screenshot taken on the way shows
    something (the loading view or the form), the title is wixa's, and Qt's
    default page is never what the page says: in Firefox, whose driver runs
    a script of the test's in the page before the page's own, not at any
    change of the document from its start."""
    s = run.session("load")
    page = s.page = run.browser.open("about:blank", *s.size)
    watched = hasattr(page, "add_preload_script")
    if watched:
        page.add_preload_script(test_web.WATCH_TEXT + ";")
    page.navigate(run.url)
    s.measure()
    shots = []

    def formed():
        shot = s.grab()
        shots.append(shot)
        if test_web.blank(shot):
            raise Failure(f"screenshot {len(shots)} of the load is blank ({s.keep(shot, 'blank')})")
        return s.laid_out_in(shot) and shot
    shot = wait_for("the form to show", formed)
    if len(shots) > 1:
        s.keep(shots[0], "loading")
    s.keep(shot, "form")
    title = page.evaluate("document.title")
    text = page.evaluate("document.body.innerText")
    if test_web.QT_DEFAULT_PAGE in title + text or "WIXA" not in title.upper():
        raise Failure(f"the page's title is {title!r}, its text {text[:200]!r}")
    seen = page.evaluate("window.__seenTexts") if watched else None
    if seen:
        raise Failure(f"Qt's default page showed: {seen[0]!r}")
    if watched and seen is None:
        raise Failure("the test's script did not run in the page: nothing watched the load")
    log(f"  the form after {len(shots)} screenshots; title {title!r}"
        + ("; every change of the document watched" if watched else ""))


def test_notice(run):
    """GreenPasses to its pass, once for each input that answers the notice
    in this engine; each time a click on the board behind it plays nothing.
    Every input is tried, and each that failed is told."""
    answers = ["Return", "Space", "click"] + (["tap"] if run.real_touch else [])
    failures = []
    for answer in answers:
        try:
            p = run.game(f"notice-{answer}", answer=answer, touch=answer == "tap")
            p.start()
            for cell in GAMES["GreenPasses"]:
                p.play(*cell, read_texts=False)
            if p.notices != 1:
                raise Failure(f"scenario error: {p.notices} notices")
            p.expect_fields(f"the notice answered by {answer}")
            log(f"  answered by {answer}: passed")
        except (Failure, CdpError) as failure:
            log(f"  answered by {answer}: FAILED: {failure}")
            failures.append(f"{answer}: {failure}")
    if failures:
        raise Failure("; ".join(failures))


def test_ratio2(run):
    """At device pixel ratio 2 (a laptop's HiDPI screen): スタート draws the
    grid at the screen's resolution and the board sharp, not blown up
    (the Player checks both at ratio 2), and a game plays on to its pass."""
    p = run.game("ratio-2", answer="click", scale=2)
    p.start()
    for cell in GAMES["GreenPasses"]:
        p.play(*cell, read_texts=False)
    p.expect_fields("GreenPasses at ratio 2")


# Whether a service worker controls the page, and which.
CONTROLLED = """(() => {
  const worker = navigator.serviceWorker && navigator.serviceWorker.controller;
  return {controlled: !!worker, script: worker ? worker.scriptURL : null};
})()"""


def test_offline(run):
    """After one visit the worker keeps every file of the site; with the
    host stopped, a new visit loads the page from the worker and three
    moves play, each read from the board's screenshot. The site is
    served by a host of the test's own (a new origin, a new worker) that
    lets the browser's HTTP cache keep nothing."""
    site = Path(run.args.site).resolve()
    host = Host(site)
    # Nothing of the host's kept in the HTTP cache: neither driver can empty
    # it, and with the host stopped an engine may answer from it. So only
    # the worker can answer the visit after. Its connections are held, to
    # be cut when it stops: a kept-alive one would go on serving.
    served, connections = host.server.RequestHandlerClass, []

    class NoStore(served):
        def setup(self):
            super().setup()
            connections.append(self.connection)

        def send_header(self, name, value):
            super().send_header(name, "no-store" if name.lower() == "cache-control" else value)
    host.server.RequestHandlerClass = NoStore
    try:
        run.origins.append(host.origin)
        first = run.session("offline-first", url=host.url)
        first.launch()
        name, files = expect_site_kept(worker_ready(first), host, site)
        log(f"  the worker keeps the site's {len(files)} files in {name!r}; the host answered {len(host.sent)} "
            "requests")
    finally:
        host.stop()
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass  # closed already
    answered = len(host.sent)
    s = run.session("offline", url=host.url)
    s.launch()
    state = s.page.evaluate(CONTROLLED)
    if not state["controlled"]:
        raise Failure(f"the page loaded with the host stopped, and no worker controls it: {state}")
    p = WebPlayer(s, answer="click")
    p.start()
    for cell in GAMES["WhiteSingleMove"][:3]:
        p.play(*cell)
    if len(host.sent) != answered:
        raise Failure(f"the host answered {host.sent[answered:]} after it stopped")
    log(f"  host stopped: the page came from the worker ({state}) and three moves played")


BUTTONS = ("スタート", "閉じる", "戻る")
SIDE = {GREEN: "緑", WHITE_SIDE: "白"}


def cell_name(model, column, row):
    """A cell as the README names it: coordinate, content, and 打てる where
    the side to move may play ("d4 緑", "c6 空き 打てる")."""
    name = f"{'abcdefgh'[column]}{row + 1} {SIDE.get(model.board[column][row], '空き')}"
    if model.turn != EMPTY and flips(model.board, model.turn, column, row):
        name += " 打てる"
    return name
FIELDS = ("手番", "緑 ：", "白 ：", "結果")


def reading(s):
    """One reading of what the browser tells a reader: (role, name) of each
    element, and the gridcells' names in document order."""
    nodes = s.ax_nodes()
    return [(n["role"], n["name"]) for n in nodes], [n["name"] for n in nodes if n["role"] == "gridcell"]


def expect_cells(s, model, what):
    """The 64 gridcells named as the model's board, row by row, once the
    page has followed the game."""
    expected = [cell_name(model, column, row) for row in range(8) for column in range(8)]
    seen = {}

    def named():
        seen["roles"], seen["cells"] = reading(s)
        return seen["cells"] == expected
    try:
        wait_for(f"the cells' names {what}", named, timeout=WAIT / 2)
    except Failure:
        # What the page's elements say, beside what the browser made of
        # them: a browser that reads a stale label, or a page that never
        # wrote the new one.
        labels = s.page.evaluate(CELL_LABELS)
        wrong = [(e, c, d) for e, c, d in zip(expected, seen["cells"], labels + [None] * 64) if e != c][:6]
        raise Failure(f"{what}: {len(seen['cells'])} gridcells; expected, seen, the element's aria-label: {wrong}"
                      f"{'' if seen['cells'] else ' (none named)'}") from None
    return seen["roles"]


# The gridcells' aria-label attributes, in document order, shadow roots included.
CELL_LABELS = r"""(() => {
  const found = [];
  const walk = root => {
    for (const el of root.querySelectorAll('*')) {
      if (el.shadowRoot) walk(el.shadowRoot);
      if (el.getAttribute('role') === 'gridcell') found.push(el.getAttribute('aria-label'));
    }
  };
  walk(document);
  return found;
})()"""


def test_access(run):
    """What the browser tells a reader, as it computes each element's role
    and name: the buttons and fields before and after スタート, the board's
    cells at each step of GreenPasses, and the pass notice as a dialog
    named 確認 with an OK button, gone once it is answered."""
    p = run.game("access")
    s = p.s
    roles = expect_cells(s, p.model, "before the first game")
    for name in BUTTONS:
        if roles.count(("button", name)) != 1:
            raise Failure(f"no one button named {name!r}: {[r for r in roles if r[0] == 'button']}")
    for name in FIELDS:
        if roles.count(("textbox", name)) != 1:
            raise Failure(f"no one textbox named {name!r}: {[r for r in roles if r[0] == 'textbox']}")
    if ("grid", "盤面") not in roles:
        raise Failure(f"no grid named 盤面: {[r for r in roles if 'grid' in r[0]]}")
    p.start()
    expect_cells(s, p.model, "after スタート")
    moves = GAMES["GreenPasses"]
    for cell in moves[:-1]:
        p.play(*cell, read_texts=False)
        expect_cells(s, p.model, f"after {cell}")
    # The last move makes green pass: the notice, as a reader meets it.
    p.model.play(*moves[-1])
    s.click_cell(*moves[-1])
    wait_for("the pass notice", s.notice_open)
    p.notices += 1

    def dialog():
        roles, _ = reading(s)
        return [r for r in roles if r[0] in ("dialog", "alertdialog") and r[1] == NOTICE_TITLE] and roles
    try:
        roles = wait_for("a dialog named 確認", dialog, timeout=WAIT / 2)
    except Failure:
        roles, _ = reading(s)
        raise Failure(f"the notice is open and no dialog is named {NOTICE_TITLE!r}: "
                      f"{[r for r in roles if r[0] not in ('gridcell', 'row')]}") from None
    buttons = [name for role, name in roles if role == "button" and name not in BUTTONS]
    if not buttons:
        raise Failure(f"the notice's dialog has no button of its own: {[r for r in roles if r[0] == 'button']}")
    log(f"  the notice: {[r for r in roles if r[0] in ('dialog', 'alertdialog')]} with the button {buttons}")
    s.key("Return")
    wait_for("the pass notice to close", lambda: not s.notice_open())
    p.expect_board("the notice answered")
    roles = expect_cells(s, p.model, "after the pass")
    if [r for r in roles if r[0] in ("dialog", "alertdialog")]:
        raise Failure(f"a dialog is still there after the notice closed: {roles}")


# The build of the page and of each file it loaded, as the worker that
# controls it serves them (one build's cache, which the page keeps for its
# life), with the worker waiting behind it, if any. Neither driver shows a
# response's body, so the page reads them itself.
BUILD_SEEN = r"""(async () => {
  const mark = text => (/wixa test build (v\d)/.exec(text) || [])[1] || null;
  const comments = [...document.childNodes, ...document.documentElement.childNodes, ...document.body.childNodes]
    .filter(node => node.nodeType === Node.COMMENT_NODE).map(node => mark(node.data)).filter(Boolean);
  const files = {"index.html": comments[0] || null};
  for (const name of ["qtloader.js", "wixa.js", "app.js", "wixa.wasm"]) {
    const body = new Uint8Array(await (await fetch(name)).arrayBuffer());
    files[name] = mark(new TextDecoder("latin1").decode(body.subarray(Math.max(0, body.length - 200))));
  }
  const registration = await navigator.serviceWorker.getRegistration();
  return {files, controlled: !!navigator.serviceWorker.controller,
          waiting: !!(registration && registration.waiting)};
})()"""

# Waits until the registration's newest worker has installed and waits
# behind the active one, from the events the registration sends.
NEW_WORKER_WAITING = r"""(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  const installed = worker => new Promise((resolve, reject) => {
    const look = () => {
      if (worker.state === "installed") resolve(true);
      else if (worker.state === "redundant") reject(new Error("the new worker was refused"));
      else if (worker.state !== "installing") reject(new Error(`the new worker went on to ${worker.state}`));
    };
    worker.addEventListener("statechange", look);
    look();
  });
  if (registration.waiting) return true;
  if (registration.installing) return installed(registration.installing);
  return new Promise(resolve => registration.addEventListener("updatefound",
    () => resolve(installed(registration.installing)), {once: true}));
})()"""

# From a page of the origin outside the site's folder (no page of any
# build): waits until the waiting worker of the site's registration has
# taken over, and returns the origin's caches then.
TAKEN_OVER = r"""(async () => {
  const registration = await navigator.serviceWorker.getRegistration(%r);
  const worker = registration.waiting || registration.active;
  await new Promise(resolve => {
    const look = () => { if (worker.state === "activated") resolve(); };
    worker.addEventListener("statechange", look);
    look();
  });
  return caches.keys();
})()"""


def expect_build(s, mark, waiting=False):
    seen = s.page.evaluate(BUILD_SEEN)
    if set(seen["files"].values()) != {mark} or not seen["controlled"] or seen["waiting"] != waiting:
        raise Failure(f"{s.name}: expected every file of build {mark} from the worker"
                      f"{', another waiting' if waiting else ''}, got {seen}")
    log(f"  {s.name}: every file of build {mark}, from the worker{', another waiting' if waiting else ''}")


def test_update(run):
    """A second build replaces the first whole, on the visit after the one
    that fetched it, and never cuts off a game under way. The site is
    served in a folder of a host of the test's own, whose root, outside
    the site's scope, watches the worker take over."""
    builds = run.out / "update-builds"
    shutil.rmtree(builds, ignore_errors=True)
    builds.mkdir(parents=True)
    site = Path(run.args.site).resolve()
    v1, v2 = marked_build(site, builds / "v1", "v1"), marked_build(site, builds / "v2", "v2")
    folder = "/wixa/"
    host = Host(v1, folder)
    run.origins.append(host.origin)
    try:
        first = run.session("update-first", url=host.url)
        first.launch()
        worker_ready(first)
        first.close()
        playing = run.session("update-playing", url=host.url)
        playing.launch()
        expect_build(playing, "v1")
        p = WebPlayer(playing, answer="click")
        p.start()
        moves = GAMES["GreenPasses"]
        for cell in moves[:2]:
            p.play(*cell, read_texts=False)
        playing.page.evaluate("window.__testSameDocument = true")

        host.site = v2
        # The next visit is still the first build's, whole; it fetches the
        # second build's worker, which installs and waits.
        fetched = run.session("update-fetched", url=host.url)
        fetched.launch()
        fetched.page.evaluate(NEW_WORKER_WAITING)
        expect_build(fetched, "v1", waiting=True)
        # The game under way plays on in the same document, to its pass.
        for cell in moves[2:5]:
            p.play(*cell, read_texts=False)
        if not playing.page.evaluate("window.__testSameDocument === true"):
            raise Failure("the page of the game under way was reloaded by the update")
        expect_build(playing, "v1", waiting=True)
        playing.close()
        fetched.close()

        watch = run.browser.open(host.origin + "/", max(DESIGNED[0], run.min_width), DESIGNED[1])
        try:
            caches = watch.evaluate(TAKEN_OVER % folder)
        finally:
            watch.close()
        wanted = f"wixa {host.url} {web_app_version(v2)}"
        if caches != [wanted]:
            raise Failure(f"once the second build took over the origin has caches {caches}, expected [{wanted!r}]")
        after = run.session("update-next-visit", url=host.url)
        after.launch()
        expect_build(after, "v2")
        p = WebPlayer(after, answer="click")
        p.start()
        p.play(*moves[0])
        log(f"  the visit after: the second build whole, its cache alone ({wanted!r})")
    finally:
        host.stop()


ENGINES = {
    "firefox": (Firefox, ["load", "games", "touch", "keys", "notice", "access", "ratio2", "offline", "update"]),
    "webkit": (WebKit, ["load", "games", "keys", "notice", "access", "offline", "update"]),
}
TESTS = {"load": test_load, "games": test_web.test_games, "touch": test_web.test_touch,
         "keys": test_web.test_keys, "notice": test_notice, "access": test_access, "ratio2": test_ratio2,
         "offline": test_offline, "update": test_update}


def run_engine(engine, url, args):
    """The engine's tests in one browser of its own; their results by name."""
    Engine, names = ENGINES[engine]
    names = [n for n in names if not args.tests or n in args.tests]
    out = args.out / engine
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.png"):
        old.unlink()
    results = {}
    started = time.monotonic()
    with Engine(out) as browser:
        log(f"{engine}: {browser.capabilities.get('browserName')} {browser.capabilities.get('browserVersion')} "
            f"started in {time.monotonic() - started:.1f} s")
        run = EngineRun(browser, url, out, args, engine, MIN_WIDTH if engine == "webkit" else 0)
        run.real_touch = engine == "firefox"
        for name in names:
            if not browser.alive():
                # A crash fails the test it happened in, and no other.
                log(f"{engine}: the browser went away; a new one for the tests left")
                browser.stop()
                browser.start()
            results[name] = test_web.run_test(f"{engine} {name}", lambda: TESTS[name](run), run.check_pages,
                                              run.close_sessions)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--site", type=Path, default=Path("build/web"), help="the built site, served here")
    where.add_argument("--url", help="the site's address, if already served")
    parser.add_argument("--engine", choices=ENGINES, action="append", help="one engine (both by default)")
    parser.add_argument("--out", type=Path, default=Path("build/web-engines"))
    parser.add_argument("tests", nargs="*", help=f"of {', '.join(TESTS)} (all each engine can do by default)")
    args = parser.parse_args()
    unknown = [t for t in args.tests if t not in TESTS]
    if unknown:
        parser.error(f"unknown tests {unknown}")
    args.out.mkdir(parents=True, exist_ok=True)
    server = None
    if not args.url:
        site = args.site.resolve()
        if not (site / "index.html").is_file():
            parser.error(f"no built site in {args.site} (scripts/web builds it)")
        server = test_web.Server([sys.executable, "packaging/web/serve.py", "--port", "0", str(site)], args.out)
    url = args.url or server.url
    log(f"site at {url}")
    results = {}
    try:
        for engine in args.engine or ENGINES:
            try:
                for name, failure in run_engine(engine, url, args).items():
                    results[f"{engine} {name}"] = failure
            except (Failure, CdpError) as failure:
                results[f"{engine} (the browser)"] = str(failure)
                log(f"FAILED: {engine}: {failure}")
    finally:
        if server:
            server.stop()
    failed = [name for name, failure in results.items() if failure is not None]
    log(f"web engines: {len(results) - len(failed)} passed, {len(failed)} failed"
        + (f" ({', '.join(failed)})" if failed else "") + f"; screenshots in {args.out}")
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())
