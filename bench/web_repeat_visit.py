#!/usr/bin/python3
"""A repeat visit of wixa's page, measured black-box in Debian's headless
chromium (tests/web/cdp.py, with bench/web_budgets.py's probe): navigation
(0 of performance.now()) to the animation frame in which the board's blue
shows on Qt's canvas with nothing of the page's over it, when every file
comes from the service worker's cache. A benchmark: it prints figures
beside their budget (0.5 s) and judges nothing.

usage: bench/web_repeat_visit.py [--url URL] [--runs N] [--markdown FILE]
       (without --url it runs `scripts/web --serve --port 0` and stops it at the end)

Each run takes a browser context of its own: a first visit, until the
worker the page registered is active (it has copied every file); that tab
closed; then a second tab in the same context, with the browser's HTTP
cache emptied and off, so that only the worker's cache answers, once with
the network on (the host still asked for the worker's update check) and
once with it off. The first visit's own paint is shown beside, with the
cache off as bench/web_budgets.py measures it.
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--url", help="the site's address, if already served")
    parser.add_argument("--serve", default="scripts/web --serve --port 0", help="the command that serves the site")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--width", type=int, default=1280)
    parser.add_argument("--height", type=int, default=800)
    parser.add_argument("--scale", type=float, default=1, help="the device pixel ratio")
    parser.add_argument("--out", default=str(ROOT / "build" / "web-bench"), help="logs")
    parser.add_argument("--markdown", help="also write the table as Markdown to this file")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    server = None
    try:
        server = None if args.url else Server(shlex.split(args.serve), out)
        url = args.url or server.url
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
        date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
        print(f"{date}, {machine()}, {chromium}, {args.runs} runs, {args.width}x{args.height} at {args.scale}")
        for row in rows:
            print("  ".join(row))
        if console:
            print(f"console errors seen ({len(console)}), first: {console[0]}")
        if args.markdown:
            table = ["| figure | measured | budget | |", "|---|---|---|---|"]
            table += [f"| {' | '.join(row)} |" for row in rows]
            Path(args.markdown).write_text(f"{date}, {machine()}, {chromium}\n\n" + "\n".join(table) + "\n")
        return 0
    except (BenchError, CdpError) as error:
        log(f"repeat visit: the run broke: {error}")
        return 1
    finally:
        if server is not None:
            server.stop()


if __name__ == "__main__":
    sys.exit(main())
