"""objedit on a store it is given, in a real window under Xvfb: `objedit
FILE` and `objedit FOLDER` save there and nowhere else, with the store in
the window's title; usage errors open no window; the desktop entry's Exec
line edits ~/objects from any folder, or the file it is given; a failed
save started that way waits in a message box until it is dismissed, and
from a terminal shows none.

    store_argument_e2e.py OBJEDIT HEADLESS_FRAME DESKTOP_ENTRY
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
from x11_session import TOOL_TIMEOUT


def stamps_named(text):
    """The text with each history entry's stamp, which the hints print, as
    STAMP."""
    return re.sub(r"\d{8}T\d{6}\.\d{6}Z", "STAMP", text)


RED = 4
RED_BUTTON_INSIDE = (360, 25)
EDITOR_MOUSE = (320, 240)
BESIDE_CANVAS = (275, 300)
WALL_BUTTON_INSIDE = (250, 245)
# what ./objects holds in these tests: nothing of it may change
BYSTANDER = b"1\n2\n3\n"

DESKTOP_ENTRY = None


def title_of(path):
    return "objedit \u2014 " + path


def desktop_argv(objedit, files):
    """The desktop entry's Exec line as a launcher runs it, with objedit's
    path for its program and `files` for %f (none: the field goes)."""
    with open(DESKTOP_ENTRY) as f:
        exec_line = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1)
    argv = []
    for word in shlex.split(exec_line):
        if word == "%f":
            argv += files
        else:
            argv.append(word)
    assert argv[0] == "objedit", exec_line
    return [objedit] + argv[1:]


class StoreByNameTest(FlowCase):

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.work, "objects"), "wb") as f:
            f.write(BYSTANDER)
        os.mkdir(os.path.join(self.work, "game"))

    def worked_example(self):
        """New Object, red in column 1, row 0, a key and "wall"; returns the
        store that saving it into an empty one gives."""
        self.click(300, 152, mouse_then=EDITOR_MOUSE)
        self.click(*RED_BUTTON_INSIDE)
        self.click(287, 290)
        self.move(*BESIDE_CANVAS)
        self.key_to_save_dialog(BESIDE_CANVAS)
        self.session.click(*WALL_BUTTON_INSIDE)
        painted = [0] * CELLS
        painted[cell_index(1, 0)] = RED
        return store_text([painted, [0] * CELLS, [0] * CELLS])

    def boxes(self):
        """The ids of the top-level windows named just "objedit": message
        boxes (objedit's own window names its store)."""
        listing = subprocess.run(["xwininfo", "-root", "-children"], env=self.session.env(),
                                 capture_output=True, timeout=TOOL_TIMEOUT,
                                 stdin=subprocess.DEVNULL).stdout.decode(errors="replace")
        return re.findall(r'^\s*(0x[0-9a-f]+) "objedit": \(', listing, re.M)

    def box_geometry(self, box):
        """(x, y, width, height) of a top-level window on the screen."""
        info = subprocess.run(["xwininfo", "-id", box], env=self.session.env(),
                              capture_output=True, timeout=TOOL_TIMEOUT,
                              stdin=subprocess.DEVNULL).stdout.decode(errors="replace")
        field = lambda name: int(re.search(r"^\s*%s:\s*(-?\d+)" % name, info, re.M).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def wait_for_box(self):
        deadline = time.monotonic() + WAIT
        while not self.boxes() and time.monotonic() < deadline:
            time.sleep(0.05)
        boxes = self.boxes()
        self.assertEqual(len(boxes), 1, "no message box")
        return boxes[0]

    def fail_every_save(self):
        """~/objects and ./objects both folders: every save of them fails;
        returns the line a failed save of ~/objects ends with."""
        os.mkdir(os.path.join(self.home, "objects"))
        os.remove(os.path.join(self.work, "objects"))
        os.mkdir(os.path.join(self.work, "objects"))
        return ("objedit: could not save the picture: %s: is a directory; it is kept in "
                "the history: objtool restore STAMP %s\n" % ((os.path.join(self.home, "objects"),) * 2))

    def assert_bystander_untouched(self):
        with open(os.path.join(self.work, "objects"), "rb") as f:
            self.assertEqual(f.read(), BYSTANDER, "./objects changed")

    def test_file_and_folder_name_the_store_that_is_saved(self):
        work = os.path.realpath(self.work)
        for arg, store in (("game/level.objects", "game/level.objects"),
                           ("game", "game/objects"),
                           (os.path.join(work, "game", "abs"), "game/abs")):
            with self.subTest(arg=arg):
                self.steps = []
                self.start(args=[arg], title=title_of(os.path.join(work, store)))
                want = self.worked_example()
                status = self.app.wait_exit(timeout=WAIT)
                self.assertEqual(status, 0, self.app.stderr())
                self.assertEqual(stamps_named(self.app.stderr()), "")
                with open(os.path.join(self.work, store), "rb") as f:
                    self.assertEqual(f.read(), want)
                self.assert_bystander_untouched()

    def test_folder_with_a_slash_names_its_objects_there_or_not(self):
        work = os.path.realpath(self.work)
        # there: saved in it
        self.start(args=["game/"], title=title_of(os.path.join(work, "game/objects")))
        want = self.worked_example()
        self.assertEqual(self.app.wait_exit(timeout=WAIT), 0, self.app.stderr())
        with open(os.path.join(self.work, "game", "objects"), "rb") as f:
            self.assertEqual(f.read(), want)
        # not there: the save says so and the picture is kept in its history
        self.steps = []
        self.start(args=["a/nothere/"], title=title_of(os.path.join(work, "a/nothere/objects")))
        self.worked_example()
        self.assertEqual(self.app.wait_exit(timeout=WAIT), 1)
        self.assertEqual(stamps_named(self.app.stderr()),
                         "objedit: could not save the picture: a/nothere/objects: could not open "
                         "its folder: No such file or directory; it is kept in the history: "
                         "objtool restore STAMP a/nothere/objects\n")
        histories = os.path.join(self.home, ".local", "state", "objedit", "history")
        kept = [name for folder in os.listdir(histories) if folder.startswith("objects-")
                for name in os.listdir(os.path.join(histories, folder))
                if name.endswith("-discarded-wall")]
        self.assertEqual(len(kept), 1, os.listdir(histories))
        self.assertFalse(os.path.exists(os.path.join(self.work, "a")))
        self.assert_bystander_untouched()

    def test_usage_errors_open_no_window(self):
        for args in (["a", "b"], ["--bogus"], ["--desktop", "a", "b"]):
            with self.subTest(args=args):
                result = subprocess.run([self.objedit] + args, cwd=self.work,
                                        env=self.session.env(), capture_output=True,
                                        timeout=WAIT, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertTrue(result.stderr.startswith(b"objedit: unexpected argument"),
                                result.stderr)
                listing = subprocess.run(["xwininfo", "-root", "-children"],
                                         env=self.session.env(), capture_output=True,
                                         timeout=TOOL_TIMEOUT).stdout
                self.assertNotIn(b'"objedit', listing)
        self.assertEqual(sorted(os.listdir(self.work)), ["game", "objects"])
        self.assert_bystander_untouched()

    def test_desktop_entry_edits_home_objects_from_any_folder_or_the_file_given(self):
        given = os.path.join(os.path.realpath(self.work), "game", "given")
        for files, title in (([], title_of(os.path.join(self.home, "objects"))),
                             ([given], title_of(given))):
            with self.subTest(files=files):
                self.session.window_name = title
                self.app = self.session.start(desktop_argv(self.objedit, files), self.work)
                self.session.key("q")  # the main menu ends at a key, saying nothing
                self.assertEqual(self.app.wait_exit(timeout=WAIT), 0, self.app.stderr())
                self.assertEqual(stamps_named(self.app.stderr()), "")
        self.assert_bystander_untouched()

    def test_failed_save_waits_in_a_box_started_the_desktop_way_only(self):
        home_line = self.fail_every_save()
        self.session.window_name = title_of(os.path.join(self.home, "objects"))
        self.app = self.session.start(desktop_argv(self.objedit, []), self.work)
        self.worked_example()
        boxes = [self.wait_for_box()]
        self.assertEqual(stamps_named(self.app.stderr()), home_line)
        # the line, longer than the screen is wide, is broken to fit it
        x, _, width, _ = self.box_geometry(boxes[0])
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + width, self.session.width)
        time.sleep(0.5)
        self.assertTrue(self.app.running(), "objedit ended with its box still shown")
        # dismissed with its one button's key
        self.session.xdotool("windowfocus", "--sync", boxes[0])
        self.session.xdotool("key", "--window", boxes[0], "Return")
        self.assertEqual(self.app.wait_exit(timeout=WAIT), 1)
        self.assertEqual(self.boxes(), [])

        # from a terminal: the line alone, and the end without waiting
        self.steps = []
        self.start(title=title_of(os.path.join(os.path.realpath(self.work), "objects")))
        self.worked_example()
        self.assertEqual(self.app.wait_exit(timeout=WAIT), 1)
        self.assertEqual(stamps_named(self.app.stderr()), "objedit: could not save the picture: objects: is a "
                                            "directory; it is kept in the history: objtool "
                                            "restore STAMP\n")
        self.assertEqual(self.boxes(), [])

    def test_one_stop_signal_ends_the_box_and_objedit_and_the_box_never_outlives_it(self):
        home_line = self.fail_every_save()
        self.session.window_name = title_of(os.path.join(self.home, "objects"))
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                self.steps = []
                self.app = self.session.start(desktop_argv(self.objedit, []), self.work)
                self.worked_example()
                self.wait_for_box()
                box_processes = descendants(self.app.pid)
                self.assertTrue(box_processes, "the box runs in no process of its own")
                os.kill(self.app.pid, sig)
                status = self.app.wait_exit(timeout=WAIT)
                self.assertEqual(status, -sig if sig == signal.SIGKILL else 128 + sig)
                self.assertEqual(stamps_named(self.app.stderr()), home_line)
                deadline = time.monotonic() + WAIT
                while (self.boxes() or any(map(alive, box_processes))) and \
                        time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(self.boxes(), [], "the box outlived objedit")
                self.assertEqual([pid for pid in box_processes if alive(pid)], [])

    def test_no_box_where_sdl_videodriver_shows_nothing(self):
        # a display is there, but the user asked for a driver that shows no window
        env = self.session.env()
        env["SDL_VIDEODRIVER"] = "dummy"
        process = subprocess.Popen(desktop_argv(self.objedit, []), cwd=self.work, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        try:
            _, err = process.communicate(timeout=WAIT)
        finally:
            if process.poll() is None:
                for pid in descendants(process.pid):
                    os.kill(pid, signal.SIGKILL)
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 1)
        self.assertEqual(err.decode(), "objedit: cannot open a window: SDL_VIDEODRIVER names "
                                       "\"dummy\", a driver that shows no window\n")
        self.assertEqual(self.boxes(), [])


def descendants(pid):
    """The pids of the processes started by `pid`, and by those, now."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def alive(pid):
    """Whether `pid` runs still (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: %s OBJEDIT HEADLESS_FRAME DESKTOP_ENTRY [unittest args]" % sys.argv[0])
    DESKTOP_ENTRY = os.path.abspath(sys.argv.pop(3))
    main(sys.argv)
