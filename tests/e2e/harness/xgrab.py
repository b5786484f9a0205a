"""Screenshots read from the X server by this process (XGetImage through
libX11), as ImageMagick's import did. A screenshot is a round trip
on a connection of our own; a new program for each cost more processor
time than the games it looked at."""

import ctypes

from .processes import Failure
from .screenshots import Shot

_x11 = ctypes.CDLL("libX11.so.6")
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

# A window gone between the question and the answer is an X error, which by
# default ends the process: it is kept, and the grab fails with it.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_errors = []
_keep_handler = _ERROR_HANDLER(lambda display, event: _errors.append(event) or 0)
_x11.XSetErrorHandler(_keep_handler)


class Display:
    """A connection to one X display, opened at the first grab."""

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
            # The screen's size never changes: asked once, not at every grab.
            self.screen_size = self._geometry(_x11.XDefaultRootWindow(self.display))[2:]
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
            # The window's size and its picture read with no other client
            # served in between: a window manager resizing it meanwhile
            # would make the request ask for more than the window holds.
            drawable = int(window, 0)
            _x11.XGrabServer(display)
            try:
                width, height = self._geometry(drawable)[2:]
                image = _x11.XGetImage(display, drawable, 0, 0, width, height, _ALL_PLANES, _Z_PIXMAP)
            finally:
                _x11.XUngrabServer(display)
                _x11.XFlush(display)
        if not image or _errors:
            raise Failure(f"could not read window {window} from the X server")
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

    def _geometry(self, drawable):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not _x11.XGetGeometry(self.display, drawable, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                                 ctypes.byref(depth)) or _errors:
            raise Failure(f"no geometry for window {drawable:#x}")
        return x.value, y.value, width.value, height.value
