"""What the history keeps while other writers fill it, each case run to the
end with the real programs: two editors under Xvfb, then 101 saves by
objtool import, then kill -9 of the first editor, whose picture objtool
restore brings back; and a rebase of 110 commits through git's merge
driver, after which the "before save" entries kept before it are there.

    retention_e2e.py OBJEDIT HEADLESS_FRAME OBJTOOL
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from flow_case import CELLS, WAIT, FlowCase, cell_index, main, store_text

OBJTOOL = None
EDITOR_MOUSE = (320, 240)           # where the editor puts the mouse
BESIDE_CANVAS = (275, 300)          # inside the canvas box, the pointer off the canvas
NEW_OBJECT = (300, 152)
WHITE = 15
# the reasons as a listing gives them, the longer of two that start alike first
REASONS = ("before save|before restore|discarded all|discarded(?: wall| floor| player)?|"
           "unsaved(?: wall| floor| player)?|before merge|merge theirs in conflicts|merge theirs")

WALL = [(7 * i + 3) % 16 for i in range(CELLS)]
FLOOR = [(5 * i + 1) % 16 for i in range(CELLS)]
PLAYER = [(3 * i + 8) % 16 for i in range(CELLS)]


def cell_at(column, row):
    """The window point inside canvas cell (column, row)."""
    return 281 + 5 * column + 1, 289 + 5 * row + 1


class RetentionCase(FlowCase):

    def run_tool(self, argv, cwd=None, env=None):
        result = subprocess.run(argv, cwd=cwd or self.work, capture_output=True, text=True,
                                timeout=WAIT, env=env)
        self.assertEqual(result.returncode, 0, "%s: %s" % (" ".join(argv), result.stderr))
        return result

    def objtool(self, *args, cwd=None):
        return self.run_tool([OBJTOOL] + list(args), cwd=cwd)

    def rows(self, cwd=None):
        """The history's rows, newest first: (reason, entry name)."""
        listing = self.objtool("history", "--plain", cwd=cwd).stdout.splitlines()[1:]
        found = []
        for line in listing:
            fields = re.match(r"^\s*\d+  \S+ \S+  (%s) .* (\S+)$" % REASONS, line)
            self.assertIsNotNone(fields, line)
            found.append((fields.group(1), fields.group(2)))
        return found

    def wait_for_unsaved(self, besides=()):
        """The name of an unsaved entry of the history other than `besides`,
        once there."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            names = [name for reason, name in self.rows()
                     if reason == "unsaved" and name not in besides]
            if names:
                return names[0]
            time.sleep(0.05)
        self.fail("no new unsaved entry: %s" % self.rows())

    def sheets(self, stores):
        """PNG sheets of the stores (lists of three pictures), by objtool export."""
        folder = tempfile.mkdtemp(prefix="sheets.", dir=self.home)
        paths = []
        for number, pictures in enumerate(stores):
            store = os.path.join(folder, "objects-%d" % number)
            with open(store, "wb") as f:
                f.write(store_text(pictures))
            paths.append(store + ".png")
            self.objtool("export", store, "-o", paths[-1])
        return paths

    def store(self):
        with open(os.path.join(self.work, "objects"), "rb") as f:
            return f.read()


class TwoEditorsTest(RetentionCase):

    def test_another_writers_101_saves_leave_a_killed_editors_picture(self):
        self.start(store_text([WALL, FLOOR, PLAYER]))
        first = self.app
        self.click(*NEW_OBJECT, mouse_then=EDITOR_MOUSE)
        self.click(*cell_at(1, 0))
        self.move(*BESIDE_CANVAS)
        painted = [0] * CELLS
        painted[cell_index(1, 0)] = WHITE
        own = self.wait_for_unsaved()

        # a second editor in the same folder paints too
        self.session.start([self.objedit], self.work)
        for x, y in (NEW_OBJECT, cell_at(4, 6)):
            self.session.click(x, y)
            time.sleep(0.2)
        other = self.wait_for_unsaved(besides=[own])

        sheets = self.sheets([[FLOOR, PLAYER, WALL], [PLAYER, WALL, FLOOR]])
        for number in range(101):
            self.objtool("import", "all", sheets[number % 2])
        saves = [name for reason, name in self.rows() if reason == "before save"]
        self.assertEqual(len(saves), 100, "the saves keep their newest 100")

        first.kill()
        names = [name for _, name in self.rows()]
        self.assertIn(own, names)
        self.assertIn(other, names)
        self.objtool("restore", own[:23], "--kind", "wall")
        self.assertEqual(self.store(), store_text([painted, PLAYER, WALL]))


class RebaseTest(RetentionCase):

    def git(self, *args):
        return self.run_tool(["git"] + list(args), env=self.git_env)

    def commit(self, pictures, message):
        with open(os.path.join(self.work, "objects"), "wb") as f:
            f.write(store_text(pictures))
        self.git("commit", "-q", "-a", "-m", message)

    def test_a_rebase_of_110_commits_leaves_the_saves_kept_before_it(self):
        # git runs objtool as the merge driver, found on the PATH
        self.git_env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.com",
                            GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.com",
                            GIT_CONFIG_NOSYSTEM="1",
                            PATH=os.path.dirname(os.path.abspath(OBJTOOL)) + os.pathsep +
                            os.environ["PATH"])
        self.git("init", "-q", "-b", "main")
        with open(os.path.join(self.work, "objects"), "wb") as f:
            f.write(store_text([WALL, FLOOR, PLAYER]))
        self.run_tool(["sh", "-c", "objtool git-setup --write"], env=self.git_env)
        self.git("add", "objects", ".gitattributes")
        self.git("commit", "-q", "-m", "pictures")

        # a branch of 110 commits, each a cell of the floor
        self.git("checkout", "-q", "-b", "floor")
        floor = list(FLOOR)
        for number in range(110):
            floor[number] = (floor[number] + 1) % 16
            self.commit([WALL, floor, PLAYER], "floor cell %d" % number)

        # on main, four saves of the wall, each keeping the store before it
        self.git("checkout", "-q", "main")
        walls = [[(value + n) % 16 for value in WALL] for n in range(1, 5)]
        sheets = self.sheets([[wall, FLOOR, PLAYER] for wall in walls])
        kept = [self.store()]
        for sheet in sheets:
            self.objtool("import", "all", sheet)
            kept.append(self.store())
        self.git("commit", "-q", "-a", "-m", "walls")
        saves = [name for reason, name in self.rows() if reason == "before save"]
        self.assertEqual(len(saves), 4)

        # the floor's commits replayed on the new wall: one merge each
        self.git("checkout", "-q", "floor")
        self.git("rebase", "-q", "main")
        self.assertEqual(self.store(), store_text([walls[-1], floor, PLAYER]))
        rows = self.rows()
        self.assertEqual([name for reason, name in rows if reason == "before save"], saves)
        merges = [name for reason, name in rows if reason == "before merge"]
        self.assertGreater(len(merges), 0, rows)
        self.assertLessEqual(len(merges), 100, "the merges keep their newest 100")
        # the oldest save is the store before the first: its restore gives it back
        self.objtool("restore", saves[-1][:23])
        self.assertEqual(self.store(), kept[0])


if __name__ == "__main__":
    OBJTOOL = sys.argv.pop(3) if len(sys.argv) > 3 else sys.exit(__doc__)
    main(sys.argv)
