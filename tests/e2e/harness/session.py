"""What a session does alike on every display: the programs it starts, the
screenshots it keeps, and where it puts the pointer for the form's design
pixels. A session (harness.x11.Session, harness.sway.SwaySession) has
`env` for its programs, `out` and `name` for its files, `origin` (its
window's client area on the screen, corner first), `view` (a
form.FormView of that area), and the hands click_at(x, y) and move_to(x, y)
in the screen's device pixels."""

import re
import subprocess

from .processes import WAIT, Failure, Stoppable, die_with_parent


class Screen:
    """A display's tools run on its environment `env`, and its screenshots
    kept in `out`, numbered in turn and named after `name`."""

    shots = 0

    def run(self, *argv, input=None, check=True):
        result = subprocess.run(argv, env=self.env, input=input, capture_output=True, timeout=WAIT)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace')}")
        return result

    def keep(self, shot, what):
        self.shots += 1
        path = self.out / f"{self.name}-{self.shots:02d}-{what}.png"
        shot.save_png(path)
        return path


class SessionBase(Screen):
    def __init__(self, wixa, out, name, arguments=()):
        self.wixa, self.out, self.name, self.arguments = wixa, out, name, list(arguments)
        self.processes = []
        self.game = None

    # --- processes

    def remove_own_files(self):
        """This session's own files from an earlier run: not those of another
        variant ("dead-bands-openbox-…" also starts with "dead-bands-"),
        which may be running beside it."""
        own = re.compile(re.escape(self.name) + r"-(\d\d-.*\.png|[a-z]+\.log)")
        for old in self.out.iterdir():
            if own.fullmatch(old.name):
                old.unlink(missing_ok=True)

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def stop_programs(self):
        for process in reversed(self.processes):
            Stoppable(process).stop()

    def focus_report(self):
        """What the display says of the focus, for a failure's message."""
        return "the display tells nothing of its focus"

    # --- pointing

    def screen_point(self, x, y):
        """The screen's device pixel for the pointer on a design pixel of the form."""
        dx, dy = self.view.pointer(x, y)
        return (self.origin[0] + dx, self.origin[1] + dy)

    def board_screen_point(self, x, y):
        """The screen's device pixel for the pointer on a design pixel of the board."""
        dx, dy = self.view.pointer(x, y, on_board=True)
        return (self.origin[0] + dx, self.origin[1] + dy)

    def click_control(self, rect):
        x, y, w, h = rect
        self.click_at(*self.screen_point(x + w // 2, y + h // 2))

    def board_point(self, column, row):
        return self.board_screen_point(50 * column + 26, 50 * row + 26)

    def press_board(self, x, y):
        """A click at a design pixel of the board image."""
        self.click_at(*self.board_screen_point(x, y))

    def click_cell(self, column, row):
        self.click_at(*self.board_point(column, row))

    def hover_cell(self, column, row):
        # Two positions inside the cell, so the last one is a real move.
        self.move_to(*self.board_screen_point(50 * column + 23, 50 * row + 23))
        self.move_to(*self.board_point(column, row))
