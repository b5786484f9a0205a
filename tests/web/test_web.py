#!/usr/bin/python3
"""wixa's web build, black-box in Debian's headless chromium over the
DevTools protocol, with the browser's real mouse, touch and key events.
Every check reads what the browser showed: its screenshots, its
accessibility tree, its console and its requests.

  loading      from navigation to the form, every frame the browser drew is
               the loading view or the form (never blank, never Qt's own
               page), over a slow link so that the loading view shows
  no-wasm      a browser without WebAssembly: the page says so in Japanese
               and in English, and fetches no program
  start        the fields before スタート; a click on it: the start position,
               戻る disabled, the counts and result empty
  hover        the turn field under the pointer: the side to move and the
               discs a move there turns
  games        every named game of tests/games.txt with a pass, to its end
               by clicks, the notice's OK too: the board after each move,
               counts and result
  touch        a game by touch alone: the count under the finger, the lift
               plays; a slide off the board and one onto a grid line play
               nothing
  keys         a game by keys alone: Space on スタート (the focus on load),
               Tab to the board, the arrows and Return, Return on the notice,
               Ctrl+Z
  undo         戻る after moves, after a pass, of the move that made it, and
               after the board-filling move (two back, the result kept)
  notice       the pass notice is modal (a click on the board behind it
               plays nothing) and Return, Space, a click and a tap answer it
  close        閉じる: the page says the game is closed, its button to play
               again focused; Space or a tap on it brings the form back
  accessibility  what a screen reader gets (test_accessibility.py)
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
import threading
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[0] / "e2e"))
sys.path.insert(0, str(HERE.parents[0] / "windows"))
from cdp import WASM_MEMORY_WATCH, Browser, CdpError, decode_png  # noqa: E402
from harness.form import (CLOSE, DESIGNED_OUTER, FORM, GREEN_FIELD, GREEN_WINS, LIME, RESULT_FIELD, START,  # noqa: E402
                          TURN_FIELD, WHITE, WHITE_FIELD, WHITE_WINS)
from harness.games import GAMES  # noqa: E402
from harness.model import Model  # noqa: E402
from harness.processes import WAIT, Failure, log, wait_for  # noqa: E402
from harness.screenshots import seen_board, undo_looks_enabled  # noqa: E402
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
        page this test opened; says what it read."""
        problems, requests, messages = [], 0, 0
        pages = [s.page for s in self.sessions if s.page is not None]
        # A service worker lives on past a test: its messages are checked
        # once, and only this site's (a test may serve another beside it).
        workers = [w for w in self.browser.workers if w.url.startswith(self.origin + "/")]
        for page in pages + workers:
            requests += len(page.requests)
            messages += len(page.console)
            problems += [f"console {level}: {text}" for level, text in page.console_errors()]
            problems += [f"request off {self.origin}: {url}" for url in page.requests_off(self.origin)]
        for worker in workers:
            worker.requests, worker.console = [], []
        self.browser.workers = [worker for worker in self.browser.workers if not worker.gone]
        log(f"  {requests} requests and {messages} console messages on {len(pages)} pages and "
            f"{len(workers)} service workers: {len(problems)} off the origin or errors")
        for s in self.sessions:
            for level, text in (s.page.console if s.page else []):
                if level not in ("error", "exception", "assert"):
                    log(f"    console {level}: {text[:200]}")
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
    page = s.browser.open("about:blank", *DESIGNED, scripts=[WASM_MEMORY_WATCH, WATCH_TEXT])
    s.page = page
    # A first visit: no cache, and no service worker from an earlier test.
    page.call("Network.clearBrowserCache")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    page.call("Network.setBypassServiceWorker", bypass=True)
    page.call("Network.emulateNetworkConditions", offline=False, latency=40, downloadThroughput=9e6 / 8,
              uploadThroughput=9e6 / 8)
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
        shot.timestamp = params["metadata"]["timestamp"]
        frames.append(shot)
        if blank(shot):
            raise Failure(f"frame {len(frames)} of the load is blank ({s.keep(shot, 'blank-frame')})")
        if s.laid_out_in(shot):
            formed = shot
    page.call("Page.stopScreencast")
    page.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)
    # A loaded browser encodes the frames side by side and may send them
    # out of order: they are read in the order they were drawn.
    loading = sorted(frames[:-1], key=lambda f: f.timestamp)
    if not loading:
        raise Failure("the form was the first frame drawn: no loading view was seen over a slow link")
    s.keep(loading[0], "loading-first")
    s.keep(loading[-1], "loading-last")
    s.keep(formed, "form")
    # The progress bar fills with the board's lime as the program comes:
    # read along the row where the last frame shows the most of it.
    last = loading[-1]

    def lime_in(shot, y):
        return sum(shot.raw(x, y) == LIME for x in range(shot.width))
    bar = max(range(last.height), key=lambda y: lime_in(last, y))
    filled = [lime_in(f, bar) for f in loading]
    seen = page.evaluate("window.__seenTexts")
    if seen:
        raise Failure(f"Qt's default page showed: {seen[0]!r}")
    title = page.evaluate("document.title")
    if QT_DEFAULT_PAGE in title or "WIXA" not in title.upper():
        raise Failure(f"the page's title is {title!r}")
    log(f"  {len(loading)} frames of the loading view before the form, its bar filled from {filled[0]} "
        f"to {filled[-1]} pixels; title {title!r}")
    if not filled[0] < filled[-1] or any(b < a for a, b in zip(filled, filled[1:])):
        raise Failure(f"the loading view's progress did not grow steadily: {filled}")


