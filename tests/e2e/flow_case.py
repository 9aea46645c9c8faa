"""What the whole-flow window tests share: a fresh Xvfb and working folder
for each test, input recorded as the headless steps it stands for, and
readers for the pictures on the screen and in the store.

Each input is followed by a wait for the exact screen the headless backend
leaves after the same steps, so a failure names the first step that went
wrong and leaves actual.ppm and expected.ppm behind.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
from x11_session import (SCREEN_HEIGHT, SCREEN_WIDTH, SessionError, X11Session, colours_in,
                         headless_screen, load_palette, write_ppm)

COLUMNS, ROWS = 16, 12
CELLS = COLUMNS * ROWS
KINDS = ("wall", "floor", "player")

# the editor's canvas: cell (c, r) has its 4 x 4 interior here
CANVAS_X, CANVAS_Y, CELL_PITCH = 280, 288, 5
# the open dialog's previews, one per kind, left to right
PREVIEW_X = (160, 280, 400)
PREVIEW_Y = 288

WAIT = 20  # seconds for a screen or an exit, room for the sanitizer build under load


def put_env(name, value):
    """Sets an environment variable, or removes it for None."""
    if value is None:
        os.environ.pop(name, None)
    else:
        os.environ[name] = value


def cell_index(column, row):
    """The place of cell (column, row) in a picture: column by column."""
    return column * ROWS + row


def store_text(pictures):
    """The store holding wall, floor and player: one integer a line."""
    assert len(pictures) == 3 and all(len(p) == CELLS for p in pictures)
    return "".join("%d\n" % value for picture in pictures for value in picture).encode()


def solid(screen, x, y, x2, y2, what):
    """The one colour of the rectangle (x, y)-(x2, y2), corners included."""
    found = colours_in(screen, x, y, x2, y2)
    if len(found) != 1:
        raise AssertionError("%s is not one colour: %s" % (what, sorted(found)))
    return found.pop()


def canvas_cells(screen):
    """The picture the editor's canvas shows, read from the cell interiors."""
    picture = [None] * CELLS
    for c in range(COLUMNS):
        for r in range(ROWS):
            x = CANVAS_X + CELL_PITCH * c + 1
            y = CANVAS_Y + CELL_PITCH * r + 1
            picture[cell_index(c, r)] = solid(screen, x, y, x + 3, y + 3,
                                              "canvas cell (%d, %d)" % (c, r))
    return picture


def preview_cells(screen, x0):
    """The picture a preview at x0 shows: 5 x 5 squares without a grid, the
    last column and the last row one pixel larger."""
    picture = [None] * CELLS
    for c in range(COLUMNS):
        for r in range(ROWS):
            x = x0 + CELL_PITCH * c
            y = PREVIEW_Y + CELL_PITCH * r
            x2 = x + 4 + (c == COLUMNS - 1)
            y2 = y + 4 + (r == ROWS - 1)
            picture[cell_index(c, r)] = solid(screen, x, y, x2, y2,
                                              "preview at %d, cell (%d, %d)" % (x0, c, r))
    return picture


