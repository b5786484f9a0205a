#!/usr/bin/python3
"""What a screen reader gets from wixa's page, read from headless chromium's
own accessibility tree (Accessibility.getFullAXTree), with nothing pressed
first to turn it on:

  - the buttons スタート, 閉じる and 戻る, 戻る disabled until a move and
    again at a new game;
  - the fields 手番, 緑 ：, 白 ： and 結果, with the texts the game shows;
    what is typed into a field's element the form draws in its field;
  - the board 盤面 as a grid of 8 rows of 8 gridcells named as on the
    desktop ("d4 緑", "c6 空き 打てる"), which follow every move as the
    model says, each lying over its cell on the canvas at the designed
    size and on a phone's;
  - a press on an element (what a screen reader's activation does: a click
    event on it) plays there, or starts a game;
  - what is said goes into a live region: a move, a press on a taken cell,
    a pass, the end with its result;
  - the pass notice as a modal alert dialog named 確認 with its text and an
    OK button that answers it; while it is open the game is out of the
    reader's reach, and a press on a cell behind it plays nothing.

Run alone (it serves the site as test_web.py does):
    tests/web/test_accessibility.py [--url URL] [--out DIR]
or as test_web.py's "accessibility" test."""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[0] / "e2e"))
from harness.form import (CLOSE, EMPTY, GREEN, GREEN_WINS, NOTICE_TITLE, RESULT_FIELD, START, UNDO,  # noqa: E402
                          WHITE_SIDE)
from harness.games import GREEN_PASSES, WHITE_WIPED_OUT  # noqa: E402
from harness.model import Model, flips  # noqa: E402
from harness.processes import Failure, log, wait_for  # noqa: E402
from harness.screenshots import field_is_blank  # noqa: E402

SIDE = {GREEN: "緑", WHITE_SIDE: "白"}
BUTTONS = {"スタート": START, "閉じる": CLOSE, "戻る": UNDO}
NO_MOVE = "そこには打てません。"
NEITHER_MOVES = "どちらも打てる場所がありません。"
PHONE = (390, 844, 3)


def cell(column, row):
    return f"{'abcdefgh'[column]}{row + 1}"


def cell_name(model, column, row):
    """A cell as the README names it: coordinate, content, and 打てる where
    the side to move may play."""
    content = model.board[column][row]
    name = f"{cell(column, row)} {SIDE.get(content, '空き')}"
    if model.turn != EMPTY and flips(model.board, model.turn, column, row):
        name += " 打てる"
    return name


def move_spoken(side, at, turned, green, white):
    return f"{SIDE[side]} {cell(*at)}、{turned}枚返して、緑 {green}、白 {white}。"


class Tree:
    """One reading of the page's accessibility tree."""

    def __init__(self, page):
        self.nodes = {node["nodeId"]: node for node in page.ax_tree()}

    def shown(self):
        return [n for n in self.nodes.values() if not n.get("ignored")]

    def find(self, role, name=None):
        return [n for n in self.shown() if role_of(n) == role and (name is None or name_of(n) == name)]

    def one(self, role, name=None):
        found = self.find(role, name)
        if len(found) != 1:
            raise Failure(f"{len(found)} nodes of role {role} named {name!r} in the page's accessibility tree")
        return found[0]

    def children(self, node):
        """A node's children as a reader meets them: through ignored ones."""
        found = []
        for child_id in node.get("childIds", []):
            child = self.nodes.get(child_id)
            if child is None:
                continue
            found += self.children(child) if child.get("ignored") else [child]
        return found

    def descendants(self, node):
        found = []
        for child in self.children(node):
            found += [child] + self.descendants(child)
        return found

    def texts(self, node):
        """The static texts under a node, in order."""
        found = []
        for child in self.children(node):
            found += [name_of(child)] if role_of(child) == "StaticText" else self.texts(child)
        return found

    def grid(self):
        """The board: its rows' gridcells' names, row by row."""
        grid = self.one("grid", "盤面")
        rows = [self.children(row) for row in self.children(grid) if role_of(row) == "row"]
        return grid, [[name_of(c) for c in row if role_of(c) == "gridcell"] for row in rows], rows

    def said(self):
        """The lines of the live region the announcements go to."""
        regions = [n for n in self.shown() if prop(n, "live") in ("polite", "assertive")
                   and role_of(n) == "log"]
        return [line for region in regions for line in self.texts(region)]


