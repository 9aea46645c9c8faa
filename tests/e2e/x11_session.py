"""Runs objedit in an X server of its own (Xvfb) and drives it as a user would.

    with X11Session(palette) as x:
        app = x.start([objedit], cwd)
        x.move(270, 152)                  # screen pixels of the 640 x 480 screen
        x.wait_for_screen(expected)       # palette indices, compared exactly
        x.click(290, 212)
        assert app.wait_exit() == 0

Every process started here is ended by its pid when the session closes, and
every wait has a time-out, so a test never hangs.
"""

import ctypes
import ctypes.util
import os
import select
import socket
import shutil
import signal
import struct
import subprocess
import tempfile
import time

SCREEN_WIDTH = 640
SCREEN_HEIGHT = 480
TOOL_TIMEOUT = 10  # seconds for one xdotool or xwd call


class SessionError(Exception):
    pass


# ------------------------------------------------------------------ palette

def load_palette(headless_frame):
    """The 256 palette colours as (r, g, b), from the program's own table."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "palette")
        subprocess.run([headless_frame, "--palette", path], check=True, timeout=TOOL_TIMEOUT)
        with open(path, "rb") as f:
            data = f.read()
    if len(data) != 256 * 3:
        raise SessionError("palette: %d bytes, not 768" % len(data))
    return [tuple(data[3 * i:3 * i + 3]) for i in range(256)]


def headless_screen(headless_frame, steps, cwd):
    """The screen that the headless run leaves after `steps`, as bytes."""
    path = os.path.join(cwd, ".headless_screen")
    # the picture the editor keeps while it runs goes to a home inside
    # `cwd`, never to the user's
    home = os.path.join(cwd, ".home")
    env = dict(os.environ, HOME=home, XDG_STATE_HOME=os.path.join(home, ".local", "state"))
    try:
        subprocess.run([headless_frame, path] + list(steps), check=True, cwd=cwd, env=env,
                       timeout=TOOL_TIMEOUT)
        with open(path, "rb") as f:
            return f.read()
    finally:
        if os.path.exists(path):
            os.remove(path)


# ------------------------------------------------------------------ XWD images

def parse_xwd(data):
    """(width, height, rows of (r, g, b)) from an xwd dump of a TrueColor window."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, _visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, ncolors) = fields[:20]
    if pixmap_format != 2 or bits_per_pixel != 32:
        raise SessionError("xwd: want a 32-bit ZPixmap, got format %d with %d bits"
                           % (pixmap_format, bits_per_pixel))
    start = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
        words = struct.unpack("%s%dI" % (order, width), line)
        rows.append([((w & red_mask) >> rs, (w & green_mask) >> gs, (w & blue_mask) >> bs)
                     for w in words])
    return width, height, rows


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
        for row in rows:
            f.write(bytes(c for pixel in row for c in pixel))


# ------------------------------------------------------------------ processes

