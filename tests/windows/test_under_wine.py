#!/usr/bin/env python3
"""wixa for Windows, checked as a Windows player gets it, under Wine on a
private X server, from a fresh Wine prefix:

  bundle     every DLL the program and its libraries import is in the
             bundle or is Windows' own; the program's icon sizes and its
             version, read back from its resources
  installer  the installer runs silently (/S), makes the Start menu's
             shortcut, the uninstaller and its entry among the installed
             programs; the installed program starts; the uninstaller, run
             silently, removes what was installed
  game       in Wine's virtual desktop, where Wine draws Windows' frames:
             the outer frame at the designed place and size, a named game
             with Undo, the modal pass notice over the game and the
             result, 閉じる ending the program; then a move by keys, and
             Alt+F4 ending it; last, at 200 % display scaling, the window
             at twice the designed frame and the board painted sharp

The game runs with a GNOME Wayland session's variables set, as Wine
hands them to Windows programs: the Windows program must not choose a
Linux platform for itself."""

import argparse
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.form import BLUE, GREEN_WINS, NAVY, NOTICE_TITLE, RESULT_FIELD  # noqa: E402
from harness.games import WHITE_WIPED_OUT  # noqa: E402
from harness.player import Player  # noqa: E402
from harness.processes import Failure, exit_on_signals, log, wait_for  # noqa: E402
from harness.x11 import Session  # noqa: E402
from wine import Prefix, WineSession  # noqa: E402

INSTALL_DIR = "C:\\Program Files\\WIXA"
START_MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\WIXA"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\WIXA"
ICON_SIZES = [(16, 32), (24, 32), (32, 4), (32, 32), (48, 32), (256, 32)]  # (side, bits per pixel)
GNOME_WAYLAND = {"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME", "WAYLAND_DISPLAY": "wayland-0"}


def imports(objdump, binary):
    text = subprocess.run([objdump, "-p", str(binary)], check=True, capture_output=True, text=True).stdout
    return re.findall(r"DLL Name: (\S+)", text)


def windows_own(dll, system):
    """A DLL of Windows' own: one of its files, or an API set, a name its
    loader maps to one of them (api-ms-win-core-synch-l1-2-0.dll, say)."""
    name = dll.lower()
    return name in system or name.startswith(("api-ms-win-", "ext-ms-win-"))


def check_bundle(args, bundle, prefix):
    system = prefix.system_dlls()
    shipped = {path.name.lower(): path for path in bundle.rglob("*") if path.suffix.lower() in (".dll", ".exe")}
    for name, path in sorted(shipped.items()):
        for dll in imports(args.objdump, path):
            if dll.lower() not in shipped and not windows_own(dll, system):
                raise Failure(f"{path.relative_to(bundle)} imports {dll}, which is neither in the bundle nor Windows' own")
    log(f"bundle: {len(shipped)} programs and libraries, every import found: {', '.join(sorted(shipped))}")

    exe = bundle / "wixa.exe"
    with tempfile.TemporaryDirectory() as scratch:
        icons = Path(scratch) / "icons.ico"
        subprocess.run(["wrestool", "-x", "--type=group_icon", "--name=MAINICON", "-o", str(icons), str(exe)],
                       check=True)
        listing = subprocess.run(["icotool", "-l", str(icons)], check=True, capture_output=True, text=True).stdout
    sizes = sorted((int(re.search(r"--width=(\d+)", line)[1]), int(re.search(r"--bit-depth=(\d+)", line)[1]))
                   for line in listing.splitlines())
    if sizes != sorted(ICON_SIZES):
        raise Failure(f"the icon MAINICON holds {sizes}, expected {sorted(ICON_SIZES)}")
    log(f"icon MAINICON: {sizes}")
    version = subprocess.run(["wrestool", "-x", "--raw", "--type=version", str(exe)], check=True,
                             capture_output=True).stdout.decode("utf-16-le", errors="replace")
    strings = dict(re.findall(r"(\w+)\x00+([^\x00]+)", version))
    expected = {"ProductName": "WIXA", "ProductVersion": args.version, "FileVersion": args.version}
    for key, value in expected.items():
        if strings.get(key) != value:
            raise Failure(f"version resource {key}: {strings.get(key)!r}, expected {value!r}")
    if not re.fullmatch(r"\d+ [A-Z][a-z]+ \d{4}", strings.get("ReleaseDate", "")):
        raise Failure(f"version resource ReleaseDate: {strings.get('ReleaseDate')!r}")
    log(f"version resource: {expected}, ReleaseDate {strings['ReleaseDate']}")


def check_installer(args, prefix):
    if prefix.run(str(args.installer), "/S") != 0:
        raise Failure("the silent install failed")
    installed = prefix.path(INSTALL_DIR)
    for name in ("wixa.exe", "Uninstall.exe", "Qt6Core.dll", "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll"):
        if not (installed / name).is_file():
            raise Failure(f"the install has no {name}")
    shortcut = prefix.path(START_MENU) / "WIXA.lnk"
    if not shortcut.is_file():
        raise Failure(f"no Start menu shortcut at {START_MENU}\\WIXA.lnk")
    entry = subprocess.run(["wine", "reg", "query", UNINSTALL_KEY], env=prefix.env,
                           capture_output=True).stdout.decode(errors="replace")
    if "UninstallString" not in entry or "Uninstall.exe" not in entry:
        raise Failure(f"no entry among the installed programs: {entry!r}")
    log(f"installer: files in {INSTALL_DIR}, the shortcut, the uninstaller and its entry")
    return installed