def test_no_wasm(run):
    """A browser without WebAssembly: the page says so in Japanese and in
    English, on a page that is not blank, and fetches no program."""
    s = run.session("no-wasm")
    s.page = s.browser.open(run.url, *DESIGNED, scripts=["delete window.WebAssembly"])
    s.measure()

    def texts():
        return [n["name"]["value"] for n in s.ax_nodes()
                if not n.get("ignored") and n.get("role", {}).get("value") == "StaticText" and "name" in n]

    def told():
        said = [t for t in texts() if "WebAssembly" in t]
        japanese = [t for t in said if re.search(r"[\u3040-\u30ff]", t)]
        english = [t for t in said if re.search(r"\bbrowser\b", t)]
        return japanese and english and (japanese[0], english[0])
    japanese, english = wait_for("the page to say WebAssembly is missing", told)
    shot = s.grab()
    path = s.keep(shot, "no-webassembly")
    if blank(shot):
        raise Failure(f"the page without WebAssembly is blank ({path})")
    fetched = [url for url in s.page.requests if ".wasm" in url]
    if fetched:
        raise Failure(f"without WebAssembly the page still fetched {fetched}")
    log(f"  without WebAssembly: {japanese!r} / {english!r}")


def test_start(run):
    """Before スタート the turn field reads as designed and the rest are
    empty; a click on スタート shows the start position with Undo disabled,
    and leaves the counts and result empty for the first move to fill."""
    p = run.game("start")
    fields = {TURN_FIELD: "緑番 ：", GREEN_FIELD: "", WHITE_FIELD: "", RESULT_FIELD: ""}
    for rect, text in fields.items():
        p.field(rect, text, "before スタート")
    p.start()
    if undo_looks_enabled(p.s.grab()):
        raise Failure("戻る looks enabled after スタート")
    for rect, text in fields.items():
        p.field(rect, text, "after スタート")
    p.play(5, 3)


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
    """Each named game with a pass, by clicks alone (the notice's OK
    clicked too), to its end: the board after every move, the counts and
    the result at the end."""
    names = games_with_a_pass()
    if not names:
        raise Failure("no named game has a pass")
    failures = []
    for name in names:
        p = run.game(f"game-{name}", answer="click")
        try:
            p.start()
            for cell in GAMES[name]:
                p.play(*cell, read_texts=False)
            p.expect_fields(f"the end of {name}")
            if p.notices == 0:
                raise Failure("no pass notice came")
        except Failure as failure:
            log(f"  {name}: FAILED: {failure}")
            failures.append(f"{name}: {failure}")
            continue
        log(f"  {name}: {len(GAMES[name])} moves, {p.notices} notices, counts {p.model.counts()}, "
            f"result {p.model.result!r}")
    if failures:
        raise Failure("; ".join(failures))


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
    """戻る after moves, after a pass (back to the position of the pass) and
    of the move that made the pass (back before it, the same side to move),
    disabled after one step back; the notice's OK clicked."""
    p = run.game("undo", answer="click")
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
    q = run.game("undo-the-pass", answer="click")
    q.start()
    for cell in moves[:-1]:
        q.play(*cell)
    q.undo()
    q.play(*moves[-2])
    # Undo after the move that fills the board goes back two, to before
    # green's last; the result stays.
    r = run.game("undo-full-board", answer="click")
    r.start()
    for cell in GAMES["FullBoard"]:
        r.play(*cell, read_texts=False)
    r.expect_fields("the full board")
    r.undo()
    r.field(RESULT_FIELD, WHITE_WINS, "after Undo of the board-filling move")


