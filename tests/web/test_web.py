#!/usr/bin/python3
"""wixa's web build, black-box in Debian's headless chromium over the
DevTools protocol, with the browser's real mouse, touch and key events.
Every check reads what the browser showed: its screenshots, its
accessibility tree, its console and its requests.

  loading      from navigation to the form, every frame the browser drew is
               the loading view or the form (never blank, never Qt's own
               page), over a slow link so that the loading view shows
  start        スタート by a click: the start position, Undo disabled
  hover        the turn field under the pointer: the side to move and the
               discs a move there turns
  games        every named game of tests/games.txt with a pass, to its end
               by clicks: the board after each move, counts and result
  touch        a game by touch alone: the count under the finger, the lift
               plays; a slide off the board and one onto a grid line play
               nothing
  keys         a game by keys alone: Space on スタート (the focus on load),
               Tab to the board, the arrows and Return, Return on the notice,
               Ctrl+Z
  undo         戻る after moves, after a pass and after the move that made it
  notice       the pass notice is modal (a click on the board behind it
               plays nothing) and Return, Space, a click and a tap answer it
  close        閉じる: what it leaves in the page, and a new game after it
  pixels       the board after スタート at 1x equals the Linux build's, but
               for the watermark's glyphs
  phone        a phone's viewport (mobile, touch, ratio 3), turned mid-game:
               the game kept, nothing cut off, the grid sharp
  soak         seeded random mouse, touch, key, resize and visibility events:
               the page alive after them and the wasm memory flat
After every test: no console error, and no request off the site's origin.
"""

import argparse
import random
import re
import subprocess
import sys
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[0] / "e2e"))
sys.path.insert(0, str(HERE.parents[0] / "windows"))
from cdp import Browser, CdpError, decode_png  # noqa: E402
from harness.form import DESIGNED_OUTER, FORM, GREEN_WINS, START  # noqa: E402
from harness.games import GAMES  # noqa: E402
from harness.model import Model  # noqa: E402
from harness.processes import WAIT, Failure, log, wait_for  # noqa: E402
from harness.screenshots import seen_board  # noqa: E402
from web_player import WebPlayer  # noqa: E402
from web_session import WebSession  # noqa: E402

DESIGNED = DESIGNED_OUTER  # the page has no frame: the form at 1 fills 427 x 519
PHONE = (390, 844, 3)  # a phone held upright, in CSS pixels, and its ratio


class Run:
    """What the tests share: the browser, the site's address, the output
    folder, and every session a test opened, for the console and request
    checks after it."""

    def __init__(self, browser, url, out, args):
        self.browser, self.url, self.out, self.args = browser, url, out, args
        self.origin = re.match(r"https?://[^/]+", url)[0]
        self.sessions = []

    def session(self, name, width=DESIGNED[0], height=DESIGNED[1], scale=1, mobile=False, touch=False):
        s = WebSession(self.browser, self.url, self.out, name, width, height, scale, mobile=mobile, touch=touch)
        s.__enter__()
        self.sessions.append(s)
        return s

    def game(self, name, answer="Return", **kwargs):
        s = self.session(name, **kwargs)
        s.launch()
        return WebPlayer(s, answer)

    def check_pages(self):
        """No console error and no request off the site's origin on any
        page this test opened."""
        problems = []
        for s in self.sessions:
            if s.page is None:
                continue
            problems += [f"console {level}: {text}" for level, text in s.page.console_errors()]
            problems += [f"request off {self.origin}: {url}" for url in s.page.requests_off(self.origin)]
        return problems

    def close_sessions(self):
        for s in self.sessions:
            try:
                s.__exit__(None, None, None)
            except CdpError:
                pass
        self.sessions = []


# --- the tests ---------------------------------------------------------------

# Qt's default page says so in its title and text; wixa's never does.
QT_DEFAULT_PAGE = "Qt for WebAssembly"

WATCH_TEXT = r"""(() => {
  window.__seenTexts = [];
  const look = () => {
    const text = (document.title || '') + ' ' + (document.body ? document.body.innerText : '');
    if (text.includes('%s')) window.__seenTexts.push(text.slice(0, 200));
  };
  new MutationObserver(look).observe(document, {subtree: true, childList: true, characterData: true});
  document.addEventListener('DOMContentLoaded', look);
})()""" % QT_DEFAULT_PAGE


