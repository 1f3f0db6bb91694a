#!/usr/bin/env python3
"""The main window as a user meets it under a real X server with a window
manager: its outer frame on a large and a small screen, Alt and F10 into the
menus, Alt chords and Tab that type nothing, and the platform's file dialog in
Chinese.

    windows_e2e.py BUILD/bin/sorvane SOURCE_DIR [OUTPUT_DIR]

Exits 77 (skipped) when Xvfb or openbox is missing.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Session, tools_missing, wait_for, write_png  # noqa: E402

DESIGNED = (341, 287, 778, 540)
TOOLBAR_Y = 38  # the toolbar's middle, from the top of the window's client area
EDITOR_Y = 110  # inside a new query window's editor

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + detail), flush=True)


def fixtures(source):
    return os.environ.get("SORVANE_FIXTURES") or os.path.join(source, "..", "shared", "fixtures")


def main_window(x):
    found = wait_for(lambda: x.windows_titled("Sorvane"), 15)
    return found[0] if found else None


def boxes(x):
    """The program's message boxes: titled with the program file's name."""
    return x.windows_titled("sorvane")


def settled_frame(x, window, expected):
    """The frame once the window manager has framed it (or the last one seen)."""
    last = [None]

    def seen():
        last[0] = x.frame_rect(window)
        return last[0] == expected
    wait_for(seen, 8)
    return last[0]


def frame_cases(program):
    for screen, expected in (((1280, 900), DESIGNED), ((1280, 800), (341, 260, 778, 540))):
        with Session(screen) as s:
            s.start(program)
            x = s.display
            w = main_window(x)
            if not w:
                check("main window on %dx%d" % screen, False, "no window")
                continue
            frame = settled_frame(x, w, expected)
            check("outer frame %s on a %dx%d screen" % (expected, *screen), frame == expected, "got %s" % (frame,))
            bottom = frame[1] + frame[3]
            check("whole window on a %dx%d screen" % screen, bottom <= screen[1], "bottom at %d" % bottom)


def keyboard_cases(program, source, output):
    with Session((1280, 900)) as s:
        s.start(program, LANG="C.UTF-8", LC_ALL="", LANGUAGE="")
        x = s.display
        w = main_window(x)
        if not w:
            check("main window", False, "no window")
            return
        settled_frame(x, w, DESIGNED)
        cx, cy, cw, ch = x.client_rect(w)

        # Alt and F10 open the way into the menus: Down then opens "文件".
        for keys in (("Alt_L",), ("F10",)):
            x.click(cx + cw // 2, cy + ch // 2)  # the window has the keyboard
            before = len(x.popups())
            x.key(*keys) if keys[0] == "F10" else x.key("Alt_L")
            x.key("Down")
            opened = wait_for(lambda: len(x.popups()) > before, 3)
            check("%s then Down opens a menu" % keys[0], bool(opened))
            x.key("Escape")
            x.key("Escape")
            wait_for(lambda: len(x.popups()) <= before, 3)

        # The load button's file dialog, in Chinese.
        before = set(x.children(x.root))
        x.click(cx + 12, cy + TOOLBAR_Y)
        dialog = wait_for(lambda: [t for t in (x.title(c) for c in walk(x)) if t and t not in ("Sorvane",)], 8)
        titles = dialog or []
        check("the file dialog speaks Chinese", any(any("\u4e00" <= ch <= "\u9fff" for ch in t) for t in titles),
              "titles %s" % titles)
        del before
        x.type(os.path.abspath(os.path.join(fixtures(source), "real", "nwind.mdb")))
        x.key("Return")
        time.sleep(3)

        def statement_fails(text):
            """Types text into a cleared editor, runs it, and tells whether a failure box came."""
            x.click(cx + 400, cy + EDITOR_Y)
            x.key("a", "Control_L")
            x.key("Delete")
            x.type(text)
            x.key("Escape")
            return run_and_close_box()

        def run_and_close_box():
            x.key("F5")
            box = wait_for(lambda: boxes(x), 3)
            if box:
                x.key("Return")
                wait_for(lambda: not boxes(x), 3)
            return bool(box)

        check("a sound statement runs without a box", not statement_fails("select 1"))
        check("a broken one shows its box", statement_fails("select 1x"))

        # Alt+F: no menu takes it, and it types no f.
        x.click(cx + 400, cy + EDITOR_Y)
        x.key("a", "Control_L")
        x.key("Delete")
        x.type("select 1")
        x.key("f", "Alt_L")
        check("Alt+F types nothing into the editor", not run_and_close_box())

        # Tab leaves the editor for the grid: the x after it is not text.
        x.click(cx + 400, cy + EDITOR_Y)
        x.key("a", "Control_L")
        x.key("Delete")
        x.type("select 1")
        x.key("Escape")
        x.key("Tab")
        x.type("x")
        check("Tab moves on and types no TAB", not run_and_close_box())

        # A box is wide enough for its title.
        x.click(cx + 216 + 12, cy + TOOLBAR_Y)  # the about button
        box = wait_for(lambda: boxes(x), 5)
        if box:
            frame = x.frame_rect(box[0])
            if output:
                write_png(os.path.join(output, "about-box.png"), *x.grab(*frame))
            check("the about box is wide enough for its title", frame[2] >= 180, "frame %s" % (frame,))
            x.key("Return")
        else:
            check("the about box", False, "no box")


def walk(x):
    todo, out = [x.root], []
    while todo:
        w = todo.pop()
        if w != x.root and x.viewable(w):
            out.append(w)
        todo.extend(x.children(w))
    return out


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    missing = tools_missing()
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77
    program, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    output = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None
    frame_cases(program)
    keyboard_cases(program, source, output)
    passed = sum(1 for r in results if r)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
