#!/usr/bin/env python3
"""Covers a part of the screen with a white window for a while, then takes it away: the window
below is told to draw what was covered again (an Expose), which a game that hands the X server
only what changed must answer with its whole picture.

With --focus the white window also takes the keyboard focus, as a window the player clicked on
or went to with Alt+Tab would; when it goes, the focus goes to the root window, not back.

Usage: cover.py [--focus] X Y WIDTH HEIGHT SECONDS   (DISPLAY names the X server)
"""
import ctypes
import sys
import time

from mini_wm import c_window, load_x11

REVERT_TO_POINTER_ROOT = 1
CURRENT_TIME = 0
MAP_NOTIFY = 19
STRUCTURE_NOTIFY_MASK = 1 << 17
# How long the window manager may take to map the window on a busy machine.
MAP_WITHIN_S = 60


def main() -> int:
    args = sys.argv[1:]
    focus = args[:1] == ["--focus"]
    if focus:
        args = args[1:]
    x, y, w, h = (int(v) for v in args[0:4])
    seconds = float(args[4])
    x11 = load_x11()
    x11.XCreateSimpleWindow.restype = c_window
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_ulong]
    x11.XWhitePixel.restype = ctypes.c_ulong
    x11.XWhitePixel.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XMapRaised.argtypes = [ctypes.c_void_p, c_window]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, c_window, ctypes.c_long]
    x11.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_void_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, c_window]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        print("cover.py: cannot open the display", file=sys.stderr)
        return 1
    white = x11.XWhitePixel(dpy, x11.XDefaultScreen(dpy))
    win = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), x, y, w, h, 0, white, white)
    x11.XSelectInput(dpy, win, STRUCTURE_NOTIFY_MASK)
    x11.XMapRaised(dpy, win)
    x11.XSync(dpy, 0)
    # The window covers the game (and can take the focus) once it is mapped: the window manager
    # maps it when it gets to it.
    event = ctypes.create_string_buffer(192)  # an XEvent
    deadline = time.monotonic() + MAP_WITHIN_S
    while not x11.XCheckTypedWindowEvent(dpy, win, MAP_NOTIFY, event):
        if time.monotonic() > deadline:
            print(f"cover.py: the window was not mapped within {MAP_WITHIN_S} s", file=sys.stderr)
            return 1
        time.sleep(0.02)
    if focus:
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_ulong]
        x11.XSetInputFocus(dpy, win, REVERT_TO_POINTER_ROOT, CURRENT_TIME)
        x11.XSync(dpy, 0)
    time.sleep(seconds)
    x11.XDestroyWindow(dpy, win)
    x11.XSync(dpy, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
