#!/usr/bin/env python3
"""Runs a program where a screen reader could read it: a private session bus
(dbus-run-session), the accessibility bus on it (at-spi-bus-launcher), a
private Xvfb managed by openbox, and Qt told to talk to the bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
QT_QPA_PLATFORM=xcb). Exits with the program's status; everything it
started is stopped either way.

    accessibility_bus.py PROGRAM [ARGUMENT...]
"""

import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time

WAIT = 20.0
INSIDE = "WIXA_INSIDE_SESSION_BUS"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def wait_for(what, probe):
    deadline = time.monotonic() + WAIT
    while not probe():
        if time.monotonic() > deadline:
            raise SystemExit(f"accessibility_bus: timed out waiting for {what}")
        time.sleep(0.05)


def accessibility_bus_up(env):
    result = subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                            env=env, capture_output=True, timeout=WAIT)
    return result.returncode == 0


def inside(argv):
    children = []
    try:
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_SCALE_FACTOR", INSIDE):
            env.pop(name, None)
        children.append(subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         preexec_fn=die_with_parent))
        wait_for("the accessibility bus", lambda: accessibility_bus_up(env))

        read_end, write_end = os.pipe()
        children.append(subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                          "-nolisten", "tcp"], pass_fds=(write_end,),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         preexec_fn=die_with_parent))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise SystemExit("accessibility_bus: Xvfb did not report a display")

        env.update(DISPLAY=f":{display}")
        # A window manager, so windows become active and widgets take the focus.
        children.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, preexec_fn=die_with_parent))
        wait_for("openbox", lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout)

        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return subprocess.run(argv, env=env, timeout=300).returncode
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))
    if os.environ.get(INSIDE):
        return inside(sys.argv[1:])
    # A session bus of our own, gone when the run ends, and a runtime folder
    # of our own: the accessibility bus puts its socket there (or in the
    # shared ~/.cache without one), so runs side by side never meet.
    with tempfile.TemporaryDirectory(prefix="wixa-a11y-") as runtime:
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, **{INSIDE: "1"})
        return subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                              env=env, timeout=360).returncode


if __name__ == "__main__":
    sys.exit(main())