def role_of(node):
    return node.get("role", {}).get("value")


def name_of(node):
    return node.get("name", {}).get("value", "")


def prop(node, name):
    for p in node.get("properties", []):
        if p["name"] == name:
            return p["value"].get("value")
    return None


def press(page, node):
    """What a screen reader's activation does to an element: a click event
    on it, dispatched by the page, wherever the pointer is."""
    target = page.call("DOM.resolveNode", backendNodeId=node["backendDOMNodeId"])["object"]
    page.call("Runtime.callFunctionOn", objectId=target["objectId"], functionDeclaration="function() { this.click(); }")


def box(page, node):
    """An element's border box in CSS pixels: x, y, width, height."""
    quad = page.call("DOM.getBoxModel", backendNodeId=node["backendDOMNodeId"])["model"]["border"]
    return quad[0], quad[1], quad[2] - quad[0], quad[5] - quad[1]


class Reader:
    """The page as a screen reader reads it, against the model's game."""

    def __init__(self, session):
        self.s, self.page = session, session.page
        self.model = Model()
        self.tree = None

    def read(self):
        self.tree = Tree(self.page)
        return self.tree

    def until(self, what, probe):
        """Reads the tree until probe(tree) holds."""
        last = {}

        def holds():
            last["tree"] = self.read()
            try:
                return probe(last["tree"])
            except Failure as failure:
                last["why"] = str(failure)
                return False
        try:
            wait_for(what, holds)
        except Failure as failure:
            raise Failure(f"{failure} ({last.get('why', 'not yet')})") from None
        return last["tree"]

    def expected_grid(self):
        return [[cell_name(self.model, c, r) for c in range(8)] for r in range(8)]

    def board_follows(self, tree):
        _, names, _ = tree.grid()
        if names != self.expected_grid():
            wrong = [(e, n) for row, want in zip(names, self.expected_grid()) for n, e in zip(row, want) if n != e]
            raise Failure(f"cells read {names if len(names) != 8 else wrong[:4]} (expected, read)")
        return True

    def buttons(self, tree, undo_enabled):
        for name in BUTTONS:
            button = tree.one("button", name)
            disabled = bool(prop(button, "disabled"))
            if disabled != (name == "戻る" and not undo_enabled):
                raise Failure(f"{name} is {'disabled' if disabled else 'enabled'}")
        return True

    def fields(self, tree, expected):
        for name, value in expected.items():
            field = tree.one("textbox", name)
            if field.get("value", {}).get("value", "") != value:
                raise Failure(f"field {name} reads {field.get('value')}, expected {value!r}")
        return True

    def counts(self):
        green, white = self.model.counts()
        return {"緑 ：": str(green), "白 ：": str(white), "結果": self.model.result}

    def press(self, tree, role, name):
        press(self.page, tree.one(role, name))

    def said_since(self, before, expected, what):
        """Waits for the live region to gain lines that, read in order,
        say `expected`."""
        def heard(tree):
            lines = tree.said()
            new = lines[common_prefix(before, lines):]
            if expected not in "".join(new):
                raise Failure(f"the live region reads {lines}")
            return True
        return self.until(f"the live region to say {expected!r} {what}", heard)

    def play(self, column, row):
        """Presses a cell's element; checks the board, the buttons, the
        fields and what is said; answers the pass notice, if one comes,
        through its own OK button."""
        side = self.model.turn
        turned = len(flips(self.model.board, side, column, row))
        tree = self.read()
        before = tree.said()
        cells = {name_of(n).split(" ")[0]: n for n in tree.find("gridcell")}
        name = cell_name(self.model, column, row)
        passes = self.model.play(column, row)
        press(self.page, tree.one("gridcell", name))
        if passes is None:
            self.said_since(before, NO_MOVE, f"after a press on {name}")
            return
        green, white = self.model.counts()
        spoken = move_spoken(side, (column, row), turned, green, white)
        if passes:
            self.notice(before, spoken, (column, row), cells)
        else:
            self.said_since(before, spoken + f"{SIDE[self.model.turn]}番です。", f"after {name}")
        self.until(f"the board, the buttons and the fields after {name}",
                   lambda t: self.board_follows(t) and self.buttons(t, self.model.undo_enabled)
                   and self.fields(t, self.counts()))

    def notice(self, before, spoken, at, cells):
        """The move made a side pass: the live region says who, or that
        neither side can move and the result; the notice is a modal alert
        dialog, and nothing behind it is in a reader's reach. A press on a
        cell's element behind it plays nothing."""
        if not self.model.result:
            passing = -self.model.turn
            spoken += f"{SIDE[passing]}は打てる場所がないのでスキップします。{SIDE[self.model.turn]}番です。"
            self.said_since(before, spoken, f"after the move at {cell(*at)} that makes a side pass")
        tree = self.until("the pass notice as an alert dialog",
                          lambda t: bool(t.find("alertdialog", NOTICE_TITLE)))
        dialog = tree.one("alertdialog", NOTICE_TITLE)
        if prop(dialog, "modal") is not True:
            raise Failure(f"the notice is not modal to a reader: {dialog.get('properties')}")
        text = dialog.get("description", {}).get("value", "") + "".join(tree.texts(dialog))
        if "打てる場所がありません" not in text:
            raise Failure(f"the notice does not read its text: {text!r}")
        ok = [b for b in tree.descendants(dialog) if role_of(b) == "button"]
        if [name_of(b) for b in ok] != ["OK"]:
            raise Failure(f"the notice's buttons read {[name_of(b) for b in ok]}")
        if tree.find("grid") or tree.find("button", "スタート"):
            raise Failure("the game's board and buttons are in a reader's reach while the notice is open")
        # Even so, a cell's element is pressed, one the side to move could
        # play: the game must not take it (the board is checked after).
        legal = [n for key, n in cells.items() if cell_name(self.model, *cell_at(key)).endswith("打てる")]
        if legal:
            press(self.page, legal[0])
        press(self.page, ok[0])
        self.until("the notice to close on its OK", lambda t: not t.find("alertdialog"))
        if self.model.result:
            self.said_since(before, spoken + NEITHER_MOVES + self.model.result, "at the end")


