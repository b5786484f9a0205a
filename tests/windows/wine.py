"""wixa for Windows under Wine, in Wine's virtual desktop on a private X
server: a fresh Wine prefix, the installer run in it, and a session the
e2e harness's player plays in, as on X11. Windows' own view of its
windows (frames included, which Wine draws in its desktop) comes from
window_probe.exe, running in the same desktop."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import servers  # noqa: E402
from harness.form import half_up  # noqa: E402
from harness.processes import Failure, log, wait_for  # noqa: E402
from harness.x11 import Session  # noqa: E402
from harness.xclient import Display  # noqa: E402

DESKTOP = "wixa"
SCREEN = (1024, 768)


class Prefix:
    """A fresh Wine prefix of its own, torn down with its wineserver."""

    def __init__(self, out):
        self.folder = Path(tempfile.mkdtemp(prefix="wixa-wine-"))
        self.env = dict(servers.clean_environment(), WINEPREFIX=str(self.folder / "prefix"),
                        # No Mono or Gecko: wixa needs neither, and Wine would ask to download them.
                        WINEDLLOVERRIDES="mscoree,mshtml=", WINEDEBUG="-all", WINEARCH="win64")
        self.log = open(Path(out) / "wine.log", "ab")

    def __enter__(self):
        log(f"  Wine prefix {self.env['WINEPREFIX']}")
        self.run("wineboot", "--init")
        # Every program of the prefix in one virtual desktop of the screen's
        # size, a window of its own on the X server, where Wine draws the
        # windows' frames as Windows does.
        self.run("reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d", DESKTOP, "/f")
        self.run("reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", DESKTOP, "/d",
                 f"{SCREEN[0]}x{SCREEN[1]}", "/f")
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "--kill"], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        subprocess.run(["wineserver", "--wait"], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.log.close()
        return False

    def run(self, *argv, env=None):
        """A Windows program to its end, and Wine done with what it started."""
        result = subprocess.run(["wine", *argv], env=env or self.env, stdout=self.log, stderr=subprocess.STDOUT)
        subprocess.run(["wineserver", "--wait"], env=env or self.env, stdout=self.log, stderr=subprocess.STDOUT)
        return result.returncode

    def path(self, windows_path):
        """The Linux path of a path on the prefix's drive C:."""
        relative = windows_path.replace("\\", "/").split(":", 1)[1].lstrip("/")
        return self.folder / "prefix" / "drive_c" / relative

    def system_dlls(self):
        """The DLLs Windows (here Wine) has of its own, in lower case."""
        system32 = self.path("C:\\windows\\system32")
        return {path.name.lower() for path in system32.iterdir() if path.suffix.lower() == ".dll"}


