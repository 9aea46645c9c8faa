"""objedit in a real window under Xvfb, driven with xdotool: a new picture
painted in the editor and saved as a kind.

    editor_e2e.py OBJEDIT HEADLESS_FRAME
"""

import fcntl
import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, WAIT, FlowCase, canvas_cells, cell_index, main, store_text
from x11_session import colours_in

BLUE, RED, LIGHT_BLUE = 1, 4, 9
RED_BUTTON_INSIDE = (360, 25)       # palette button 4: x 320..399, y 1..50
RED_BUTTON = (320, 1, 399, 50)
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)
WALL_BUTTON_INSIDE = (250, 245)     # save dialog: wall x 210..290, y 220..270


class NewObjectFlowTest(FlowCase):

    def test_new_object_painted_red_at_column_1_row_0_saved_as_wall(self):
        self.start()
        screen = self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.assertEqual(canvas_cells(screen), [0] * CELLS, "a new picture is all black")

        screen = self.click(*RED_BUTTON_INSIDE)
        # raised again after the release: light top and left edges, blue right edge
        x, y, x2, y2 = RED_BUTTON
        self.assertEqual(colours_in(screen, x, y, x2 - 1, y), {LIGHT_BLUE})
        self.assertEqual(colours_in(screen, x, y, x, y2 - 1), {LIGHT_BLUE})
        self.assertEqual(colours_in(screen, x2, y, x2, y2), {BLUE})
        self.click(287, 290)  # inside cell (1, 0): x 286..289, y 289..292
        # left of the frame, inside the canvas box: drawn again, pointer off it
        screen = self.move(*BESIDE_CANVAS)
        painted = [0] * CELLS
        painted[cell_index(1, 0)] = RED
        self.assertEqual(canvas_cells(screen), painted)

        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.click(*WALL_BUTTON_INSIDE)  # saves at the press and ends

        lines = ["0"] * 576
        lines[12] = "4"  # line 13: wall, column 1, row 0
        want = "".join(line + "\n" for line in lines).encode()
        self.assertEqual(len(want), 1152)
        self.assertEqual(want, store_text([painted, [0] * CELLS, [0] * CELLS]))
        self.assert_saved_and_ended(want)

    def test_save_dialog_shows_the_pointer_where_the_mouse_is_and_a_key_saves_nothing(self):
        self.start()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.session.key("a")
        # the dialog draws its pointer on every pass, the first one too,
        # without waiting for the mouse to move
        self.expect("key", "idle")
        self.session.key("b")
        status = self.app.wait_exit(timeout=WAIT)
        self.assertEqual(status, 0, self.app.stderr())
        # the new picture was never painted: nothing to keep, nothing said
        self.assertEqual(self.app.stderr(), "")
        self.assertEqual(os.listdir(self.work), [], "a key in the save dialog saves nothing")
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local", "state", "objedit")),
                         "an untouched picture is kept in no history")


class WindowOnlyShowsWhatTheUserDidTest(FlowCase):

    def test_press_on_new_object_shows_no_pointer_until_the_release(self):
        # the editor puts the mouse at (320, 240) while the button is still
        # down; X answers with a motion there, which is no event of the user's
        self.start()
        self.move(300, 152)
        self.session.press()
        try:
            screen = self.expect("press:300,152")
            time.sleep(0.5)  # room for the warp's motion to arrive
            self.assertEqual(self.session.screen(), screen, "the editor drew a pointer")
        finally:
            self.session.release()
        # the release, where the mouse now is, is the first event
        self.expect("move:%d,%d" % EDITOR_MOUSE)

    def test_pressed_kind_button_shows_before_the_save_waits_for_the_lock(self):
        self.start()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.key_to_save_dialog(EDITOR_MOUSE)
        # another save holds the store's lock: a lock on its folder
        folder = os.open(self.work, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(folder, fcntl.LOCK_EX)
            self.session.click(*WALL_BUTTON_INSIDE)
            x, y = WALL_BUTTON_INSIDE
            # the save dialog ends in the headless run: its screen is the
            # pressed button, shown while the save waits
            self.expect("move:%d,%d" % (x, y), "press:%d,%d" % (x, y))
            self.assertTrue(self.app.running(), "the save did not wait for the lock")
            self.assertEqual(os.listdir(self.work), [], "written while the lock was held")
        finally:
            os.close(folder)  # releases the lock
        status = self.app.wait_exit(timeout=WAIT)
        self.assertEqual(status, 0, self.app.stderr())
        # at most a note that the save waited
        for line in self.app.stderr().splitlines():
            self.assertTrue(line.startswith("objedit: waiting for another save"), line)
        with open(os.path.join(self.work, "objects"), "rb") as f:
            self.assertEqual(f.read(), store_text([[0] * CELLS] * 3))


if __name__ == "__main__":
    main(sys.argv)
