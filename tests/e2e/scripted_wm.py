#!/usr/bin/env python3
"""A window manager for the X server on DISPLAY that frames the first
window it is asked to map in a set order of steps, each told to the
program only after it has acted on the step before (two _NET_WM_PINGs
answered).
It puts the window in a frame at the place the window asked for, with
extents of 1, 1, 20, 5 (left, right, top, bottom) like openbox, says it
sets _NET_FRAME_EXTENTS, gives the window the focus and then serves its
requests to move and resize.

The orders are the ones real window managers were seen or could be seen
in on a loaded machine, where another program's requests come between a
window manager's:

  moved-first    the window is told of its place in the frame (a
                 synthetic configure notice) before it is put in the frame
                 and before the extents are set, as i3 can be read
  extents-last   the window is put in a frame window that reaches past the
                 frame (borders it never counts, as mutter's invisible
                 ones) and told of its place; the extents come last
"""

import argparse
import ctypes
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness.processes import Failure, exit_on_signals, wait_for  # noqa: E402
from harness.xclient import _WindowAttributes, _x11  # noqa: E402

NAME = "wixa-scripted"
EXTENTS = (1, 1, 20, 5)
# Past the frame in every direction, in the frame window of extents-last.
UNCOUNTED = 10

MAP_REQUEST, CONFIGURE_REQUEST, CONFIGURE_NOTIFY, CLIENT_MESSAGE = 20, 23, 22, 33
SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK, STRUCTURE_NOTIFY_MASK = 1 << 19, 1 << 20, 1 << 17
CW_X, CW_Y, CW_WIDTH, CW_HEIGHT = 1, 2, 4, 8
NORMAL_STATE, REVERT_TO_PARENT = 1, 2
NORTH_WEST_GRAVITY, STATIC_GRAVITY, P_WIN_GRAVITY = 1, 10, 1 << 9
XA_ATOM, XA_CARDINAL, XA_WINDOW = 4, 6, 33


class ConfigureRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("detail", ctypes.c_int),
                ("value_mask", ctypes.c_ulong)]


class ConfigureNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XReparentWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int]
_x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint]
_x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]


