#!/usr/bin/python3
"""Reads and plays wixa through the accessibility bus, as a screen reader
does: finds the application, presses スタート, reads the 64 cell names of the
board table, types " 7" into the green count field and asks every text
question about it, each answered within 2 s, plays a move through a cell's
action, and reads the turned cells and the count fields back. Then presses
閉じる and expects exit 0.

Run it inside tests/e2e/accessibility_bus.py, with /usr/bin/python3 (pyatspi
is Debian's python3-pyatspi):

    accessibility_bus.py read_board.py --wixa PATH
"""

import argparse
import os
import subprocess
import sys
import time

import pyatspi

from harness.processes import WAIT, Failure, stop, wait_for
from harness.xclient import Display

START, CLOSE = "スタート", "閉じる"
GREEN_FIELD, WHITE_FIELD = "緑 ：", "白 ："


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def find(root, predicate):
    """The first node under root, root included, that predicate accepts."""
    if predicate(root):
        return root
    for index in range(root.childCount):
        child = root.getChildAtIndex(index)
        if child is not None:
            found = find(child, predicate)
            if found is not None:
                return found
    return None


# AT-SPI renamed some roles: Debian 12 says "push button" where Debian 13 says "button".
ROLE_NAMES = {"push button": {"push button", "button"}}


def by_role_and_name(role, name=None):
    roles = ROLE_NAMES.get(role, {role})
    return lambda node: node.getRoleName() in roles and (name is None or node.name == name)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(0)
    return names


def text_of(node):
    return node.queryText().getText(0, -1)


# The boundaries of the older text calls, and the granularities of the newer one.
BOUNDARIES = {"char": pyatspi.TEXT_BOUNDARY_CHAR, "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
              "word end": pyatspi.TEXT_BOUNDARY_WORD_END, "sentence start": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
              "sentence end": pyatspi.TEXT_BOUNDARY_SENTENCE_END, "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
              "line end": pyatspi.TEXT_BOUNDARY_LINE_END}
GRANULARITIES = {"char": 0, "word": 1, "sentence": 2, "line": 3, "paragraph": 4}
ANSWER_WITHIN = 2.0  # seconds


def ask_text_questions(field):
    """Asks the text at, before and after offset 0 and the end of a field,
    for every boundary, as a screen reader reading by word does; each answer
    must come within ANSWER_WITHIN and lie inside the text."""
    text = field.queryText()
    whole = text.getText(0, -1)
    length = text.characterCount
    questions = []
    for name, boundary in BOUNDARIES.items():
        for offset in (0, length):
            for call in ("getTextAtOffset", "getTextBeforeOffset", "getTextAfterOffset"):
                questions.append((f"{call}({offset}, {name})", getattr(text, call), offset, boundary))
    if hasattr(text, "getStringAtOffset"):
        for name, granularity in GRANULARITIES.items():
            for offset in (0, length):
                questions.append((f"getStringAtOffset({offset}, {name})", text.getStringAtOffset, offset,
                                  granularity))
    asked = 0
    for what, call, offset, kind in questions:
        started = time.monotonic()
        try:
            answer, start, end = call(offset, kind)
        except Exception as error:  # a timeout on the bus, above all
            # Qt before 6.8 knows no GetStringAtOffset and at once answers
            # with its error for an unknown call: not a stalled game.
            if what.startswith("getStringAtOffset") and "No such object path" in str(error) \
                    and time.monotonic() - started < ANSWER_WITHIN:
                continue
            raise Failure(f"{what} on {whole!r} was not answered: {error}") from None
        asked += 1
        took = time.monotonic() - started
        if took > ANSWER_WITHIN:
            raise Failure(f"{what} on {whole!r} took {took:.1f} s")
        if not ((start, end) == (-1, -1) and answer == "" or 0 <= start <= end <= length):
            raise Failure(f"{what} on {whole!r} gave {answer!r} {start}..{end}, outside the text")
    return asked


