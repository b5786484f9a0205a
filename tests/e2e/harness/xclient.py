"""This process as a client of the X server, through libX11 and XTest:
screenshots (as ImageMagick's import took them), window places and names,
the pointer and keys (as xdotool sent them), the clipboard (as xclip read
it), and round trips with the window manager and with wixa. Each is a
request or a round trip on one connection of our own: a new program for
each cost more processor time than the games it served, and its start-up
was the only pause between one input and the next. A round trip says when
the other side has handled what was sent before it."""

import contextlib
import ctypes

from .processes import Failure, wait_for
from .screenshots import Shot

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)
_Z_PIXMAP = 2


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_x11.XGrabServer.argtypes = [ctypes.c_void_p]
_x11.XUngrabServer.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
_x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
    [ctypes.POINTER(ctypes.c_int)] * 4 + [ctypes.POINTER(ctypes.c_uint)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XKeycodeToKeysym.restype = ctypes.c_ulong
_x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
_x11.XCreateSimpleWindow.restype = ctypes.c_ulong
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
_x11.XGetSelectionOwner.restype = ctypes.c_ulong
_x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
_x11.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p]
_x11.XCheckWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
_IS_VIEWABLE = 2
_PROPERTY_NOTIFY = 28
_SELECTION_NOTIFY = 31
_CLIENT_MESSAGE = 33
_PROPERTY_CHANGE_MASK = 1 << 22
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
_CURRENT_TIME = 0
_BUTTON1_MASK = 1 << 8
# The modifiers as xdotool names them in "ctrl+a".
_MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L"}

# A window gone between the question and the answer is an X error, which by
# default ends the process: it is kept, and the grab fails with it.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_errors = []
_keep_handler = _ERROR_HANDLER(lambda display, event: _errors.append(event) or 0)
_x11.XSetErrorHandler(_keep_handler)


@contextlib.contextmanager
def _server_grabbed(display):
    """The server serves no other client while in this block."""
    _x11.XGrabServer(display)
    try:
        yield
    finally:
        _x11.XUngrabServer(display)
        _x11.XFlush(display)


