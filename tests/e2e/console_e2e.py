#!/usr/bin/env python3
"""objedit full screen on a bare Linux console, no X: booted in a QEMU
virtual machine (scripts/console-vm) and driven over its monitor.

    console_e2e.py OBJEDIT HEADLESS_FRAME [unittest args]

Each screendump is compared pixel for pixel with the screen that the
headless backend leaves after the same input (HEADLESS_FRAME). The mouse is
QEMU's PS/2 mouse, which moves by relative counts: the test keeps where the
pointer is and moves by the difference.

Exits with 77 (skipped) when the machine cannot be had here: no QEMU, no
static busybox or no kernel package.
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest
from importlib.machinery import SourceFileLoader

sys.dont_write_bytecode = True  # keep the source tree clean
from x11_session import (SCREEN_HEIGHT, SCREEN_WIDTH, colours_in, headless_screen, load_palette,
                         region, write_ppm)


def stamps_named(text):
    """The text with each history entry's stamp, which the hints print, as
    STAMP."""
    return re.sub(r"\d{8}T\d{6}\.\d{6}Z", "STAMP", text)


HERE = os.path.dirname(os.path.abspath(__file__))
console_vm = SourceFileLoader(
    "console_vm", os.path.join(HERE, "..", "..", "scripts", "console-vm")).load_module()

OBJEDIT = None
HEADLESS_FRAME = None
IMAGE = None  # (kernel, initramfs)

BLACK, BLUE, RED, LIGHT_BLUE, WHITE = 0, 1, 4, 9, 15
EXIT = (280, 210, 311, 217)           # the cells of "Exit" in the main menu
NEW_OBJECT = (260, 150, 339, 157)
MENU_MOUSE = (300, 240)               # where the main menu puts the mouse
EDITOR_MOUSE = (320, 240)             # where the editor puts it
# seconds for a screen or an exit under TCG on a quiet machine; each wait
# is stretched by how many times slower than that the machine booted
WAIT = 60
TIMINGS = []  # (what, seconds), printed at the end


class ConsoleCase(unittest.TestCase):
    """One boot of the machine running CASE, objedit started as the user
    "player" (in the groups video and input) once the console shows."""

    CASE = None

    @classmethod
    def setUpClass(cls):
        cls.palette = load_palette(HEADLESS_FRAME)
        cls.index_of = {}
        for index, rgb in enumerate(cls.palette):
            cls.index_of.setdefault(rgb, index)

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="objedit_console_ref.")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.vm = console_vm.VirtualMachine(*IMAGE, self.CASE)
        self.addCleanup(self.vm.close)
        self.steps = []
        self.mouse = MENU_MOUSE

    # -------------------------------------------------------------- screens

    def dump(self):
        """(width, height, rgb bytes) of the VGA now."""
        return self.vm.screendump()

    def screen_of(self, rgb):
        """The screen as palette indices, or None when a pixel is no palette colour."""
        out = bytearray(SCREEN_WIDTH * SCREEN_HEIGHT)
        for i in range(SCREEN_WIDTH * SCREEN_HEIGHT):
            index = self.index_of.get(tuple(rgb[3 * i:3 * i + 3]))
            if index is None:
                return None
            out[i] = index
        return bytes(out)

    def expect(self, *steps, leave_out=None):
        """Adds the headless steps the last input stands for and waits until
        the console shows, at 640 x 480, what the headless run shows after
        all steps so far; returns that screen. Pixels inside `leave_out`
        (x, y, x2, y2) are not compared."""
        self.steps.extend(steps)
        expected = headless_screen(HEADLESS_FRAME, self.steps, self.scratch)
        want = bytes(self.index_of[self.palette[i]] for i in expected)
        compared = range(len(want))
        if leave_out:
            x, y, x2, y2 = leave_out
            compared = [i for i in compared if not (x <= i % SCREEN_WIDTH <= x2 and
                                                    y <= i // SCREEN_WIDTH <= y2)]
        deadline = time.monotonic() + self.vm.scaled(WAIT)
        while True:
            width, height, rgb = self.dump()
            got = self.screen_of(rgb) if (width, height) == (SCREEN_WIDTH, SCREEN_HEIGHT) else None
            if got is not None and all(got[i] == want[i] for i in compared):
                return got
            if time.monotonic() > deadline:
                break
            time.sleep(0.3)
        folder = os.path.join(tempfile.gettempdir(), "objedit_console_failures", self.id())
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "actual.ppm"), "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)
        write_ppm(os.path.join(folder, "expected.ppm"),
                  [[self.palette[want[y * SCREEN_WIDTH + x]] for x in range(SCREEN_WIDTH)]
                   for y in range(SCREEN_HEIGHT)])
        if got is None:
            detail = "the console shows %d x %d, or colours outside the palette" % (width, height)
        else:
            wrong = [i for i in compared if got[i] != want[i]]
            detail = "%d pixels differ; first at (%d, %d): colour %d, want %d" % (
                len(wrong), wrong[0] % SCREEN_WIDTH, wrong[0] // SCREEN_WIDTH,
                got[wrong[0]], want[wrong[0]])
        self.fail("after %s: %s; images in %s" % (" ".join(self.steps) or "start", detail, folder))

    def start(self):
        """Waits for the console, keeps its picture, starts objedit and waits
        for the main menu. Returns the console's picture."""
        self.vm.wait_for_console()
        TIMINGS.append(("%s: boot to console" % self.CASE, self.vm.booted))
        console = self.dump()
        self.vm.sendkey("ret")
        self.vm.wait_for_serial(r"^@@RUN ", self.vm.scaled(60))
        started = time.monotonic()
        self.expect()
        TIMINGS.append(("%s: boot to menu" % self.CASE, time.monotonic() - self.vm.started))
        TIMINGS.append(("%s: start to menu" % self.CASE, time.monotonic() - started))
        return console

    # -------------------------------------------------------------- input

    def move_to(self, x, y):
        self.vm.mouse_move(x - self.mouse[0], y - self.mouse[1])
        self.mouse = (x, y)

    def move(self, x, y):
        self.move_to(x, y)
        return self.expect("move:%d,%d" % (x, y))

    def click(self, x, y, mouse_then=None):
        """Moves to (x, y), presses, waits for the screen the press leaves
        and releases: a press that went missing fails here rather than
        looking like a click that changed nothing. A press that opens a
        screen putting the mouse at `mouse_then` leaves that screen before
        any event of its own; the release that follows is seen there."""
        self.move_to(x, y)
        self.vm.mouse_button(True)
        self.expect("move:%d,%d" % (x, y), "press:%d,%d" % (x, y))
        self.vm.mouse_button(False)
        if mouse_then is None:
            return self.expect("move:%d,%d" % (x, y))
        self.mouse = mouse_then
        return self.expect("move:%d,%d" % mouse_then)

    # -------------------------------------------------------------- checks

    def assert_text(self, screen, cells, colour):
        """The text's cells hold only its colour and black, leaving out the
        pointer's 7 x 7 square."""
        x, y, x2, y2 = cells
        px, py = self.mouse
        found = {screen[yy * SCREEN_WIDTH + xx] for yy in range(y, y2 + 1)
                 for xx in range(x, x2 + 1) if abs(xx - px) > 3 or abs(yy - py) > 3}
        self.assertEqual(found, {BLACK, colour},
                         "\n".join(region(screen, x, y, x2 - x + 1, y2 - y + 1)))

    def assert_other_terminal(self):
        """The second terminal shows: the console's own mode, its line of text."""
        deadline = time.monotonic() + self.vm.scaled(WAIT)
        while True:
            width, height, rgb = self.dump()
            if (width, height) != (SCREEN_WIDTH, SCREEN_HEIGHT) and \
                    len(set(rgb[:16 * width * 3])) > 1:
                return
            if time.monotonic() > deadline:
                self.fail("the other terminal does not show: %d x %d" % (width, height))
            time.sleep(0.3)

    def assert_console_back(self, console):
        """The console's own mode again, its first text line as before."""
        width, height, rgb = console
        deadline = time.monotonic() + self.vm.scaled(30)
        while True:
            now = self.dump()
            # the first 16 rows: the line written before objedit started;
            # the cursor blinks on the line below
            if now[:2] == (width, height) and now[2][:16 * width * 3] == rgb[:16 * width * 3]:
                break
            if time.monotonic() > deadline:
                self.fail("the console is not back: %d x %d, want %d x %d with its text"
                          % (now[0], now[1], width, height))
            time.sleep(0.3)
        self.assertNotEqual((width, height), (SCREEN_WIDTH, SCREEN_HEIGHT))
        self.assertGreater(len(set(rgb[:16 * width * 3])), 1, "the console showed no text")


