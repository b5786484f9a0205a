#!/usr/bin/env python3
"""Plays wixa by ear with the real Orca screen reader, as a blind player
does, and checks what Orca said.

Everything runs privately and in the usual order: a session bus, the
accessibility bus, Xvfb with openbox, speech-dispatcher with a null audio
sink, Orca, and only then wixa (Qt turns its accessibility on because a
screen reader is running). The game is played with keys alone through
xdotool: スタート has the focus at start, Ctrl+N gives the board the focus,
the arrows move the cursor and Return plays. Orca's debug log, written
line by line, is the record of what it spoke: every check reads it.

With --mouse-review Orca's mouse review is on instead, the window is
maximised, and the pointer rests on cells of the grown board: Orca must
find and read the cell drawn there. The display then starts before the
accessibility bus, as in a desktop session, so the registry the bus
starts follows the pointer.

    play_by_ear.py --wixa PATH --out DIR [--mouse-review]

Needs orca, speech-dispatcher with espeak-ng, at-spi2-core, dbus, Xvfb,
openbox, xdotool, xprop and wmctrl.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from harness import servers
from harness.games import GREEN_PASSES, WHITE_WIPED_OUT
from harness.form import BLACK, FormView
from harness.processes import WAIT, Failure, LogReader, exit_on_signals, spawn, stop, wait_for
from harness.xclient import Display
SCREEN = (1920, 1080)
PARKED = (SCREEN[0] - 1, SCREEN[1] - 1)
INSIDE = "WIXA_INSIDE_ORCA_SESSION"

# Orca run with its debug log written in blocks, as a file normally is, but
# flushed at once after each line the test reads (what Orca said, what
# mouse review found, a caret move it took, the end of an event it
# handled): at the level of detail --debug-file gives, a write for every
# line cost more processor time than the rest of the game.
ORCA_WITH_PROMPT_LOG = """
import builtins, io, runpy, sys
MARKERS = ("SPEECH OUTPUT", "MOUSE REVIEW", "Dequeued object:text-caret-moved", "TOTAL PROCESSING TIME")
class PromptLog(io.TextIOWrapper):
    # Orca writes a line and its end apart: the end of a line that is read
    # flushes it.
    wanted = False
    def write(self, text):
        written = super().write(text)
        self.wanted = self.wanted or any(marker in text for marker in MARKERS)
        if self.wanted and "\\n" in text:
            self.flush()
            self.wanted = False
        return written
_open = builtins.open
def _open_log(file, mode="r", *args, **kwargs):
    if str(file).endswith(LOG_NAME) and "w" in mode:
        return PromptLog(_open(file, "wb"), encoding="utf-8", errors="replace")
    return _open(file, mode, *args, **kwargs)
