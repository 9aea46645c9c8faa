#!/usr/bin/env python3
"""objedit's main menu in a real X window: start-up, highlighting, the ways
out, scaling and the failure without a display.

    main_menu_e2e.py OBJEDIT HEADLESS_FRAME

Each window screenshot is compared pixel for pixel with the screen that the
headless backend leaves after the same input (HEADLESS_FRAME), and checked
against the palette colours the menu is made of.
"""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
from x11_session import (SCREEN_HEIGHT, SCREEN_WIDTH, FocusHolder, SessionError, X11Session,
                         colours_in, headless_screen, load_palette, pixel, region,
                         run_without_display, write_xauthority)

OBJEDIT = None
HEADLESS_FRAME = None

BLACK, RED, WHITE = 0, 4, 15

# the character cells of the menu's texts
BANNER = (0, 5, 71, 12)
NEW_OBJECT = (260, 150, 339, 157)
OPEN_OBJECT = (257, 180, 344, 187)
EXIT = (280, 210, 311, 217)

# the pointer at (300, 240): a ring of radius 3 and its centre
POINTER_AT_300_240 = [
    "00fff00",
    "0f000f0",
    "f00000f",
    "f00f00f",
    "f00000f",
    "0f000f0",
    "00fff00",
]


class MenuWindowCase(unittest.TestCase):
    """objedit started afresh for each test, on a display of DISPLAY_SIZE."""

    DISPLAY_SIZE = (1024, 768)

    @classmethod
    def setUpClass(cls):
        cls.palette = load_palette(HEADLESS_FRAME)
        cls.session = X11Session(cls.palette, *cls.DISPLAY_SIZE)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="objedit_e2e.")
        self.scratch = tempfile.mkdtemp(prefix="objedit_e2e_ref.")
        self.app = self.session.start([OBJEDIT], self.work)
        # input sent before the menu is up would meet the pointer being put
        # at (300, 240): wait for the first picture
        self.start_screen = self.expect_screen()

    def tearDown(self):
        self.app.kill()
        shutil.rmtree(self.work, ignore_errors=True)
        shutil.rmtree(self.scratch, ignore_errors=True)

    # -------------------------------------------------------------- helpers

    def expect_screen(self, *steps):
        """Waits until the window shows what the headless run shows after
        `steps`, and returns that screen."""
        expected = headless_screen(HEADLESS_FRAME, steps, self.scratch)
        failures = os.path.join(tempfile.gettempdir(), "objedit_e2e_failures", self.id())
        return self.session.wait_for_screen(expected, failures_dir=failures)

    def assert_text(self, screen, cells, colour, pointer=(300, 240)):
        """The text's cells hold only its colour and black, leaving out the
        7 x 7 square of the pointer drawn over them."""
        x, y, x2, y2 = cells
        px, py = pointer
        found = {pixel(screen, xx, yy) for yy in range(y, y2 + 1) for xx in range(x, x2 + 1)
                 if abs(xx - px) > 3 or abs(yy - py) > 3}
        self.assertEqual(found, {BLACK, colour},
                         "\n".join(region(screen, x, y, x2 - x + 1, y2 - y + 1)))

    def assert_ends_with_status_0(self):
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
        self.assertEqual(self.app.stderr(), "")
        self.assertEqual(os.listdir(self.work), [], "objedit left files behind")


