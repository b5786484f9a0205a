"""A Wayland client spoken straight over the compositor's socket, for the
input devices a test makes of a compositor's own protocols (a virtual
pointer on sway, fake touch on KWin).

Their requests carry no file descriptors, so the wire format is all they
need: every message is the object's id, then the size and opcode in one
word, then the arguments in 32-bit words, strings counted and padded,
fixed-point numbers as 24.8.
"""

import socket
import struct

from .processes import Failure

DISPLAY_SYNC, DISPLAY_GET_REGISTRY = 0, 1
DISPLAY_ERROR = 0
REGISTRY_BIND = 0
REGISTRY_GLOBAL = 0


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def fixed(value):
    return struct.pack("<i", round(value * 256))


class Connection:
    """A connection to the compositor at `path` (its socket) with the
    globals it announced; `what` names the device in failures."""

    def __init__(self, path, what):
        self.what = what
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(str(path))
        # New ids run on from the display's with no gap: a compositor may
        # drop a client that skips one.
        self.next_id, self.buffer = 2, b""
        self.registry = self.new_id()
        self.send(1, DISPLAY_GET_REGISTRY, struct.pack("<I", self.registry))
        self.globals = self.round_trip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args)

    def bind(self, interface, highest):
        """Binds the compositor's global of that interface at the highest
        version both know; returns its new id and that version."""
        if interface not in self.globals:
            raise Failure(f"the compositor offers no {interface}")
        name, offered = self.globals[interface]
        version = min(offered, highest)
        new = self.new_id()
        self.send(self.registry, REGISTRY_BIND,
                  struct.pack("<I", name) + string(interface) + struct.pack("<II", version, new))
        return new, version

    def round_trip(self):
        """Waits for the compositor to have handled everything sent so far;
        returns the globals it announced meanwhile, {interface: (name, version)}."""
        callback = self.new_id()
        self.send(1, DISPLAY_SYNC, struct.pack("<I", callback))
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
                raise Failure(f"the compositor refused the {self.what}: error {code}, "
                              f"{body[12:12 + length - 1].decode(errors='replace')}")
            if obj == self.registry and opcode == REGISTRY_GLOBAL:
                name, length = struct.unpack("<II", body[:8])
                interface = body[8:8 + length - 1].decode()
                (version,) = struct.unpack("<I", body[8 + length + (-length % 4):][:4])
                announced[interface] = (name, version)
            if obj == callback:
                return announced

    def _receive(self):
        data = self.sock.recv(65536)
        if not data:
            raise Failure(f"the compositor closed the {self.what}'s connection")
        self.buffer += data

    def close(self):
        self.sock.close()
