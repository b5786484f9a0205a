#!/usr/bin/env python3
"""Builds wixa from its source release as a distribution packager would:

- packs the tree with CPack's source generator into wixa-VERSION.tar.xz and
  checks that it holds the sources and nothing of build/ or .git;
- unpacks it and configures it with BUILD_TESTING=OFF, where none of the
  test tools can be found: GoogleTest, Google Benchmark, Qt Test and Python
  are disabled for CMake, and the validators are off the PATH;
- builds it, installs it into a DESTDIR, and checks that the installed tree
  holds the program, desktop entry, metainfo, icons and man page.

    check_source.py --build DIR --out DIR [--version V]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tarfile
from pathlib import Path

APP_ID = "io.github.wixa.Wixa"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
NEEDED_SOURCES = ("CMakeLists.txt", "LICENSE", "README.md", "core/rules.cpp", "ui/window/main_form.cpp",
                  "packaging/icons/wixa.svg", "packaging/wixa.6", "tests/CMakeLists.txt")
# Test tools a packager's build must not need; they are hidden from it.
TEST_PROGRAMS = ("desktop-file-validate", "appstreamcli", "lintian", "python3", "Xvfb", "xdotool", "rsvg-convert")
TEST_PACKAGES = ("GTest", "benchmark", "Python3", "Qt6Test")


class Failure(Exception):
    pass


def run(*argv, cwd=None, env=None):
    result = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, timeout=900)
    if result.returncode != 0:
        raise Failure(f"{' '.join(map(str, argv))} exited {result.returncode}:\n{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result


def make_tarball(build, out, version):
    tarball = out / f"wixa-{version}.tar.xz"
    tarball.unlink(missing_ok=True)
    run("cpack", "--config", str(build / "CPackSourceConfig.cmake"), "-B", str(out))
    if not tarball.is_file():
        raise Failure(f"CPack made no {tarball.name}: {sorted(p.name for p in out.iterdir())}")
    with tarfile.open(tarball) as archive:
        names = archive.getnames()
    top = f"wixa-{version}"
    strays = [name for name in names if not (name == top or name.startswith(top + "/"))]
    if strays:
        raise Failure(f"the tarball has files outside {top}/: {strays[:5]}")
    inside = {name[len(top) + 1:] for name in names}
    missing = [name for name in NEEDED_SOURCES if name not in inside]
    if missing:
        raise Failure(f"the tarball lacks {missing}")
    unwanted = [name for name in inside if name.split("/")[0] in ("build", ".git", ".ci")]
    if unwanted:
        raise Failure(f"the tarball holds {unwanted[:5]}")
    print(f"{tarball.name}: {len(names)} entries, sources only")
    return tarball


def path_without_test_tools(scratch):
    """A PATH of links to every program on the PATH but the test tools."""
    tools = scratch / "bin"
    tools.mkdir()
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            name = entry.name
            if name in TEST_PROGRAMS or name.startswith("python"):
                continue
            if not (tools / name).exists() and os.access(entry.path, os.X_OK):
                (tools / name).symlink_to(entry.path)
    for name in TEST_PROGRAMS:
        if shutil.which(name, path=str(tools)):
            raise Failure(f"{name} is still on the packager's PATH")
    return str(tools)


def build_and_install(tarball, scratch, version):
    with tarfile.open(tarball) as archive:
        archive.extractall(scratch, filter="data") if hasattr(tarfile, "data_filter") else archive.extractall(scratch)
    source = scratch / f"wixa-{version}"
    build = scratch / "build"
    destdir = scratch / "destdir"
    env = dict(os.environ, PATH=path_without_test_tools(scratch), DESTDIR=str(destdir))
    disabled = [f"-DCMAKE_DISABLE_FIND_PACKAGE_{package}=ON" for package in TEST_PACKAGES]
    # Optimised, without debug information: what is checked is that the
    # tarball builds with Qt and a compiler alone; debug information would
    # only make this test slower.
    run("cmake", "-S", source, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
        "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=/usr", *disabled, env=env)
    run("cmake", "--build", build, "--target", "wixa", "wixa_docs", env=env)
    run("cmake", "--install", build, env=env)
    print("configured with tests off and no test tools, built, installed into a DESTDIR")
    return destdir


def check_installed(destdir):
    expected = [
        "usr/games/wixa",
        f"usr/share/applications/{APP_ID}.desktop",
        f"usr/share/metainfo/{APP_ID}.metainfo.xml",
        "usr/share/man/man6/wixa.6.gz",
        f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    ] + [f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES]
    missing = [name for name in expected if not (destdir / name).is_file()]
    if missing:
        raise Failure(f"the installed tree lacks {missing}")
    program = destdir / "usr/games/wixa"
    version = subprocess.run([str(program), "--version"], capture_output=True, text=True, timeout=60)
    if version.returncode != 0 or not version.stdout.startswith("wixa "):
        raise Failure(f"the installed wixa --version: {version.returncode} {version.stdout!r} {version.stderr!r}")
    print(f"installed tree holds the program ({version.stdout.strip()}), entry, metainfo, icons and man page")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=Path, help="a configured wixa build folder")
    parser.add_argument("--out", required=True, type=Path, help="where the tarball and the packager's build go")
    parser.add_argument("--version", default="1.0")
    args = parser.parse_args()
    out = args.out.resolve()
    out.mkdir(parents=True, exist_ok=True)
    scratch = out / "packager"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    try:
        tarball = make_tarball(args.build.resolve(), out, args.version)
        check_installed(build_and_install(tarball, scratch, args.version))
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