class MainMenuTest(MenuWindowCase):

    def test_window_after_start_up(self):
        # the title says where the pictures go
        self.assertEqual(self.session.xdotool("getwindowname", self.session.window),
                         "objedit \u2014 %s/objects\n" % os.path.realpath(self.work))
        self.assertEqual(self.session.window_size(), (SCREEN_WIDTH, SCREEN_HEIGHT),
                         "a 1024 x 768 display fits scale 1 only")
        screen = self.start_screen
        self.assert_text(screen, BANNER, WHITE)
        self.assert_text(screen, NEW_OBJECT, WHITE)
        self.assert_text(screen, OPEN_OBJECT, WHITE)
        self.assert_text(screen, EXIT, WHITE)
        self.assertEqual(region(screen, 297, 237, 7, 7), POINTER_AT_300_240)
        # nothing else on the screen
        white = sum(1 for p in screen if p == WHITE)
        texts = sum(1 for (x, y, x2, y2) in (BANNER, NEW_OBJECT, OPEN_OBJECT, EXIT)
                    for yy in range(y, y2 + 1) for xx in range(x, x2 + 1)
                    if pixel(screen, xx, yy) == WHITE)
        self.assertEqual(white, texts + 17, "white outside the texts and the pointer")
        self.assertEqual(set(screen), {BLACK, WHITE})

    def test_entry_turns_red_while_the_pointer_is_in_its_hot_box(self):
        self.session.move(270, 152)
        screen = self.expect_screen("move:270,152")
        self.assert_text(screen, NEW_OBJECT, RED, (270, 152))
        self.assert_text(screen, OPEN_OBJECT, WHITE, (270, 152))
        self.assert_text(screen, EXIT, WHITE, (270, 152))
        self.assert_text(screen, BANNER, WHITE, (270, 152))
        # moving out makes it white again
        self.session.move(400, 300)
        screen = self.expect_screen("move:270,152", "move:400,300")
        self.assert_text(screen, NEW_OBJECT, WHITE, (400, 300))

    def test_hot_box_edges(self):
        # (position, the entry that is red there or None)
        cases = [
            ((257, 152), None), ((258, 152), NEW_OBJECT), ((342, 159), NEW_OBJECT),
            ((343, 152), None), ((300, 147), None), ((300, 160), None),
            ((255, 178), OPEN_OBJECT), ((344, 189), OPEN_OBJECT), ((254, 185), None),
            ((278, 208), EXIT), ((309, 219), EXIT), ((310, 212), None), ((311, 212), None),
        ]
        steps = []
        for (x, y), red in cases:
            with self.subTest(position=(x, y)):
                self.session.move(x, y)
                steps.append("move:%d,%d" % (x, y))
                screen = self.expect_screen(*steps)
                for entry in (NEW_OBJECT, OPEN_OBJECT, EXIT):
                    self.assert_text(screen, entry, RED if entry == red else WHITE, (x, y))

    def test_click_outside_every_box_changes_nothing_but_the_pointer(self):
        self.session.click(310, 212)  # on "Exit"'s text, right of its box
        self.expect_screen("move:310,212", "press:310,212", "move:310,212")
        self.assertTrue(self.app.running())
        self.session.key("q")
        self.assert_ends_with_status_0()

    def test_quick_click_on_exit_ends_with_status_0(self):
        # xdotool sends press and release together: the press must be seen
        self.session.click(290, 212)
        self.assert_ends_with_status_0()

    def test_press_held_on_exit_ends_with_status_0(self):
        self.session.move(300, 215)
        self.expect_screen("move:300,215")
        self.session.press()
        try:
            self.assert_ends_with_status_0()
        finally:
            self.session.release()

    def test_key_ends_with_status_0(self):
        self.session.key("a")
        self.assert_ends_with_status_0()

    def test_stop_signal_after_a_long_idle_ends_it(self):
        # the menu has long been asleep, with nothing that would wake it
        # but the signal itself
        time.sleep(1.5)
        self.assertTrue(self.app.running())
        os.kill(self.app.pid, signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(), 128 + signal.SIGTERM, self.app.stderr())
        self.assertEqual(self.app.stderr(), "objedit: ended by SIGTERM\n")
        self.assertEqual(os.listdir(self.work), [], "objedit left files behind")

    def test_modifier_alone_is_no_key(self):
        self.session.key("shift")
        self.session.key("ctrl")
        self.session.move(270, 152)  # the menu still runs: it answers the mouse
        self.expect_screen("move:270,152")
        self.assertTrue(self.app.running())
        self.session.key("Return")
        self.assert_ends_with_status_0()

    def test_window_larger_than_the_screen_letterboxes_and_maps_the_mouse_back(self):
        self.session.resize(700, 521)  # redrawn at once, centred
        self.assertEqual(self.session.scale_and_offset(), (1, 30, 20))
        self.expect_screen()
        self.session.move(270, 152)
        self.expect_screen("move:270,152")
        # over the letterbox the pointer goes to the nearest screen pixel
        self.session.move_window_pixel(3, 300)
        self.expect_screen("move:270,152", "move:0,280")
        self.session.move_window_pixel(699, 520)
        self.expect_screen("move:270,152", "move:0,280", "move:639,479")
        self.session.click(290, 212)
        self.assert_ends_with_status_0()

    def test_window_uncovered_is_drawn_again(self):
        self.session.move(270, 152)
        self.expect_screen("move:270,152")
        first = self.app
        # a second objedit opens in the same place, white menu on top; the
        # pointer leaving the first window for the corner moves its pointer
        # to the nearest screen pixel (0, 0)
        second = self.session.start([OBJEDIT], self.scratch)
        self.expect_screen()
        # the pointer leaves the second window; the first, covered, sees nothing
        self.session.move_root(5, 5)
        second.kill()
        self.session.window = first.window
        self.expect_screen("move:270,152", "move:0,0")
        self.assertTrue(first.running())


