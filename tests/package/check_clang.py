#!/usr/bin/env python3
"""Reads every C++ unit of a GCC build with clang, as far as clang's checks
go without generating code (-fsyntax-only, which still instantiates every
template it meets): what GCC accepts and clang rejects fails here, in
seconds, instead of in the browser build that emscripten's clang makes.

It reads the build's compile_commands.json, so it sees the same sources,
generated files, defines and include paths the build used, with GCC's
precompiled header left out. Warnings are GCC's business in this build.

    check_clang.py --build DIR --clang CLANG++ [--jobs N]
"""

import argparse
import json
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

# GCC's precompiled header: clang cannot read it, and every unit includes
# what it uses without it.
PCH_INCLUDE = re.compile(r"cmake_pch\.hxx$")


def clang_command(entry, clang):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    command = [clang, "-fsyntax-only", "-w"]
    skip_next = False
    for i, word in enumerate(words[1:], start=1):
        if skip_next:
            skip_next = False
            continue
        if word == "-o":
            skip_next = True
            continue
        if word == "-c" or word == "-Winvalid-pch":
            continue
        if word == "-include" and i + 1 < len(words) and PCH_INCLUDE.search(words[i + 1]):
            skip_next = True
            continue
        command.append(word)
    return command


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--clang", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()

    entries = json.loads((args.build / "compile_commands.json").read_text())
    entries = [e for e in entries if Path(e["file"]).suffix in (".cpp", ".cxx", ".cc")]
    if not entries:
        print("no C++ units in the build's compile_commands.json", file=sys.stderr)
        return 1

    def read(entry):
        done = subprocess.run(clang_command(entry, args.clang), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for file, status, errors in pool.map(read, entries):
            if status != 0:
                failed += 1
                print(f"clang rejects {file}:\n{errors}", file=sys.stderr)
    print(f"{len(entries) - failed} of {len(entries)} units read by clang without an error")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
