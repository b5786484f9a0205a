#!/usr/bin/env python3
"""Runs a program on a private headless weston: its own XDG_RUNTIME_DIR
(mode 0700) and socket, WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland set for
the program, no X display. Exits with the program's status; weston is
stopped either way.

    wayland.py PROGRAM [ARGUMENT...]
"""

import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOCKET = "wixa-test"
WAIT = 20.0


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))
    with tempfile.TemporaryDirectory(prefix="wixa-wayland-") as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"):
            env.pop(name, None)
        log = open(Path(runtime) / "weston.log", "w+")
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={SOCKET}",
                                   "--width=1280", "--height=1024", "--idle-time=0"],
                                  env=env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        try:
            deadline = time.monotonic() + WAIT
            while not (Path(runtime) / SOCKET).exists():
                if weston.poll() is not None or time.monotonic() > deadline:
                    log.seek(0)
                    print(f"weston did not start:\n{log.read()}")
                    return 1
                time.sleep(0.05)
            env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
            return subprocess.run(sys.argv[1:], env=env, timeout=120).returncode
        finally:
            weston.terminate()
            try:
                weston.wait(5)
            except subprocess.TimeoutExpired:
                weston.kill()


if __name__ == "__main__":
    sys.exit(main())
