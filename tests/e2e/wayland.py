#!/usr/bin/env python3
"""Runs a program on a private headless weston: its own XDG_RUNTIME_DIR
(mode 0700) and socket, WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland set for
the program, no X display. Exits with the program's status; weston is
stopped either way.

    wayland.py PROGRAM [ARGUMENT...]
"""

import subprocess
import sys

from harness import servers
from harness.processes import Failure, exit_on_signals


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    exit_on_signals()
    running = []
    try:
        env = servers.start_weston(None, subprocess.DEVNULL, running)
        return subprocess.run(sys.argv[1:], env=env, timeout=120).returncode
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        servers.stop_all(running)


if __name__ == "__main__":
    sys.exit(main())
