"""objedit in a real window under Xvfb, stopped (SIGSTOP) while xdotool sends
a stroke, a key and what follows, then let go on (SIGCONT): all of it waits
in X's queue and reaches objedit at once, as when objedit falls behind the
hand on a busy machine. The editor paints the whole stroke before the key
opens the save dialog, and the dialog sees only what came after the key.
A screen that puts the pointer elsewhere as it opens moves none of the
events waiting: the whole flow from the menu to a kind saves what the same
events save when sent one at a time.

    input_order_e2e.py OBJEDIT HEADLESS_FRAME
"""

import os
import signal
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, WAIT, FlowCase, canvas_cells, cell_index, main, store_text

EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
RED_BUTTON_INSIDE = (360, 25)       # palette button 4
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
WALL_BUTTON_INSIDE = (250, 245)     # save dialog: wall x 210..290, y 220..270
FLOOR_BUTTON_INSIDE = (330, 245)    # save dialog: floor x 290..370
RED, WHITE = 4, 15

WALL = [(7 * i + 3) % 16 for i in range(CELLS)]
FLOOR = [(5 * i + 1) % 16 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 16 for i in range(CELLS)]


def cell_middle(column, row):
    return 282 + 5 * column, 290 + 5 * row


class StoppedWhileInputArrivesTest(FlowCase):

    def stop(self):
        os.kill(self.app.pid, signal.SIGSTOP)
        # a failing test still lets it go on, to be ended by its pid
        self.addCleanup(self.go_on)

    def go_on(self):
        if self.app.running():
            os.kill(self.app.pid, signal.SIGCONT)

    def dialog_after_key(self, steps, mouse):
        """Waits for the screen of the headless run of `steps`, a key and the
        save dialog's first pass, the dialog's pointer at `mouse` left out."""
        x, y = mouse
        return self.expect(*(list(steps) + ["key", "idle"]),
                           leave_out=(x - 3, y - 3, x + 3, y + 3))

    # ---------------------------------------------------------- the whole flow

    def one_at_a_time(self, actions):
        """Sends each action once the screen shows what the one before did."""
        at, held = None, False
        for action in actions:
            kind, point = action[0], action[1:]
            if kind == "click":
                x, y, mouse_then = point
                self.click(x, y, mouse_then=mouse_then)
                at = mouse_then or (x, y)
            elif kind == "move":
                self.session.move(*point)
                at = point
                self.expect(("press:%d,%d" if held else "move:%d,%d") % at)
            elif kind == "press":
                self.session.press()
                held = True
                self.expect("press:%d,%d" % at)
            elif kind == "release":
                self.session.release()
                held = False
                self.expect("move:%d,%d" % at)
            elif kind == "key":
                self.key_to_save_dialog(at)
            elif kind == "save":
                self.session.click(*point)  # saves at the press and ends

    def all_while_stopped(self, actions):
        """Sends every action while objedit is stopped, then lets it go on."""
        self.stop()
        for action in actions:
            kind, point = action[0], action[1:]
            if kind == "click":
                self.session.click(*point[:2])
            elif kind == "move":
                self.session.move(*point)
            elif kind == "press":
                self.session.press()
            elif kind == "release":
                self.session.release()
            elif kind == "key":
                self.session.key("a")
            elif kind == "save":
                self.session.click(*point)
        self.go_on()

    def test_whole_flow_while_stopped_saves_what_it_saves_one_event_at_a_time(self):
        # a colour, a stroke over cells 0 to 3 of row 0, a key and a press on
        # wall; the screens that a press opens put the mouse elsewhere, over
        # the place of the save dialog's floor button, while the events
        # after it wait
        painting = [("click",) + RED_BUTTON_INSIDE + (None,), ("move",) + cell_middle(0, 0),
                    ("press",), ("move",) + cell_middle(1, 0), ("move",) + cell_middle(2, 0),
                    ("move",) + cell_middle(3, 0), ("release",), ("key",),
                    ("save",) + WALL_BUTTON_INSIDE]
        cases = [
            ("New Object", [("click", 300, 152, EDITOR_MOUSE)], [0] * CELLS),
            ("Open Object, then player",
             [("click", 300, 183, None), ("click", 440, 245, EDITOR_MOUSE)], PLAYER),
        ]
        for name, entry, start in cases:
            painted = list(start)
            for column in range(4):
                painted[cell_index(column, 0)] = RED
            for how, send in (("one event at a time", self.one_at_a_time),
                              ("all while stopped", self.all_while_stopped)):
                with self.subTest(name, sent=how):
                    self.steps = []
                    self.start(store_text([WALL, FLOOR, PLAYER]))
                    send(entry + painting)
                    # the wall painted, the floor and the player as they were
                    self.assert_saved_and_ended(store_text([painted, FLOOR, PLAYER]))

    def test_stroke_then_key_while_stopped_is_painted_whole_then_saved(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.click(*RED_BUTTON_INSIDE)

        self.stop()
        steps = []
        self.session.move(*cell_middle(0, 0))
        self.session.press()
        steps += ["move:%d,%d" % cell_middle(0, 0), "press:%d,%d" % cell_middle(0, 0)]
        for column in range(1, 16):
            self.session.move(*cell_middle(column, 0))
            steps.append("press:%d,%d" % cell_middle(column, 0))
        self.session.release()
        steps.append("move:%d,%d" % cell_middle(15, 0))
        self.session.key("a")
        self.go_on()

        # the dialog as it opens: the stroke went to the editor, none of it here
        self.dialog_after_key(steps, cell_middle(15, 0))
        self.session.click(*WALL_BUTTON_INSIDE)  # saves at the press and ends
        painted = [0] * CELLS
        for column in range(16):
            painted[cell_index(column, 0)] = RED
        self.assert_saved_and_ended(store_text([painted, FLOOR, PLAYER]))

    def test_drag_through_the_floor_buttons_place_then_key_while_stopped_saves_nothing(self):
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.click(*cell_middle(1, 0))                 # painted white
        screen = self.move(*BESIDE_CANVAS)
        painted = [0] * CELLS
        painted[cell_index(1, 0)] = WHITE
        self.assertEqual(canvas_cells(screen), painted)

        # a drag over where the dialog's floor button will be, the button
        # still down as the key goes
        self.stop()
        x, y = FLOOR_BUTTON_INSIDE
        self.session.move(x, y)
        self.session.press()
        self.session.move(x + 1, y + 1)
        self.session.key("a")
        self.go_on()
        try:
            self.dialog_after_key(["move:%d,%d" % (x, y), "press:%d,%d" % (x, y),
                                   "press:%d,%d" % (x + 1, y + 1)], (x + 1, y + 1))
        finally:
            self.session.release()
        # the release is the dialog's first event, over floor, and no press
        self.expect("move:%d,%d" % (x + 1, y + 1))
        self.session.key("b")
        self.assertEqual(self.app.wait_exit(WAIT), 0, self.app.stderr())
        with open(os.path.join(self.work, "objects"), "rb") as f:
            self.assertEqual(f.read(), store, "saved without a press in the dialog")
        self.assertTrue(self.app.stderr().startswith(
            "objedit: the picture was not saved; it is kept in the history"), self.app.stderr())


if __name__ == "__main__":
    main(sys.argv)