class MainMenuTest(ConsoleCase):
    CASE = "menu"

    def test_menu_pointing_and_exit_give_the_console_back(self):
        console = self.start()
        screen = self.expect()
        self.assert_text(screen, EXIT, WHITE)
        self.assert_text(screen, NEW_OBJECT, WHITE)

        screen = self.move(290, 212)
        self.assert_text(screen, EXIT, RED)
        self.assert_text(screen, NEW_OBJECT, WHITE)

        self.move_to(292, 213)
        self.vm.mouse_button(True)
        self.vm.mouse_button(False)
        status, err, store, files, typed = self.vm.report("menu", self.vm.scaled(WAIT))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(typed, "")
        self.assertIsNone(store)
        self.assertEqual(files, [], "objedit left files behind")
        self.assert_console_back(console)
        TIMINGS.append(("menu: whole run", time.monotonic() - self.vm.started))


class EditorTest(ConsoleCase):
    CASE = "editor"

    def test_cell_painted_and_saved_as_wall_is_the_worked_example(self):
        self.start()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.click(360, 25)                            # the red palette button
        self.click(287, 290)                           # cell (1, 0)
        self.move(275, 300)                            # beside the canvas
        self.vm.sendkey("a")
        # the save dialog; its pointer on the first pass is left out
        self.expect("key", "idle", leave_out=(272, 297, 278, 303))
        self.move_to(250, 245)                         # the wall button
        self.vm.mouse_button(True)                     # saves at the press and ends
        self.vm.mouse_button(False)

        status, err, store, files, typed = self.vm.report("editor", self.vm.scaled(WAIT))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(typed, "", "the key typed in the editor reached the shell")
        # the history's folder, where the picture was kept while it was edited
        self.assertEqual(files, [".local", "objects"])
        lines = ["0"] * 576
        lines[12] = "4"  # line 13: wall, column 1, row 0
        want = "".join(line + "\n" for line in lines).encode()
        self.assertEqual(len(want), 1152)
        self.assertEqual(store, want)
        TIMINGS.append(("editor: whole run", time.monotonic() - self.vm.started))