builtins.open = _open_log
sys.argv = ["orca", *sys.argv[1:]]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""
LOG_NAME = "orca-debug.log"

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{")

START_NAME = "スタート"
TITLE = "タイトル画面 WIXAヌポカミ"
GREEN, WHITE = "緑", "白"
NO_MOVE = "そこには打てません。"
GREEN_WINS = "緑の勝ちです。"


def cell(column, row):
    return f"{'abcdefgh'[column]}{row + 1}"


def typed(names, hold_last=False):
    """xdotool's commands for keys named as in "ctrl+Right": a chord's key
    pressed and released while its modifiers are held, as fingers do.
    With hold_last the last chord's modifiers stay down (see Orca.keys)."""
    commands = []
    for index, name in enumerate(names):
        *held, key = name.split("+")
        commands += [part for modifier in held for part in ("keydown", modifier)]
        commands += ["key", key]
        if not (hold_last and index == len(names) - 1):
            commands += released(held)
    return commands


def released(held):
    return [part for modifier in reversed(held) for part in ("keyup", modifier)]


class Orca:
    """The running stack; speech() is everything Orca has said so far."""

    def __init__(self, wixa, out, mouse_review=False):
        self.wixa = wixa
        self.mouse_review = mouse_review
        self.out = out
        self.children = []
        self.servers = []
        self.heard = 0  # how much of the speech the checks have looked at

    def spawn(self, argv, log, env, **kwargs):
        child = spawn(argv, env, log, **kwargs)
        self.children.append(child)
        return child

    def start(self, scratch):
        home = scratch / "home"
        runtime = scratch / "runtime"
        for folder in (home, runtime):
            folder.mkdir(mode=0o700)
        env = servers.clean_environment()
        env.pop(INSIDE, None)
        # Orca's default settings, nothing of this machine's user.
        env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_DATA_HOME=str(home / ".local/share"), XDG_CACHE_HOME=str(home / ".cache"),
                   GSETTINGS_BACKEND="memory", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        logs = open(self.out / "orca-stack.log", "w")
        if self.mouse_review:
            # Mouse review on, as a player who also points at the board
            # turns it on: Orca then reads what lies under the pointer.
            settings = home / ".local/share/orca/user-settings.conf"
            settings.parent.mkdir(parents=True)
            general = {"enableMouseReview": True}
            settings.write_text(json.dumps({
                "general": general, "pronunciations": {}, "keybindings": {},
                "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {},
                                         **general}}}))
            # The display first, as a desktop session starts it: the bus
            # starts the accessibility registry with the display it was
            # given, and only there can the registry follow the pointer.
            env = servers.start_xvfb(self.servers, logs, SCREEN, env=env)
            servers.start_accessibility_bus(env, logs, self.servers)
        else:
            servers.start_accessibility_bus(env, logs, self.servers)
            env = servers.start_xvfb(self.servers, logs, env=env)
        env = servers.start_window_manager("openbox", env, logs, self.servers)
        self.env = env
        self.x = Display(env)

        # speech-dispatcher with its audio going nowhere: without a sink
        # espeak-ng blocks and Orca hangs after its first utterance.
        config = scratch / "speech-dispatcher"
        shutil.copytree("/etc/speech-dispatcher", config)
        with open(config / "speechd.conf", "a") as conf:
            conf.write('\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        speech_logs = scratch / "speech-dispatcher-logs"
        speech_logs.mkdir()
        self.spawn(["speech-dispatcher", "-s", "-t", "0", "-C", str(config), "-l", "5", "-L", str(speech_logs)],
                   logs, env)

        self.log = self.out / LOG_NAME
        self.log.unlink(missing_ok=True)
        self.log_text = LogReader(self.log)
        self.spoken, self.scanned = [], 0
        self.spawn(["/usr/bin/python3", "-c", f"LOG_NAME = {LOG_NAME!r}" + ORCA_WITH_PROMPT_LOG,
                    f"--debug-file={self.log}"],
                   open(self.out / "orca.log", "w"), env, cwd=scratch)
        wait_for("Orca to start", lambda: "Screen reader on." in " ".join(self.speech()), timeout=60)

        if self.mouse_review:
            # The pointer rests off the window, as mouse review reads what it enters.
            subprocess.run(["xdotool", "mousemove", *map(str, PARKED)], env=env, check=True)
        self.game = self.spawn([self.wixa, "-platform", "xcb"], open(self.out / "wixa.log", "w"), env)
        self.window = wait_for("wixa's window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "WIXA"], env=env, capture_output=True,
            text=True).stdout.split())[0]
        if not self.mouse_review:
            # What has the focus at start is read as the window shows: the
            # button, or the title picture should the board have it.
            wait_for("Orca to read what has the focus", lambda: any(
                START_NAME in line or TITLE in line for line in self.speech()))

    def stop(self):
        # Orca takes long to stop on a plain request: a short grace, then kill.
        for child in reversed(self.children):
            stop(child, grace=3)
        if hasattr(self, "x"):
            self.x.close()
        servers.stop_all(self.servers)

    def speech(self):
        lines = self.log_text.lines()
        self.spoken += [match.group(1) for line in lines[self.scanned:] if (match := SPEECH.search(line))]
        self.scanned = len(lines)
        return list(self.spoken)

    def hear(self, what, start, until):
        """Waits until Orca, from line `start` of its speech on, has said
        a line that each of the predicates in `until` accepts, in any order:
        Orca 48 speaks the pass notice's alert before the move's words."""
        def heard():
            lines = self.speech()[start:]
            return all(any(wanted(line) for line in lines) for wanted in until)
        try:
            wait_for(what, heard)
        except Failure:
            raise Failure(f"timed out waiting for {what}; Orca said {self.speech()[start:]}")

    def keys(self, *names, until=()):
        """Types the keys, then waits for the words Orca is to say for them:
        a line for each predicate of `until` (or `until` itself).
        Keys whose words no check needs wait for nothing: the words of the
        next step come after them.
        The last chord's modifiers are let go only after its words: Orca
        reads a caret move with the modifiers of the last key event it has
        had, and Ctrl let go before wixa's report of the move reached it
        would make a step by word read as a step by character."""
        start = len(self.speech())
        *held, _ = names[-1].split("+")
        subprocess.run(["xdotool", *typed(names, hold_last=True)], env=self.env, check=True)
        try:
            self.hear(f"Orca to speak after {names}", start, until if isinstance(until, tuple) else (until,))
        finally:
            if held:
                subprocess.run(["xdotool", *released(held)], env=self.env, check=True)

    def caret_taken(self, field, offset, since):
        """Waits until Orca has taken from its queue a move of the caret in
        the field of that name to that offset, after line `since` of its
        log ("Dequeued object:text-caret-moved [text | NAME] (3,0,0)" in
        Orca 43, "... for [text: 'NAME'] in wixa (Qt 6.8.2) (3, 0, 0)" in 48),
        and has finished with it ("TOTAL PROCESSING TIME" in both). Orca asks
        the field for its caret while it handles the move: a key pressed
        before it is done moves the caret Orca then reads."""
        taken = re.compile(r"Dequeued object:text-caret-moved .*" + re.escape(field) + rf".*\({offset}, ?0, ?0\)")

        def handled():
            lines = self.log_text.lines()[since:]
            at = next((n for n, line in enumerate(lines) if taken.search(line)), None)
            return at is not None and any("TOTAL PROCESSING TIME" in line for line in lines[at:])
        wait_for(f"Orca to handle the caret's move to {offset} in {field}", handled)

    def point(self, x, y, until):
        """Moves the pointer there, then waits as keys() does."""
        start = len(self.speech())
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=self.env, check=True)
        self.hear(f"Orca to speak with the pointer at {x},{y}", start, (until,))

    def reviewed(self, since):
        """The object Orca's mouse review last found, from line `since` of
        its log on: "Object at (X, Y) is [role | name]" in Orca 43,
        "Object in [window] at (X, Y) is [role: 'name']" in Orca 48."""
        pattern = re.compile(r"MOUSE REVIEW: Object (?:in .* )?at \(\d+, \d+\) is \[[^]|:]*(?:\| |: ')(.*?)'?\]$")
        lines = self.log_text.lines()[since:]
        found = [match.group(1) for line in lines if (match := pattern.search(line))]
        return found[-1] if found else ""

    def log_lines(self):
        return len(self.log_text.lines())

    def client(self):
        """The window's client area on the screen (x, y, width, height)."""
        return self.x.geometry(self.window)

    def frame(self):
        """The window manager's frame (left, right, top, bottom)."""
        text = subprocess.run(["xprop", "-id", self.window, "_NET_FRAME_EXTENTS"], env=self.env,
                              capture_output=True, text=True, check=True).stdout
        return tuple(int(value) for value in text.split("=", 1)[1].split(","))

    def said(self):
        """What Orca has said since the last call."""
        speech = self.speech()
        new, self.heard = speech[self.heard:], len(speech)
        return new


