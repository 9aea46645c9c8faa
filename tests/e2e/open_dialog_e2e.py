"""objedit in a real window under Xvfb, driven with xdotool: a stored picture
opened, painted and saved as another kind.

    open_dialog_e2e.py OBJEDIT HEADLESS_FRAME
"""

import sys

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import (CELLS, KINDS, PREVIEW_X, FlowCase, canvas_cells, cell_index, main,
                       preview_cells, store_text)

YELLOW = 14
YELLOW_BUTTON_INSIDE = (520, 80)    # palette button 14: x 480..559, y 52..102
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
FLOOR_BUTTON_INSIDE = (320, 245)    # open dialog: floor x 280..360, y 220..270
PLAYER_BUTTON_INSIDE = (410, 245)   # save dialog: player x 370..450, y 220..270
PAINTED = (5, 7)                    # the cell painted: interior x 306..309, y 324..327

# Three pictures that differ from each other, and whose columns and rows
# differ too, so a picture read across rows or in the wrong place shows.
WALL = [(7 * i + 3) % 16 for i in range(CELLS)]
FLOOR = [(5 * i + 1) % 16 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 16 for i in range(CELLS)]


class OpenObjectFlowTest(FlowCase):

    def test_open_floor_paint_one_cell_save_as_player(self):
        self.assertTrue(WALL != FLOOR != PLAYER != WALL)
        self.assertNotEqual(FLOOR[cell_index(*PAINTED)], YELLOW, "the paint must change the cell")
        store = store_text([WALL, FLOOR, PLAYER])
        self.start(store)

        # "Open Object": the three previews from the store, left to right
        screen = self.click(300, 183)
        for x0, picture, kind in zip(PREVIEW_X, (WALL, FLOOR, PLAYER), KINDS):
            self.assertEqual(preview_cells(screen, x0), picture, "the %s preview" % kind)

        screen = self.click(*FLOOR_BUTTON_INSIDE, mouse_then=EDITOR_MOUSE)
        self.assertEqual(canvas_cells(screen), FLOOR, "the editor opens on the floor picture")

        self.click(*YELLOW_BUTTON_INSIDE)
        column, row = PAINTED
        self.click(281 + 5 * column + 1, 289 + 5 * row + 1)
        screen = self.move(*BESIDE_CANVAS)
        edited = list(FLOOR)
        edited[cell_index(column, row)] = YELLOW
        self.assertEqual(canvas_cells(screen), edited)

        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.click(*PLAYER_BUTTON_INSIDE)  # saves at the press and ends

        # wall and floor: the old store's first 384 lines, byte for byte;
        # then the player, one line per cell of the edited floor
        wall_and_floor = b"".join(store.splitlines(keepends=True)[:2 * CELLS])
        player = "".join("%d\n" % value for value in edited).encode()
        self.assert_saved_and_ended(wall_and_floor + player)


if __name__ == "__main__":
    main(sys.argv)
