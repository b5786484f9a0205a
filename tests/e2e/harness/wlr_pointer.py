"""A pointer for wlroots compositors (sway), which have no pointer of their
own when they run headless: a virtual pointer device
(zwlr_virtual_pointer_v1) spoken straight over the Wayland socket.

The requests it sends carry no file descriptors, so the wire format is all
it needs: every message is the object's id, then the size and opcode in one
word, then the arguments in 32-bit words, strings counted and padded. The
device lives as long as the connection, as a real mouse stays plugged in:
the seat keeps its pointer between clicks.
"""

import socket
import struct
import time

from .processes import Failure

BUTTON_LEFT = 0x110  # BTN_LEFT of linux/input-event-codes.h
PRESSED, RELEASED = 1, 0

# Opcodes of the requests and events used, in the order the protocols list them.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY = 0, 1
DISPLAY_ERROR = 0
REGISTRY_BIND = 0
REGISTRY_GLOBAL = 0
MANAGER_CREATE_VIRTUAL_POINTER = 0
POINTER_MOTION_ABSOLUTE, POINTER_BUTTON, POINTER_FRAME = 1, 2, 4
MANAGER = "zwlr_virtual_pointer_manager_v1"


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    """A pointer on the compositor at `path` (its socket), moved in the
    output layout's pixels of a layout of `extent` (width, height)."""

    def __init__(self, path, extent):
        self.extent = extent
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(str(path))
        self.next_id, self.buffer = 2, b""
        registry = self._new_id()
        self._send(1, DISPLAY_GET_REGISTRY, struct.pack("<I", registry))
        globals_ = self._round_trip(registry)
        if MANAGER not in globals_:
            raise Failure(f"the compositor offers no {MANAGER}")
        name, version = globals_[MANAGER]
        manager = self._new_id()
        self._send(registry, REGISTRY_BIND,
                   struct.pack("<I", name) + _string(MANAGER) + struct.pack("<II", 1, manager))
        self.pointer = self._new_id()
        # No seat named: the compositor's default one.
        self._send(manager, MANAGER_CREATE_VIRTUAL_POINTER, struct.pack("<II", 0, self.pointer))
        self._round_trip(registry)

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args)

    def _round_trip(self, registry):
        """Waits for the compositor to have handled everything sent so far;
        returns the globals it announced meanwhile, {interface: (name, version)}."""
        callback = self._new_id()
        self._send(1, DISPLAY_SYNC, struct.pack("<I", callback))
        announced = {}
        self.sock.settimeout(10)
        while True:
            while len(self.buffer) < 8:
                self._receive()
            obj, word = struct.unpack("<II", self.buffer[:8])
            size, opcode = word >> 16, word & 0xFFFF
            while len(self.buffer) < size:
                self._receive()
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == 1 and opcode == DISPLAY_ERROR:
                _, code, length = struct.unpack("<III", body[:12])
                raise Failure(f"the compositor refused the virtual pointer: error {code}, "
                              f"{body[12:12 + length - 1].decode(errors='replace')}")
            if obj == registry and opcode == REGISTRY_GLOBAL:
                name, length = struct.unpack("<II", body[:8])
                interface = body[8:8 + length - 1].decode()
                (version,) = struct.unpack("<I", body[8 + length + (-length % 4):][:4])
                announced[interface] = (name, version)
            if obj == callback:
                return announced

    def _receive(self):
        data = self.sock.recv(65536)
        if not data:
            raise Failure("the compositor closed the virtual pointer's connection")
        self.buffer += data

    def _now(self):
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move(self, x, y):
        width, height = self.extent
        self._send(self.pointer, POINTER_MOTION_ABSOLUTE, struct.pack("<IIIII", self._now(), x, y, width, height))
        self._send(self.pointer, POINTER_FRAME)
        self._round_trip(None)

    def click(self, x, y):
        self.move(x, y)
        for state in (PRESSED, RELEASED):
            self._send(self.pointer, POINTER_BUTTON, struct.pack("<III", self._now(), BUTTON_LEFT, state))
            self._send(self.pointer, POINTER_FRAME)
        self._round_trip(None)

    def close(self):
        self.sock.close()
