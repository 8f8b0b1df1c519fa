#!/usr/bin/env python3
"""Talks to a top-level window on a bare X server (Xvfb without a window
manager) through libX11 alone, so the end-to-end run and the start-up
benchmark need no extra packages.

  x11window.py wait TITLE SECONDS   wait until a window with TITLE is viewable;
                                    prints the monotonic time it was seen
  x11window.py close TITLE          ask the window to close, as a window
                                    manager does (WM_DELETE_WINDOW)
  x11window.py icon TITLE SECONDS   wait until the window has an icon
                                    (_NET_WM_ICON); prints its sizes
  x11window.py shot FILE.png        save the whole screen as PNG
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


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


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                   Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]

IS_VIEWABLE = 2
CLIENT_MESSAGE = 33
Z_PIXMAP = 2


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the X display")
    return display


def window_title(display, window):
    name = x11.XInternAtom(display, b"_NET_WM_NAME", False)
    utf8 = x11.XInternAtom(display, b"UTF8_STRING", False)
    actual, fmt, count, rest, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, name, 0, 1024, False, utf8, ctypes.byref(actual),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) != 0:
        return ""
    if not data.value:
        return ""
    text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
    x11.XFree(data)
    return text


def find_viewable(display, title):
    root, parent = Window(), Window()
    children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        attributes = XWindowAttributes()
        x11.XGetWindowAttributes(display, children[i], ctypes.byref(attributes))
        if attributes.map_state == IS_VIEWABLE and window_title(display, children[i]) == title:
            found = children[i]
            break
    if children:
        x11.XFree(children)
    return found


def wait(title, seconds):
    display = open_display()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if find_viewable(display, title):
            print(f"{time.monotonic():.6f}")
            return 0
        time.sleep(0.002)
    return 1


def icon_sizes(display, window):
    """The sizes of the window's _NET_WM_ICON: width and height, then that
    many ARGB pixels, for each size the window offers."""
    name = x11.XInternAtom(display, b"_NET_WM_ICON", False)
    cardinal = x11.XInternAtom(display, b"CARDINAL", False)
    actual, fmt, count, rest, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, name, 0, 1 << 20, False, cardinal, ctypes.byref(actual),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data)) != 0:
        return []
    if not data.value:
        return []
    # Format 32 arrives as C longs.
    values = ctypes.cast(data.value, ctypes.POINTER(ctypes.c_ulong))[:count.value]
    x11.XFree(data)
    sizes, at = [], 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        sizes.append(f"{width}x{height}")
        at += 2 + width * height
    return sizes


def icon(title, seconds):
    display = open_display()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        window = find_viewable(display, title)
        sizes = icon_sizes(display, window) if window else []
        if sizes:
            print(" ".join(sizes))
            return 0
        time.sleep(0.01)
    return 1


def close(title):
    display = open_display()
    window = find_viewable(display, title)
    if not window:
        return 1
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", False)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, False, 0, ctypes.byref(event))
    x11.XSync(display, False)
    return 0


def shot(path):
    display = open_display()
    root = x11.XDefaultRootWindow(display)
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, root, ctypes.byref(attributes))
    image = x11.XGetImage(display, root, 0, 0, attributes.width, attributes.height, 0xFFFFFFFF, Z_PIXMAP).contents
    if image.bits_per_pixel != 32:
        sys.exit("only 32-bit screens are supported")
    stride = image.bytes_per_line
    raw = ctypes.string_at(image.data, stride * image.height)
    rows = bytearray()
    for y in range(image.height):
        line = raw[y * stride:y * stride + image.width * 4]
        rows.append(0)
        rgb = bytearray(image.width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows += rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                  + chunk(b"IEND", b""))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "wait":
        return wait(argv[2], float(argv[3]))
    if len(argv) == 4 and argv[1] == "icon":
        return icon(argv[2], float(argv[3]))
    if len(argv) == 3 and argv[1] == "close":
        return close(argv[2])
    if len(argv) == 3 and argv[1] == "shot":
        return shot(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