class ScriptedWindowManager:
    def __init__(self, order):
        self.order = order
        self.display = _x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display")
        self.root = _x11.XDefaultRootWindow(self.display)
        self.pings = 0
        self.client = self.frame = None
        self.place = None  # the client's place: x, y, width, height
        self.frame_extents = (0, 0, 0, 0)

    def atom(self, name):
        return _x11.XInternAtom(self.display, name.encode(), False)

    def set_longs(self, window, name, kind, values):
        data = (ctypes.c_long * len(values))(*values)
        _x11.XChangeProperty(self.display, window, self.atom(name), kind, 32, 0, data, len(values))

    def take_over(self):
        _x11.XSelectInput(self.display, self.root, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        check = _x11.XCreateSimpleWindow(self.display, self.root, -1, -1, 1, 1, 0, 0, 0)
        self.set_longs(self.root, "_NET_SUPPORTED", XA_ATOM,
                       [self.atom(name) for name in ("_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
                                                     "_NET_ACTIVE_WINDOW", "_NET_WM_PING")])
        self.set_longs(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [check])
        name = NAME.encode()
        _x11.XChangeProperty(self.display, check, self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"), 8, 0,
                             name, len(name))
        # Announced last: the harness waits for the name.
        self.set_longs(self.root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [check])
        _x11.XSync(self.display, False)

    def next_event(self):
        event = (ctypes.c_long * 24)()
        _x11.XNextEvent(self.display, ctypes.byref(event))
        return event

    def serve(self, event):
        """The requests every window manager answers, whatever step it is at."""
        kind = event[0] & 0xffffffff
        if kind == CONFIGURE_REQUEST:
            self.configure(ConfigureRequest.from_buffer(event))
        elif kind == CLIENT_MESSAGE and event[5] == self.atom("_NET_REQUEST_FRAME_EXTENTS"):
            # The harness's round trip asks for the frame of a window of its own.
            self.set_longs(event[4], "_NET_FRAME_EXTENTS", XA_CARDINAL, list(EXTENTS))
            _x11.XFlush(self.display)
        elif kind == MAP_REQUEST and self.client is None:
            self.client = event[5]
            self.frame_client()

    def configure(self, request):
        if request.window != self.client or self.place is None:
            # Not framed yet: done as asked.
            _x11.XMoveResizeWindow(self.display, request.window, request.x, request.y, request.width,
                                   request.height)
            _x11.XFlush(self.display)
            return
        x, y, width, height = self.place
        left, right, top, bottom = EXTENTS
        # Static gravity asks a place for the window itself; north-west,
        # for the frame's corner.
        static = self.gravity() == STATIC_GRAVITY
        if request.value_mask & CW_X:
            x = request.x + (0 if static else left)
        if request.value_mask & CW_Y:
            y = request.y + (0 if static else top)
        if request.value_mask & CW_WIDTH:
            width = request.width
        if request.value_mask & CW_HEIGHT:
            height = request.height
        self.place = (x, y, width, height)
        margin = UNCOUNTED if self.order == "extents-last" else 0
        _x11.XMoveResizeWindow(self.display, self.frame, x - left - margin, y - top - margin,
                               width + left + right + 2 * margin, height + top + bottom + 2 * margin)
        _x11.XMoveResizeWindow(self.display, self.client, left + margin, top + margin, width, height)
        self.tell_place()

    def gravity(self):
        """The window's gravity in its WM_NORMAL_HINTS; north-west unless set."""
        name = self.atom("WM_NORMAL_HINTS")
        kind, format_, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x11.XGetWindowProperty(self.display, self.client, name, 0, 18, False, 0, ctypes.byref(kind),
                                   ctypes.byref(format_), ctypes.byref(count), ctypes.byref(after),
                                   ctypes.byref(data)) != 0 or not data.value:
            return NORTH_WEST_GRAVITY
        try:
            hints = (ctypes.c_long * count.value).from_address(data.value)
            # The flags first, the gravity eighteenth.
            return hints[17] if count.value >= 18 and hints[0] & P_WIN_GRAVITY else NORTH_WEST_GRAVITY
        finally:
            _x11.XFree(data)

    def tell_place(self):
        """A synthetic configure notice of the client's place on the screen."""
        event = (ctypes.c_long * 24)()
        notice = ConfigureNotify.from_buffer(event)
        notice.type, notice.send_event, notice.event, notice.window = CONFIGURE_NOTIFY, 1, self.client, self.client
        notice.x, notice.y, notice.width, notice.height = self.place
        _x11.XSendEvent(self.display, self.client, False, STRUCTURE_NOTIFY_MASK, ctypes.byref(event))
        _x11.XFlush(self.display)

    def round_trip(self):
        """Returns once the client has acted on everything sent to it so
        far, serving whatever comes meanwhile. A program answers a ping as
        it reads it, among other events it has read but not yet acted on
        (Qt delivers a move to its window after reading the whole batch):
        the answer to a second ping, read in a later batch, comes after it
        has acted on the first batch."""
        self.ping()
        self.ping()

    def ping(self):
        self.pings += 1
        event = (ctypes.c_long * 24)()
        event[0], event[4], event[5], event[6] = CLIENT_MESSAGE, self.client, self.atom("WM_PROTOCOLS"), 32
        event[7], event[8], event[9] = self.atom("_NET_WM_PING"), self.pings, self.client
        _x11.XSendEvent(self.display, self.client, False, 0, ctypes.byref(event))
        _x11.XFlush(self.display)
        while True:
            answer = self.next_event()
            if ((answer[0] & 0xffffffff) == CLIENT_MESSAGE and answer[7] == self.atom("_NET_WM_PING")
                    and answer[8] == self.pings):
                return
            self.serve(answer)

    def frame_client(self):
        attributes = _WindowAttributes()
        _x11.XGetWindowAttributes(self.display, self.client, ctypes.byref(attributes))
        x, y, width, height = attributes.x, attributes.y, attributes.width, attributes.height
        left, right, top, bottom = EXTENTS
        margin = UNCOUNTED if self.order == "extents-last" else 0
        self.frame = _x11.XCreateSimpleWindow(self.display, self.root, x - margin, y - margin,
                                              width + left + right + 2 * margin,
                                              height + top + bottom + 2 * margin, 0, 0, 0x808080)
        _x11.XSelectInput(self.display, self.frame, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        placed = (x + left, y + top, width, height)
        if self.order == "moved-first":
            self.place = placed
            self.tell_place()
            self.round_trip()
        _x11.XReparentWindow(self.display, self.client, self.frame, left + margin, top + margin)
        self.set_longs(self.client, "WM_STATE", self.atom("WM_STATE"), [NORMAL_STATE, 0])
        _x11.XMapWindow(self.display, self.client)
        _x11.XMapWindow(self.display, self.frame)
        self.place = placed
        if self.order == "extents-last":
            self.tell_place()
        self.round_trip()
        self.set_longs(self.client, "_NET_FRAME_EXTENTS", XA_CARDINAL, list(EXTENTS))
        _x11.XSetInputFocus(self.display, self.client, REVERT_TO_PARENT, 0)
        self.set_longs(self.root, "_NET_ACTIVE_WINDOW", XA_WINDOW, [self.client])
        _x11.XFlush(self.display)

    def run(self):
        self.take_over()
        while True:
            self.serve(self.next_event())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("order", choices=("moved-first", "extents-last"))
    args = parser.parse_args()
    exit_on_signals()
    ScriptedWindowManager(args.order).run()


if __name__ == "__main__":
    sys.exit(main())