def expect(heard, what, predicate):
    if not any(predicate(line) for line in heard):
        raise Failure(f"Orca did not say {what}; it said: {heard}")


def expect_said(heard, text):
    expect(heard, repr(text), lambda line: text in line)


class Player:
    def __init__(self, orca):
        self.orca = orca
        self.cursor = (0, 0)

    def go_to(self, column, row):
        keys = []
        dx, dy = column - self.cursor[0], row - self.cursor[1]
        keys += ["Right" if dx > 0 else "Left"] * abs(dx)
        keys += ["Down" if dy > 0 else "Up"] * abs(dy)
        self.cursor = (column, row)
        if keys:
            # Orca ends on the cell; entering another row, it reads the
            # whole row, from a to h, the cell among them.
            until = (starts(cell(column, row)),) if dy == 0 else (starts(cell(0, row)), starts(cell(7, row)))
            self.orca.keys(*keys, until=until)

    def play(self, column, row, until=lambda line: "枚返して" in line or NO_MOVE in line):
        self.go_to(column, row)
        self.orca.said()
        self.orca.keys("Return", until=until)
        return self.orca.said()


def starts(name):
    """A line of Orca's that reads the cell of that name."""
    return lambda line: line.startswith(name + " ")


def move_spoken(side, at, turned, green, white, next_side=None):
    text = f"{side} {cell(*at)}、{turned}枚返して、緑 {green}、白 {white}。"
    return text + (f"{next_side}番です。" if next_side else "")