class KeyHeldAtStartTest(unittest.TestCase):
    """Return typed in a terminal starts objedit and is still down when the
    window manager gives objedit's window the keyboard: the server's repeats
    of that key then reach the window."""

    def test_key_held_from_before_is_no_key_until_pressed_again(self):
        palette = load_palette(HEADLESS_FRAME)
        work = tempfile.mkdtemp(prefix="objedit_e2e.")
        scratch = tempfile.mkdtemp(prefix="objedit_e2e_ref.")
        self.addCleanup(shutil.rmtree, work, True)
        self.addCleanup(shutil.rmtree, scratch, True)
        session = X11Session(palette)
        self.addCleanup(session.close)
        terminal = FocusHolder(session.display)
        self.addCleanup(terminal.close)
        session.key_down("Return")
        self.addCleanup(session.key_up, "Return")
        app = session.start([OBJEDIT], work)
        session.focus()
        # well past the server's repeat delay (660 ms), several repeats
        time.sleep(1.5)
        self.assertTrue(app.running(), "a key held from before ended the menu: "
                        + app.stderr())
        session.wait_for_screen(headless_screen(HEADLESS_FRAME, [], scratch))
        session.key_up("Return")
        time.sleep(0.2)
        self.assertTrue(app.running(), "the release of the held key ended the menu")
        session.key("a")
        self.assertEqual(app.wait_exit(), 0, app.stderr())
        self.assertEqual(app.stderr(), "")


class ScaledWindowTest(MenuWindowCase):
    # room for scale 2 but not 3
    DISPLAY_SIZE = (1400, 1100)

    def test_window_opens_at_the_largest_whole_scale_that_fits(self):
        self.assertEqual(self.session.window_size(), (1280, 960))
        self.session.move(270, 152)
        self.expect_screen("move:270,152")
        self.session.click(290, 212)
        self.assert_ends_with_status_0()

    def test_resized_window_keeps_scale_2_and_maps_the_mouse_back(self):
        # 10 pixels of letterbox left and right, 20 above and below
        self.session.resize(1300, 1000)
        self.assertEqual(self.session.scale_and_offset(), (2, 10, 20))
        self.expect_screen()
        self.session.move(344, 189)
        self.expect_screen("move:344,189")
        self.session.move_window_pixel(3, 500)
        self.expect_screen("move:344,189", "move:0,240")
        self.session.move_window_pixel(1299, 999)
        self.expect_screen("move:344,189", "move:0,240", "move:639,479")
        self.session.key("Escape")
        self.assert_ends_with_status_0()


