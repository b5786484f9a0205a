"""The desktops people play on, started privately for one test run.

Each starter takes the environment of a private Xvfb (DISPLAY set) and a
list the caller stops in reverse order when the run ends; it returns once
the window manager or compositor is really serving:

    GNOME's mutter and KDE's KWin managing the X server;
    mutter and kwin_wayland as Wayland compositors, nested in the X server,
    whose output is a window at 0,0 of it: screenshots come from the X
    server, and xdotool there reaches the compositor's clients.

Every desktop gets its own session bus (dbus-daemon, with the helpers it
starts stopped with it) and, for Wayland, its own XDG_RUNTIME_DIR.
"""

import ctypes
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

WAIT = 30.0

# The names the window managers give themselves on the supporting window.
WM_NAMES = {"mutter": "Mutter", "kwin": "KWin", "openbox": "Openbox"}
WAYLAND = ("mutter-wayland", "kwin-wayland")
X11 = tuple(WM_NAMES)


class Failure(Exception):
    pass


def die_with_parent():
    """Runs in the child: take the child down if the test dies, however."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def wait_for(what, probe, timeout=WAIT, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


class Stoppable:
    """A process (or none) with whatever else must go with it: stop() ends
    them all."""

    def __init__(self, process, also=()):
        self.process, self.also = process, list(also)

    def stop(self):
        for other in self.also:
            other()
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def expect_exit(process, what, timeout=WAIT):
    """Waits for the program to end after `what`; fails unless with status 0."""
    try:
        status = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"wixa did not exit after {what}")
    if status != 0:
        raise Failure(f"wixa exited with status {status} after {what}")


def spawn(argv, env, log, **kwargs):
    return subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                            preexec_fn=die_with_parent, **kwargs)


def session_bus(env, running):
    """A private session bus; what it starts on demand (KWin's global
    shortcuts daemon, say) is stopped with it."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           preexec_fn=die_with_parent, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        raise Failure("dbus-daemon did not print its address")

    def stop_activated():
        listed = subprocess.run(["ps", "-o", "pid=", "--ppid", str(bus.pid)], capture_output=True, text=True)
        for pid in listed.stdout.split():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
    running.append(Stoppable(bus, also=[stop_activated]))
    return dict(env, DBUS_SESSION_BUS_ADDRESS=address)


def wm_name(env):
    """The name on the root's supporting-WM window, or None."""
    root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                          capture_output=True, text=True, timeout=WAIT).stdout
    if "window id #" not in root:
        return None
    window = root.split("#", 1)[1].strip().split()[0]
    name = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], env=env,
                          capture_output=True, text=True, timeout=WAIT).stdout
    return name.split("=", 1)[1].strip().strip('"') if "=" in name else ""


def start_window_manager(kind, env, log, running):
    """Starts an X11 window manager and waits until it owns the screen.
    Returns the environment its clients get (with its session bus)."""
    if kind == "openbox":
        argv = ["openbox"]
    else:
        env = session_bus(env, running)
        argv = {"mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
                "kwin": ["kwin_x11", "--replace"]}[kind]
    if kind == "kwin":
        start_global_shortcuts(env, log, running)
    wm = spawn(argv, env, log)
    running.append(Stoppable(wm))

    def ready():
        if wm.poll() is not None:
            raise Failure(f"{kind} exited with status {wm.returncode}")
        return wm_name(env) == WM_NAMES[kind]
    wait_for(f"{kind} to manage the screen", ready)
    return env


def start_global_shortcuts(env, log, running):
    """KWin 6 takes its shortcuts (alt+F4 among them) from kglobalacceld,
    which a Plasma 6 session starts before it; KWin 5 starts its own
    kglobalaccel5 through the bus."""
    daemon = next(iter(glob.glob("/usr/lib/*/libexec/kglobalacceld")), None)
    if not daemon:
        return
    process = spawn([daemon], env, log)
    running.append(Stoppable(process))

    def registered():
        if process.poll() is not None:
            raise Failure(f"kglobalacceld exited with status {process.returncode}")
        names = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                               env=env, capture_output=True, text=True, timeout=WAIT).stdout
        return "org.kde.kglobalaccel" in names
    wait_for("kglobalacceld on the session bus", registered)


def start_compositor(kind, env, log, running, size=(1280, 1024)):
    """Starts a Wayland compositor nested in the X server of env and waits
    for its socket. Returns the environment for its clients: Qt on the
    wayland platform, no X display, a private runtime folder."""
    runtime = tempfile.mkdtemp(prefix="wixa-wayland-")
    os.chmod(runtime, 0o700)
    socket = "wixa-" + kind
    env = session_bus(dict(env, XDG_RUNTIME_DIR=runtime), running)
    running.append(Stoppable(None, also=[lambda: shutil.rmtree(runtime, ignore_errors=True)]))
    width, height = size
    if kind == "mutter-wayland":
        argv = ["mutter", "--nested", "--wayland", "--no-x11", f"--wayland-display={socket}", "--sm-disable"]
        env = dict(env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}")
    else:
        # The installed kwin_wayland carries a file capability these
        # machines refuse to grant; a plain copy carries none.
        copy = Path(runtime) / "kwin_wayland"
        shutil.copyfile(shutil.which("kwin_wayland"), copy)
        copy.chmod(0o755)
        argv = [str(copy), "--x11-display", env["DISPLAY"], "--width", str(width), "--height", str(height),
                "--socket", socket]
    compositor = spawn(argv, env, log)
    running.append(Stoppable(compositor))

    def ready():
        if compositor.poll() is not None:
            raise Failure(f"{kind} exited with status {compositor.returncode}")
        return (Path(runtime) / socket).exists()
    wait_for(f"{kind} to open its socket", ready)
    client = dict(env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")
    client.pop("DISPLAY", None)
    return client