def cell_names(table):
    names = {}
    for index in range(table.childCount):
        cell = table.getChildAtIndex(index)
        names[cell.name.split(" ")[0]] = cell.name
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--wixa", required=True)
    args = parser.parse_args()

    game = subprocess.Popen([args.wixa])
    keyboard = Display(os.environ)
    try:
        app = wait_for("wixa on the accessibility bus", lambda: application("wixa"))
        frame = wait_for("the wixa window", lambda: find(app, lambda n: "WIXA" in (n.name or "")))
        print(f"found {app.name}: {frame.getRoleName()} {frame.name!r}")

        # A table from the start, the title picture in its description.
        table = find(frame, by_role_and_name("table", "盤面"))
        if table is None or table.description != "タイトル画面 WIXAヌポカミ" or table.childCount != 64:
            raise Failure("before スタート the board should read as the table with the title as its description")
        if any(name != f"{cell} 空き" for cell, name in cell_names(table).items()):
            raise Failure(f"before スタート every cell should read 空き: {cell_names(table)}")
        print(f"before the game the board reads as {table.getRoleName()} {table.name!r}: {table.description!r}")

        actions = press(find(frame, by_role_and_name("push button", START)))
        print(f"pressed {START} (actions {actions})")
        wait_for("the start position", lambda: cell_names(table).get("d4") == "d4 緑")
        names = cell_names(table)
        if len(names) != 64:
            raise Failure(f"{len(names)} distinct cell names")
        expected = {"d4": "d4 緑", "e4": "e4 白", "d5": "d5 白", "e5": "e5 緑", "a1": "a1 空き",
                    "h8": "h8 空き", "f4": "f4 空き 打てる", "c5": "c5 空き 打てる"}
        for cell, name in expected.items():
            if names.get(cell) != name:
                raise Failure(f"cell {cell} reads {names.get(cell)!r}, expected {name!r}")
        print("read 64 cells: " + ", ".join(names[c] for c in sorted(expected)))

        # A player may type into the count fields; a screen reader reading
        # by word then asks about text that starts with a space.
        green = find(frame, by_role_and_name("text", GREEN_FIELD))
        green.queryComponent().grabFocus()
        wait_for("the green count field to take the focus", lambda: green.getState().contains(pyatspi.STATE_FOCUSED))
        keyboard.keys("End", "BackSpace", "space", "7")
        wait_for('" 7" in the green count field', lambda: text_of(green) == " 7")
        asked = ask_text_questions(green)
        print(f'typed " 7" into {GREEN_FIELD}: {asked} text questions answered, each within {ANSWER_WITHIN:.0f} s')

        f4 = next(table.getChildAtIndex(i) for i in range(64) if table.getChildAtIndex(i).name.startswith("f4 "))
        if f4.getRoleName() != "table cell":
            raise Failure(f"a cell reads as {f4.getRoleName()}")
        press(f4)
        wait_for("the move to show", lambda: cell_names(table).get("f4") == "f4 緑")
        names = cell_names(table)
        for cell, name in {"f4": "f4 緑", "e4": "e4 緑", "d4": "d4 緑", "d5": "d5 白", "e5": "e5 緑"}.items():
            if names.get(cell) != name:
                raise Failure(f"after the move {cell} reads {names.get(cell)!r}, expected {name!r}")
        counts = {label: text_of(find(frame, by_role_and_name("text", label))) for label in (GREEN_FIELD, WHITE_FIELD)}
        if counts != {GREEN_FIELD: "4", WHITE_FIELD: "1"}:
            raise Failure(f"count fields read {counts}")
        print(f"played f4 through its action: f4 and e4 turned green, counts {counts}")

        press(find(frame, by_role_and_name("push button", CLOSE)))
        status = game.wait(WAIT)
        if status != 0:
            raise Failure(f"wixa exited with status {status}")
        print("closed with 閉じる: exit 0")
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        keyboard.close()
        stop(game)
    return 0


if __name__ == "__main__":
    sys.exit(main())