class Display:
    """A connection to one X display, opened at the first use."""

    def __init__(self, env):
        self.name = env["DISPLAY"].encode()
        self.display = None

    def close(self):
        if self.display:
            _x11.XCloseDisplay(self.display)
            self.display = None

    def connection(self):
        if not self.display:
            self.display = _x11.XOpenDisplay(self.name)
            if not self.display:
                raise Failure(f"cannot open the X display {self.name.decode()}")
            root = _x11.XDefaultRootWindow(self.display)
            # The screen's size never changes: asked once, not at every grab.
            self.screen_size = self._geometry(root)[2:]
            # A window of our own, never shown: it owns the clipboard, gets
            # the copied text, and is what the window manager is asked about.
            self.own_window = _x11.XCreateSimpleWindow(self.display, root, 0, 0, 1, 1, 0, 0, 0)
            _x11.XSelectInput(self.display, self.own_window, _PROPERTY_CHANGE_MASK)
            self.pings = 0
        return self.display

    def geometry(self, window):
        """A window's place on the screen and its size (x, y, width, height),
        without its border or frame."""
        display = self.connection()
        del _errors[:]
        _, _, width, height = self._geometry(int(window, 0))
        child, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        _x11.XTranslateCoordinates(display, int(window, 0), _x11.XDefaultRootWindow(display), 0, 0,
                                   ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
        if _errors:
            raise Failure(f"no place on the screen for window {window}")
        return x.value, y.value, width, height

    def grab(self, window="root", area=None):
        """A window's contents as it drew them, or what the screen shows
        (in an area of it, or whole), as a Shot. A window's own contents
        are what import reads too: under a compositing window manager the
        screen shows them once the manager has composited them."""
        display = self.connection()
        screen = _x11.XDefaultRootWindow(display)
        del _errors[:]
        if window == "root":
            drawable = screen
            screen_width, screen_height = self.screen_size
            left, top, width, height = area or (0, 0, screen_width, screen_height)
            # What of the area lies on the screen.
            right, bottom = min(left + width, screen_width), min(top + height, screen_height)
            left, top = max(left, 0), max(top, 0)
            width, height = right - left, bottom - top
            image = _x11.XGetImage(display, drawable, left, top, width, height, _ALL_PLANES, _Z_PIXMAP)
        else:
            drawable = int(window, 0)

            def read():
                # The window's size and its picture read with no other
                # client served in between: a window manager resizing it
                # meanwhile would make the request ask for more than the
                # window holds.
                del _errors[:]
                with _server_grabbed(display):
                    width, height = self._geometry(drawable)[2:]
                    image = _x11.XGetImage(display, drawable, 0, 0, width, height, _ALL_PLANES, _Z_PIXMAP)
                if image and not _errors:
                    return image
                if image:
                    _x11.XDestroyImage(image)
                return None
            # A window manager that resizes a window and then its frame
            # leaves the window clipped by the frame in between, and the
            # server reads no window that is not wholly shown.
            image = wait_for(f"window {window} to be wholly shown", read)
        if not image or _errors:
            raise Failure("could not read the screen from the X server")
        try:
            picture = image.contents
            if picture.bits_per_pixel != 32 or picture.byte_order != 0 or \
                    (picture.red_mask, picture.blue_mask) != (0xFF0000, 0xFF):
                raise Failure(f"unexpected X image: {picture.bits_per_pixel} bits, red mask {picture.red_mask:#x}")
            w, h, stride = picture.width, picture.height, picture.bytes_per_line
            data = ctypes.string_at(picture.data, stride * h)
        finally:
            _x11.XDestroyImage(image)
        if stride != 4 * w:
            data = b"".join(data[row * stride:row * stride + 4 * w] for row in range(h))
        pixels = bytearray(3 * w * h)
        pixels[0::3], pixels[1::3], pixels[2::3] = data[2::4], data[1::4], data[0::4]
        return Shot(w, h, bytes(pixels))

    # --- windows: what xdotool's search, xprop and getwindowfocus told

    def windows_of(self, pid):
        """The viewable windows whose _NET_WM_PID names the process, in the
        order of the window tree, as decimal ids."""
        display = self.connection()
        pid_atom = self._atom(b"_NET_WM_PID")
        found = []

        def walk(window):
            for child in self._children(window):
                attributes = _WindowAttributes()
                del _errors[:]
                viewable = _x11.XGetWindowAttributes(display, child, ctypes.byref(attributes)) and not _errors \
                    and attributes.map_state == _IS_VIEWABLE
                if viewable and self._cardinals(child, pid_atom) == [pid]:
                    found.append(str(child))
                walk(child)
        # The tree read with no other client served in between: a window
        # manager putting the window in its frame meanwhile would show it
        # twice, under the root and under the frame.
        with _server_grabbed(display):
            walk(_x11.XDefaultRootWindow(display))
        return found

    def name_of(self, window):
        """The name a window manager shows (_NET_WM_NAME), or ''."""
        self.connection()
        return self._property(int(window, 0), self._atom(b"_NET_WM_NAME"))[1].decode(errors="replace")

    def active_window(self):
        """The window the window manager calls active, or ''."""
        display = self.connection()
        active = self._cardinals(_x11.XDefaultRootWindow(display), self._atom(b"_NET_ACTIVE_WINDOW"))
        return str(active[0]) if active and active[0] else ""

    def focused_window(self):
        """The top-level window that holds the input focus: the focus
        window or the nearest of its ancestors that the window manager
        manages (it has WM_STATE), or '' for no focus."""
        display = self.connection()
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        _x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        if focus.value <= 1:  # None or PointerRoot
            return ""
        state = self._atom(b"WM_STATE")
        window = focus.value
        while window and not self._property(window, state)[1]:
            window = self._parent(window)
        return str(window or focus.value)

    # --- round trips with other clients

    def window_manager_round_trip(self):
        """Returns once the window manager has handled everything the X
        server sent it before now, clicks it holds for itself included. It
        is asked for something it answers by writing a property: KWin to
        add a desktop or take the added one away again; openbox, mutter and
        i3, which keep their own count of desktops, for the frame they
        would give our own window, which KWin does not answer."""
        display = self.connection()
        root = _x11.XDefaultRootWindow(display)
        everyone = _SUBSTRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_REDIRECT_MASK
        if self.window_manager_name() == "KWin":
            desktops = self._atom(b"_NET_NUMBER_OF_DESKTOPS")
            count = self._cardinals(root, desktops)[0]
            wanted = count - 1 if count > 1 else count + 1
            self._send(root, root, b"_NET_NUMBER_OF_DESKTOPS", [wanted], everyone)
            wait_for("the window manager to change the number of desktops",
                     lambda: self._cardinals(root, desktops) == [wanted])
            return
        self._send(root, self.own_window, b"_NET_REQUEST_FRAME_EXTENTS", [], everyone)
        extents = self._atom(b"_NET_FRAME_EXTENTS")
        # A property notice names its property in its sixth item.
        wait_for("the window manager to answer a request for frame extents",
                 lambda: self._event(self.own_window, _PROPERTY_NOTIFY, lambda event: event[5] == extents))

    def window_manager_name(self):
        """The name the running window manager gives itself, or ''."""
        root = _x11.XDefaultRootWindow(self.connection())
        check = self._cardinals(root, self._atom(b"_NET_SUPPORTING_WM_CHECK"))
        if not check:
            return ""
        return self._property(check[0], self._atom(b"_NET_WM_NAME"))[1].decode(errors="replace")

    def client_round_trip(self, window):
        """Returns once the client that owns the window has read everything
        the X server sent it before now: it answers a _NET_WM_PING, which
        it reads after those events, to the root window (Qt sends the
        answer to those who listen for the root's structure events)."""
        display = self.connection()
        root = _x11.XDefaultRootWindow(display)
        self.pings += 1
        token = self.pings
        _x11.XSelectInput(display, root, _STRUCTURE_NOTIFY_MASK)
        self._send(int(window, 0), int(window, 0), b"WM_PROTOCOLS",
                   [self._atom(b"_NET_WM_PING"), token, int(window, 0)], 0)
        ping = self._atom(b"_NET_WM_PING")
        try:
            # A client message's data starts at its eighth item.
            wait_for(f"the client of window {window} to answer a ping",
                     lambda: self._event(root, _CLIENT_MESSAGE, lambda event: (event[7], event[8]) == (ping, token)))
        finally:
            _x11.XSelectInput(display, root, 0)
            event = (ctypes.c_long * 24)()
            while _x11.XCheckWindowEvent(display, root, _STRUCTURE_NOTIFY_MASK, ctypes.byref(event)):
                pass

    # --- the pointer and keys, sent through XTest

    def move(self, x, y):
        """Moves the pointer, and returns once the server has moved it."""
        display = self.connection()
        _xtst.XTestFakeMotionEvent(display, -1, x, y, _CURRENT_TIME)
        _x11.XSync(display, False)

    def click(self, x, y):
        """A press and release of the first button at (x, y)."""
        self.move(x, y)
        self.button(True)
        self.button(False)

    def button(self, pressed):
        """Presses or lets go of the first button where the pointer is."""
        display = self.connection()
        _xtst.XTestFakeButtonEvent(display, 1, pressed, _CURRENT_TIME)
        _x11.XSync(display, False)

    def button_released(self):
        """Whether the server has let go of the first button. A window
        manager that holds a press for itself (a synchronous grab, to focus
        the window on a click) freezes the pointer until it passes the press
        on: the release waits behind it, and the button stays down."""
        display = self.connection()
        window, child = ctypes.c_ulong(), ctypes.c_ulong()
        places = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        _x11.XQueryPointer(display, _x11.XDefaultRootWindow(display), ctypes.byref(window), ctypes.byref(child),
                           *(ctypes.byref(place) for place in places), ctypes.byref(mask))
        return not mask.value & _BUTTON1_MASK

    def keys(self, *names):
        """Types keys named as xdotool names them ("Return", "ctrl+a"):
        each chord's keys pressed in order and let go in reverse."""
        display = self.connection()
        for name in names:
            codes = [self._keycode(_MODIFIERS.get(part, part)) for part in name.split("+")]
            for code in codes:
                _xtst.XTestFakeKeyEvent(display, code, True, _CURRENT_TIME)
            for code in reversed(codes):
                _xtst.XTestFakeKeyEvent(display, code, False, _CURRENT_TIME)
        _x11.XSync(display, False)

    # --- the clipboard

    def own_clipboard(self):
        """Makes a window of ours the clipboard's owner, so that a copy
        shows as the owner changing."""
        display = self.connection()
        _x11.XSetSelectionOwner(display, self._atom(b"CLIPBOARD"), self.own_window, _CURRENT_TIME)
        _x11.XSync(display, False)
        if _x11.XGetSelectionOwner(display, self._atom(b"CLIPBOARD")) != self.own_window:
            raise Failure("could not take the clipboard")

    def clipboard_taken(self):
        """Whether another client owns the clipboard since own_clipboard()."""
        owner = _x11.XGetSelectionOwner(self.connection(), self._atom(b"CLIPBOARD"))
        return owner not in (0, self.own_window)

    def ask_clipboard(self):
        """Asks the clipboard's owner for its text as UTF-8; clipboard_text()
        answers once the owner has."""
        display = self.connection()
        _x11.XConvertSelection(display, self._atom(b"CLIPBOARD"), self._atom(b"UTF8_STRING"),
                               self._atom(b"WIXA_TEST_COPY"), self.own_window, _CURRENT_TIME)
        _x11.XFlush(display)

    def clipboard_text(self):
        """The text the owner sent for ask_clipboard(), or None until it has
        answered; a refusal fails."""
        event = self._event(self.own_window, _SELECTION_NOTIFY)
        if event is None:
            return None
        if event[7] == 0:  # the answer's property: None is a refusal
            raise Failure("the clipboard's owner sent no text")
        return self._property(self.own_window, self._atom(b"WIXA_TEST_COPY"))[1].decode()

    # --- requests

    def _atom(self, name):
        return _x11.XInternAtom(self.display, name, False)

    def _event(self, window, kind, matches=lambda event: True):
        """The first event of that kind for the window that `matches`
        accepts, once the server has sent all it had, as the items of an
        XEvent; None if none came. Those of the kind that do not match are
        dropped."""
        display = self.connection()
        event = (ctypes.c_long * 24)()
        _x11.XSync(display, False)
        while _x11.XCheckTypedWindowEvent(display, window, kind, ctypes.byref(event)):
            if matches(event):
                return event
        return None

    def _send(self, destination, window, message, data, mask):
        """A client message of 32-bit items about `window`."""
        event = (ctypes.c_long * 24)()
        event[0], event[4], event[5], event[6] = _CLIENT_MESSAGE, window, self._atom(message), 32
        for i, item in enumerate(data):
            event[7 + i] = item
        if not _x11.XSendEvent(self.display, destination, False, mask, ctypes.byref(event)):
            raise Failure(f"could not send {message.decode()}")
        _x11.XFlush(self.display)

    def _property(self, window, atom):
        """A property's format and bytes (b'' when it is missing)."""
        kind, format_, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        del _errors[:]
        status = _x11.XGetWindowProperty(self.display, window, atom, 0, 1 << 24, False, 0, ctypes.byref(kind),
                                         ctypes.byref(format_), ctypes.byref(count), ctypes.byref(after),
                                         ctypes.byref(data))
        if status != 0 or _errors or not data.value:
            return 0, b""
        try:
            # Xlib hands 32-bit items over as longs.
            size = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}[format_.value]
            return format_.value, ctypes.string_at(data.value, size * count.value)
        finally:
            _x11.XFree(data)

    def _cardinals(self, window, atom):
        format_, data = self._property(window, atom)
        if format_ != 32:
            return []
        return list((ctypes.c_ulong * (len(data) // ctypes.sizeof(ctypes.c_ulong))).from_buffer_copy(data))

    def _tree(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        del _errors[:]
        if not _x11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)) or _errors:
            return 0, []
        listed = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        return parent.value, listed

    def _children(self, window):
        return self._tree(window)[1]

    def _parent(self, window):
        return self._tree(window)[0]

    def _keycode(self, name):
        keysym = _x11.XStringToKeysym(name.encode())
        code = _x11.XKeysymToKeycode(self.display, keysym) if keysym else 0
        if not code:
            raise Failure(f"no key on the X server's keyboard for {name!r}")
        if _x11.XKeycodeToKeysym(self.display, code, 0) != keysym:
            raise Failure(f"{name!r} is not the first symbol of its key; type it with its modifier")
        return code

    def _geometry(self, drawable):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not _x11.XGetGeometry(self.display, drawable, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                 ctypes.byref(depth)) or _errors:
            raise Failure(f"no geometry for window {drawable:#x}")
        return x.value, y.value, width.value, height.value
