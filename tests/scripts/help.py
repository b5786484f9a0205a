#!/usr/bin/python3
"""Every command in scripts/ answers -h and --help, and does nothing else.

usage: help.py SCRIPTS_DIR

Each command runs with only bash, sed and dirname to be found, so that one
that went on past its help would fail at its first other tool instead of
installing or building anything. It must exit with status 0, print nothing
on standard error, and print its usage line and what it installs.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    scripts = Path(sys.argv[1]).resolve()
    commands = sorted(path for path in scripts.iterdir() if path.is_file() and os.access(path, os.X_OK))
    failures = []
    with tempfile.TemporaryDirectory() as tools:
        for tool in ("bash", "sed", "dirname"):
            os.symlink(shutil.which(tool), Path(tools) / tool)
        environment = {"PATH": tools, "HOME": tools, "LANG": "C.UTF-8"}
        for command in commands:
            for option in ("-h", "--help"):
                run = subprocess.run([str(command), option], capture_output=True, text=True, env=environment,
                                     cwd=tools, timeout=60)
                name = f"scripts/{command.name} {option}"
                lines = run.stdout.splitlines()
                if run.returncode != 0 or run.stderr:
                    failures.append(f"{name}: status {run.returncode}, standard error {run.stderr!r}")
                elif not lines or not lines[0].startswith(f"usage: scripts/{command.name}"):
                    failures.append(f"{name}: the first line is not its usage: {lines[:1]}")
                elif "Installs" not in run.stdout:
                    failures.append(f"{name}: says nothing of what it installs")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"{len(commands)} commands answer -h and --help: {', '.join(c.name for c in commands)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
