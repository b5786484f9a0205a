#!/usr/bin/python3
"""The set-up scripts' package step waits for a lock another program holds.

usage: apt_lock_wait.py SCRIPTS_DIR

Holds dpkg's front-end lock, as an unattended upgrade or another apt does,
and runs the scripts' apt-get (SCRIPTS_DIR/lib/apt.sh) to install a package
that is already installed. It must say that it waits for the lock, naming
this process, and apt-get itself must be waiting for it, not have given up;
once the lock is let go, the step must succeed. The lock is root's: as
anybody else the test is skipped.
"""

import fcntl
import os
import queue
import subprocess
import sys
import threading
from pathlib import Path

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for this test
FRONTEND_LOCK = "/var/lib/dpkg/lock-frontend"
# Only for a step that hangs for good: the step is waited for by its
# output, and a passing run takes a few seconds.
GIVE_UP_SECONDS = 300


def installed_package():
    """A package installed by hand, so that installing it changes nothing."""
    manual = subprocess.run(["apt-mark", "showmanual"], capture_output=True, text=True, check=True).stdout.split()
    for package in manual:
        status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
        if status.stdout == "install ok installed":
            return package
    sys.exit("no package on this machine is marked as installed by hand")


def follow(stream, name, lines):
    for line in stream:
        lines.put((name, line.rstrip("\n")))
    lines.put((name, None))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if os.geteuid() != 0:
        print("skipped: holding dpkg's lock needs root")
        return SKIPPED
    apt_sh = Path(sys.argv[1]) / "lib" / "apt.sh"
    package = installed_package()
    me = os.getpid()

    lock = os.open(FRONTEND_LOCK, os.O_RDWR | os.O_CREAT, 0o640)
    # Blocks while another apt holds it: the test starts once it is free.
    fcntl.lockf(lock, fcntl.LOCK_EX)
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    # -q rather than the scripts' -qq, so that apt-get's own words show it
    # waits rather than failed.
    step = subprocess.Popen(
        ["bash", "-c", '. "$1" && apt_get install -y -q --no-upgrade "$2"', "apt-step", str(apt_sh), package],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
    lines = queue.Queue()
    for stream, name in ((step.stdout, "stdout"), (step.stderr, "stderr")):
        threading.Thread(target=follow, args=(stream, name, lines), daemon=True).start()

    said = f"apt-step: waiting for the package lock {FRONTEND_LOCK}, held by process {me} (python3)"
    seen = []
    ours = apts = False
    closed = 0
    try:
        while not (ours and apts):
            name, line = lines.get(timeout=GIVE_UP_SECONDS)
            if line is None:
                closed += 1
                if closed == 2:
                    step.wait()
                    raise AssertionError(f"the step ended with status {step.returncode} while the lock was held")
                continue
            seen.append(f"{name}: {line}")
            ours = ours or (name == "stderr" and line == said)
            apts = apts or (name == "stdout" and line.startswith("Waiting for cache lock")
                            and f"held by process {me}" in line)
    except (AssertionError, queue.Empty) as failure:
        step.kill()
        print("\n".join(seen))
        print(f"FAIL: {failure or 'the step said nothing of the lock'}; expected on stderr: {said}")
        return 1
    finally:
        os.close(lock)  # lets the lock go

    status = step.wait(timeout=GIVE_UP_SECONDS)
    while True:
        name, line = lines.get(timeout=GIVE_UP_SECONDS)
        if line is None:
            closed += 1
            if closed == 2:
                break
        else:
            seen.append(f"{name}: {line}")
    if status != 0 or not any(f"{package} is already" in line or f"Skipping {package}" in line for line in seen):
        print("\n".join(seen))
        print(f"FAIL: once the lock was free, installing {package} ended with status {status}")
        return 1
    print(f"the step waited for the lock, said so, and installed {package} once it was free")
    return 0


if __name__ == "__main__":
    sys.exit(main())