def blank(shot):
    """A frame with nothing on it: one colour from corner to corner."""
    first = shot.pixels[:3]
    return shot.pixels.count(first) * 3 == len(shot.pixels) if len(shot.pixels) < 4096 else \
        all(shot.pixels[i:i + 3] == first for i in range(0, len(shot.pixels), 3 * 97))


def test_loading(run):
    """Every frame the browser drew from navigation until the form showed,
    over an emulated 9 Mbit/s link with a 40 ms round trip and an empty
    cache, is not blank and not Qt's default page; the loading view shows
    and changes (its progress) before the form comes."""
    s = run.session("loading")
    page = s.browser.open("about:blank", *DESIGNED)
    s.page = page
    page.call("Network.clearBrowserCache")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    page.call("Network.emulateNetworkConditions", offline=False, latency=40, downloadThroughput=9e6 / 8,
              uploadThroughput=9e6 / 8)
    page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_TEXT)
    page.call("Page.startScreencast", format="png", everyNthFrame=1)
    start = page.navigate(run.url)
    s.measure()
    # Frames come in order with the page's events: those before the main
    # frame's navigation are the blank tab the page was opened from.
    page.wait_event("Page.frameNavigated", lambda e: "parentId" not in e["frame"], since=start)
    index = next(i for i in range(start, len(page.events)) if page.events[i][0] == "Page.frameNavigated") + 1
    frames, formed = [], None
    deadline = time.monotonic() + 4 * WAIT
    while formed is None:
        params = page.wait_event("Page.screencastFrame", since=index, timeout=max(1, deadline - time.monotonic()))
        index = next(i for i in range(index, len(page.events)) if page.events[i][1] is params) + 1
        page.call("Page.screencastFrameAck", sessionId=params["sessionId"])
        shot = decode_png(params["data"])
        shot.view = s.view
        frames.append(shot)
        if blank(shot):
            raise Failure(f"frame {len(frames)} of the load is blank ({s.keep(shot, 'blank-frame')})")
        if s.laid_out_in(shot):
            formed = shot
    page.call("Page.stopScreencast")
    page.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)
    loading = frames[:-1]
    if not loading:
        raise Failure("the form was the first frame drawn: no loading view was seen over a slow link")
    s.keep(loading[0], "loading-first")
    s.keep(loading[-1], "loading-last")
    s.keep(formed, "form")
    distinct = {bytes(f.pixels) for f in loading}
    seen = page.evaluate("window.__seenTexts")
    if seen:
        raise Failure(f"Qt's default page showed: {seen[0]!r}")
    title = page.evaluate("document.title")
    if QT_DEFAULT_PAGE in title or "WIXA" not in title.upper():
        raise Failure(f"the page's title is {title!r}")
    log(f"  {len(loading)} frames of the loading view ({len(distinct)} different) before the form; title {title!r}")
    if len(distinct) < 2:
        raise Failure("the loading view never changed while the site loaded: no progress shown")


def test_start(run):
    p = run.game("start")
    p.start()
    p.expect_fields("スタート")


def test_hover(run):
    p = run.game("hover")
    p.start()
    for cell in ((5, 3), (2, 4), (0, 0), (3, 3)):
        p.turn(*cell)
    p.play(5, 3)
    p.turn(5, 2)
    p.turn(7, 7)


def games_with_a_pass():
    """The named games in which a side must pass, as the model plays them."""
    found = []
    for name, moves in GAMES.items():
        model = Model()
        model.start()
        if any(model.play(*cell) for cell in moves):
            found.append(name)
    return found


def test_games(run):
    names = games_with_a_pass()
    if not names:
        raise Failure("no named game has a pass")
    for name in names:
        p = run.game(f"game-{name}")
        p.start()
        for cell in GAMES[name]:
            p.play(*cell, read_texts=False)
        p.expect_fields(f"the end of {name}")
        if p.notices == 0:
            raise Failure(f"{name}: no pass notice came")
        log(f"  {name}: {len(GAMES[name])} moves, {p.notices} notices, counts {p.model.counts()}, "
            f"result {p.model.result!r}")


