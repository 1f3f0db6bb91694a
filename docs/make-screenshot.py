#!/usr/bin/env python3
"""Makes docs/screenshot.png from the real program.

Starts a virtual X server, runs sorvane in it, loads a database through the
load button and its file dialog, runs a statement with F5 and grabs the main
window. Input goes through the XTest extension and the picture is read with
XGetImage, so nothing beyond Xvfb, libX11 and libXtst is needed.

    docs/make-screenshot.py BUILD/bin/sorvane path/to/nwind.mdb docs/screenshot.png
"""
import ctypes
import os
import struct
import subprocess
import sys
import time
import zlib

DISPLAY = ":87"
SCREEN = (1280, 900)
# Where the main window places itself (no window manager, so no frame).
WINDOW = (341, 287, 778, 540)
STATEMENT = "select * from Customers"


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is not read.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class X:
    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        self.x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        for f in ("XFlush",):
            getattr(self.x11, f).argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit("cannot open display " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def flush(self, pause=0.05):
        self.x11.XFlush(self.dpy)
        time.sleep(pause)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, 0, x, y, 0)
        self.flush()
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.flush(0.3)

    def key(self, name, shift=False):
        keysym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.dpy, keysym)
        if not code:
            raise SystemExit("no key for " + name)
        shift = shift or self.x11.XKeycodeToKeysym(self.dpy, code, 0) != keysym
        shift_code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(b"Shift_L"))
        if shift:
            self.xtst.XTestFakeKeyEvent(self.dpy, shift_code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        if shift:
            self.xtst.XTestFakeKeyEvent(self.dpy, shift_code, 0, 0)
        self.flush(0.02)

    def type(self, text):
        names = {" ": "space", "/": "slash", "-": "minus", ".": "period", "_": "underscore", "*": "asterisk",
                 "=": "equal", "'": "apostrophe", ",": "comma", ":": "colon"}
        for ch in text:
            self.key(names.get(ch, ch))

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


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    program, database, output = (os.path.abspath(a) for a in sys.argv[1:])
    server = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = None
    try:
        time.sleep(1.5)
        env = dict(os.environ, DISPLAY=DISPLAY, QT_QPA_PLATFORM="xcb")
        app = subprocess.Popen([program], env=env)
        time.sleep(3)
        x = X(DISPLAY)
        left, top, width, height = WINDOW
        # The first toolbar button: load a database.
        x.click(left + 12, top + int(os.environ.get("SHOT_TOOLBAR_Y", "38")))
        time.sleep(1.5)
        x.type(database)
        x.key("Return")
        time.sleep(4)
        # The new query window fills the client area: its editor is at the top.
        x.click(left + 400, top + int(os.environ.get("SHOT_EDITOR_Y", "110")))
        x.type(STATEMENT)
        x.key("Escape")  # closes the completion list
        x.key("F5")
        time.sleep(3)
        if os.environ.get("SHOT_FULL"):
            left, top, width, height = 0, 0, SCREEN[0], SCREEN[1]
        write_png(output, *x.grab(left, top, width, height))
        print("wrote", output)
    finally:
        if app:
            app.kill()
            app.wait()
        server.kill()
        server.wait()


if __name__ == "__main__":
    main()