def cell_at(name):
    return "abcdefgh".index(name[0]), int(name[1:]) - 1


def common_prefix(a, b):
    n = 0
    while n < len(a) and n < len(b) and a[n] == b[n]:
        n += 1
    return n


def placed_over_controls(s, reader):
    """Each button and each cell's element lies over what the canvas draws
    of it at the form's scale."""
    tree = reader.read()
    view = s.measure()
    for name, (x, y, width, height) in BUTTONS.items():
        left, top, w, h = box(s.page, tree.one("button", name))
        want = (view.corner[0] + x * view.k, view.corner[1] + y * view.k, width * view.k, height * view.k)
        if max(abs(a - b) for a, b in zip((left, top, w, h), want)) > 1.5:
            raise Failure(f"{name}'s element lies at {(left, top, w, h)}, its button at {want} ({view})")
    _, _, rows = tree.grid()
    for r, row in enumerate(rows):
        for c, node in enumerate(row):
            left, top, w, h = box(s.page, node)
            middle = ((left + w / 2 - view.board[0]) / view.k, (top + h / 2 - view.board[1]) / view.k)
            if (int(middle[0] // 50), int(middle[1] // 50)) != (c, r) or not 45 * view.k <= w <= 55 * view.k:
                raise Failure(f"{name_of(node)}'s element lies at {(left, top, w, h)} ({view})")
    # Yet the pointer goes through them: what a click at the middle of a
    # cell or a button hits is Qt's window, whose contents take the
    # pointer for the canvas.
    for node in (rows[3][3], tree.one("button", "スタート")):
        left, top, w, h = box(s.page, node)
        hit = s.page.call("DOM.getNodeForLocation", x=int(left + w / 2), y=int(top + h / 2))
        described = s.page.call("DOM.describeNode", backendNodeId=hit["backendNodeId"])["node"]
        attributes = described.get("attributes", [])
        classes = attributes[attributes.index("class") + 1].split() if "class" in attributes else []
        if described["nodeName"] != "CANVAS" and "qt-window-contents" not in classes:
            raise Failure(f"a click on {name_of(node)} hits {described['nodeName']} {attributes}, not Qt's window")
    log(f"  elements over their controls at {view}, the pointer through them")


def test_accessibility(run):
    s = run.session("accessibility")
    s.launch()
    reader = Reader(s)
    # Nothing is pressed to turn the reader's view on: the board is there
    # from the start, as the title picture, every cell empty.
    tree = reader.until("the board in the accessibility tree", lambda t: reader.board_follows(t))
    if [n for n in tree.shown() if "Enable Screen Reader" in name_of(n)]:
        raise Failure("Qt's \"Enable Screen Reader\" button is still in a reader's way")
    grid, _, _ = tree.grid()
    if "タイトル画面" not in grid.get("description", {}).get("value", ""):
        raise Failure(f"the board does not describe the title picture: {grid.get('description')}")
    reader.buttons(tree, undo_enabled=False)
    reader.fields(tree, {"手番": "緑番 ：", "緑 ：": "", "白 ：": "", "結果": ""})
    placed_over_controls(s, reader)

    # What a reader types into a field's element is the program's: the
    # form draws it in the field.
    field = tree.one("textbox", "結果")
    s.page.call("DOM.focus", backendNodeId=field["backendDOMNodeId"])
    s.page.call("Input.insertText", text="77")
    reader.until("the typed text in 結果", lambda t: reader.fields(t, {"結果": "77"}))
    wait_for("the form to draw the typed text in 結果", lambda: not field_is_blank(s.grab(), RESULT_FIELD))

    # スタート by its element: the counts and the result stay empty for
    # the first move to fill.
    reader.model.start()
    reader.press(tree, "button", "スタート")
    reader.until("the start position on the board", lambda t: reader.board_follows(t) and reader.buttons(t, False)
                 and reader.fields(t, {"緑 ：": "", "白 ：": "", "結果": ""}))
    log("  スタート pressed: the start position, 戻る disabled")

    # A move, then a press on the cell it took.
    reader.play(*GREEN_PASSES[0])
    reader.play(*GREEN_PASSES[0])
    for at in GREEN_PASSES[1:]:
        reader.play(*at)
    log("  GreenPasses by presses, the notice answered by its OK")

    # The form follows a phone's viewport, and the elements follow the form.
    s.resize(*PHONE)
    placed_over_controls(s, reader)

    reader.model.start()
    reader.press(reader.read(), "button", "スタート")
    reader.until("a new game", lambda t: reader.board_follows(t) and reader.buttons(t, False))
    for at in WHITE_WIPED_OUT:
        reader.play(*at)
    reader.until("the result", lambda t: reader.fields(t, {"結果": GREEN_WINS}))
    results = [line for line in reader.read().said() if GREEN_WINS in line]
    if len(results) != 1:
        raise Failure(f"the result was said {len(results)} times: {reader.tree.said()}")
    log("  WhiteWipedOut to its result, said once")


if __name__ == "__main__":
    import test_web
    test_web.TESTS.setdefault("accessibility", test_accessibility)
    if not set(sys.argv[1:]) & set(test_web.TESTS):
        sys.argv.append("accessibility")
    sys.exit(test_web.main())