class WineSession(Session):
    """wixa.exe in Wine's virtual desktop on a private Xvfb. Wine draws the
    windows' frames, as Windows would: the geometry and title of each
    window come from Windows' own calls, through window_probe.exe."""

    def __init__(self, prefix, exe, probe, out, name, env=(), scale=1):
        screen = SCREEN if scale == 1 else tuple(round(side * scale) for side in SCREEN)
        super().__init__(exe, out, name, scale=scale, screen=screen)
        self.prefix, self.probe_exe, self.extra_env = prefix, probe, dict(env)
        if scale != 1:
            # Wine's frame at 200 % is 5 pixels a side, half a pixel of the
            # form's each, which Qt rounds side by side: a pixel more either way.
            self.scaled_tolerance = 2
            # Windows' display scaling, as its settings write it: the
            # screen's dots per inch, 96 at 100 %; and a virtual desktop
            # as much larger.
            prefix.run("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                       str(round(96 * scale)), "/f")
            prefix.run("reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", DESKTOP, "/d",
                       f"{screen[0]}x{screen[1]}", "/f")

    def __enter__(self):
        self.remove_own_files()
        self.xvfb_log = open(self.out / f"{self.name}-xvfb.log", "wb")
        self.desktop = []
        self.env = dict(servers.start_xvfb(self.desktop, self.xvfb_log, self.screen), **self.prefix.env)
        self.x = Display(self.env)
        return self

    def __exit__(self, *exc):
        if getattr(self, "probe", None):
            self.probe.stdin.close()
        return super().__exit__(*exc)

    def launch(self):
        self.game_log = open(self.out / f"{self.name}-wixa.log", "wb")
        # wixa's record of what its window's fit was decided on goes to its
        # log: Qt writes to the standard error a Windows program inherits.
        env = dict(self.env, QT_LOGGING_RULES="wixa.placement.debug=true", QT_FORCE_STDERR_LOGGING="1",
                   **self.extra_env)
        self.game = self.spawn(["wine", str(self.wixa)], env=env,
                               stdout=self.game_log, stderr=subprocess.STDOUT)
        self.probe = self.spawn(["wine", str(self.probe_exe)], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=self.game_log, text=True, encoding="utf-8")

        def found():
            if self.game.poll() is not None:
                raise Failure(f"wine exited early with status {self.game.returncode}")
            return [window for window in self.listed() if TITLE in window["title"]]
        windows = wait_for("the wixa window", found, timeout=120)
        if len(windows) != 1:
            raise Failure(f"expected one wixa window, found {windows}")
        self.window = windows[0]["hwnd"]
        self.pid = windows[0]["pid"]
        self.origin = self.geometry(self.window)
        log(f"window {self.window}: outer {self.outer_of(self.window)}, client {self.origin}")
        self.check_outer_frame()
        # wixa takes Windows' frame in the form's pixels as Qt rounds them
        # (half up): at 200 % Wine's 5-pixel borders are 3 of the form's.
        self.first_frame = tuple(half_up(extent / self.scale) for extent in self.frame_extents())
        log(f"  form: {self.measure()}")
        wait_for("wixa to lay the form out for its window", self.laid_out)

    # --- what Windows says of its windows

    def ask(self, command):
        """window_probe.exe's answer to a command, as lines."""
        self.probe.stdin.write(command + "\n")
        self.probe.stdin.flush()
        lines = []
        while True:
            line = self.probe.stdout.readline()
            if not line:
                raise Failure("window_probe.exe ended")
            if line.strip() == "end":
                return lines
            lines.append(line.rstrip("\n"))

    def listed(self):
        windows = []
        for line in self.ask("list"):
            parts = line.split(" ", 10)
            numbers = [int(part) for part in parts[2:10]]
            windows.append({"hwnd": parts[0], "pid": int(parts[1]), "outer": tuple(numbers[:4]),
                            "client": tuple(numbers[4:]), "title": parts[10] if len(parts) > 10 else ""})
        return windows

    def window_of(self, hwnd):
        for window in self.listed():
            if window["hwnd"] == hwnd:
                return window
        raise Failure(f"no window {hwnd}")

    def windows(self, name):
        import re
        return [window["hwnd"] for window in self.listed()
                if window["pid"] == self.pid and re.search(name, window["title"])]

    def shown_name(self, window):
        return self.window_of(window)["title"]

    def geometry(self, window):
        return self.window_of(window)["client"]

    def outer_of(self, window):
        return self.window_of(window)["outer"]

    def frame_extents(self):
        x, y, width, height = self.window_of(self.window)["outer"]
        cx, cy, cw, ch = self.window_of(self.window)["client"]
        return (cx - x, x + width - cx - cw, cy - y, y + height - cy - ch)

    def title_bar_drawn(self):
        return True

    def game_running(self):
        return any(window["pid"] == self.pid for window in self.listed())

    # --- looking and acting: the desktop is one X window at the screen's corner

    def grab(self, window=None):
        if window == "root":
            return self.x.grab("root")
        area = self.geometry(window or self.window)
        shot = self.x.grab("root", area=area)
        if window is None:
            shot.view = self.view
        return shot

    def click_at(self, x, y):
        self.x.click(x, y)

    def move_to(self, x, y):
        self.x.move(x, y)

    def read_field(self, rect):
        """The text of an edit field, copied out through Windows' clipboard:
        it holds the probe's mark until wixa's copy replaces it."""
        self.ask("mark")
        self.click_control(rect)
        self.x.keys("ctrl+a", "ctrl+c")

        def copied():
            answer = self.ask("clipboard")
            text = answer[0][len("text "):] if answer and answer[0].startswith("text ") else None
            return text != "window_probe's mark" and text is not None and (text,)
        return wait_for(f"the text copied from the field at {rect}", copied)[0]


from harness.form import TITLE  # noqa: E402