class SignalCase(ConsoleCase):
    """SIGTERM, sent by the machine's own shell: objedit ends with 143 and
    one line, the console's text is back, and a line typed afterwards
    reaches the shell on that terminal."""

    def ended_and_typed_after(self, console):
        # typed once objedit has ended and the shell holds the terminal open
        self.vm.wait_for_serial(r"^@@READING %s$" % self.CASE, self.vm.scaled(WAIT))
        for key in ("h", "i", "ret"):
            self.vm.sendkey(key)
        status, err, store, files, typed = self.vm.report(self.CASE, self.vm.scaled(WAIT))
        self.assertEqual(typed, "6869", "the keyboard is given back: 'hi' reached the shell")
        self.assert_console_back(console)
        return status, err, store, files


class SignalAtMenuTest(SignalCase):
    CASE = "term_menu"

    def test_sigterm_at_the_menu_gives_the_keyboard_back(self):
        self.vm.wait_for_console()
        console = self.dump()
        self.vm.sendkey("ret")
        status, err, store, files = self.ended_and_typed_after(console)
        self.assertEqual((status, err), (143, "objedit: ended by SIGTERM\n"))
        self.assertIsNone(store)


class SignalInEditorTest(SignalCase):
    CASE = "term_editor"

    def test_sigterm_in_the_editor_keeps_the_picture(self):
        console = self.start()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        # cell (1, 0), white; the release keeps it and the shell's SIGTERM
        # follows, so the screen after the release is not waited for
        self.move_to(287, 290)
        self.vm.mouse_button(True)
        self.expect("move:287,290", "press:287,290")
        self.vm.mouse_button(False)
        status, err, store, files = self.ended_and_typed_after(console)
        self.assertEqual(status, 143)
        self.assertEqual(stamps_named(err), "objedit: ended by SIGTERM; the picture was not saved; it is kept in "
                              "the history: objtool restore STAMP --kind KIND puts it back\n")
        self.assertIsNone(store)


class SwitchTest(ConsoleCase):
    """Another virtual terminal while the editor runs: objedit gives up the
    screen and its input there, and shows the editor exactly as it was on
    the way back; a switch by another program (chvt) and by the keys."""

    CASE = "switch"

    def act_elsewhere(self):
        """Types, moves and clicks on the other terminal: none of it may
        reach objedit (the pointer is not where this test keeps it)."""
        for key in ("a", "ret", "esc"):
            self.vm.sendkey(key)
        self.vm.mouse_move(-40, 30)
        self.vm.mouse_button(True)
        self.vm.mouse_button(False)

    def test_switching_terminals_gives_the_screen_up_and_back_exactly(self):
        self.start()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.click(360, 25)                            # the red palette button
        # cell (1, 0); once its release is kept the machine runs chvt 2,
        # so the screen after the release shows only on the way back
        self.move_to(287, 290)
        self.vm.mouse_button(True)
        self.expect("move:287,290", "press:287,290")
        self.vm.mouse_button(False)
        self.steps.append("move:287,290")
        chvt = self.vm.wait_for_serial(r"^@@CHVT (\d+)$", self.vm.scaled(WAIT))
        self.assertEqual(chvt.group(1), "0")
        self.assert_other_terminal()
        self.act_elsewhere()
        back = time.monotonic()
        self.vm.sendkey("ctrl-alt-f1")
        self.expect()                                  # the editor as it was
        TIMINGS.append(("switch: Ctrl+Alt+F1 to the editor shown", time.monotonic() - back))

        # the same by the keys, from inside the editor
        self.click(292, 290)                           # cell (2, 0)
        self.vm.sendkey("ctrl-alt-f2")
        self.assert_other_terminal()
        self.act_elsewhere()
        self.vm.sendkey("ctrl-alt-f1")
        self.expect()

        self.move(275, 300)                            # beside the canvas
        self.vm.sendkey("a")
        self.expect("key", "idle", leave_out=(272, 297, 278, 303))
        self.move_to(250, 245)                         # the wall button
        self.vm.mouse_button(True)
        self.vm.mouse_button(False)
        status, err, store, files, typed = self.vm.report(self.CASE, self.vm.scaled(WAIT))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(typed, "", "a key typed on either terminal reached the shell")
        lines = ["0"] * 576
        lines[12] = lines[24] = "4"  # wall: columns 1 and 2 of row 0
        self.assertEqual(store, "".join(line + "\n" for line in lines).encode())
        TIMINGS.append(("switch: whole run", time.monotonic() - self.vm.started))