class FlowCase(unittest.TestCase):
    """objedit in an X server of its own, in a fresh working folder. The
    program paths are set by the script that runs the tests."""

    objedit = None
    headless_frame = None

    @classmethod
    def setUpClass(cls):
        cls.palette = load_palette(cls.headless_frame)

    def setUp(self):
        self.session = X11Session(self.palette)
        self.addCleanup(self.session.close)
        self.work = tempfile.mkdtemp(prefix="objedit_e2e.")
        self.addCleanup(shutil.rmtree, self.work, True)
        # the headless runs' folder, holding the same store
        self.scratch = tempfile.mkdtemp(prefix="objedit_e2e_ref.")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.steps = []
        self.app = None
        # the histories that saves keep go to a home of the test's own
        self.home = tempfile.mkdtemp(prefix="objedit_e2e_home.")
        self.addCleanup(shutil.rmtree, self.home, True)
        for name, value in (("HOME", self.home),
                            ("XDG_STATE_HOME", os.path.join(self.home, ".local", "state"))):
            self.addCleanup(put_env, name, os.environ.get(name))
            os.environ[name] = value

    # -------------------------------------------------------------- running

    def start(self, store=None, args=(), title=None):
        """Starts objedit over `store` (bytes, or None for no store), with
        `args` after its name, and waits for the menu in the window named
        `title` (None: objedit's title for ./objects)."""
        if store is not None:
            for folder in (self.work, self.scratch):
                with open(os.path.join(folder, "objects"), "wb") as f:
                    f.write(store)
        self.session.window_name = title
        self.app = self.session.start([self.objedit] + list(args), self.work)
        return self.expect()

    def expect(self, *steps, leave_out=None):
        """Adds the headless steps that the last input stands for and waits
        until the window shows what the headless run shows after all steps
        so far; returns that screen. `leave_out` (x, y, x2, y2) is a
        rectangle whose pixels are not compared."""
        self.steps.extend(steps)
        expected = headless_screen(self.headless_frame, self.steps, self.scratch)
        failures = os.path.join(tempfile.gettempdir(), "objedit_e2e_failures", self.id())
        try:
            if leave_out is None:
                return self.session.wait_for_screen(expected, timeout=WAIT, failures_dir=failures)
            return self._wait_for_screen_outside(expected, leave_out, failures)
        except SessionError as error:
            raise AssertionError("after %s: %s" % (" ".join(self.steps), error)) from None

    def _wait_for_screen_outside(self, expected, box, failures_dir):
        x, y, x2, y2 = box
        compared = [i for i in range(SCREEN_WIDTH * SCREEN_HEIGHT)
                    if not (x <= i % SCREEN_WIDTH <= x2 and y <= i // SCREEN_WIDTH <= y2)]
        want = self.session.canonical(expected)
        deadline = time.monotonic() + WAIT
        got = None
        while True:
            try:
                got = self.session.screen()
            except SessionError:
                got = None  # a frame in the making
            if got is not None and all(got[i] == want[i] for i in compared):
                return got
            if time.monotonic() > deadline:
                break
            time.sleep(0.03)
        if got is None:
            got = self.session.screen()  # raise the reason
        wrong = [i for i in compared if got[i] != want[i]]
        os.makedirs(failures_dir, exist_ok=True)
        for name, screen in (("actual.ppm", got), ("expected.ppm", want)):
            write_ppm(os.path.join(failures_dir, name),
                      [[self.palette[screen[row * SCREEN_WIDTH + col]] for col in range(SCREEN_WIDTH)]
                       for row in range(SCREEN_HEIGHT)])
        raise SessionError("window differs outside (%d, %d)-(%d, %d) in %d pixels; first at "
                           "(%d, %d); images in %s" % (x, y, x2, y2, len(wrong),
                                                       wrong[0] % SCREEN_WIDTH,
                                                       wrong[0] // SCREEN_WIDTH, failures_dir))

    # -------------------------------------------------------------- input

    def move(self, x, y):
        self.session.move(x, y)
        return self.expect("move:%d,%d" % (x, y))

    def click(self, x, y, mouse_then=None):
        """A quick click at (x, y): its motion, press and release, three events.
        When the press opens a screen that puts the mouse at `mouse_then`,
        the release is sent once that screen shows, as a hand's comes: it is
        seen where the mouse was put. Sent at once, it could come before the
        move (and be seen at (x, y), since the move moves no event waiting)
        or after it."""
        if mouse_then is None:
            self.session.click(x, y)
            return self.expect("move:%d,%d" % (x, y), "press:%d,%d" % (x, y),
                               "move:%d,%d" % (x, y))
        self.session.move(x, y)
        self.session.press()
        self.expect("move:%d,%d" % (x, y), "press:%d,%d" % (x, y))
        self.session.release()
        return self.expect("move:%d,%d" % mouse_then)

    def key_to_save_dialog(self, mouse):
        """A key in the editor, with the mouse at `mouse`, and a wait for the
        save dialog; the pointer that it draws there on its first pass is
        left out (its own test checks it), so that later input waits for the
        dialog without depending on that."""
        self.session.key("a")
        x, y = mouse
        return self.expect("key", "idle", leave_out=(x - 3, y - 3, x + 3, y + 3))

    # -------------------------------------------------------------- ending

    def assert_saved_and_ended(self, want_store):
        """Status 0, nothing written on either stream, and the working folder
        holding just the store, byte for byte."""
        status = self.app.wait_exit(timeout=WAIT)
        self.assertEqual(status, 0, self.app.stderr())
        self.assertEqual(self.app.stderr(), "")
        self.assertEqual(self.app.stdout(), "")
        self.assertEqual(os.listdir(self.work), ["objects"])
        with open(os.path.join(self.work, "objects"), "rb") as f:
            got = f.read()
        if got != want_store:
            got_lines, want_lines = got.split(b"\n"), want_store.split(b"\n")
            wrong = [i + 1 for i in range(min(len(got_lines), len(want_lines)))
                     if got_lines[i] != want_lines[i]]
            self.fail("objects: %d bytes, want %d; lines that differ: %s"
                      % (len(got), len(want_store), wrong[:20]))


def main(argv):
    """Runs the tests of the calling script: SCRIPT OBJEDIT HEADLESS_FRAME [unittest args]."""
    if len(argv) < 3:
        sys.exit("usage: %s OBJEDIT HEADLESS_FRAME [unittest args]" % argv[0])
    FlowCase.objedit = os.path.abspath(argv[1])
    FlowCase.headless_frame = os.path.abspath(argv[2])
    unittest.main(module="__main__", argv=[argv[0]] + argv[3:], verbosity=2)
