"""A touch screen for KWin: its fake-input protocol (org_kde_kwin_fake_input,
version 2 and up) spoken straight over the Wayland socket
(harness.wayland_wire). KWin hands such touches to its clients as a touch
screen's, wl_touch events and no pointer.

KWin grants the protocol only to clients it trusts (every client when
kwin_wayland runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), and drops the
touches of a client that has not authenticated first, silently.
Positions are the output's pixels.
"""

import struct

from .wayland_wire import Connection, fixed, string

# Opcodes of the requests used, in the order the protocol lists them.
AUTHENTICATE = 0
TOUCH_DOWN, TOUCH_MOTION, TOUCH_UP, TOUCH_FRAME = 4, 5, 6, 8
FAKE_INPUT = "org_kde_kwin_fake_input"


class TouchScreen:
    """Fingers on the compositor at `path` (its socket). Each call is one
    touch frame, and returns once KWin has handled it."""

    def __init__(self, path):
        self.wire = Connection(path, "fake touch")
        self.input, _ = self.wire.bind(FAKE_INPUT, 4)
        self.wire.send(self.input, AUTHENTICATE, string("wixa tests") + string("touch a game of wixa"))
        self.wire.round_trip()

    def _frame(self, opcode, args):
        self.wire.send(self.input, opcode, args)
        self.wire.send(self.input, TOUCH_FRAME)
        self.wire.round_trip()

    def down(self, x, y, finger=0):
        self._frame(TOUCH_DOWN, struct.pack("<I", finger) + fixed(x) + fixed(y))

    def move(self, x, y, finger=0):
        self._frame(TOUCH_MOTION, struct.pack("<I", finger) + fixed(x) + fixed(y))

    def up(self, finger=0):
        self._frame(TOUCH_UP, struct.pack("<I", finger))

    def close(self):
        self.wire.close()