class SignalWhileAwayTest(SignalCase):
    """SIGTERM while another terminal is shown: the picture is kept, and
    objedit's terminal, shown again by the keys, has its text and its
    keyboard back and switches as the kernel's own again."""

    CASE = "term_away"

    def test_sigterm_while_away_keeps_the_picture_and_the_terminal(self):
        console = self.start()
        self.click(300, 152, mouse_then=EDITOR_MOUSE)  # "New Object"
        self.move_to(287, 290)                         # cell (1, 0), white
        self.vm.mouse_button(True)
        self.expect("move:287,290", "press:287,290")
        self.vm.mouse_button(False)
        chvt = self.vm.wait_for_serial(r"^@@CHVT (\d+)$", self.vm.scaled(WAIT))
        self.assertEqual(chvt.group(1), "0")
        self.assert_other_terminal()
        self.vm.wait_for_serial(r"^@@STATUS %s \d+$" % self.CASE, self.vm.scaled(WAIT))
        self.vm.sendkey("ctrl-alt-f1")
        # the kernel switches after the keys that ask it: typed before the
        # switch, the line would go to the other terminal
        self.assert_console_back(console)
        status, err, store, files = self.ended_and_typed_after(console)
        self.assertEqual(status, 143)
        self.assertEqual(stamps_named(err), "objedit: ended by SIGTERM; the picture was not saved; it is kept in "
                              "the history: objtool restore STAMP --kind KIND puts it back\n")
        self.assertIsNone(store)


class RefusalTest(unittest.TestCase):
    """A user who may not read the input devices, and one who may not use
    the graphics card either: one line, status 1, the console untouched."""

    def test_refusals(self):
        with console_vm.VirtualMachine(*IMAGE, "refusals") as vm:
            cases = [("no_input", 'join the group "input"'),
                     ("no_dri", 'join the group "video"')]
            for name, advice in cases:
                with self.subTest(name):
                    status, err, store, files, _ = vm.report(name, console_vm.BOOT_TIMEOUT)
                    self.assertEqual(status, 1, err)
                    lines = err.splitlines(keepends=True)
                    self.assertEqual(len(lines), 1, err)
                    self.assertTrue(lines[0].startswith("objedit: "), err)
                    self.assertIn(advice, lines[0])
                    self.assertTrue(lines[0].endswith("\n"))
                    self.assertEqual(files, [])
            vm.wait_for_serial(r"^@@DONE$", 30)
            width, height, _ = vm.screendump()
            self.assertNotEqual((width, height), (SCREEN_WIDTH, SCREEN_HEIGHT),
                                "the screen was taken")
            TIMINGS.append(("refusals: whole boot", time.monotonic() - vm.started))


def main(argv):
    global OBJEDIT, HEADLESS_FRAME, IMAGE
    if len(argv) < 3:
        sys.exit("usage: console_e2e.py OBJEDIT HEADLESS_FRAME [unittest args]")
    OBJEDIT = os.path.abspath(argv[1])
    HEADLESS_FRAME = os.path.abspath(argv[2])
    started = time.monotonic()
    try:
        IMAGE = console_vm.build_image(OBJEDIT)
    except console_vm.Unavailable as error:
        print("SKIP: the console test needs a virtual machine: %s" % error)
        return console_vm.SKIP
    TIMINGS.append(("image", time.monotonic() - started))
    program = unittest.main(argv=[argv[0]] + argv[3:], verbosity=2, exit=False)
    for what, seconds in TIMINGS:
        print("timing: %s %.1fs" % (what, seconds))
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
