"""The servers a test runs wixa on, each started privately for one run.

Each starter takes an environment and a list of Stoppables that the caller
stops in reverse order when the run ends; it returns once the server is
really serving:

    Xvfb, the X server everything else runs on;
    openbox, GNOME's mutter and KDE's KWin managing the X server;
    mutter and kwin_wayland as Wayland compositors, nested in the X server,
    whose output is a window at 0,0 of it: screenshots come from the X
    server, and the pointer and keys sent there reach the compositor's
    clients;
    weston, headless, for a program that drives itself;
    the accessibility bus a screen reader listens on.

Every desktop gets its own session bus (dbus-daemon, with the helpers it
starts stopped with it) and, for Wayland, its own XDG_RUNTIME_DIR.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from .processes import WAIT, Failure, Stoppable, die_with_parent, kill_children, spawn, wait_for
from .xclient import Display

# The names the window managers give themselves on the supporting window.
WM_NAMES = {"mutter": "Mutter", "kwin": "KWin", "openbox": "Openbox", "i3": "i3"}
# tests/e2e/scripted_wm.py: a window manager that frames the window in a
# set order of steps, each read by the program before the next.
SCRIPTED_ORDERS = ("moved-first", "extents-last")
WM_NAMES.update({f"scripted-{order}": "wixa-scripted" for order in SCRIPTED_ORDERS})
# Those that size every window themselves: i3 on X, sway on Wayland (harness.sway).
TILING = ("i3", "sway")
WAYLAND = ("mutter-wayland", "kwin-wayland")
X11 = tuple(WM_NAMES)
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# What a program of a test must not take from the caller's session.
FOREIGN = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
           "QT_SCREEN_SCALE_FACTORS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")


def clean_environment(env=None):
    """The caller's environment without anything of its display or Qt's
    settings for it."""
    env = dict(os.environ if env is None else env)
    for name in FOREIGN:
        env.pop(name, None)
    return env


def start_xvfb(running, log, size=(1024, 768), env=None):
    """A private X server of that size; returns the environment for its
    clients (DISPLAY set). It never resets when its last client leaves, as
    window managers, screen readers and the game come and go."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "{}x{}x24".format(*size),
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdout=log,
                            stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
    running.append(Stoppable(xvfb))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise Failure("Xvfb did not report a display number")
    return dict(clean_environment(env), DISPLAY=f":{number}")


def session_bus(env, running):
    """A private session bus; what it starts on demand (KWin's global
    shortcuts daemon, say) is stopped with it."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           preexec_fn=die_with_parent, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        raise Failure("dbus-daemon did not print its address")

    running.append(Stoppable(bus, also=[lambda: kill_children(bus)]))
    return dict(env, DBUS_SESSION_BUS_ADDRESS=address)


def wm_name(env):
    """The name on the root's supporting-WM window, or None."""
    x = Display(env)
    try:
        return x.window_manager_name() or None
    finally:
        x.close()


def start_window_manager(kind, env, log, running):
    """Starts an X11 window manager and waits until it owns the screen.
    Returns the environment its clients get (with its session bus)."""
    if kind == "openbox":
        argv = ["openbox"]
    elif kind.startswith("scripted-"):
        argv = [sys.executable, str(Path(__file__).resolve().parent.parent / "scripted_wm.py"),
                kind.removeprefix("scripted-")]
    elif kind == "i3":
        # Without a configuration file i3 shows an error bar across the screen.
        folder = tempfile.mkdtemp(prefix="wixa-i3-")
        running.append(Stoppable(None, also=[lambda: shutil.rmtree(folder, ignore_errors=True)]))
        config = Path(folder) / "config"
        config.write_text("font pango:monospace 8\n")
        argv = ["i3", "-c", str(config)]
    else:
        env = session_bus(env, running)
        argv = {"mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
                "kwin": ["kwin_x11", "--replace"]}[kind]
    if kind == "kwin":
        # KWin saves the number of desktops, which the harness changes for
        # its round trips, in its configuration: a private one, not the
        # user's, fresh every run (a saved count had reached KWin's most).
        folder = tempfile.mkdtemp(prefix="wixa-kwin-config-")
        running.append(Stoppable(None, also=[lambda: shutil.rmtree(folder, ignore_errors=True)]))
        env = dict(env, XDG_CONFIG_HOME=folder)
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


