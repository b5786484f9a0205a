#!/usr/bin/env python3
"""Runs a program where a screen reader could read it: a private session bus
(dbus-run-session), the accessibility bus on it (at-spi-bus-launcher), a
private Xvfb managed by openbox, and Qt told to talk to the bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
QT_QPA_PLATFORM=xcb). Exits with the program's status; everything it
started is stopped either way.

    accessibility_bus.py PROGRAM [ARGUMENT...]
"""

import os
import subprocess
import sys
import tempfile

from harness import servers
from harness.processes import Failure, exit_on_signals

INSIDE = "WIXA_INSIDE_SESSION_BUS"


def inside(argv):
    running = []
    try:
        env = dict(servers.clean_environment())
        env.pop(INSIDE, None)
        servers.start_accessibility_bus(env, subprocess.DEVNULL, running)
        env = servers.start_xvfb(running, subprocess.DEVNULL, env=env)
        # A window manager, so windows become active and widgets take the focus.
        env = servers.start_window_manager("openbox", env, subprocess.DEVNULL, running)
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return subprocess.run(argv, env=env, timeout=300).returncode
    except Failure as failure:
        print(f"accessibility_bus: {failure}")
        return 1
    finally:
        servers.stop_all(running)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    exit_on_signals()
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