def play_by_ear(orca):
    p = Player(orca)
    heard = orca.said()
    # The window opens with スタート focused, not the board.
    expect_said(heard, START_NAME)
    if any(TITLE in line for line in heard):
        raise Failure(f"the board had the focus at start: {heard}")
    print("at start Orca reads スタート")

    orca.keys("ctrl+n", until=(starts("a1"), starts("h1")))
    heard = orca.said()
    # The board is a table from the start, and its cursor cell is what Orca
    # ends on when the board takes the focus.
    # Orca reads the cursor cell, and with it the cell's whole row, as it
    # does only for a cell in a table (Orca 43 also names the table first).
    if not any(line.startswith("a1 空き") for line in heard):
        raise Failure(f"Orca did not go on to the cursor cell a1: {heard}")
    if not any(line.startswith("h1 空き") for line in heard):
        raise Failure(f"Orca read no row: the board is no table to it: {heard}")
    if any(TITLE in line and "image" in line for line in heard):
        raise Failure(f"Orca still takes the board for the title picture: {heard}")
    print(f"Ctrl+N: {heard}")

    # c6 read before the first move, so Orca has its name cached.
    p.go_to(2, 5)
    expect_said(orca.said(), "c6 空き")
    heard = p.play(2, 4)
    expect_said(heard, move_spoken(GREEN, (2, 4), 1, 4, 1, WHITE))
    print(f"move c5: {heard}")
    heard = p.play(2, 4)  # taken now: nothing is played
    expect_said(heard, NO_MOVE)
    # c6 has become white's move: its new name reached Orca.
    p.go_to(2, 5)
    expect_said(orca.said(), "c6 空き 打てる")

    for at in GREEN_PASSES[1:-1]:  # c5 is played, a6 makes green pass
        p.play(*at)
    green_passes = "緑は打てる場所がないのでスキップします。白番です。"
    alert = lambda line: "alert" in line and "確認" in line  # noqa: E731  the pass notice, read whole
    notice = (lambda line: green_passes in line, alert)
    heard = p.play(*GREEN_PASSES[-1], until=notice)  # green has no move left
    heard += orca.said()
    # The move that makes green pass says the pass and who moves next, and
    # tells no turn for green before it.
    expect_said(heard, move_spoken(WHITE, (0, 5), 1, 8, 4) + green_passes)
    expect(heard, "the pass notice as an alert", alert)
    # Return closes the notice; the board has the focus again, on the cursor.
    orca.keys("Return", until=lambda line: line.startswith(cell(*p.cursor) + " "))
    print(f"pass: {heard} then {orca.said()}")

    orca.keys("ctrl+n")  # the cursor keeps its place across games
    orca.said()
    for at in WHITE_WIPED_OUT[:-1]:
        p.play(*at)
    neither_moves = "どちらも打てる場所がありません。"
    heard = p.play(*WHITE_WIPED_OUT[-1], until=(lambda line: neither_moves in line, alert))  # wipes white out
    heard += orca.said()
    orca.keys("Return", until=lambda line: line.startswith(cell(*p.cursor) + " "))
    heard += orca.said()
    # Nobody moves after it: no turn is told, only that neither side can
    # move, and the result.
    expect_said(heard, move_spoken(GREEN, (1, 6), 5, 13, 0) + neither_moves + GREEN_WINS)
    if any("番です" in line for line in heard):
        raise Failure(f"a turn was told after the last move: {heard}")
    results = [line for line in heard if GREEN_WINS in line]
    if len(results) != 1:
        raise Failure(f"the result was spoken {len(results)} times: {heard}")
    print(f"result: {heard}")

    # The fields read their whole text, once: the count 13 and the result.
    count_13 = lambda line: re.search(r"(^|\D)13(\D|$)", line)  # noqa: E731
    orca.keys("Tab", "Tab", "Tab", "Tab", until=(lambda line: "緑 ：" in line, count_13))  # スタート, 閉じる, 手番, 緑
    heard = orca.said()
    expect(heard, "the green count 13 whole", count_13)
    # A player may type into the field; Orca then reads it word by word as
    # the caret moves, asking for the word at offsets where none starts.
    # Orca drops a caret move it has not yet taken when a newer one comes,
    # and says nothing of a move to where it last saw the caret: Home is
    # pressed once Orca has taken the caret's move to the end of " 77".
    blank = lambda line: line.strip() == ""  # noqa: E731
    typed_from = orca.log_lines()
    orca.keys("End", "BackSpace", "BackSpace", "space", "7", "7")
    orca.caret_taken("緑 ：", 3, typed_from)
    orca.keys("Home", until=blank)
    orca.said()
    # Orca speaks what the caret passed over: the space, then the 77.
    orca.keys("ctrl+Right", until=blank)
    orca.keys("ctrl+Right", until=lambda line: line.strip() == "77")
    by_word = orca.said()
    orca.keys("ctrl+Left", until=lambda line: line.strip() == "77")
    by_word += orca.said()
    print(f'" 77" by word: {by_word}')
    result_read = len(orca.speech())
    orca.keys("Tab", "Tab", until=(lambda line: "結果" in line, lambda line: GREEN_WINS in line))  # 白, 結果
    print(f"fields: {orca.said()}")

    # The game still plays after the word reading.
    orca.keys("ctrl+n")
    orca.said()
    heard = p.play(2, 4)
    expect_said(heard, move_spoken(GREEN, (2, 4), 1, 4, 1, WHITE))
    print(f"after reading by word, move c5: {heard}")
    # Everything Orca said of the result field came before the move it
    # spoke after: the field was read once.
    since = orca.speech()[result_read:]
    if " ".join(since).count(GREEN_WINS) != 1:
        raise Failure(f"the result field was not read once: {since}")
    quit_by_keys(orca)