def test_notice(run):
    """GreenPasses to its pass four times, the notice answered each time by
    another input; each time a click on the board behind it plays nothing."""
    failures = []
    for answer in ("Return", "Space", "click", "tap"):
        p = run.game(f"notice-{answer}", answer=answer, touch=answer == "tap")
        p.start()
        try:
            for cell in GAMES["GreenPasses"]:
                p.play(*cell, read_texts=False)
            p.expect_fields(f"the notice answered by {answer}")
        except Failure as failure:
            log(f"  answered by {answer}: FAILED: {failure}")
            failures.append(f"{answer}: {failure}")
    if failures:
        raise Failure("; ".join(failures))


PLAY_AGAIN = "もう一度遊ぶ Play again"


def ax_node(s, role, name):
    """The first node of the page's accessibility tree with that role and name."""
    for node in s.ax_nodes():
        if not node.get("ignored") and node.get("role", {}).get("value") == role \
                and node.get("name", {}).get("value") == name:
            return node
    return None


def centre_of(s, node):
    """A node's middle on the page, in device pixels, from its box."""
    quad = s.page.call("DOM.getBoxModel", backendNodeId=node["backendDOMNodeId"])["model"]["border"]
    return (round((quad[0] + quad[4]) / 2 * s.scale), round((quad[1] + quad[5]) / 2 * s.scale))


def focused(node):
    return any(p["name"] == "focused" and p["value"]["value"] for p in node.get("properties", []))


def expect_closed(s, what):
    """The page says the game is closed, with a focused button to play
    again, and shows no form; it is not blank."""
    node = wait_for(f"the page to offer {PLAY_AGAIN!r} after {what}", lambda: ax_node(s, "button", PLAY_AGAIN))
    shot = s.grab()
    path = s.keep(shot, f"closed-by-{what}")
    if blank(shot):
        raise Failure(f"the page is blank after {what} ({path})")
    if s.laid_out_in(shot) or s.qt_windows():
        raise Failure(f"the form still shows after {what} ({path})")
    if not focused(node):
        raise Failure(f"{PLAY_AGAIN!r} is not focused after {what}")
    return node


