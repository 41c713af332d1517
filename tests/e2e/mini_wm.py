#!/usr/bin/env python3
"""The least of a window manager, for a bare X server (Xvfb): it maps and configures windows as
asked and honours the EWMH full-screen request (_NET_WM_STATE_FULLSCREEN), which is what SDL's
full-screen switch sends; leaving full screen puts the window back where it was. Without any window manager that request is simply ignored and a game
asked to run full screen stays a small window.

With --frame N it stands for a manager that draws a frame N pixels wide around each window: it
says so in the window's _NET_FRAME_EXTENTS (as such managers do, before the window is mapped),
takes a move to (x, y) as the place of the frame's corner (the window's own corner N pixels in),
and a window that asks for no decorations (_MOTIF_WM_HINTS) gets no frame.

Usage: mini_wm.py [READY_FILE] [--frame N]   (DISPLAY names the X server; READY_FILE is created
once the manager owns the root window.) Runs until killed.
"""
import ctypes
import ctypes.util
import sys

MAP_REQUEST = 20
CONFIGURE_REQUEST = 23
PROPERTY_NOTIFY = 28
CLIENT_MESSAGE = 33
PROPERTY_CHANGE_MASK = 1 << 22
CW_X, CW_Y = 1, 2
XA_CARDINAL = 6
MWM_HINTS_DECORATIONS = 2
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
XA_ATOM = 4
XA_WINDOW = 33
PROP_MODE_REPLACE = 0
NET_WM_STATE_REMOVE, NET_WM_STATE_ADD, NET_WM_STATE_TOGGLE = 0, 1, 2

c_window = ctypes.c_ulong


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", c_window)]


class XMapRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", c_window), ("window", c_window)]


class XConfigureRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", c_window), ("window", c_window),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("above", c_window),
                ("detail", ctypes.c_int), ("value_mask", ctypes.c_ulong)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", c_window),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", c_window), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xany", XAnyEvent), ("xmaprequest", XMapRequestEvent),
                ("xconfigurerequest", XConfigureRequestEvent), ("xproperty", XPropertyEvent),
                ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowChanges(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("sibling", c_window), ("stack_mode", ctypes.c_int)]


def load_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = c_window
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, c_window, ctypes.c_long]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, c_window]
    x11.XConfigureWindow.argtypes = [ctypes.c_void_p, c_window, ctypes.c_uint,
                                     ctypes.POINTER(XWindowChanges)]
    x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, c_window, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    u = ctypes.POINTER(ctypes.c_uint)
    i = ctypes.POINTER(ctypes.c_int)
    x11.XGetGeometry.argtypes = [ctypes.c_void_p, c_window, ctypes.POINTER(c_window), i, i, u, u,
                                 u, u]
    ul = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, c_window, ctypes.c_ulong, ctypes.c_long,
                                       ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ul, i, ul, ul,
                                       ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


def decorated(x11, dpy, win, motif):
    """False when the window's _MOTIF_WM_HINTS ask for no decorations."""
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(dpy, win, motif, 0, 5, 0, motif, ctypes.byref(kind),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                              ctypes.byref(data)) != 0 or not data.value:
        return True
    hints = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))
    plain = count.value >= 3 and (hints[0] & MWM_HINTS_DECORATIONS) and hints[2] == 0
    x11.XFree(data)
    return not plain


def geometry(x11, dpy, win):
    """The window's place and size."""
    root = c_window()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(dpy, win, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
    return x.value, y.value, w.value, h.value


def main() -> int:
    x11 = load_x11()
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        print("mini_wm.py: cannot open the display", file=sys.stderr)
        return 1
    screen = x11.XDefaultScreen(dpy)
    width, height = x11.XDisplayWidth(dpy, screen), x11.XDisplayHeight(dpy, screen)
    root = x11.XDefaultRootWindow(dpy)
    atom = lambda name: x11.XInternAtom(dpy, name, 0)
    net_wm_state = atom(b"_NET_WM_STATE")
    fullscreen = atom(b"_NET_WM_STATE_FULLSCREEN")

    x11.XSelectInput(dpy, root, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK)
    supported = (ctypes.c_ulong * 2)(net_wm_state, fullscreen)
    x11.XChangeProperty(dpy, root, atom(b"_NET_SUPPORTED"), XA_ATOM, 32, PROP_MODE_REPLACE,
                        supported, 2)
    check = (ctypes.c_ulong * 1)(root)
    x11.XChangeProperty(dpy, root, atom(b"_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                        PROP_MODE_REPLACE, check, 1)
    x11.XSync(dpy, 0)
    args = sys.argv[1:]
    frame = 0
    if "--frame" in args:
        at = args.index("--frame")
        frame = int(args[at + 1])
        del args[at:at + 2]
    motif = atom(b"_MOTIF_WM_HINTS")
    extents = atom(b"_NET_FRAME_EXTENTS")

    def set_extents(win):
        n = frame if decorated(x11, dpy, win, motif) else 0
        x11.XChangeProperty(dpy, win, extents, XA_CARDINAL, 32, PROP_MODE_REPLACE,
                            (ctypes.c_long * 4)(n, n, n, n), 4)

    if args:
        open(args[0], "w").close()

    saved = {}  # window -> (x, y, w, h) before it went full screen
    ev = XEvent()
    while True:
        x11.XNextEvent(dpy, ctypes.byref(ev))
        if ev.type == MAP_REQUEST:
            if frame:
                set_extents(ev.xmaprequest.window)
                x11.XSelectInput(dpy, ev.xmaprequest.window, PROPERTY_CHANGE_MASK)
            x11.XMapWindow(dpy, ev.xmaprequest.window)
        elif ev.type == CONFIGURE_REQUEST:
            r = ev.xconfigurerequest
            x, y = r.x, r.y
            # The frame's corner goes where asked; the window sits inside it.
            if frame and r.value_mask & (CW_X | CW_Y) and decorated(x11, dpy, r.window, motif):
                x, y = x + frame, y + frame
            changes = XWindowChanges(x, y, r.width, r.height, r.border_width, r.above,
                                     r.detail)
            x11.XConfigureWindow(dpy, r.window, r.value_mask & 0x7F, ctypes.byref(changes))
        elif ev.type == PROPERTY_NOTIFY and frame and ev.xproperty.atom == motif:
            set_extents(ev.xproperty.window)
        elif ev.type == CLIENT_MESSAGE and ev.xclient.message_type == net_wm_state:
            m = ev.xclient
            if fullscreen not in (m.data[1], m.data[2]):
                continue
            on = m.window in saved
            want = {NET_WM_STATE_ADD: True, NET_WM_STATE_REMOVE: False}.get(m.data[0], not on)
            if want and not on:
                saved[m.window] = geometry(x11, dpy, m.window)
                x11.XMoveResizeWindow(dpy, m.window, 0, 0, width, height)
                state = (ctypes.c_ulong * 1)(fullscreen)
                x11.XChangeProperty(dpy, m.window, net_wm_state, XA_ATOM, 32,
                                    PROP_MODE_REPLACE, state, 1)
            elif on and not want:
                x11.XMoveResizeWindow(dpy, m.window, *saved.pop(m.window))
                x11.XChangeProperty(dpy, m.window, net_wm_state, XA_ATOM, 32,
                                    PROP_MODE_REPLACE, None, 0)
        x11.XFlush(dpy)


if __name__ == "__main__":
    sys.exit(main())