def quit_by_keys(orca):
    orca.keys("ctrl+q")
    try:
        status = orca.game.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("wixa did not exit on Ctrl+Q")
    if status != 0:
        raise Failure(f"wixa exited with status {status}")


def point_at_scaled_board(orca):
    """Maximised, the form is drawn at about twice its design: mouse review
    reads the cell drawn under the pointer, so the board's cells tell the
    screen reader where they are drawn, not where the design puts them.
    A game of its own: Orca runs in a stack where the registry follows the
    pointer, and the game by keys keeps the stack it was proven in."""
    frame = orca.frame()
    subprocess.run(["wmctrl", "-i", "-r", orca.window, "-b", "add,maximized_vert,maximized_horz"],
                   env=orca.env, check=True)
    # openbox resizes the window, then moves it: maximised, the window and
    # its frame cover the screen.
    seen = {}

    def maximised():
        (x, y, width, height), (left, right, top, bottom) = seen["client"], seen["frame"] = orca.client(), orca.frame()
        return (x - left, y - top, width + left + right, height + top + bottom) == (0, 0, *SCREEN) and (x, y, width,
                                                                                                       height)
    try:
        client = wait_for("the maximised window", maximised)
    except Failure:
        raise Failure(f"the window was not maximised: client {seen['client']}, frame {seen['frame']}")
    view = FormView(client[2:], 1.0, frame)

    # Laid out at the new size: the board's black border drawn where the
    # new scale puts it, the form's grey just outside it.
    def laid_out():
        shot = orca.x.grab()
        x, y = (c + o for c, o in zip(client, view.board_device_origin()))
        return shot.raw(x, y) == BLACK and shot.raw(x - 1, y) != BLACK and shot.raw(x + view.board_edge(403) - 1,
                                                                                     y) == BLACK
    wait_for("the form laid out at the maximised size", laid_out)
    print(f"maximised: {view}")
    for column, row in ((5, 3), (2, 5), (7, 0)):
        name = cell(column, row)
        x, y = view.pointer(50 * column + 26, 50 * row + 26, on_board=True)
        at = (client[0] + x, client[1] + y)
        orca.said()
        since = orca.log_lines()
        try:
            orca.point(*at, until=lambda line: line.startswith(name + " "))
        except Failure:
            raise Failure(f"with the pointer on {name} as drawn, Orca said {orca.said()}")
        # Orca reads a table cell with its whole row: the object it found
        # under the pointer is in its log.
        found = orca.reviewed(since)
        if not found.startswith(name + " "):
            raise Failure(f"with the pointer on {name} as drawn, Orca's mouse review found {found!r}")
        print(f"pointer on {name}: Orca found {found!r} and said {orca.said()}")
    quit_by_keys(orca)


def inside(args):
    args.out.mkdir(parents=True, exist_ok=True)
    orca = Orca(args.wixa, args.out, args.mouse_review)
    with tempfile.TemporaryDirectory(prefix="wixa-orca-") as scratch:
        try:
            orca.start(Path(scratch))
            (point_at_scaled_board if args.mouse_review else play_by_ear)(orca)
        except Failure as failure:
            print(f"FAILED: {failure}")
            return 1
        finally:
            orca.stop()
            speech = orca.speech() if hasattr(orca, "log") else []
            (args.out / "orca-speech.txt").write_text("\n".join(speech) + "\n")
    print("Orca read the cells drawn under the pointer" if args.mouse_review
          else "Orca spoke every move, the pass and the result")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wixa", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--mouse-review", action="store_true",
                        help="instead of the game by keys, point at the cells of the maximised window")
    args = parser.parse_args()
    exit_on_signals()
    if os.environ.get(INSIDE):
        return inside(args)
    # Orca refuses to start while another Orca of this user runs.
    if subprocess.run(["pgrep", "-x", "orca"], capture_output=True).returncode == 0:
        print("FAILED: another Orca is running for this user")
        return 1
    env = dict(os.environ, **{INSIDE: "1"})
    return subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                          env=env, timeout=600).returncode


if __name__ == "__main__":
    sys.exit(main())
