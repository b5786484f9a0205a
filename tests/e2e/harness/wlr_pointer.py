"""A pointer for wlroots compositors (sway), which have no pointer of their
own when they run headless: a virtual pointer device
(zwlr_virtual_pointer_v1) spoken straight over the Wayland socket
(harness.wayland_wire). The device lives as long as the connection, as a
real mouse stays plugged in: the seat keeps its pointer between clicks.
"""

import struct
import time

from .wayland_wire import Connection

BUTTON_LEFT = 0x110  # BTN_LEFT of linux/input-event-codes.h
PRESSED, RELEASED = 1, 0

# Opcodes of the requests used, in the order the protocol lists them.
MANAGER_CREATE_VIRTUAL_POINTER = 0
POINTER_MOTION_ABSOLUTE, POINTER_BUTTON, POINTER_FRAME = 1, 2, 4
MANAGER = "zwlr_virtual_pointer_manager_v1"


class VirtualPointer:
    """A pointer on the compositor at `path` (its socket), moved in the
    output layout's pixels of a layout of `extent` (width, height)."""

    def __init__(self, path, extent):
        self.extent = extent
        self.wire = Connection(path, "virtual pointer")
        manager, _ = self.wire.bind(MANAGER, 1)
        self.pointer = self.wire.new_id()
        # No seat named: the compositor's default one.
        self.wire.send(manager, MANAGER_CREATE_VIRTUAL_POINTER, struct.pack("<II", 0, self.pointer))
        self.wire.round_trip()

    def _now(self):
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move(self, x, y):
        width, height = self.extent
        self.wire.send(self.pointer, POINTER_MOTION_ABSOLUTE, struct.pack("<IIIII", self._now(), x, y, width, height))
        self.wire.send(self.pointer, POINTER_FRAME)
        self.wire.round_trip()

    def click(self, x, y):
        self.move(x, y)
        for state in (PRESSED, RELEASED):
            self.wire.send(self.pointer, POINTER_BUTTON, struct.pack("<III", self._now(), BUTTON_LEFT, state))
            self.wire.send(self.pointer, POINTER_FRAME)
        self.wire.round_trip()

    def close(self):
        self.wire.close()
