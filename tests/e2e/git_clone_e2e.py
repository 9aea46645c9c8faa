"""objedit in a real window under Xvfb, in a clone whose .gitattributes
names the store's merge driver but whose git does not define it: the save
tells so in one line, once, and objtool tells nothing more after it.

    git_clone_e2e.py OBJEDIT HEADLESS_FRAME OBJTOOL
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, WAIT, FlowCase, cell_index, main, put_env, store_text

OBJTOOL = None
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
WALL_BUTTON_INSIDE = (250, 245)     # save dialog: wall x 210..290, y 220..270
WHITE = 15

FLOOR = [(5 * i + 1) % 16 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 16 for i in range(CELLS)]


class CloneWithoutDriverTest(FlowCase):

    def git(self, *args):
        run = subprocess.run(["git"] + list(args), cwd=self.work, capture_output=True, text=True,
                             timeout=WAIT)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_the_first_save_tells_once(self):
        # git's settings inside the test's own home; the work folder a
        # repository with the attributes line and no driver
        for name, value in (("GIT_CONFIG_NOSYSTEM", "1"),
                            ("GIT_CONFIG_GLOBAL", os.path.join(self.home, ".gitconfig"))):
            self.addCleanup(put_env, name, os.environ.get(name))
            os.environ[name] = value
        self.git("init", "-q")
        with open(os.path.join(self.work, ".gitattributes"), "w") as f:
            f.write("objects merge=objects diff=objects\n")
        store = store_text([[0] * CELLS, FLOOR, PLAYER])
        self.start(store)
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.click(281 + 1, 289 + 1)                     # cell (0, 0), white
        self.move(*BESIDE_CANVAS)
        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.click(*WALL_BUTTON_INSIDE)
        self.assertEqual(self.app.wait_exit(WAIT), 0, self.app.stderr())
        top = os.path.realpath(self.work)
        self.assertEqual(self.app.stderr(),
                         "objedit: note: %s: .gitattributes names the merge driver \"objects\" for "
                         "the store, but this clone has none set, so git merges it line by line "
                         "and can move its cells: run objtool git-setup --write there (told "
                         "once)\n" % top)
        painted = [0] * CELLS
        painted[cell_index(0, 0)] = WHITE
        with open(os.path.join(self.work, "objects"), "rb") as f:
            self.assertEqual(f.read(), store_text([painted, FLOOR, PLAYER]))
        # told once: objtool, the next program there, says nothing of it
        check = subprocess.run([OBJTOOL, "check"], cwd=self.work, capture_output=True, text=True,
                               timeout=WAIT)
        self.assertEqual((check.returncode, check.stderr), (0, ""))


if __name__ == "__main__":
    OBJTOOL = sys.argv.pop(3) if len(sys.argv) > 3 else sys.exit(__doc__)
    main(sys.argv)
