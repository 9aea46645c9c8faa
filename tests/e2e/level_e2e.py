"""objtool level --follow beside objedit in a real window under Xvfb: the
level's PNG follows each stroke of the picture being edited, a new picture
shows tiled beside the level, a save shows the saved store, and Ctrl+C
(SIGINT) ends objtool.

    level_e2e.py OBJEDIT HEADLESS_FRAME OBJTOOL
"""

import os
import signal
import struct
import sys
import time
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, COLUMNS, ROWS, WAIT, FlowCase, cell_index, main, store_text
from x11_session import Program

OBJTOOL = None
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
OPEN_WALL_BUTTON = (200, 245)       # open dialog: wall x 160..240, y 220..270
SAVE_FLOOR_BUTTON = (330, 245)      # save dialog: floor x 290..370, y 220..270
PAINTED = (1, 0)                    # painted white, the editor's first colour
WHITE = 15

WALL = [(7 * i + 3) % 15 for i in range(CELLS)]    # never white
FLOOR = [(5 * i + 1) % 15 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 15 for i in range(CELLS)]
MAP = "#.#\n.#.\n"


def read_png(path):
    """(width, height, rows of palette indices) of an 8-bit indexed PNG, or
    None while it cannot be read whole."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return None
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, idat, width, height = 8, b"", 0, 0
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 3), "not an 8-bit indexed image"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    rows, previous = [], bytes(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def tile_picture(image, cell_x, cell_y):
    """The picture a 16 x 12 tile of the level shows, cell by cell."""
    _, _, rows = image
    picture = [None] * CELLS
    for c in range(COLUMNS):
        for r in range(ROWS):
            picture[cell_index(c, r)] = rows[cell_y * ROWS + r][cell_x * COLUMNS + c]
    return picture


def painted(picture):
    changed = list(picture)
    changed[cell_index(*PAINTED)] = WHITE
    return changed


class LevelFollowTest(FlowCase):

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.work, "map"), "w") as f:
            f.write(MAP)
        self.png = os.path.join(self.work, "level.png")
        self.level = None

    def follow(self):
        """Starts objtool level --follow -o level.png over the test's store
        and waits for its first image."""
        self.level = Program([OBJTOOL, "level", "--follow", "--map", "map", "-o", "level.png"],
                             self.work, dict(os.environ))
        self.addCleanup(self.level.close)
        return self.wait_for_level(lambda image: True, "the first image")

    def wait_for_level(self, holds, what):
        """The level's image once `holds(image)` is true of it; fails naming
        `what` when it is not within the deadline."""
        deadline = time.monotonic() + WAIT
        image = None
        while time.monotonic() < deadline:
            image = read_png(self.png)
            if image is not None and holds(image):
                return image
            self.assertTrue(self.level.running(), "objtool ended: %s" % self.level.stderr())
            time.sleep(0.05)
        self.fail("the level never showed %s; last %s; objtool said %r"
                  % (what, image and image[:2], self.level.stderr()))

    def shows_map(self, image, wall, floor):
        """Whether the image is the map alone, each # the wall and each . the
        floor."""
        width, height = image[:2]
        if (width, height) != (3 * COLUMNS, 2 * ROWS):
            return False
        for y, line in enumerate(MAP.splitlines()):
            for x, cell in enumerate(line):
                if tile_picture(image, x, y) != (wall if cell == "#" else floor):
                    return False
        return True

    def end_with_sigint(self):
        os.kill(self.level.pid, signal.SIGINT)
        self.assertEqual(self.level.wait_exit(WAIT), 0, self.level.stderr())
        self.assertEqual(self.level.stderr(), "")

    def paint_one_cell(self):
        column, row = PAINTED
        self.click(281 + 5 * column + 1, 289 + 5 * row + 1)
        self.move(*BESIDE_CANVAS)

    def test_an_opened_wall_stroke_shows_in_every_wall_cell(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        self.follow()
        self.wait_for_level(lambda image: self.shows_map(image, WALL, FLOOR), "the store")
        self.click(300, 183)                                  # "Open Object"
        self.click(*OPEN_WALL_BUTTON, mouse_then=EDITOR_MOUSE)
        self.paint_one_cell()
        self.wait_for_level(lambda image: self.shows_map(image, painted(WALL), FLOOR),
                            "the stroke in every wall cell")
        self.assertTrue(self.app.running(), "nothing was saved: objedit is still editing")
        self.end_with_sigint()

    def test_a_new_picture_tiled_beside_the_level_until_saved(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        self.follow()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)         # "New Object"
        self.paint_one_cell()
        new = painted([0] * CELLS)

        def loose_block(image):
            # the map, one empty column, then the new picture 3 x 3
            width, height = image[:2]
            if (width, height) != ((3 + 1 + 3) * COLUMNS, 3 * ROWS):
                return False
            return all(tile_picture(image, 4 + x, y) == new for x in range(3) for y in range(3))
        image = self.wait_for_level(loose_block, "the new picture tiled beside the level")
        self.assertEqual(tile_picture(image, 0, 0), WALL)
        self.assertEqual(tile_picture(image, 1, 0), FLOOR)
        self.assertEqual(tile_picture(image, 3, 0), [0] * CELLS)

        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.click(*SAVE_FLOOR_BUTTON)                # saves as the floor and ends
        self.assertEqual(self.app.wait_exit(WAIT), 0, self.app.stderr())
        self.wait_for_level(lambda image: self.shows_map(image, WALL, new),
                            "the saved store, the new picture as the floor")
        self.end_with_sigint()


if __name__ == "__main__":
    OBJTOOL = sys.argv.pop(3) if len(sys.argv) > 3 else sys.exit(__doc__)
    main(sys.argv)
