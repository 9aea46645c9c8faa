#!/usr/bin/env python3
"""objedit's window carries the project's icon (_NET_WM_ICON), pixel for
pixel the 64 x 64 icon that the desktop is given.

    window_icon_e2e.py OBJEDIT HEADLESS_FRAME ICON_64_PNG
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
from x11_session import TOOL_TIMEOUT, X11Session, load_palette

OBJEDIT = None
HEADLESS_FRAME = None
ICON_PNG = None


def read_indexed_png(path):
    """(width, height, pixels as 0xAARRGGBB) of an 8-bit indexed PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    at, idat, palette, alpha = 8, b"", [], []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour_type, interlace) != (8, 3, 0):
                raise ValueError("%s: not 8-bit indexed without interlace" % path)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = list(body)
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    pixels, previous = [], bytes(width)
    for y in range(height):
        start = y * (width + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            up_left = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                row[x] = (row[x] + near) & 0xFF
        previous = bytes(row)
        for index in row:
            r, g, b = palette[index]
            a = alpha[index] if index < len(alpha) else 255
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return width, height, pixels


def clear_as_zero(pixels):
    """A fully clear pixel's colour means nothing: each reads 0."""
    return [p if p >> 24 else 0 for p in pixels]


class WindowIconTest(unittest.TestCase):

    def test_window_icon_is_the_desktop_icon(self):
        work = tempfile.mkdtemp(prefix="objedit_e2e.")
        self.addCleanup(shutil.rmtree, work, True)
        session = X11Session(load_palette(HEADLESS_FRAME))
        self.addCleanup(session.close)
        app = session.start([OBJEDIT], work)
        result = subprocess.run(
            ["xprop", "-id", session.window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n",
             "_NET_WM_ICON"], env=session.env(), capture_output=True, timeout=TOOL_TIMEOUT,
            stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertTrue(text.startswith("_NET_WM_ICON="), "no icon on the window: " + text)
        values = [int(v) for v in text.split("=", 1)[1].split(",")]
        width, height, pixels = read_indexed_png(ICON_PNG)
        self.assertEqual(values[:2], [width, height])
        self.assertEqual(len(values), 2 + width * height, "one icon, of that size only")
        self.assertEqual(clear_as_zero(values[2:]), clear_as_zero(pixels))
        session.key("a")
        self.assertEqual(app.wait_exit(), 0, app.stderr())
        self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: window_icon_e2e.py OBJEDIT HEADLESS_FRAME ICON_64_PNG [unittest args]")
    OBJEDIT = os.path.abspath(sys.argv[1])
    HEADLESS_FRAME = os.path.abspath(sys.argv[2])
    ICON_PNG = os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
