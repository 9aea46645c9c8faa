"""objedit in a real window under Xvfb whose connection to the X server is
closed under it (xdotool windowkill), or whose X server ends under it
(killed, or shut down): objedit ends as for any screen it can no longer
show, with status 1 and its own one line, and a picture that was changed is
in the history, where the command that line gives puts it back.

    lost_display_e2e.py OBJEDIT HEADLESS_FRAME OBJTOOL
"""

import os
import re
import shlex
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, WAIT, FlowCase, cell_index, main, store_text
from x11_session import X11Session

OBJTOOL = None
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
PAINTED = (1, 0)                    # painted white, the editor's first colour
WHITE, RED = 15, 4
RED_BUTTON_INSIDE = (360, 25)       # palette button 4

WALL = [(7 * i + 3) % 16 for i in range(CELLS)]
FLOOR = [(5 * i + 1) % 16 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 16 for i in range(CELLS)]

KEPT = re.compile(r"^objedit: lost the connection to the X display (:\d+); the picture was not "
                  r"saved; it is kept in the history: (objtool restore .*) --kind KIND puts it "
                  r"back\n$")


class LostDisplayTest(FlowCase):

    def objtool(self, argv):
        return subprocess.run([OBJTOOL] + argv, cwd=self.work, capture_output=True, text=True,
                              timeout=WAIT)

    def paint(self):
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        column, row = PAINTED
        self.click(282 + 5 * column, 290 + 5 * row)
        self.move(*BESIDE_CANVAS)
        painted = [0] * CELLS
        painted[cell_index(column, row)] = WHITE
        return painted

    def lose_display(self):
        self.session.xdotool("windowkill", self.session.window)
        return self.app.wait_exit(WAIT)

    def check_kept(self, painted):
        """The line names the display and a command that puts `painted` back."""
        line = self.app.stderr()
        found = KEPT.match(line)
        self.assertIsNotNone(found, line)
        self.assertEqual(found.group(1), self.session.display)
        argv = shlex.split(found.group(2))
        self.assertEqual(argv[:2], ["objtool", "restore"])
        restored = self.objtool(argv[1:] + ["--kind", "wall"])
        self.assertEqual(restored.returncode, 0, restored.stderr)
        with open(os.path.join(self.work, "objects"), "rb") as f:
            self.assertEqual(f.read(), store_text([painted, FLOOR, PLAYER]))

    def test_lost_in_the_editor_keeps_the_picture_and_says_how_to_get_it_back(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        painted = self.paint()
        self.assertEqual(self.lose_display(), 1, self.app.stderr())
        self.check_kept(painted)

    def test_lost_in_the_save_dialog_keeps_the_picture_too(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        painted = self.paint()
        self.key_to_save_dialog(BESIDE_CANVAS)
        self.assertEqual(self.lose_display(), 1, self.app.stderr())
        self.check_kept(painted)

    def test_lost_after_its_entry_was_removed_keeps_the_picture_again(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        painted = self.paint()
        # the run's entry, removed from outside while it paints
        deadline = time.monotonic() + WAIT
        entries = []
        while not entries and time.monotonic() < deadline:
            entries = [os.path.join(folder, name) for folder, _, names in os.walk(self.home)
                       for name in names if "-unsaved" in name]
            time.sleep(0.02)
        self.assertEqual(len(entries), 1, entries)
        os.remove(entries[0])
        self.assertEqual(self.lose_display(), 1, self.app.stderr())
        self.check_kept(painted)

    def test_server_ended_during_a_held_stroke_keeps_the_stroke(self):
        # the server's end reaches each of objedit's connections to it, not
        # only the window's
        for name, signal_number in (("killed", signal.SIGKILL), ("shut down", signal.SIGTERM)):
            with self.subTest(name):
                if self.app is not None:  # a server of its own for each case
                    self.session = X11Session(self.palette)
                    self.addCleanup(self.session.close)
                    self.steps = []
                self.start(store_text([WALL, FLOOR, PLAYER]))
                self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
                self.click(*RED_BUTTON_INSIDE)
                painted = [0] * CELLS
                for column in range(3):
                    x, y = 282 + 5 * column, 290
                    self.session.move(x, y)
                    if column == 0:
                        self.expect("move:%d,%d" % (x, y))
                        self.session.press()
                    self.expect("press:%d,%d" % (x, y))
                    painted[cell_index(column, 0)] = RED
                # the button still down as the server goes
                self.session.end_server(signal_number)
                self.assertEqual(self.app.wait_exit(WAIT), 1, self.app.stderr())
                self.check_kept(painted)

    def test_lost_with_nothing_painted_says_only_why(self):
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.assertEqual(self.lose_display(), 1, self.app.stderr())
        self.assertEqual(self.app.stderr(),
                         "objedit: lost the connection to the X display %s\n" % self.session.display)
        with open(os.path.join(self.work, "objects"), "rb") as f:
            self.assertEqual(f.read(), store)
        listing = self.objtool(["history", "--plain"])
        self.assertNotIn("unsaved", listing.stdout)


if __name__ == "__main__":
    OBJTOOL = sys.argv.pop(3) if len(sys.argv) > 3 else sys.exit(__doc__)
    main(sys.argv)