class Program:
    """A program started in the session; its standard error goes to a file."""

    def __init__(self, argv, cwd, env):
        self._err_dir = tempfile.mkdtemp(prefix="x11_session_err.")
        self._err_path = os.path.join(self._err_dir, "stderr")
        self._out_path = os.path.join(self._err_dir, "stdout")
        with open(self._err_path, "wb") as err, open(self._out_path, "wb") as out:
            self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL)
        self.pid = self.process.pid
        self.window = None  # its X window, once found

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=10):
        """The exit status; the program is killed and an error raised when it
        has not ended in time."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise SessionError("pid %d did not end within %gs" % (self.pid, timeout))

    def stderr(self):
        with open(self._err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stdout(self):
        with open(self._out_path, "rb") as f:
            return f.read().decode(errors="replace")

    def kill(self):
        if self.process.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            self.process.wait(timeout=TOOL_TIMEOUT)

    def close(self):
        self.kill()
        shutil.rmtree(self._err_dir, ignore_errors=True)


def run_without_display(argv, cwd, env_changes, timeout=10):
    """Runs argv to its end with the given environment changes (None removes
    a variable); returns (status, stdout, stderr)."""
    env = dict(os.environ)
    for name, value in env_changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    result = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, timeout=timeout,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.decode(errors="replace"), \
        result.stderr.decode(errors="replace")


# ------------------------------------------------------------------ the session

def window_title(cwd):
    """The title objedit gives its window when started in cwd: where the
    pictures go."""
    return "objedit \u2014 " + os.path.join(os.path.realpath(cwd), "objects")


class X11Session:
    """An Xvfb server on a free display, the programs started in it and the
    window of the last one."""

    def __init__(self, palette, width=1024, height=768, window_name=None, auth=None):
        self.palette = palette
        # the lowest palette index of each colour: how a window pixel reads
        self._index_of = {}
        for index, rgb in enumerate(palette):
            self._index_of.setdefault(rgb, index)
        self.width = width
        self.height = height
        # None: objedit's own title for the folder the program starts in
        self.window_name = window_name
        self.window = None  # the window that input and screenshots go to
        self._programs = []
        self._xvfb = None
        self.display = None
        self._auth = auth  # an authority file the server requires, or None
        self._start_xvfb()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_xvfb(self):
        # Xvfb picks a free display number itself and writes it once it
        # accepts connections
        read_end, write_end = os.pipe()
        try:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                 "-screen", "0", "%dx%dx24" % (self.width, self.height)] +
                (["-auth", self._auth] if self._auth else []),
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + TOOL_TIMEOUT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise SessionError("Xvfb did not start within %ds" % TOOL_TIMEOUT)
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise SessionError("Xvfb ended at start-up")
                number += chunk
            self.display = ":" + number.decode().strip()
        except BaseException:
            self.close()
            raise
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        if self._auth:
            env["XAUTHORITY"] = self._auth
        else:
            env.pop("XAUTHORITY", None)
        return env

    def close(self):
        for program in self._programs:
            program.close()
        self._programs = []
        if self._xvfb is not None and self._xvfb.poll() is None:
            os.kill(self._xvfb.pid, signal.SIGTERM)
            try:
                self._xvfb.wait(timeout=TOOL_TIMEOUT)
            except subprocess.TimeoutExpired:
                os.kill(self._xvfb.pid, signal.SIGKILL)
                self._xvfb.wait(timeout=TOOL_TIMEOUT)
        self._xvfb = None

    def end_server(self, signal_number):
        """Sends the X server a signal, as when it is killed or shut down under
        its clients, and waits for it to end."""
        os.kill(self._xvfb.pid, signal_number)
        try:
            self._xvfb.wait(timeout=TOOL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise SessionError("Xvfb did not end within %ds of signal %d"
                               % (TOOL_TIMEOUT, signal_number))

    # -------------------------------------------------------------- tools

    def _tool(self, *argv):
        result = subprocess.run(argv, env=self.env(), capture_output=True,
                                timeout=TOOL_TIMEOUT, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise SessionError("%s failed (%d): %s" % (" ".join(argv), result.returncode,
                                                      result.stderr.decode(errors="replace")))
        return result.stdout

    def xdotool(self, *args):
        return self._tool("xdotool", *[str(a) for a in args]).decode()

    # -------------------------------------------------------------- programs

    def start(self, argv, cwd):
        """Starts argv in cwd on this display and waits for its window. The
        pointer is parked in the X screen's corner first, outside the new
        window, so where the program puts the pointer is all it sees of it."""
        self.move_root(0, 0)
        program = Program(argv, cwd, self.env())
        self._programs.append(program)
        program.window = self.find_window(program, self.window_name or window_title(cwd))
        self.window = program.window
        return program

    def find_window(self, program, name, timeout=TOOL_TIMEOUT):
        """The program's visible window named exactly `name`, one that no
        other running program has. xdotool's search by name skips a name held
        as UTF-8, so the windows of objedit's class are found and their names
        compared."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not program.running():
                raise SessionError("the program ended with status %s before showing a window: %s"
                                   % (program.process.returncode, program.stderr()))
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--classname", "^objedit$"],
                env=self.env(), capture_output=True, timeout=TOOL_TIMEOUT,
                stdin=subprocess.DEVNULL).stdout.split()
            # X hands an ended client's window ids out again: only the
            # windows of programs still running are taken
            taken = {p.window for p in self._programs if p is not program and p.running()}
            new = [w.decode() for w in found if w.decode() not in taken]
            named = [w for w in new if self.window_name_of(w) == name]
            if named:
                return named[-1]
            time.sleep(0.02)
        raise SessionError("no visible window named %r within %gs" % (name, timeout))

    def window_name_of(self, window):
        """The window's name, or None when the window is gone."""
        result = subprocess.run(["xdotool", "getwindowname", window], env=self.env(),
                                capture_output=True, timeout=TOOL_TIMEOUT,
                                stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            return None
        return result.stdout.decode(errors="replace").rstrip("\n")

    # -------------------------------------------------------------- geometry

    def window_size(self):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", self.window).splitlines():
            name, _, value = line.partition("=")
            values[name] = int(value)
        return values["WIDTH"], values["HEIGHT"]

    def resize(self, width, height):
        self.xdotool("windowsize", "--sync", self.window, width, height)

    def scale_and_offset(self, size=None):
        """How the 640 x 480 screen lies in the window: whole-number scale,
        centred, the rest black letterbox."""
        width, height = size or self.window_size()
        scale = max(1, min(width // SCREEN_WIDTH, height // SCREEN_HEIGHT))
        return scale, (width - SCREEN_WIDTH * scale) // 2, (height - SCREEN_HEIGHT * scale) // 2

    def window_point(self, x, y):
        """The window pixel in the middle of screen pixel (x, y)."""
        scale, left, top = self.scale_and_offset()
        return left + x * scale + scale // 2, top + y * scale + scale // 2

    # -------------------------------------------------------------- input

    def move_window_pixel(self, wx, wy):
        self.xdotool("mousemove", "--window", self.window, wx, wy)

    def move_root(self, x, y):
        """Puts the real pointer on a pixel of the X screen, outside any window maybe."""
        self.xdotool("mousemove", x, y)

    def move(self, x, y):
        """Puts the real pointer on screen pixel (x, y)."""
        self.move_window_pixel(*self.window_point(x, y))

    def click(self, x, y, button=1):
        """Moves to screen pixel (x, y) and clicks: press and release at once."""
        wx, wy = self.window_point(x, y)
        self.xdotool("mousemove", "--window", self.window, wx, wy, "click", button)

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def key(self, name):
        """Presses and releases a key (an X keysym name such as "a" or "Return")."""
        self.xdotool("windowfocus", self.window)
        self.xdotool("key", name)

    def key_down(self, name):
        """Presses a key and keeps it down, wherever the keyboard now goes."""
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    def focus(self):
        """Gives the window the keyboard, as a window manager would."""
        self.xdotool("windowfocus", "--sync", self.window)

    # -------------------------------------------------------------- screenshots

    def window_rgb(self):
        """The whole window as rows of (r, g, b)."""
        data = self._tool("xwd", "-silent", "-id", self.window)
        return parse_xwd(data)[2]

    def screen_of(self, rows):
        """The 640 x 480 screen inside window rows, as palette indices (bytes);
        raises when a screen pixel is shown unevenly, or a window pixel is no
        palette colour, or the letterbox is not black."""
        scale, left, top = self.scale_and_offset((len(rows[0]), len(rows)))
        black = self.palette[0]
        for wy, row in enumerate(rows):
            inside_y = top <= wy < top + SCREEN_HEIGHT * scale
            for wx, rgb in enumerate(row):
                if inside_y and left <= wx < left + SCREEN_WIDTH * scale:
                    continue
                if rgb != black:
                    raise SessionError("letterbox pixel (%d, %d) is %s, not black" % (wx, wy, rgb))
        screen = bytearray(SCREEN_WIDTH * SCREEN_HEIGHT)
        for y in range(SCREEN_HEIGHT):
            block = rows[top + y * scale:top + (y + 1) * scale]
            for x in range(SCREEN_WIDTH):
                wx = left + x * scale
                rgb = block[0][wx]
                for line in block:
                    if any(p != rgb for p in line[wx:wx + scale]):
                        raise SessionError("screen pixel (%d, %d) is not one colour at scale %d"
                                           % (x, y, scale))
                index = self._index_of.get(rgb)
                if index is None:
                    raise SessionError("screen pixel (%d, %d) is %s, no palette colour"
                                       % (x, y, rgb))
                screen[y * SCREEN_WIDTH + x] = index
        return bytes(screen)

    def screen(self):
        """The screen as the window shows it now, palette indices row by row."""
        return self.screen_of(self.window_rgb())

    def canonical(self, screen):
        """Palette indices with each colour named by its lowest index, as
        screenshots read them (colour 255 shows black, so reads 0)."""
        return bytes(self._index_of[self.palette[i]] for i in screen)

    def wait_for_screen(self, expected, timeout=10, failures_dir=None):
        """Takes screenshots until the window shows exactly `expected` (palette
        indices); on time-out raises with the first wrong pixel, and writes
        actual.ppm and expected.ppm into failures_dir when given."""
        want = self.canonical(expected)
        deadline = time.monotonic() + timeout
        got = None
        while True:
            try:
                got = self.screen()
            except SessionError:
                got = None  # a frame in the making, or not yet mapped
            if got == want:
                return got
            if time.monotonic() > deadline:
                break
            time.sleep(0.03)
        if got is None:
            got = self.screen()  # raise the reason
        wrong = [i for i in range(len(want)) if got[i] != want[i]]
        first = wrong[0]
        message = ("window differs from the expected screen in %d pixels; first at (%d, %d): "
                   "colour %d, want %d" % (len(wrong), first % SCREEN_WIDTH,
                                           first // SCREEN_WIDTH, got[first], want[first]))
        if failures_dir:
            os.makedirs(failures_dir, exist_ok=True)
            to_rows = lambda s: [[self.palette[s[y * SCREEN_WIDTH + x]] for x in range(SCREEN_WIDTH)]
                                 for y in range(SCREEN_HEIGHT)]
            write_ppm(os.path.join(failures_dir, "actual.ppm"), to_rows(got))
            write_ppm(os.path.join(failures_dir, "expected.ppm"), to_rows(want))
            message += "; images in " + failures_dir
        raise SessionError(message)


# ------------------------------------------------------------------ other clients

class FocusHolder:
    """A plain window over the whole X screen that holds the keyboard, as the
    terminal a user types `objedit` into: a key pressed there goes to it, and
    the server repeats a held key to whichever window has the keyboard."""

    KEY_PRESS_MASK = 1

    def __init__(self, display):
        self._x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self._x11
        vp, ul, i, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
        x.XOpenDisplay.restype = vp
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ul
        x.XDefaultRootWindow.argtypes = [vp]
        x.XCreateSimpleWindow.restype = ul
        x.XCreateSimpleWindow.argtypes = [vp, ul, i, i, ui, ui, ui, ul, ul]
        x.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
        x.XMapRaised.argtypes = [vp, ul]
        x.XSetInputFocus.argtypes = [vp, ul, i, ul]
        x.XSync.argtypes = [vp, i]
        x.XCloseDisplay.argtypes = [vp]
        self._dpy = x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise SessionError("cannot connect to %s" % display)
        root = x.XDefaultRootWindow(self._dpy)
        self.window = x.XCreateSimpleWindow(self._dpy, root, 0, 0, 4000, 4000, 0, 0, 0)
        x.XSelectInput(self._dpy, self.window, self.KEY_PRESS_MASK)
        x.XMapRaised(self._dpy, self.window)
        x.XSync(self._dpy, 0)
        x.XSetInputFocus(self._dpy, self.window, 2, 0)  # RevertToParent, CurrentTime
        x.XSync(self._dpy, 0)

    def close(self):
        if self._dpy:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None


def write_xauthority(path, display, cookie):
    """An authority file giving `cookie` (16 bytes) for `display` (":N") on
    this host, in the format Xlib reads."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    number = display.lstrip(":").split(".")[0].encode()
    record = (struct.pack(">H", 256) +  # FamilyLocal
              field(socket.gethostname().encode()) + field(number) +
              field(b"MIT-MAGIC-COOKIE-1") + field(cookie))
    with open(path, "wb") as f:
        f.write(record)


# ------------------------------------------------------------------ checks

def region(screen, x, y, width, height):
    """Rows of hex digits, one per pixel ('?' above 15), for messages and checks."""
    digits = "0123456789abcdef"
    return ["".join(digits[screen[(y + r) * SCREEN_WIDTH + x + c]]
                    if screen[(y + r) * SCREEN_WIDTH + x + c] < 16 else "?"
                    for c in range(width)) for r in range(height)]


def pixel(screen, x, y):
    return screen[y * SCREEN_WIDTH + x]


def colours_in(screen, x, y, x2, y2):
    """The set of colours in the rectangle (x, y)-(x2, y2), corners included."""
    return {screen[row * SCREEN_WIDTH + col] for row in range(y, y2 + 1)
            for col in range(x, x2 + 1)}