class NoDisplayTest(unittest.TestCase):

    def check_fails_cleanly(self, env_changes):
        work = tempfile.mkdtemp(prefix="objedit_e2e.")
        try:
            status, out, err = run_without_display([OBJEDIT], work, env_changes)
            self.assertEqual(status, 1)
            self.assertEqual(out, "")
            lines = err.splitlines(keepends=True)
            self.assertEqual(len(lines), 1, err)
            self.assertTrue(lines[0].startswith("objedit: cannot open a window: "), err)
            self.assertTrue(lines[0].endswith("\n"))
            self.assertGreater(len(lines[0].strip()), len("objedit: cannot open a window:"),
                               "the reason is missing")
            self.assertEqual(os.listdir(work), [])
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_no_display_set(self):
        # X asked for by name: with nothing set objedit would go to the
        # console, and as root on a machine with a graphics card take it
        self.check_refused({"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": "x11"},
                           ["DISPLAY is not set"])

    def test_no_desktop_and_no_console_graphics(self):
        # the console's refusal, where the machine has no graphics card to
        # take (the console test covers a machine that has one)
        if any(os.path.exists(p) for p in ("/dev/dri/card0", "/dev/dri/card1")):
            self.skipTest("this machine has a graphics card; the console test covers it")
        self.check_fails_cleanly({"DISPLAY": None, "WAYLAND_DISPLAY": None,
                                  "SDL_VIDEODRIVER": None})

    def check_refused(self, env_changes, message_has):
        """Status 1 and one line on standard error holding each of
        `message_has`."""
        work = tempfile.mkdtemp(prefix="objedit_e2e.")
        try:
            status, out, err = run_without_display([OBJEDIT], work, env_changes)
            self.assertEqual(status, 1, err)
            self.assertEqual(out, "")
            self.assertEqual(len(err.splitlines()), 1, err)
            self.assertTrue(err.startswith("objedit: cannot open a window: "), err)
            for part in message_has:
                self.assertIn(part, err)
            self.assertNotIn("x11 not available", err)
            self.assertEqual(os.listdir(work), [])
            return err
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_driver_that_shows_nothing_is_refused(self):
        for driver, named in (("dummy", "dummy"), ("offscreen", "offscreen"),
                              ("x11,offscreen", "offscreen")):
            with self.subTest(driver=driver):
                self.check_refused({"SDL_VIDEODRIVER": driver, "DISPLAY": ":0",
                                    "WAYLAND_DISPLAY": None}, ['"%s"' % named, "shows no window"])

    def test_wrong_or_unreadable_xauthority_names_the_display_and_the_reason(self):
        folder = tempfile.mkdtemp(prefix="objedit_e2e_auth.")
        self.addCleanup(shutil.rmtree, folder, True)
        server_auth = os.path.join(folder, "server")
        # the server reads every cookie in its file, whatever display it names
        write_xauthority(server_auth, ":0", os.urandom(16))
        session = X11Session(load_palette(HEADLESS_FRAME), auth=server_auth)
        self.addCleanup(session.close)
        wrong = os.path.join(folder, "wrong")
        write_xauthority(wrong, session.display, os.urandom(16))
        cases = [("wrong cookie", wrong), ("no such file", os.path.join(folder, "missing")),
                 ("a folder, unreadable as a file", folder)]
        for name, path in cases:
            with self.subTest(case=name):
                # the server's own reason after the display's name
                err = self.check_refused({"DISPLAY": session.display, "XAUTHORITY": path,
                                          "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None},
                                         ["display " + session.display + ": "])
                reason = err.split("display " + session.display + ": ", 1)[1].strip()
                self.assertRegex(reason, "(?i)authori|cookie", err)
        # the server is set up right: the right cookie opens the window
        right = os.path.join(folder, "right")
        with open(server_auth, "rb") as f:
            cookie = f.read()[-16:]
        write_xauthority(right, session.display, cookie)
        work = tempfile.mkdtemp(prefix="objedit_e2e.")
        self.addCleanup(shutil.rmtree, work, True)
        session._auth = right
        app = session.start([OBJEDIT], work)
        session.key("a")
        self.assertEqual(app.wait_exit(), 0, app.stderr())

    def test_display_without_a_server(self):
        number = 99
        while os.path.exists("/tmp/.X11-unix/X%d" % number) or \
                os.path.exists("/tmp/.X%d-lock" % number):
            number += 1
        self.check_fails_cleanly({"DISPLAY": ":%d" % number, "WAYLAND_DISPLAY": None,
                                  "SDL_VIDEODRIVER": "x11"})


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: main_menu_e2e.py OBJEDIT HEADLESS_FRAME [unittest args]")
    OBJEDIT = os.path.abspath(sys.argv[1])
    HEADLESS_FRAME = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
