#!/usr/bin/env python3
"""How much processor objedit uses while it waits on the main menu under Xvfb.

    idle_cpu.py OBJEDIT HEADLESS_FRAME [SECONDS]

Starts objedit in its own X server, waits for the menu, then reads its
utime + stime from /proc/PID/stat before and after SECONDS (default 5) of no
input, and prints the share of one core.
"""

import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
from x11_session import X11Session, headless_screen, load_palette


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: idle_cpu.py OBJEDIT HEADLESS_FRAME [SECONDS]")
    objedit, frame_tool = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    work = tempfile.mkdtemp(prefix="objedit_idle.")
    try:
        with X11Session(load_palette(frame_tool)) as x:
            app = x.start([objedit], work)
            x.wait_for_screen(headless_screen(frame_tool, [], work))
            ticks_per_second = os.sysconf("SC_CLK_TCK")
            before, start = cpu_ticks(app.pid), time.monotonic()
            time.sleep(seconds)
            after, elapsed = cpu_ticks(app.pid), time.monotonic() - start
            share = (after - before) / ticks_per_second / elapsed * 100
            print("objedit idle on the main menu: %d ticks in %.2f s = %.2f%% of one core"
                  % (after - before, elapsed, share))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