def test_touch(run):
    """A whole game by touch alone on a touch screen: WhiteWipedOut, with a
    slide off the board and one onto a grid line along the way."""
    p = run.game("touch", answer="tap", touch=True)
    s = p.s
    # スタート by a tap
    x, y, w, h = START
    s.tap_at(*s.screen_point(x + w // 2, y + h // 2))
    p.model.start()
    p.expect_board("a tap on スタート")
    moves = GAMES["WhiteWipedOut"]
    p.touch_play(*moves[0])
    # A slide off the board, and one onto the grid line beside the cell.
    off = s.screen_point(400, 485)
    p.touch_slide_off(*moves[1], to=off)
    line = s.board_screen_point(50 * moves[1][0] + 1, 50 * moves[1][1] + 26)
    p.touch_slide_off(*moves[1], to=line)
    for cell in moves[1:]:
        p.touch_play(*cell)
    if p.model.result != GREEN_WINS or p.notices == 0:
        raise Failure(f"scenario error: the touch game ends {p.model.result!r} after {p.notices} notices")


def test_keys(run):
    """WhiteWipedOut by keys alone: the focus rests on スタート on load, Space
    starts, Tab walks to the board (スタート, 閉じる, the four fields, then
    the board: 戻る is disabled), the arrows and Return play, Return
    answers the notice; then Ctrl+Z takes a move back."""
    p = run.game("keys")
    p.key("Space")
    p.model.start()
    p.expect_board("Space on スタート")
    p.key(*["Tab"] * 6)
    p.expect_cursor()
    moves = GAMES["WhiteWipedOut"]
    for cell in moves[:-1]:
        p.key_play(*cell)
    p.key_play(*moves[-1])
    p.expect_fields("the wipe-out by keys")
    p.model.undo()
    p.key("ctrl+z")
    p.expect_board("Ctrl+Z")
    p.expect_fields("Ctrl+Z")


def test_undo(run):
    p = run.game("undo")
    p.start()
    moves = GAMES["GreenPassesThenWhiteMoves"]
    for cell in moves[:3]:
        p.play(*cell)
    p.undo()
    for cell in moves[2:-1]:
        p.play(*cell)  # the last of these makes green pass
    after_pass = seen_board(p.s.grab())
    p.play(*moves[-1])
    p.undo()
    if seen_board(p.s.grab()) != after_pass:
        raise Failure("Undo did not bring back the position of the pass")
    p.undo()  # disabled now: changes nothing
    p.play(*moves[-1])
    # Undo of the move that made green pass: white to move before it.
    q = run.game("undo-the-pass")
    q.start()
    for cell in moves[:-1]:
        q.play(*cell)
    q.undo()
    q.play(*moves[-2])


def test_notice(run):
    """GreenPasses to its pass four times, the notice answered each time by
    another input; each time a click on the board behind it plays nothing."""
    for answer in ("Return", "Space", "click", "tap"):
        p = run.game(f"notice-{answer}", answer=answer, touch=answer == "tap")
        p.start()
        for cell in GAMES["GreenPasses"]:
            p.play(*cell, read_texts=False)
        if p.notices != 1:
            raise Failure(f"scenario error: {p.notices} notices")
        p.expect_fields(f"the notice answered by {answer}")


def test_close(run):
    """閉じる: the page is never blank after it, and a player can start again."""
    p = run.game("close")
    p.start()
    p.play(5, 3)
    p.close_button()
    p.s.page.next_frame()
    after = p.s.grab()
    path = p.s.keep(after, "after-close")
    if blank(after):
        raise Failure(f"the page is blank after 閉じる ({path})")
    log(f"  after 閉じる: {path}")
    raise Failure("閉じる's behaviour in the page is not decided yet: see docs/web-notes.md")


def test_pixels(run):
    """The board after スタート at 1x, the Linux build's pixel for pixel but
    for the watermark's glyphs (tests/windows' comparison)."""
    from test_under_wine import expect_same_board
    linux = run.linux_board()
    p = run.game("pixels")
    p.start()
    expect_same_board(linux, p.s.grab())


def test_phone(run):
    """On a phone (mobile viewport, touch, ratio 3) a game by taps, turned
    mid-game: the same position after the turn, the whole form inside the
    page, the grid drawn at the screen's resolution; play goes on."""
    width, height, ratio = PHONE
    p = run.game("phone", answer="tap", width=width, height=height, scale=ratio, mobile=True, touch=True)
    s = p.s
    x, y, w, h = START
    s.tap_at(*s.screen_point(x + w // 2, y + h // 2))
    p.model.start()
    shot = p.expect_board("a tap on スタート")
    p.check_scaled_grid(shot)
    moves = GAMES["GreenPasses"]
    for cell in moves[:4]:
        p.touch_play(*cell)
    before = seen_board(s.grab())
    s.resize(height, width, angle=90)
    shot = p.expect_board("the turn to landscape")
    if seen_board(shot) != before:
        raise Failure("the turn lost the game")
    expect_whole_form(s, shot)
    p.check_scaled_grid(shot)
    for cell in moves[4:]:
        p.touch_play(*cell)
    s.resize(width, height, angle=0)
    shot = p.expect_board("the turn back upright")
    expect_whole_form(s, shot)
    p.check_scaled_grid(shot)


def expect_whole_form(s, shot):
    """Nothing cut off: the form's corners inside the page, its grey at
    each, and the buttons' and fields' edges where the view puts them."""
    view = s.view
    for x, y in ((1, 1), (DESIGNED[0] - 2, 1), (1, DESIGNED[1] - 2), (DESIGNED[0] - 2, DESIGNED[1] - 2)):
        dx, dy = view.middle(x, y)
        if not (0 <= dx < shot.width and 0 <= dy < shot.height):
            raise Failure(f"the form's design pixel {x},{y} falls outside the page at {view}")
        if shot.raw(dx, dy) != FORM:
            raise Failure(f"the form's corner {x},{y} shows {shot.raw(dx, dy)}, not the form's grey, at {view} "
                          f"({s.keep(shot, 'cut-off')})")


def wasm_memory(page):
    """The byte sizes of the page's WebAssembly memories, found in the
    page's heap whatever the page calls them."""
    proto = page.call("Runtime.evaluate", expression="WebAssembly.Memory.prototype")["result"]["objectId"]
    found = page.call("Runtime.queryObjects", prototypeObjectId=proto)["objects"]["objectId"]
    sizes = page.call("Runtime.callFunctionOn", objectId=found, returnByValue=True,
                      functionDeclaration="function() { return this.map(m => m.buffer.byteLength); }")
    return sizes["result"]["value"]


def test_soak(run):
    """Seeded random events on the form: clicks, hovers, taps and slides,
    keys, resizes and the page hidden and shown. A warm-up round, then
    rounds that must not grow the wasm memory; the page stays alive (the
    board answers the end of the round) with no console error."""
    seed = run.args.seed if run.args.seed is not None else random.SystemRandom().randrange(1 << 32)
    log(f"  soak seed {seed} (--seed {seed} repeats it)")
    rng = random.Random(seed)
    p = run.game("soak", touch=True)
    s = p.s
    sizes = [(427, 519), (854, 1038), (300, 700), (1024, 600), (390, 844)]
    keys = ["Space", "Return", "Tab", "Left", "Right", "Up", "Down", "Home", "End", "Escape", "ctrl+z", "a", "7"]

    def step():
        kind = rng.choice(["click", "click", "move", "tap", "slide", "key", "key", "resize", "visibility"])
        width, height = s.size
        x, y = rng.uniform(0, width - 1), rng.uniform(0, height - 1)
        if kind == "click":
            s.page.click(x, y)
        elif kind == "move":
            s.page.move(x, y)
        elif kind == "tap":
            s.page.tap(x, y)
        elif kind == "slide":
            s.page.touch_down(x, y)
            s.page.touch_move(rng.uniform(0, width - 1), rng.uniform(0, height - 1))
            s.page.touch_up()
        elif kind == "key":
            s.key(rng.choice(keys))
        elif kind == "resize":
            w, h = rng.choice(sizes)
            s.size = (w, h)
            s.page.set_viewport(w, h, 1, touch=True)
        else:
            s.page.set_visible(False)
            s.page.set_visible(True)
        return kind

    def round_of(n, what):
        counts = {}
        for _ in range(n):
            kind = step()
            counts[kind] = counts.get(kind, 0) + 1
        # Back at the designed size, the page must lay the form out again.
        s.resize(*DESIGNED)
        s.page.next_frame()
        return counts

    for w, h in sizes:  # every size once, so the largest picture has been made
        s.resize(w, h)
    warm = round_of(run.args.soak_steps, "warm-up")
    memory = wasm_memory(s.page)
    log(f"  warm-up {warm}: wasm memory {memory}")
    for i in range(run.args.soak_rounds):
        counts = round_of(run.args.soak_steps, f"round {i + 1}")
        now = wasm_memory(s.page)
        log(f"  round {i + 1} {counts}: wasm memory {now}")
        if now != memory:
            raise Failure(f"the wasm memory grew from {memory} to {now} in round {i + 1} (seed {seed})")
    # Alive: a new game and a move still play.
    if s.notice_open():
        s.key("Return")
        wait_for("the notice to close", lambda: not s.notice_open())
    p.start()
    p.play(5, 3)


TESTS = {"loading": test_loading, "start": test_start, "hover": test_hover, "games": test_games,
         "touch": test_touch, "keys": test_keys, "undo": test_undo, "notice": test_notice, "close": test_close,
         "pixels": test_pixels, "phone": test_phone, "soak": test_soak}


# --- running -------------------------------------------------------------------

class Server:
    """The site served by `scripts/web --serve --port 0`: its address, once printed."""

    def __init__(self, command, out):
        self.log = open(out / "serve.log", "w")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        cwd=HERE.parents[1])
        self.url = None
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            found = re.search(r"https?://127\.0\.0\.1:\d+/?\S*", line)
            if found:
                self.url = found[0]
                break
        if self.url is None:
            raise Failure(f"{' '.join(command)} printed no address; see {out / 'serve.log'}")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--url", help="the site's address, if already served")
    parser.add_argument("--serve", default="scripts/web --serve --port 0", help="the command that serves the site")
    parser.add_argument("--linux-wixa", type=Path, help="the Linux build's wixa, for the board's pixels")
    parser.add_argument("--out", type=Path, default=Path("build/web-tests"))
    parser.add_argument("--seed", type=int)
    parser.add_argument("--soak-steps", type=int, default=150)
    parser.add_argument("--soak-rounds", type=int, default=3)
    parser.add_argument("tests", nargs="*", help=f"of {', '.join(TESTS)} (all by default)")
    args = parser.parse_args()
    unknown = [t for t in args.tests if t not in TESTS]
    if unknown:
        parser.error(f"unknown tests {unknown}")
    args.out.mkdir(parents=True, exist_ok=True)
    for old in args.out.glob("*.png"):
        old.unlink()
    server = None if args.url else Server(args.serve.split(), args.out)
    url = args.url or server.url
    log(f"site at {url}")
    results = {}
    try:
        with Browser(args.out) as browser:
            run = Run(browser, url, args.out, args)
            run.linux_board = lambda: linux_board(args)
            for name in args.tests or TESTS:
                log(f"== {name}")
                started = time.monotonic()
                try:
                    TESTS[name](run)
                    problems = run.check_pages()
                    if problems:
                        raise Failure("; ".join(problems[:5]))
                    results[name] = None
                except (Failure, CdpError) as failure:
                    results[name] = str(failure)
                    more = run.check_pages()
                    log(f"FAILED: {failure}" + (f"\n  and: {'; '.join(more[:5])}" if more else ""))
                except Exception:
                    results[name] = traceback.format_exc()
                    log(results[name])
                finally:
                    run.close_sessions()
                log(f"== {name}: {'passed' if results[name] is None else 'FAILED'} "
                    f"in {time.monotonic() - started:.1f} s")
    finally:
        if server:
            server.stop()
    failed = [name for name, failure in results.items() if failure is not None]
    log(f"web tests: {len(results) - len(failed)} of {len(results)} passed"
        + (f"; failed: {', '.join(failed)}" if failed else "") + f"; screenshots in {args.out}")
    return 1 if failed else 0


def linux_board(args):
    from test_under_wine import linux_board as board
    if not args.linux_wixa:
        raise Failure("--linux-wixa is needed for the pixels test")
    return board(argparse.Namespace(linux_wixa=args.linux_wixa, out=args.out))


if __name__ == "__main__":
    sys.exit(main())
