#!/usr/bin/env python3
"""Makes docs/screenshot.png from the real program.

Starts a virtual X server, runs sorvane in it, loads a database through the
load button and its file dialog, runs a statement with F5 and grabs the main
window. Input goes through the XTest extension and the picture is read with
XGetImage (see tests/app/e2e/xsession.py), so nothing beyond Xvfb, libX11 and
libXtst is needed.

    docs/make-screenshot.py BUILD/bin/sorvane path/to/nwind.mdb docs/screenshot.png
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app", "e2e"))
from xsession import Session, wait_for, write_png  # noqa: E402

SCREEN = (1280, 900)
STATEMENT = "select * from Customers"


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    program, database, output = (os.path.abspath(a) for a in sys.argv[1:])
    # No window manager: the picture is the program's own window, which then
    # stands where it was designed to, without a frame around it.
    with Session(SCREEN, window_manager=False) as s:
        s.start(program)
        x = s.display
        found = wait_for(lambda: x.windows_titled("Sorvane"), 15)
        if not found:
            raise SystemExit("the program showed no window")
        time.sleep(1)
        left, top, width, height = x.client_rect(found[0])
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


if __name__ == "__main__":
    main()
