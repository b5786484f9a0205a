"""wixa on sway, the tiling Wayland compositor, run headless: the session a
game is played in there, with the same steps as on X (harness.x11.Session).

sway refuses to run as root, so a root test starts it as the unprivileged
user nobody; everything else (wixa, grim, wtype, wl-clipboard) connects to
its socket by path. sway tiles every window itself, and tells where each
lies (`swaymsg -t get_tree`). Headless, it has no input devices: the
pointer is a virtual one (harness.wlr_pointer), and one virtual keyboard
(wtype) stays for the whole session, as a real keyboard stays plugged in.
Each further wtype call brings its keymap along and sends its keys through
the seat's keyboard. Screenshots come from grim, the clipboard from
wl-clipboard.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from .form import TITLE_BAR, FormView
from .processes import WAIT, Failure, Stoppable, die_with_parent, log, wait_for
from .screenshots import parse_ppm
from .session import SessionBase
from .wlr_pointer import VirtualPointer

SCREEN = (1920, 1080)
NOBODY = 65534


class SwaySession(SessionBase):
    """A headless sway with wixa running on it, tiled to fill the output."""

    wm = "sway"
    scale = 1.0
    screen = SCREEN

    def __init__(self, wixa, out, name, arguments=()):
        super().__init__(wixa, Path(out), name, arguments)
        self.running = []

    # --- processes

    def __enter__(self):
        self.remove_own_files()
        self.start_sway()
        return self

    def start_sway(self):
        runtime = Path(tempfile.mkdtemp(prefix="wixa-sway-"))
        self.running.append(Stoppable(None, also=[lambda: shutil.rmtree(runtime, ignore_errors=True)]))
        config = runtime / "config"
        # The pointer's image is drawn into the output, so into every
        # screenshot: the seat hides it once the pointer rests.
        config.write_text("output HEADLESS-1 resolution {}x{}\nseat * hide_cursor 100\n".format(*SCREEN))
        argv = ["sway", "-c", str(config)]
        if os.geteuid() == 0:
            os.chown(runtime, NOBODY, NOBODY)
            os.chown(config, NOBODY, NOBODY)
            argv = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--pdeathsig=KILL",
                    *argv]
        os.chmod(runtime, 0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(runtime),
               "XDG_RUNTIME_DIR": str(runtime), "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_HEADLESS_OUTPUTS": "1"}
        log = open(self.out / f"{self.name}-sway.log", "wb")
        sway = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.running.append(Stoppable(sway))

        def ready():
            if sway.poll() is not None:
                raise Failure(f"sway exited with status {sway.returncode}")
            sockets = list(runtime.glob("sway-ipc.*.sock"))
            return (runtime / "wayland-1").exists() and sockets and sockets[0]
        ipc = wait_for("sway to open its sockets", ready)
        # The clients' own runtime folder: Qt wants one of its own user's.
        mine = Path(tempfile.mkdtemp(prefix="wixa-sway-client-"))
        self.running.append(Stoppable(None, also=[lambda: shutil.rmtree(mine, ignore_errors=True)]))
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "XAUTHORITY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS")}
        self.env.update(XDG_RUNTIME_DIR=str(mine), WAYLAND_DISPLAY=str(runtime / "wayland-1"),
                        QT_QPA_PLATFORM="wayland", SWAYSOCK=str(ipc))
        wait_for("sway's output", lambda: self.run("swaymsg", "-t", "get_outputs", check=False).returncode == 0)
        self.pointer = VirtualPointer(runtime / "wayland-1", SCREEN)
        self.running.append(Stoppable(None, also=[self.pointer.close]))
        # The keyboard that stays: a wtype that only waits.
        self.spawn(["wtype", "-s", "3600000"], env=self.env)
        wait_for("the seat's keyboard", lambda: "keyboard" in self.run("swaymsg", "-t", "get_inputs").stdout.decode())

    def __exit__(self, *exc):
        self.stop_programs()
        for part in reversed(self.running):
            part.stop()
        return False

    def tree(self):
        return json.loads(self.run("swaymsg", "-t", "get_tree", "-r").stdout)

    def windows(self, name):
        """wixa's windows whose title matches `name`: their client rectangles."""
        found = []

        def walk(node):
            if node.get("pid") == self.game.pid and re.search(name, node.get("name") or ""):
                rect, inner = node["rect"], node["window_rect"]
                found.append((rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return found

    def launch(self):
        self.game_log = open(self.out / f"{self.name}-wixa.log", "wb")
        self.game = self.spawn([self.wixa, *self.arguments], env=self.env, stdout=self.game_log,
                               stderr=subprocess.STDOUT)

        def found():
            if self.game.poll() is not None:
                raise Failure(f"wixa exited early with status {self.game.returncode}")
            return self.windows("WIXA")
        wait_for("the wixa window", found)
        # sway gives the window its title bar once the title is known, and
        # moves the client down under it: the place that stays is the one.
        last = {}

        def settled():
            now = self.windows("WIXA")
            same, last["seen"] = now == last.get("seen"), now
            return same and now
        windows = wait_for("sway to settle the window's place", settled, interval=0.5)
        if len(windows) != 1:
            raise Failure(f"expected one wixa window, found {windows}")
        self.window = "sway"
        self.origin = windows[0]
        log(f"window tiled by sway: client {self.origin}")
        log(f"  form: {self.measure()}")

    def measure(self):
        self.origin = self.windows("WIXA")[0]
        self.view = FormView(self.origin[2:], 1.0, (0, 0, TITLE_BAR, 0))
        return self.view

    # --- looking

    def grab(self, window=None):
        """The window's client area, or with window="root" the whole output."""
        argv = ["grim", "-t", "ppm"]
        if window is None:
            argv += ["-g", "{},{} {}x{}".format(*self.origin)]
        shot = parse_ppm(self.run(*argv, "-").stdout)
        if window is None:
            shot.view = self.view
        return shot

    # --- acting

    def click_at(self, x, y):
        self.pointer.click(x, y)

    def move_to(self, x, y):
        self.pointer.move(x, y)

    def key(self, *names):
        """Keys named as for xdotool ("ctrl+n", "Return"), typed by wtype,
        which names the modifiers as xdotool does."""
        argv = ["wtype"]
        for name in names:
            *held, key = name.split("+")
            for modifier in held:
                argv += ["-M", modifier]
            argv += ["-k", key] if len(key) > 1 else [key]
            for modifier in reversed(held):
                argv += ["-m", modifier]
            argv += ["-d", "30"]
        self.run(*argv)

    def read_field(self, rect):
        """The text of an edit field, copied out through the clipboard."""
        sentinel = f"<nothing copied {time.monotonic()}>"
        # wl-copy stays behind to serve the text: no pipe of ours to wait on.
        subprocess.run(["wl-copy", sentinel], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT, check=True)
        wait_for("the clipboard to hold the marker text",
                 lambda: self.run("wl-paste", "-n", check=False).stdout == sentinel.encode())
        self.click_control(rect)
        self.key("ctrl+a", "ctrl+c")

        def copied():
            text = self.run("wl-paste", "-n", check=False).stdout.decode()
            return text != sentinel and (text,)
        return wait_for(f"a copy from the field at {rect}", copied)[0]
