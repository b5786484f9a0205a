#!/usr/bin/env python3
"""Builds wixa's Debian package from a build folder and checks it as a user's
machine would see it, without installing it:

- the control fields, and the dependencies dpkg-shlibdeps found;
- lintian reports no error;
- the desktop entry and the AppStream file inside the package validate;
- every icon size is there at its size, with the scalable source;
- the man page renders without a warning;
- the program unpacked from the package answers --version, opens its window
  on a private Xvfb, and exits 0 when its Close button is clicked.

    check_package.py --build DIR --out DIR

Needs cpack, dpkg-deb, lintian, appstreamcli, desktop-file-validate, man,
and what the e2e harness (tests/e2e/harness) needs.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.player import Player  # noqa: E402
from harness.processes import Failure as HarnessFailure  # noqa: E402
from harness.x11 import Session  # noqa: E402  (private Xvfb, window lookup, clicks)

APP_ID = "io.github.wixa.Wixa"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
JAPANESE_FONTS = "fonts-ipafont-gothic | fonts-japanese-gothic"
PROGRAM = "usr/games/wixa"
FILES = [
    PROGRAM,
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    "usr/share/man/man6/wixa.6.gz",
    "usr/share/doc/wixa/copyright",
    "usr/share/doc/wixa/changelog.gz",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
] + [f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES]


class Failure(Exception):
    pass


def run(*argv, env=None, check=True):
    result = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=300)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(argv)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def build_package(build, out):
    for old in out.glob("*.deb"):
        old.unlink()
    run("cpack", "--config", str(build / "CPackConfig.cmake"), "-B", str(out))
    debs = list(out.glob("*.deb"))
    if len(debs) != 1:
        raise Failure(f"expected one package in {out}, found {debs}")
    print(f"built {debs[0]}")
    return debs[0]


def check_control(deb, program):
    fields = {}
    for line in run("dpkg-deb", "--field", str(deb)).stdout.splitlines():
        key, sep, value = line.partition(": ")
        if sep and not line.startswith(" "):
            fields[key] = value
    expected = {"Package": "wixa", "Version": "1.0", "Section": "games", "Priority": "optional"}
    for key, value in expected.items():
        if fields.get(key) != value:
            raise Failure(f"control field {key}: {fields.get(key)!r}, expected {value!r}")
    depends = [item.strip() for item in fields.get("Depends", "").split(",")]
    for needed in (JAPANESE_FONTS, "qt6-qpa-plugins"):
        if needed not in depends:
            raise Failure(f"Depends lacks {needed!r}: {depends}")
    # The libraries are whatever this release's dpkg-shlibdeps names for the
    # program (libqt6core6 on Debian 12, libqt6core6t64 on Debian 13): each must
    # be there, and they must cover the C++ runtime and Qt's widgets.
    wanted = shlib_depends(program)
    missing = [item for item in wanted if item not in depends]
    if missing:
        raise Failure(f"Depends lacks {missing} that dpkg-shlibdeps gives: {depends}")
    for library in ("libqt6widgets6", "libqt6core6", "libc6", "libstdc++6"):
        if not any(item.startswith(library) for item in wanted):
            raise Failure(f"dpkg-shlibdeps gave no {library}: {wanted}")
    print(f"control fields right; Depends: {', '.join(depends)}")


def shlib_depends(program):
    """What dpkg-shlibdeps says the unpacked program needs, as Depends items."""
    with tempfile.TemporaryDirectory(prefix="wixa-shlibdeps-") as scratch:
        (Path(scratch) / "debian").mkdir()
        (Path(scratch) / "debian" / "control").write_text("Source: wixa\n\nPackage: wixa\nArchitecture: any\n")
        result = subprocess.run(["dpkg-shlibdeps", "-O", str(program)], cwd=scratch,
                                capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise Failure(f"dpkg-shlibdeps exited {result.returncode}:\n{result.stderr}")
    for line in result.stdout.splitlines():
        if line.startswith("shlibs:Depends="):
            return [item.strip() for item in line.partition("=")[2].split(",")]
    raise Failure(f"dpkg-shlibdeps printed no shlibs:Depends:\n{result.stdout}")


def check_lintian(deb):
    result = run("lintian", "--display-info", "--pedantic", str(deb), check=False)
    tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:", "X:")]
    for tag in tags:
        print(f"  lintian {tag}")
    errors = [tag for tag in tags if tag.startswith("E:")]
    if errors or result.returncode not in (0, 1) or (result.returncode == 1 and not tags):
        raise Failure(f"lintian found errors (exit {result.returncode}):\n{result.stderr}" + "\n".join(errors))
    print(f"lintian: no errors, {len(tags)} other tags")


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise Failure(f"{path} is no PNG")
    return struct.unpack(">II", header[16:24])


def check_contents(root):
    missing = [name for name in FILES if not (root / name).is_file()]
    if missing:
        raise Failure(f"missing from the package: {missing}")
    if not os.access(root / PROGRAM, os.X_OK):
        raise Failure(f"{PROGRAM} is not executable")
    for n in ICON_SIZES:
        size = png_size(root / f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")
        if size != (n, n):
            raise Failure(f"the {n}x{n} icon is {size[0]}x{size[1]}")
    desktop = root / f"usr/share/applications/{APP_ID}.desktop"
    result = run("desktop-file-validate", str(desktop), check=False)
    if result.returncode != 0 or result.stdout.strip() or result.stderr.strip():
        raise Failure(f"desktop-file-validate:\n{result.stdout}{result.stderr}")
    entry = desktop.read_text()
    for line in ("Exec=wixa", f"Icon={APP_ID}"):
        if line not in entry.splitlines():
            raise Failure(f"the desktop entry lacks {line!r}")
    run("appstreamcli", "validate", "--no-net", str(root / f"usr/share/metainfo/{APP_ID}.metainfo.xml"))
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    man = run("man", "--warnings", "-l", str(root / "usr/share/man/man6/wixa.6.gz"), env=env)
    if man.stderr.strip():
        raise Failure(f"the man page renders with warnings:\n{man.stderr}")
    for heading in ("NAME", "SYNOPSIS", "HOW TO PLAY", "BUTTONS", "OPTIONS"):
        if f"\n{heading}\n" not in man.stdout:
            raise Failure(f"the man page has no {heading} section")
    print("contents right: files, icon sizes, desktop entry, metainfo, man page")


def check_program(root, out):
    program = str(root / PROGRAM)
    version = run(program, "--version", env={"PATH": os.environ.get("PATH", "")})
    if version.stdout.strip() != "wixa 1.0":
        raise Failure(f"--version printed {version.stdout!r}")
    # Qt's own options pass through the program's command line.
    with Session(program, out, "package", arguments=["-platform", "xcb"]) as session:
        session.launch()
        Player(session).close()
    print("the unpacked program opened its window and closed with status 0")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=Path, help="a configured and built wixa build folder")
    parser.add_argument("--out", required=True, type=Path, help="where the package and logs go")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    try:
        deb = build_package(args.build.resolve(), args.out.resolve())
        with tempfile.TemporaryDirectory(prefix="wixa-package-") as scratch:
            root = Path(scratch)
            run("dpkg-deb", "-x", str(deb), str(root))
            check_control(deb, root / PROGRAM)
            check_lintian(deb)
            check_contents(root)
            check_program(root, args.out)
    except (Failure, HarnessFailure) as failure:
        print(f"FAILED: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