def test_close(run):
    """閉じる, clicked: a page cannot close a tab it did not open, so the
    page says the game is closed and offers a new one, its button focused;
    Space on it brings the form back, and a game plays. 閉じる tapped: the
    same, and a tap on the button brings the form back."""
    p = run.game("close")
    p.start()
    p.play(5, 3)
    p.close_button()
    expect_closed(p.s, "a click on 閉じる")
    p.s.key("Space")
    p.s.wait_laid_out("the form after Space on the closed page's button")
    p.model = Model()
    p.start()
    p.play(5, 3)
    x, y, w, h = CLOSE
    p.s.tap_at(*p.s.screen_point(x + w // 2, y + h // 2))
    button = expect_closed(p.s, "a tap on 閉じる")
    p.s.tap_at(*centre_of(p.s, button))
    p.s.wait_laid_out("the form after a tap on the closed page's button")
    p.model = Model()
    p.start()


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
    """Nothing cut off and nothing to scroll to: the page does not scroll,
    every corner of the form lies inside it, and each of the four fields,
    which span the form from its top to its bottom, shows its white inside
    near its right end, where no text reaches and clear of its rounded
    corners at any scale, and the form's grey just outside."""
    scroll = s.page.evaluate("[document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight,"
                             " innerWidth, innerHeight]")
    if scroll[0] > scroll[2] or scroll[1] > scroll[3]:
        raise Failure(f"the page scrolls: {scroll[:2]} in a viewport of {scroll[2:]}")
    view = s.view
    for x, y in ((0, 0), (DESIGNED[0] - 1, 0), (0, DESIGNED[1] - 1), (DESIGNED[0] - 1, DESIGNED[1] - 1)):
        dx, dy = view.middle(x, y)
        if not (0 <= dx < shot.width and 0 <= dy < shot.height):
            raise Failure(f"the form's design pixel {x},{y} falls outside the page at {view}")
    for x, y, w, h in (TURN_FIELD, GREEN_FIELD, WHITE_FIELD, RESULT_FIELD):
        inside, outside = shot.at(x + w - 5, y + h // 2), shot.at(x + w + 3, y + h // 2)
        if inside != WHITE or outside != FORM:
            raise Failure(f"the field at {(x, y, w, h)} shows {inside} inside and {outside} outside at {view} "
                          f"({s.keep(shot, 'cut-off')})")


def test_soak(run):
    """Seeded random events on the form: clicks, hovers, taps and slides,
    keys, resizes, the page hidden and shown. No pointer event lands on
    閉じる, which leaves the game (its own test plays that); the keys may
    still reach it (an arrow on a button moves the focus to the next, as
    Qt's buttons do), and then the soak plays again by the closed page's
    button, as a player would. After a warm-up round at every size, each
    round that stays on one page must leave its wasm memory as it was;
    at the end the page is alive (a new game plays), and no console error
    came."""
    seed = run.args.seed if run.args.seed is not None else random.SystemRandom().randrange(1 << 32)
    log(f"  soak seed {seed} (--seed {seed} repeats it)")
    rng = random.Random(seed)
    p = run.game("soak", touch=True)
    s = p.s
    sizes = [(427, 519), (854, 1038), (300, 700), (1024, 600), (390, 844)]
    keys = ["Space", "Return", "Left", "Right", "Up", "Down", "Home", "End", "Escape", "ctrl+z", "a", "7",
            "Backspace"]
    closed = []

    def point():
        """A random CSS point of the page, off 閉じる."""
        x0, y0, w, h = CLOSE
        left, top = s.css(*s.screen_point(x0 - 4, y0 - 4))
        right, bottom = s.css(*s.screen_point(x0 + w + 4, y0 + h + 4))
        while True:
            x, y = rng.uniform(0, s.size[0] - 1), rng.uniform(0, s.size[1] - 1)
            if not (left <= x <= right and top <= y <= bottom):
                return x, y

    def step():
        kind = rng.choice(["click", "click", "move", "tap", "slide", "key", "key", "resize", "visibility"])
        if kind == "click":
            s.page.click(*point())
        elif kind == "move":
            s.page.move(*point())
        elif kind == "tap":
            s.page.tap(*point())
        elif kind == "slide":
            s.page.touch_down(*point())
            s.page.touch_move(*point())
            s.page.touch_up()
        elif kind == "key":
            s.key(rng.choice(keys))
        elif kind == "resize":
            s.resize(*rng.choice(sizes), quiet=True)
        else:
            s.page.set_visible(False)
            s.page.set_visible(True)
        return kind

    def back_to_the_game():
        """If a key closed the game, its closed page's button plays again:
        returns whether it did."""
        if s.qt_windows():
            return False
        button = expect_closed(s, f"keys of the soak ({len(closed) + 1})")
        closed.append(button)
        s.click_at(*centre_of(s, button))
        s.wait_laid_out("the form after the closed page's button", quiet=True)
        return True

    def round_of(n):
        counts, reloaded = {}, False
        for _ in range(n):
            kind = step()
            counts[kind] = counts.get(kind, 0) + 1
            reloaded |= back_to_the_game()
        s.resize(*DESIGNED, quiet=True)
        return counts, reloaded

    x, y, w, h = START
    s.click_at(*s.screen_point(x + w // 2, y + h // 2))  # the focus on スタート, off 閉じる
    for size in sizes:  # every size once: the largest picture is made in the warm-up
        s.resize(*size, quiet=True)
    warm, _ = round_of(run.args.soak_steps)
    memory = s.page.wasm_memory()
    log(f"  warm-up {warm}: wasm memory {memory}")
    compared, rounds = 0, 0
    while compared < run.args.soak_rounds and rounds < 2 * run.args.soak_rounds:
        rounds += 1
        counts, reloaded = round_of(run.args.soak_steps)
        now = s.page.wasm_memory()
        log(f"  round {rounds} {counts}: wasm memory {now}" + (", on a new page" if reloaded else ""))
        if not reloaded:
            compared += 1
            if now != memory:
                raise Failure(f"the wasm memory grew from {memory} to {now} in round {rounds} (seed {seed})")
        memory = now
    if compared == 0:
        raise Failure(f"the game closed in every round: no round kept one page to compare its memory (seed {seed})")
    log(f"  the memory compared over {compared} rounds; the game closed by keys {len(closed)} times "
        f"and came back each time")
    # Alive: the notice, if one is open, answers Return, and a new game plays.
    if s.notice_open():
        s.key("Return")
        wait_for("the notice to close", lambda: not s.notice_open())
    p.model = Model()
    p.start()
    p.play(5, 3)


from test_accessibility import test_accessibility  # noqa: E402

TESTS = {"loading": test_loading, "no-wasm": test_no_wasm, "start": test_start, "hover": test_hover, "games": test_games,
         "touch": test_touch, "keys": test_keys, "undo": test_undo, "notice": test_notice, "close": test_close,
         "accessibility": test_accessibility, "pixels": test_pixels, "phone": test_phone, "soak": test_soak}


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
        # The server logs every request: its output is read on, into the
        # log, so that it never waits on a full pipe.
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        for line in self.process.stdout:
            self.log.write(line)
        self.log.flush()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.reader.join(10)
        self.log.close()


def run_test(name, body, check, close=lambda: None):
    """Runs one test: its body, then `check`, the checks every test ends with
    (console errors, requests off the site's origin), whose problems fail it
    too; `close` last, however it went. Logs the verdict with the time it
    took, and returns the failure, or None."""
    log(f"== {name}")
    started = time.monotonic()
    failure = None
    try:
        body()
        problems = check()
        if problems:
            raise Failure("; ".join(problems[:5]))
    except (Failure, CdpError) as error:
        failure = str(error)
        more = check()
        log(f"FAILED: {error}" + (f"\n  and: {'; '.join(more[:5])}" if more else ""))
    except Exception:
        failure = traceback.format_exc()
        log(failure)
    finally:
        close()
    log(f"== {name}: {'passed' if failure is None else 'FAILED'} in {time.monotonic() - started:.1f} s")
    return failure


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
                results[name] = run_test(name, lambda: TESTS[name](run), run.check_pages, run.close_sessions)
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
