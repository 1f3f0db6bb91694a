"""A virtual X display with a window manager, and the little of Xlib and
XTest that a test needs to drive the real program in it: pressing keys and
buttons, finding windows by title, reading where they stand and grabbing the
screen. Only Xvfb, openbox, libX11 and libXtst are needed (ctypes, no Python
package).
"""
import ctypes
import os
import shutil
import struct
import subprocess
import time
import zlib

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is not read.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
KEY_NAMES = {" ": "space", "/": "slash", "-": "minus", ".": "period", "_": "underscore", "*": "asterisk",
             "=": "equal", "'": "apostrophe", ",": "comma", ":": "colon", "(": "parenleft", ")": "parenright"}


def tools_missing():
    """The programs a session needs that this machine lacks."""
    return [p for p in ("Xvfb", "openbox") if not shutil.which(p)]


class Display:
    """One connection to a display: input through XTest, windows through Xlib."""

    def __init__(self, name):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        xtst = self.xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = Window
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                                   ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
        x11.XInternAtom.restype = Atom
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long,
                                           ctypes.c_int, Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(Window)]
        x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_ulong]
        # A window that goes away between two calls is no reason to stop.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x11.XSetErrorHandler(self._ignore)
        self.dpy = x11.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + name)
        self.root = x11.XDefaultRootWindow(self.dpy)

    # --- input -----------------------------------------------------------------

    def flush(self, pause=0.05):
        self.x11.XSync(self.dpy, 0)
        time.sleep(pause)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, 0, x, y, 0)
        self.flush()

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.flush(0.3)

    def _code(self, name):
        keysym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.dpy, keysym)
        if not code:
            raise RuntimeError("no key for " + name)
        return keysym, code

    def key(self, name, *modifiers):
        """Presses and lets go of a key, with modifier keys such as Alt_L held."""
        keysym, code = self._code(name)
        held = [self._code(m)[1] for m in modifiers]
        if self.x11.XKeycodeToKeysym(self.dpy, code, 0) != keysym:
            held.append(self._code("Shift_L")[1])
        for m in held:
            self.xtst.XTestFakeKeyEvent(self.dpy, m, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        for m in reversed(held):
            self.xtst.XTestFakeKeyEvent(self.dpy, m, 0, 0)
        self.flush(0.05)

    def type(self, text):
        for ch in text:
            self.key(KEY_NAMES.get(ch, ch))

    # --- windows ---------------------------------------------------------------

    def children(self, window):
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not self.x11.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                   ctypes.byref(count)):
            return []
        out = [kids[i] for i in range(count.value)]
        if kids:
            self.x11.XFree(kids)
        return out

    def attributes(self, window):
        attrs = XWindowAttributes()
        if not self.x11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return None
        return attrs

    def _property(self, window, name, kind):
        atom = self.x11.XInternAtom(self.dpy, name.encode(), 0)
        want = self.x11.XInternAtom(self.dpy, kind.encode(), 0)
        actual, fmt = Atom(), ctypes.c_int()
        n, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x11.XGetWindowProperty(self.dpy, window, atom, 0, 4096, 0, want, ctypes.byref(actual),
                                       ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                                       ctypes.byref(data)) != 0 or not data.value:
            return None
        try:
            if fmt.value == 8:
                return ctypes.string_at(data.value, n.value)
            if fmt.value == 32:  # longs on the client side
                return list((ctypes.c_long * n.value).from_address(data.value))
            return None
        finally:
            self.x11.XFree(data)

    def title(self, window):
        raw = self._property(window, "_NET_WM_NAME", "UTF8_STRING")
        return raw.decode("utf-8", "replace") if raw is not None else None

    def viewable(self, window):
        attrs = self.attributes(window)
        return attrs is not None and attrs.map_state == IS_VIEWABLE

    def windows_titled(self, title):
        """Viewable client windows with that title, anywhere in the tree."""
        found, todo = [], [self.root]
        while todo:
            w = todo.pop()
            if w != self.root and self.title(w) == title and self.viewable(w):
                found.append(w)
            todo.extend(self.children(w))
        return found

    def popups(self):
        """Viewable windows that bypass the window manager: menus, tooltips."""
        return [w for w in self.children(self.root)
                if (a := self.attributes(w)) is not None and a.override_redirect and a.map_state == IS_VIEWABLE]

    def client_rect(self, window):
        attrs = self.attributes(window)
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        self.x11.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        return x.value, y.value, attrs.width, attrs.height

    def frame_rect(self, window):
        """The window with the borders its manager draws (left, top, width, height)."""
        x, y, w, h = self.client_rect(window)
        left, right, top, bottom = self._property(window, "_NET_FRAME_EXTENTS", "CARDINAL") or [0, 0, 0, 0]
        return x - left, y - top, w + left + right, h + top + bottom

    def grab(self, x, y, w, h):
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        img = image.contents
        raw = ctypes.string_at(img.data, img.bytes_per_line * h)
        rows = []
        for row in range(h):
            line = raw[row * img.bytes_per_line: row * img.bytes_per_line + 4 * w]
            rgb = bytearray(3 * w)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows.append(b"\x00" + bytes(rgb))
        return w, h, b"".join(rows)


def write_png(path, w, h, scanlines):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(scanlines, 9)))
        f.write(chunk(b"IEND", b""))


def wait_for(condition, timeout=10.0, step=0.1):
    """condition()'s first true value, or None once the time is up."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


class Session:
    """Xvfb on a free display number, optionally with openbox; ended on exit."""

    def __init__(self, size, window_manager=True):
        self.size = size
        self.window_manager = window_manager
        self.processes = []
        self.name = None
        self.display = None

    def __enter__(self):
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % self.size,
                                   "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write)
        self.processes.append(server)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        self.display = Display(self.name)
        if self.window_manager:
            self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.environment(),
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            if not wait_for(lambda: self.display._property(self.display.root, "_NET_SUPPORTING_WM_CHECK",
                                                           "WINDOW") is not None, 10):
                raise RuntimeError("the window manager did not start")
        return self

    def environment(self, **extra):
        env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def start(self, program, *args, **env):
        p = subprocess.Popen([program, *args], env=self.environment(**env), stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        self.processes.append(p)
        return p

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.kill()
            p.wait()
        return False
