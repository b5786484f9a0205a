#!/usr/bin/python3
"""A repeat visit of wixa's page, measured black-box in Debian's headless
chromium (tests/web/cdp.py, with bench/web_budgets.py's probe): navigation
(0 of performance.now()) to the animation frame in which the board's blue
shows on Qt's canvas with nothing of the page's over it, when every file
comes from the service worker's cache. A benchmark: it prints figures
beside their budget (0.5 s) and judges nothing.

usage: bench/web_repeat_visit.py [--engine chromium|firefox|webkit|all] [--site DIR | --url URL]
                                 [--runs N] [--markdown FILE]
       (without --url it serves --site with packaging/web/serve.py, or runs
       `scripts/web --serve --port 0`, and stops it at the end)

Each run takes a browser context of its own: a first visit, until the
worker the page registered is active (it has copied every file); that tab
closed; then a second tab in the same context, with the browser's HTTP
cache emptied and off, so that only the worker's cache answers, once with
the network on (the host still asked for the worker's update check) and
once with it off. The first visit's own paint is shown beside, with the
cache off as bench/web_budgets.py measures it.

In Firefox ESR (tests/web/bidi.py) and WebKitGTK (tests/web/webkit.py)
the same probe reads the canvas. One first visit, until the worker is
active and its cache holds the site; then each repeat visit is a new tab
(window) navigated to the site, checked to be controlled by the worker,
first with the host up (the worker answers from its cache; neither
driver can empty the HTTP cache, which the worker does not ask for the
site's files) and, when this script serves the site, again with the host
stopped. Firefox runs the probe before the page's scripts (BiDi's preload
script); WebKit's driver has none, so there it goes in once the
navigation has returned, and a visit whose board already showed in the
probe's first frame counts as "probe late": its figure is only an upper
bound, and is told apart.
The exit status is 0 unless the run itself broke."""

import argparse
import datetime
import shlex
import statistics
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
sys.path.insert(0, str(ROOT / "tests" / "web"))
from cdp import Browser, CdpError  # noqa: E402
from web_budgets import (PROBE, WORKER_READY, BenchError, Server, Tab, bench_state, log, machine,  # noqa: E402
                         saying_why)

ENGINES = ("chromium", "firefox", "webkit")

BUDGET = 500.0  # ms, navigation to the board from the worker's cache
OFFLINE = {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}