def check_uninstaller(prefix, installed):
    # The uninstaller copies itself away and runs from there: /S silent, and
    # _?= makes it run in place so that its end is the uninstall's end.
    if prefix.run(str(installed / "Uninstall.exe"), "/S", f"_?={INSTALL_DIR}") != 0:
        raise Failure("the silent uninstall failed")
    left = [path.name for path in installed.rglob("*") if path.name != "Uninstall.exe"] if installed.exists() else []
    if left or prefix.path(START_MENU).exists():
        raise Failure(f"the uninstaller left {left} and the shortcut folder {prefix.path(START_MENU).exists()}")
    log("uninstaller: everything it installed removed")


def board_pixels(shot):
    x0, y0 = shot.view.board_device_origin()
    return {(x, y): shot.raw(x0 + x, y0 + y) for y in range(403) for x in range(403)}


def linux_board(args):
    """The board after スタート as the Linux build draws it at 1x, on bare X."""
    with Session(args.linux_wixa, args.out, "linux-reference") as s:
        s.launch()
        p = Player(s)
        p.start()
        pixels = board_pixels(s.grab())
        p.close()
    return pixels


def expect_same_board(linux, shot):
    """The board picture equals the Linux build's, pixel for pixel, but for
    the glyphs of its one text after スタート, the watermark, which each
    system's fonts draw their way: a pixel may differ only where one of the
    two draws the watermark's navy and the other the board's blue."""
    seen = board_pixels(shot)
    differ = [xy for xy in seen if seen[xy] != linux[xy]]
    other = [xy for xy in differ if {seen[xy], linux[xy]} != {NAVY, BLUE}]
    if other:
        raise Failure(f"the board differs from the Linux build's at {len(other)} pixels that are not the "
                      f"watermark's glyphs, first {[(xy, seen[xy], linux[xy]) for xy in other[:4]]}")
    log(f"  board after スタート: the Linux build's, but for {len(differ)} pixels of the watermark's glyphs")


def play(args, prefix, installed):
    linux = linux_board(args)
    with WineSession(prefix, installed / "wixa.exe", args.probe, args.out, "wine-game", env=GNOME_WAYLAND) as s:
        s.launch()
        p = Player(s)
        p.start()
        expect_same_board(linux, s.grab())
        moves = WHITE_WIPED_OUT
        for cell in moves[:3]:
            p.play(*cell)
        p.undo()
        for cell in moves[2:-1]:
            p.play(*cell)
        notice_seen = []

        def answer_over_the_game(what):
            """The notice is modal and over the game: a click on the board
            beside it plays nothing, and Return, which its OK takes, closes it."""
            notice = wait_for(f"the pass notice after {what}", lambda: s.windows(f"^{NOTICE_TITLE}$"))[0]
            x, y, width, height = s.outer_of(notice)
            gx, gy, gw, gh = s.outer_of(s.window)
            if not (gx <= x + width // 2 < gx + gw and gy <= y + height // 2 < gy + gh):
                raise Failure(f"the pass notice at {(x, y, width, height)} is not over the game at {(gx, gy, gw, gh)}")
            s.keep(s.grab("root"), "pass-notice")
            p.click_behind_notice(s.geometry(notice))
            notice_seen.append((x, y, width, height))
            s.key("Return")
            wait_for("the pass notice to close", lambda: not s.windows(f"^{NOTICE_TITLE}$"))
        p.answer_notice = answer_over_the_game
        p.play(*moves[-1])  # wipes white out: the notice, then nobody can move
        if not notice_seen:
            raise Failure("no pass notice after the wipe-out")
        result = s.read_field(RESULT_FIELD)
        if result != GREEN_WINS:
            raise Failure(f"result {result!r}, expected {GREEN_WINS!r}")
        log(f"  result {result!r}")
        p.close()
        wait_for("wixa's windows to be gone", lambda: not s.game_running())

    with WineSession(prefix, installed / "wixa.exe", args.probe, args.out, "wine-keys") as s:
        s.launch()
        p = Player(s)
        s.move_to(*s.screen_point(400, 485))
        p.key_start()
        p.key_play(*WHITE_WIPED_OUT[0])
        # Windows has no standard key to quit a program: Alt+F4 closes its window.
        p.key("alt+F4")
        wait_for("wixa to end on alt+F4", lambda: not s.game_running())
        log("  a move by keys, and alt+F4")

    # Last, as it leaves the prefix's display scaled: at 200 % the window
    # opens at twice the designed frame, and the board is painted at the
    # screen's resolution, not blown up from its 1x picture.
    with WineSession(prefix, installed / "wixa.exe", args.probe, args.out, "wine-x2", scale=2) as s:
        s.launch()
        p = Player(s)
        p.start()
        p.check_sharp(s.grab())
        p.play(*WHITE_WIPED_OUT[0])
        p.close()
        wait_for("wixa's windows to be gone", lambda: not s.game_running())
        log("  at 200 %: the designed frame twice over, the board sharp, a move played")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--installer", type=Path, required=True)
    parser.add_argument("--zip", type=Path, required=True)
    parser.add_argument("--probe", type=Path, required=True, help="window_probe.exe")
    parser.add_argument("--linux-wixa", type=Path, required=True, help="the Linux build's wixa, for its board")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()
    exit_on_signals()
    args.out.mkdir(parents=True, exist_ok=True)
    try:
        with Prefix(args.out) as prefix, tempfile.TemporaryDirectory(prefix="wixa-zip-") as unpacked:
            with zipfile.ZipFile(args.zip) as archive:
                archive.extractall(unpacked)
            top = [path for path in Path(unpacked).iterdir()]
            bundle = top[0] if len(top) == 1 and top[0].is_dir() else Path(unpacked)
            check_bundle(args, bundle, prefix)
            installed = check_installer(args, prefix)
            play(args, prefix, installed)
            check_uninstaller(prefix, installed)
    except Failure as failure:
        log(f"FAILED: {failure}\nscreenshots and logs in {args.out}")
        return 1
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
