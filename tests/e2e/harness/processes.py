"""Processes of a test: started so they die with the test, waited for,
and stopped with whatever they started."""

import ctypes
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import psutil

WAIT = 30.0  # seconds: generous for a sanitizer build on a busy machine


class Failure(Exception):
    pass


def die_with_parent():
    """Runs in the child: take the child down if the test dies, however."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def log(text):
    """A line of the test's own report, out at once: ctest keeps it even
    if the test is stopped."""
    print(text, flush=True)


def exit_on_signals():
    """A test stopped by ctest or by hand leaves through its finally blocks."""
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))


def wait_for(what, probe, timeout=WAIT, interval=0.05):
    """Polls probe() until it returns something truthy, and returns that;
    fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


def spawn(argv, env, log, **kwargs):
    return subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                            preexec_fn=die_with_parent, **kwargs)


def kill_children(process):
    """Kills the whole tree a process started (a bus's activated services,
    say), not the process itself."""
    try:
        children = psutil.Process(process.pid).children(recursive=True)
    except psutil.NoSuchProcess:
        return
    for child in children:
        try:
            child.kill()
        except psutil.NoSuchProcess:
            pass


def stop(process, grace=5):
    """Asks a process to stop, and kills it after a grace period."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Stoppable:
    """A process (or none) with whatever else must go with it: stop() ends
    them all."""

    def __init__(self, process, also=()):
        self.process, self.also = process, list(also)

    def stop(self):
        for other in self.also:
            other()
        stop(self.process)


def expect_exit(process, what, timeout=WAIT):
    """Waits for the program to end after `what`; fails unless with status 0."""
    try:
        status = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"wixa did not exit after {what}; its threads: {threads(process)}{backtraces(process)}")
    if status != 0:
        raise Failure(f"wixa exited with status {status} after {what}")


def backtraces(process):
    """Where each thread of a running process stands, by gdb where there is
    one and it may look (root, or a ptrace scope that lets it): the
    functions that the kernel's wait channel does not name."""
    if not shutil.which("gdb"):
        return ""
    try:
        seen = subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-nx", "-ex", "thread apply all bt 30"],
                              capture_output=True, text=True, timeout=60).stdout
    except subprocess.TimeoutExpired:
        return ""
    frames = [line for line in seen.splitlines() if line.startswith(("Thread ", "#"))]
    return "\n" + "\n".join(frames) if frames else ""


def threads(process):
    """What each thread of a running process is doing, by name, state and
    the kernel function it waits in: tells a program that never saw a
    key from one stuck on its way out."""
    seen = []
    for task in sorted(Path(f"/proc/{process.pid}/task").glob("*")):
        try:
            name = (task / "comm").read_text().strip()
            state = (task / "stat").read_text().rsplit(")", 1)[1].split()[0]
            waits = (task / "wchan").read_text().strip() or "-"
        except OSError:
            continue
        seen.append(f"{name} {state} in {waits}")
    return "; ".join(seen) or "none left"


class LogReader:
    """The whole lines of a log that grows, read from where the last call
    ended: a debug log (Orca's, a Wayland client's) grows to megabytes, and
    is read every poll."""
    def __init__(self, path):
        self.path, self.offset, self.whole, self.rest = path, 0, [], b""

    def lines(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self.offset)
                new = log.read()
        except FileNotFoundError:
            return self.whole
        self.offset += len(new)
        *complete, self.rest = (self.rest + new).split(b"\n")
        self.whole += [line.decode(errors="replace") for line in complete]
        return self.whole
