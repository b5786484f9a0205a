"""The one harness of the end-to-end tests. Most servers a test runs wixa on
(Xvfb, the window managers, the nested Wayland compositors, weston, the
session and accessibility buses) are started in `servers`; sway starts as a
session of its own in `sway`, and the Orca game (play_by_ear.py) starts
Orca and speech-dispatcher itself; processes, waiting, the test's log
and its signals are in `processes`. The sessions a game is played in:
`x11` (an X server, bare or managed), `sway` (headless, tiled) and
`nested` (mutter or KWin as Wayland compositors, read off their output).
`form`, `screenshots`, `model`, `games` and `player` are what the scenarios
beside this package see and play with."""