def tab(browser, context, url, args, offline=False):
    """A tab in `context`, set up before it navigates: the probe in; the
    HTTP cache emptied and off for a repeat visit; the network off if asked."""
    target = browser.call("Target.createTarget", url="about:blank", browserContextId=context)["targetId"]
    session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
    page = Tab(browser, target, session)
    browser.sessions[session] = page
    page.enable()
    page.set_viewport(args.width, args.height, args.scale)
    page.call("Network.clearBrowserCache")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    if offline:
        page.call("Network.emulateNetworkConditions", **OFFLINE)
    page.call("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
    page.navigate(url)
    return page


def painted(page):
    with saying_why(page):
        page.wait_event("Page.loadEventFired", timeout=60)
        paint = page.wait_for(lambda: bench_state(page, "firstPaint"), "the board's first paint", timeout=60)
    return paint


def from_worker(page):
    """Whether the page and every file it loaded came from the worker."""
    seen = [params["response"] for method, params in list(page.events) if method == "Network.responseReceived"]
    return bool(seen) and all(response.get("fromServiceWorker") for response in seen
                              if not response["url"].startswith(("data:", "blob:")))


def run_once(browser, url, args):
    context = browser.call("Target.createBrowserContext", disposeOnDetach=True)["browserContextId"]
    try:
        first = tab(browser, context, url, args)
        result = {"first": painted(first)["frame"]}
        with saying_why(first):
            if not first.evaluate(WORKER_READY, timeout=60):
                raise BenchError("the page registered no service worker")
        first.close()
        for key, offline in (("repeat", False), ("offline", True)):
            page = tab(browser, context, url, args, offline=offline)
            result[key] = painted(page)["frame"]
            if not from_worker(page):
                raise BenchError(f"the {key} visit was not answered by the worker alone")
            result.setdefault("console", []).extend(page.console_errors())
            page.close()
        return result
    finally:
        try:
            browser.call("Target.disposeBrowserContext", browserContextId=context)
        except CdpError:
            pass


# --- Firefox ESR and WebKitGTK, over WebDriver -----------------------------------

# The worker as the page sees it: whether one controls the page, and the
# site's caches with how many files each holds.
WORKER_STATE = """(async () => {
  const sw = navigator.serviceWorker;
  const registration = sw && await sw.getRegistration();
  const kept = [];
  if (typeof caches !== 'undefined')
    for (const name of await caches.keys()) kept.push([name, (await (await caches.open(name)).keys()).length]);
  return {api: !!sw, registered: !!registration, active: !!(registration && registration.active),
          controlled: !!(sw && sw.controller), caches: kept};
})()"""

# The probe put into a page already loading, and the time of the first
# frame it saw: a board seen in that frame may have shown before it.
LATE_PROBE = "(() => {" + PROBE + """;
  window.__wixaBench.since = performance.now();
  requestAnimationFrame(ts => { window.__wixaBench.firstFrame = ts; });
  return true;
})()"""


class NoWorker(Exception):
    """The engine gave the page no working service worker: no figure."""


def w3c_visit(browser, engine, url, args):
    """A new tab (window) at the site, the probe in; returns the page and
    the board's first paint (frame time, whether the probe came in late)."""
    page = browser.open("about:blank", args.width, args.height)
    if engine == "firefox":
        page.add_preload_script(PROBE + ";")
        page.navigate(url, wait="none")
    else:
        page.navigate(url)
        page.evaluate(LATE_PROBE)
    paint = page.wait_for(lambda: bench_state(page, "firstPaint"), "the board's first paint", timeout=60)
    first_frame = bench_state(page, "firstFrame")
    late = first_frame is not None and paint["frame"] <= first_frame
    return page, paint, late


def run_w3c(engine, url, args, out, server):
    """One browser: a first visit until the worker holds the site, then
    args.runs repeat visits, and as many again with the host stopped if
    this script serves it. Returns the figures and what the engine is."""
    from bidi import Firefox
    from webkit import WebKit
    Engine = {"firefox": Firefox, "webkit": WebKit}[engine]
    result = {"repeat": [], "offline": [], "late": {"repeat": 0, "offline": 0}}
    with Engine(out / engine) as browser:
        caps = browser.capabilities
        result["browser"] = f"{caps.get('browserName')} {caps.get('browserVersion')}"
        log(f"repeat visit: {url} in {result['browser']}")
        first, paint, _ = w3c_visit(browser, engine, url, args)
        result["first"] = paint["frame"]
        ready = first.evaluate(WORKER_READY, timeout=60)
        state = first.evaluate(WORKER_STATE)
        site = [kept for name, kept in state["caches"] if name.startswith("wixa ")]
        if not (ready and state["active"] and len(site) == 1 and site[0] > 0):
            raise NoWorker(f"after the first visit the worker is not active with the site in its cache: {state}")
        log(f"  first visit: board at {paint['frame']:.0f} ms; the worker is active and keeps {site[0]} files")
        first.close()
        phases = [("repeat", "host up")] + ([("offline", "host stopped")] if server else [])
        for key, how in phases:
            if key == "offline":
                server.stop()
            for number in range(args.runs):
                page, paint, late = w3c_visit(browser, engine, url, args)
                state = page.evaluate(WORKER_STATE)
                if not state["controlled"]:
                    raise NoWorker(f"a repeat visit ({how}) is not controlled by the worker: {state}")
                result[key].append(paint["frame"])
                result["late"][key] += late
                # The board drawn on the canvas may wait under the loading view a while.
                log(f"  {how}, visit {number + 1}: board at {paint['frame']:.0f} ms (blue on the canvas, "
                    f"under the loading view, at {paint['painted']['frame']:.0f} ms)"
                    + (" (probe late)" if late else ""))
                page.close()
    return result


def w3c_rows(result):
    rows = []
    for key, label in (("repeat", "repeat visit, from the worker"), ("offline", "repeat visit, host stopped")):
        values = result[key]
        if not values:
            continue
        median, worst = statistics.median(values), max(values)
        late = result["late"][key]
        note = f" ({late} of {len(values)} probe late: at most)" if late else ""
        rows.append((label, f"median {median:.0f} ms, worst {worst:.0f} ms{note}", f"{BUDGET:.0f} ms",
                     "within" if worst <= BUDGET else "OVER"))
    rows.append(("first visit, HTTP cache on (for comparison)", f"{result['first']:.0f} ms", "", ""))
    return rows


def run_chromium(url, args, out):
    runs, console = [], []
    with Browser(out) as browser:
        chromium = browser.call("Browser.getVersion")["product"]
        log(f"repeat visit: {url} in {chromium}")
        for number in range(args.runs):
            result = run_once(browser, url, args)
            console += result.pop("console", [])
            runs.append(result)
            log(f"  run {number + 1}: first visit {result['first']:.0f} ms, from the worker "
                f"{result['repeat']:.0f} ms, offline {result['offline']:.0f} ms")
    rows = []
    for key, label, budget in (("repeat", "repeat visit, from the worker", BUDGET),
                               ("offline", "repeat visit, offline", BUDGET),
                               ("first", "first visit, cache off (for comparison)", None)):
        values = [run[key] for run in runs]
        median, worst = statistics.median(values), max(values)
        mark = "" if budget is None else ("within" if worst <= budget else "OVER")
        rows.append((label, f"median {median:.0f} ms, worst {worst:.0f} ms",
                     "" if budget is None else f"{budget:.0f} ms", mark))
    notes = [f"console errors seen ({len(console)}), first: {console[0]}"] if console else []
    return chromium, rows, notes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", choices=ENGINES + ("all",), default="chromium")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--url", help="the site's address, if already served (no visit with the host stopped then)")
    where.add_argument("--site", help="the built site, served with packaging/web/serve.py (no build)")
    parser.add_argument("--serve", default="scripts/web --serve --port 0", help="the command that serves the site")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--width", type=int, default=1280)
    parser.add_argument("--height", type=int, default=800)
    parser.add_argument("--scale", type=float, default=1, help="the device pixel ratio (chromium)")
    parser.add_argument("--out", default=str(ROOT / "build" / "web-bench"), help="logs")
    parser.add_argument("--markdown", help="also write the table as Markdown to this file")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    serve = (shlex.split(args.serve) if not args.site else
             [sys.executable, str(ROOT / "packaging/web/serve.py"), "--port", "0", str(Path(args.site).resolve())])
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    print(f"{date}, {machine()}, {args.runs} runs, {args.width}x{args.height}")
    markdown = [f"{date}, {machine()}", "", "| engine | figure | measured | budget | |", "|---|---|---|---|---|"]
    broke = 0
    for engine in ENGINES if args.engine == "all" else (args.engine,):
        server = None
        try:
            # A host of each engine's own: a run with the host stopped ends it.
            server = None if args.url else Server(serve, out)
            url = args.url or server.url
            if engine == "chromium":
                browser, rows, notes = run_chromium(url, args, out)
            else:
                result = run_w3c(engine, url, args, out, server)
                browser, rows, notes = result["browser"], w3c_rows(result), []
        except NoWorker as why:
            browser, rows, notes = engine, [("repeat visit, from the worker", f"no figure: {why}",
                                             f"{BUDGET:.0f} ms", "not measured")], []
        except (BenchError, CdpError) as error:
            log(f"repeat visit: the {engine} run broke: {error}")
            browser, rows, notes, broke = engine, [("repeat visit", f"the run broke: {error}", "", "")], [], 1
        finally:
            if server is not None:
                server.stop()
        print(browser)
        for row in rows:
            print("  " + "  ".join(row))
        for note in notes:
            print("  " + note)
        markdown += [f"| {browser} | {' | '.join(row)} |" for row in rows]
    if args.markdown:
        Path(args.markdown).write_text("\n".join(markdown) + "\n")
    return broke


if __name__ == "__main__":
    sys.exit(main())
