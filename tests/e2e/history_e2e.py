"""objedit in a real window under Xvfb, driven with xdotool: a picture saved
as floor by mistake, and the old floor brought back with objtool restore; a
picture kept through a signal that ends objedit; an opened picture left by
a key, kept as its kind's.

    history_e2e.py OBJEDIT HEADLESS_FRAME OBJTOOL
"""

import os
import re
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, WAIT, FlowCase, canvas_cells, cell_index, main, store_text


def stamps_named(text):
    """The text with each history entry's stamp, which the hints print, as
    STAMP."""
    return re.sub(r"\d{8}T\d{6}\.\d{6}Z", "STAMP", text)


OBJTOOL = None
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
FLOOR_BUTTON_INSIDE = (330, 245)    # save dialog: floor x 290..370, y 220..270
PAINTED = (1, 0)                    # painted white, the editor's first colour
WHITE = 15

WALL = [(7 * i + 3) % 16 for i in range(CELLS)]
FLOOR = [(5 * i + 1) % 16 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 16 for i in range(CELLS)]


class MisclickFlowTest(FlowCase):

    def objtool(self, *args):
        return subprocess.run([OBJTOOL] + list(args), cwd=self.work, capture_output=True,
                              text=True, timeout=WAIT)

    def test_floor_pressed_by_mistake_and_restored(self):
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        column, row = PAINTED
        self.click(281 + 5 * column + 1, 289 + 5 * row + 1)
        screen = self.move(*BESIDE_CANVAS)
        painted = [0] * CELLS
        painted[cell_index(column, row)] = WHITE
        self.assertEqual(canvas_cells(screen), painted)

        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.click(*FLOOR_BUTTON_INSIDE)  # the wrong kind: saves and ends
        self.assert_saved_and_ended(store_text([WALL, painted, PLAYER]))

        listing = self.objtool("history", "--plain")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertRegex(listing.stdout.splitlines()[1], r"^  1  .*  before save      differs: floor ")

        restored = self.objtool("restore", "1", "--kind", "floor")
        self.assertEqual(restored.returncode, 0, restored.stderr)
        with open("%s/objects" % self.work, "rb") as f:
            self.assertEqual(f.read(), store, "the old floor is back, the rest as it was")


class SignalFlowTest(FlowCase):
    """A logout (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT)
    while painting: each ends objedit with 128 + the signal and one line,
    and the painted picture comes back with objtool restore."""

    def objtool(self, *args):
        return subprocess.run([OBJTOOL] + list(args), cwd=self.work, capture_output=True,
                              text=True, timeout=WAIT)

    def paint(self):
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        column, row = PAINTED
        self.click(281 + 5 * column + 1, 289 + 5 * row + 1)
        self.move(*BESIDE_CANVAS)
        painted = [0] * CELLS
        painted[cell_index(column, row)] = WHITE
        return painted

    def check_signal(self, number):
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)
        painted = self.paint()
        os.kill(self.app.pid, number)
        self.assertEqual(self.app.wait_exit(WAIT), 128 + number)
        name = signal.Signals(number).name
        self.assertEqual(stamps_named(self.app.stderr()),
                         "objedit: ended by %s; the picture was not saved; it is kept in the "
                         "history: objtool restore STAMP --kind KIND puts it back\n" % name)
        restored = self.objtool("restore", "1", "--kind", "wall")
        self.assertEqual(restored.returncode, 0, restored.stderr)
        with open("%s/objects" % self.work, "rb") as f:
            self.assertEqual(f.read(), store_text([painted, FLOOR, PLAYER]))

    def test_sigterm(self):
        self.check_signal(signal.SIGTERM)

    def test_sighup(self):
        self.check_signal(signal.SIGHUP)

    def test_sigint(self):
        self.check_signal(signal.SIGINT)


class OpenedPictureFlowTest(FlowCase):
    """The player opened, changed and left with two keys: kept as the
    player's, listed so, and put back there by objtool restore 1 alone."""

    def objtool(self, *args):
        return subprocess.run([OBJTOOL] + list(args), cwd=self.work, capture_output=True,
                              text=True, timeout=WAIT)

    def test_player_left_by_a_key_goes_back_to_the_player(self):
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)
        self.click(300, 183)                                  # "Open Object"
        self.click(440, 245, mouse_then=EDITOR_MOUSE)         # the player
        column, row = PAINTED
        self.click(281 + 5 * column + 1, 289 + 5 * row + 1)
        self.move(*BESIDE_CANVAS)
        changed = list(PLAYER)
        changed[cell_index(column, row)] = WHITE
        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.key("a")
        self.assertEqual(self.app.wait_exit(WAIT), 0, self.app.stderr())
        self.assertEqual(stamps_named(self.app.stderr()),
                         "objedit: the picture was not saved; it is kept in the history as the "
                         "player: objtool restore STAMP puts it back\n")

        listing = self.objtool("history", "--plain")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        self.assertRegex(listing.stdout.splitlines()[1],
                         r"^  1  .*  discarded player player differs ")
        restored = self.objtool("restore", "1")
        self.assertEqual(restored.returncode, 0, restored.stderr)
        with open("%s/objects" % self.work, "rb") as f:
            self.assertEqual(f.read(), store_text([WALL, FLOOR, changed]))


class KilledFlowTest(FlowCase):
    """kill -9 after two strokes: the run's "unsaved" entry holds both."""

    def objtool(self, *args):
        return subprocess.run([OBJTOOL] + list(args), cwd=self.work, capture_output=True,
                              text=True, timeout=WAIT)

    def test_kill_after_two_strokes(self):
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        painted = [0] * CELLS
        for column, row in ((1, 0), (4, 6)):
            self.click(281 + 5 * column + 1, 289 + 5 * row + 1)
            painted[cell_index(column, row)] = WHITE
        screen = self.move(*BESIDE_CANVAS)
        self.assertEqual(canvas_cells(screen), painted)
        self.app.kill()

        listing = self.objtool("history", "--plain")
        self.assertEqual(listing.returncode, 0, listing.stderr)
        rows = listing.stdout.splitlines()[1:]
        self.assertEqual(len(rows), 1, listing.stdout)
        self.assertRegex(rows[0], r"^  1  .*  unsaved ")
        restored = self.objtool("restore", "1", "--kind", "wall")
        self.assertEqual(restored.returncode, 0, restored.stderr)
        with open("%s/objects" % self.work, "rb") as f:
            self.assertEqual(f.read(), store_text([painted, FLOOR, PLAYER]))


if __name__ == "__main__":
    OBJTOOL = sys.argv.pop(3) if len(sys.argv) > 3 else sys.exit(__doc__)
    main(sys.argv)