def start_compositor(kind, env, log, running, size=(1280, 1024), xwayland=False, fake_input=False):
    """Starts a Wayland compositor nested in the X server of env and waits
    for its socket. Returns the environment for its clients: Qt on the
    wayland platform, no X display, a private runtime folder.

    With `xwayland` (mutter only), mutter runs its Xwayland as GNOME's own
    session does, and its clients get what GNOME's menu gives a program it
    starts: the Wayland socket, the Xwayland display and its authority, the
    session's type and desktop, and no platform for Qt.

    With `fake_input` (KWin only), KWin grants its fake-input protocol to
    every client, as it does to the programs its desktop names: the test's
    touch screen (harness.kwin_touch). The compositor is the test's own."""
    runtime = tempfile.mkdtemp(prefix="wixa-wayland-")
    os.chmod(runtime, 0o700)
    socket = "wixa-" + kind
    env = session_bus(dict(env, XDG_RUNTIME_DIR=runtime), running)
    running.append(Stoppable(None, also=[lambda: shutil.rmtree(runtime, ignore_errors=True)]))
    width, height = size
    if fake_input and kind != "kwin-wayland":
        raise Failure("only KWin offers fake touch here")
    if kind == "mutter-wayland":
        argv = ["mutter", "--nested", "--wayland", f"--wayland-display={socket}", "--sm-disable"]
        if not xwayland:
            argv.insert(3, "--no-x11")
        env = dict(env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}")
    else:
        if xwayland:
            raise Failure("only mutter runs a GNOME session here")
        # The installed kwin_wayland carries a file capability these
        # machines refuse to grant; a plain copy carries none.
        copy = Path(runtime) / "kwin_wayland"
        shutil.copyfile(shutil.which("kwin_wayland"), copy)
        copy.chmod(0o755)
        argv = [str(copy), "--x11-display", env["DISPLAY"], "--width", str(width), "--height", str(height),
                "--socket", socket]
        if fake_input:
            env = dict(env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
    compositor = spawn(argv, env, log)
    running.append(Stoppable(compositor))

    def ready():
        if compositor.poll() is not None:
            raise Failure(f"{kind} exited with status {compositor.returncode}")
        return (Path(runtime) / socket).exists()
    wait_for(f"{kind} to open its socket", ready)
    client = dict(env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")
    client.pop("DISPLAY", None)
    if xwayland:
        client.pop("QT_QPA_PLATFORM")
        client.update(xwayland_display(compositor, log.name, runtime), XDG_SESSION_TYPE="wayland",
                      XDG_CURRENT_DESKTOP="GNOME")
    return client


def xwayland_display(mutter, log_path, runtime):
    """DISPLAY and XAUTHORITY of mutter's Xwayland, once mutter has named
    the display in its log and written its authority file."""
    def named():
        if mutter.poll() is not None:
            raise Failure(f"mutter exited with status {mutter.returncode}")
        found = re.search(r"Using public X11 display (:\d+)", Path(log_path).read_text(errors="replace"))
        authority = glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))
        return found and authority and {"DISPLAY": found.group(1), "XAUTHORITY": authority[0]}
    return wait_for("mutter's Xwayland display", named)


def ask_session_bus(env, destination, path, method, *args):
    """One call on the session bus of env, its reply as dbus-send prints it."""
    return subprocess.run(["dbus-send", "--session", f"--dest={destination}", "--print-reply", path, method,
                           *args], env=env, capture_output=True, text=True, timeout=WAIT)


def accessibility_bus_up(env):
    """Whether the accessibility bus answers with its address. Asked by
    name before it owns that name, the session bus would start a bus of its
    own, without the display; so its owner is asked for first."""
    owned = ask_session_bus(env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus")
    return ("boolean true" in owned.stdout
            and ask_session_bus(env, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress").returncode == 0)


def start_accessibility_bus(env, log, running):
    """The accessibility bus on the session bus of env, as a desktop session
    starts it before any program; returns once it answers.

    The accessibility registry, started by that bus, follows the pointer
    only on the display it was started with. So the display of env goes to
    the bus as a desktop session hands it over: the session bus starts
    whatever it starts with it too."""
    display = {name: env[name] for name in ("DISPLAY", "XAUTHORITY") if name in env}
    if display:
        published = ask_session_bus(env, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.UpdateActivationEnvironment",
                                    "dict:string:string:" + ",".join(f"{k},{v}" for k, v in display.items()))
        if published.returncode != 0:
            raise Failure(f"the session bus refused the display: {published.stderr.strip()}")
    running.append(Stoppable(spawn([BUS_LAUNCHER, "--launch-immediately"], env, log)))
    wait_for("the accessibility bus", lambda: accessibility_bus_up(env))


def start_weston(env, log, running, size=(1280, 1024)):
    """A headless weston with a private runtime folder and socket; returns
    the environment for its clients: Qt on the wayland platform, no X."""
    runtime = tempfile.mkdtemp(prefix="wixa-weston-")
    os.chmod(runtime, 0o700)
    running.append(Stoppable(None, also=[lambda: shutil.rmtree(runtime, ignore_errors=True)]))
    socket = "wixa-test"
    env = dict(clean_environment(env), XDG_RUNTIME_DIR=runtime)
    weston = spawn(["weston", "--backend=headless-backend.so", f"--socket={socket}", f"--width={size[0]}",
                    f"--height={size[1]}", "--idle-time=0"], env, log)
    running.append(Stoppable(weston))

    def ready():
        if weston.poll() is not None:
            raise Failure(f"weston exited with status {weston.returncode}")
        return (Path(runtime) / socket).exists()
    wait_for("weston to open its socket", ready)
    return dict(env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")


def stop_all(running):
    """Stops what a run started, the last started first."""
    for part in reversed(running):
        part.stop()
    running.clear()
