#!/usr/bin/env python3
"""The game in a real window under Xvfb, driven like a player with xdotool.

Starts a round from the home screen, clicks the mouse away from the hanging
piece and checks it lands under the pointer, makes the window landscape and
checks the play area is letterboxed, plays the round to its end and checks
its replay verifies to the score shown, closes the window and checks a clean
exit with the saves written; then starts the game twice more and checks the
window comes back where and as large as it was, to the pixel, and cannot be
made smaller than its minimum. A small window manager (twm) frames the window
when it is installed.

usage: window_test.py ORCHARD_BINARY     (exit 0 pass, 1 fail, 77 skip)
"""
import ctypes
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb_display  # noqa: E402

SKIP = 77
W, H = 360, 880  # the window's play area; canvas scale 1/3 of the reference


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def wait_for(what, test, timeout=30.0, step=0.2):
    # Loaded CI machines are slow: poll instead of sleeping a fixed time.
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(step)
    fail("timed out waiting for " + what)


class Shot:
    """The screen as RGB bytes, read through ImageMagick."""

    def __init__(self, env, path):
        subprocess.run(["import", "-window", "root", path], env=env, check=True)
        self.w, self.h = map(int, subprocess.run(["identify", "-format", "%w %h", path], env=env, check=True,
                                                 capture_output=True, text=True).stdout.split())
        self.rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], env=env, check=True,
                                  capture_output=True).stdout

    def at(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.rgb[i:i + 3])


def close(a, b, tol=10):
    return all(abs(p - q) <= tol for p, q in zip(a, b))


PAUSE = (0xF4, 0xA3, 0x40)  # the stage's pause button
START = (0x5D, 0xBB, 0x63)  # the home screen's start button
WALL = (0x7A, 0x4E, 0x2A)  # the container's side walls


def start_button(shot, ox, oy):
    """The centre of the largest green area in the lower half of the window, or None."""
    pts = [(x, y) for x in range(ox, ox + W, 3) for y in range(oy + H // 2, oy + H, 3)
           if close(shot.at(x, y), START, 12)]
    if len(pts) < 50:
        return None
    return sum(p[0] for p in pts) // len(pts), sum(p[1] for p in pts) // len(pts)


def send_close(display, window):
    """WM_DELETE_WINDOW, as a window manager's close button sends it."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    d = x11.XOpenDisplay(display.encode())
    if not d:
        fail("cannot open the display to close the window")
    ev = Event()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(d, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(d)
    x11.XCloseDisplay(d)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (tools/deps.sh installs it)" % tool)
            return SKIP

    work = tempfile.mkdtemp(prefix="orchard-window-")
    data = os.path.join(work, "data")
    xvfb = None
    game = None
    wm = None
    try:
        xvfb, display = xvfb_display.start("1280x1024x24")
        if not display:
            print("SKIP: Xvfb did not start")
            return SKIP
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        if shutil.which("twm"):
            # A frame with a title bar, placed where the program asks.
            rc = os.path.join(work, "twmrc")
            with open(rc, "w") as f:
                f.write('UsePPosition "on"\nRandomPlacement\nNoGrabServer\n')
            wm = subprocess.Popen(["twm", "-f", rc], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        game = subprocess.Popen([binary, "--seed", "7", "--size", "%dx%d" % (W, H), "--data-dir", data],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        log = os.path.join(data, "orchard.log")
        wait_for("the first frame", lambda: os.path.exists(log) and "first frame done" in open(log).read(), 60)

        def xdo(*args, check=True):
            return subprocess.run(["xdotool"] + list(args), env=env, check=check, capture_output=True,
                                  text=True).stdout

        def search():
            if game.poll() is not None:
                fail("the game ended early: %s" % game.stdout.read().decode(errors="replace")[-2000:])
            return xdo("search", "--name", "Orchard", check=False).split()

        found = wait_for("the window", search)
        window = int(found[0])

        def origin():
            out = xdo("getwindowgeometry", "--shell", str(window))
            g = dict(line.split("=") for line in out.split())
            return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

        ox, oy, ww, wh = origin()
        if (ww, wh) != (W, H):
            fail("window is %dx%d, not %dx%d" % (ww, wh, W, H))
        # The home screen first: press its green start button.
        home = wait_for("the home screen", lambda: start_button(Shot(env, os.path.join(work, "home.png")), ox, oy), 30,
                        0.5)
        xdo("mousemove", str(home[0]), str(home[1]))
        xdo("click", "1")
        # The stage is up when its orange pause button shows in the top right.
        def stage_shown():
            shot = Shot(env, os.path.join(work, "stage.png"))
            return any(close(shot.at(x, yy), PAUSE, 30) for x in range(ox + W * 3 // 4, ox + W, 2)
                       for yy in range(oy, oy + H // 6, 2))

        wait_for("the stage", stage_shown, 30, 0.5)
        time.sleep(1.0)  # let the hanging piece settle under the catcher
        before = Shot(env, os.path.join(work, "before.png"))

        # A click over the box, away from the piece hanging in the middle: the
        # mouse brings the piece under the pointer, and the release drops it there.
        y = oy + 450
        release_x = ox + 290
        xdo("mousemove", str(release_x), str(y))
        xdo("click", "1")

        # The piece falls onto the floor: the floor strip changes around the release x only.
        # (the smallest piece is about 26 pixels across here and rests just above the floor's top, H - 20)
        floor_top, floor_bottom = oy + H - 300, oy + H - 21

        def landed():
            shot = Shot(env, os.path.join(work, "after.png"))
            xs = [x for x in range(ox, ox + W, 2) for yy in range(floor_top, floor_bottom, 3)
                  if not close(shot.at(x, yy), before.at(x, yy), 40)]
            if len(xs) < 25:
                return None
            return sum(xs) / len(xs)

        centre = wait_for("the dropped piece on the floor", landed, 30, 0.5)
        if abs(centre - release_x) > 45:
            fail("the piece landed at x %.0f, released at %d" % (centre - ox, release_x - ox))
        print("piece landed at x %.0f (released at %d)" % (centre - ox, release_x - ox))

        # Landscape: the play area keeps its shape in the middle, bars continue the backdrop.
        LW, LH = 1000, 700
        xdo("windowsize", str(window), str(LW), str(LH))
        wait_for("the landscape size", lambda: origin()[2:] == (LW, LH), 20)
        # Somewhere of its own on the screen, for the next starts to come back to.
        xdo("windowmove", str(window), "137", "61")
        wait_for("the move", lambda: origin()[:2] != (ox, oy), 20)
        time.sleep(0.5)
        ox, oy, _, _ = origin()
        pw = round(LH * W / H)
        px = (LW - pw) // 2

        wall_px = max(2, round(LH * 0.12 / 26.4))  # the walls' strip inside the play area

        def letterboxed():
            shot = Shot(env, os.path.join(work, "landscape.png"))
            # (below the banner band at the top, which is drawn over the play area only)
            for yy in range(oy + LH // 5, oy + LH - 20, 40):
                bar = shot.at(ox + 5, yy)
                if bar == (0, 0, 0) or not close(bar, shot.at(ox + px - 3, yy), 6):
                    return None  # not redrawn yet, or a bar that is not one colour across
                if not close(bar, shot.at(ox + px + wall_px + 2, yy), 30):
                    return None  # the bar does not continue the play area's backdrop
                for side in (ox + px + 1, ox + px + pw - 2):
                    if not close(shot.at(side, yy), WALL, 20):
                        return None  # no wall at the play area's side
            return shot

        shot = wait_for("a letterboxed landscape window", letterboxed, 20, 0.5)
        orange = [x for x in range(ox, ox + LW) for yy in range(oy, oy + LH // 4, 3)
                  if close(shot.at(x, yy), PAUSE, 30)]
        if not orange or min(orange) < ox + px or max(orange) >= ox + px + pw:
            fail("the pause button is not inside the play area [%d, %d)" % (px, px + pw))
        print("letterboxed: play area %d px wide at x %d in a %dx%d window, walls at both sides" % (pw, px, LW, LH))
        if os.environ.get("ORCHARD_WINDOW_SHOT"):
            subprocess.run(["convert", os.path.join(work, "landscape.png"), "-crop", "%dx%d+%d+%d" % (LW, LH, ox, oy),
                            "+repage", os.environ["ORCHARD_WINDOW_SHOT"]], env=env, check=True)

        # Drops in one column until the round ends, a press and a quick release
        # each; its replay, played without a window, must come to the score the
        # player saw with this window's own frame times.
        replay = os.path.join(data, "replays", "round-000001.orpl")
        drop_x, drop_y = ox + px + pw // 2, oy + LH * 45 // 100
        xdo("mousemove", str(drop_x), str(drop_y))
        # (a pile that rolls apart takes some 650 drops; a press before the next
        # piece hangs grabs nothing, so the presses come as fast as pieces can)
        deadline = time.time() + 420
        while not os.path.exists(replay):
            if time.time() > deadline:
                fail("the round did not end within seven minutes of drops")
            xdo("mousedown", "1")
            time.sleep(0.03)
            xdo("mouseup", "1")
            time.sleep(0.08)
        seen = wait_for("the round's end in the log",
                        lambda: re.search(r"round over: score (\d+), replay", open(log).read()), 10)
        verdict = subprocess.run([binary, "--verify", replay], capture_output=True, text=True)
        result = json.loads(verdict.stdout)
        if verdict.returncode != 0 or not result.get("ok") or result.get("score") != int(seen.group(1)):
            fail("the window round's replay gives %s (exit %d), the player saw %s"
                 % (verdict.stdout.strip(), verdict.returncode, seen.group(1)))
        print("replay of the window round verifies: score %d in %d frames" % (result["score"], result["frames"]))

        send_close(display, window)
        try:
            code = game.wait(30)
        except subprocess.TimeoutExpired:
            fail("the game did not exit after its window was closed")
        if code != 0:
            fail("exit code %d" % code)
        placement = open(os.path.join(data, "window-placement")).read().split()
        if placement[2:4] != [str(LW), str(LH)]:
            fail("window placement saved as %s" % placement)
        kept = tuple(int(v) for v in placement[:4])
        if kept[:2] != (ox, oy):
            fail("window placement saved at %d,%d; the window was at %d,%d" % (kept[0], kept[1], ox, oy))
        if os.path.getsize(os.path.join(data, "prefs.sqlite3")) == 0:
            fail("no saved data")
        print("closed: exit 0, placement %s and the saves written" % " ".join(placement))

        # Twice more without --size: the window comes back as it was, to the pixel.
        for run in (2, 3):
            os.remove(log)  # this run's own log tells when it is up
            game = subprocess.Popen([binary, "--seed", "7", "--data-dir", data], env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            wait_for("start %d" % run, lambda: os.path.exists(log) and "first frame done" in open(log).read()
                     and search(), 60)
            window = int(search()[0])
            try:
                wait_for("start %d in its place" % run, lambda: origin() == kept, 10)
            except SystemExit:
                fail("start %d: the window is at %s, kept as %s" % (run, origin(), kept))
            if run == 3:
                # It will not be made smaller than a play area of 270 x 660 points.
                xdo("windowsize", str(window), "150", "300")
                time.sleep(1.0)
                _, _, mw, mh = origin()
                if mw < 270 or mh < 660:
                    fail("the window was made %dx%d, below its minimum" % (mw, mh))
                print("minimum kept: asked for 150x300, the window is %dx%d" % (mw, mh))
                xdo("windowsize", str(window), str(kept[2]), str(kept[3]))
                wait_for("its size back", lambda: origin() == kept, 10)
            send_close(display, window)
            if game.wait(30) != 0:
                fail("start %d: exit code %d" % (run, game.returncode))
            print("start %d: window at %d,%d, %dx%d as kept" % ((run,) + kept))
        print("1 passed, 0 failed")
        return 0
    finally:
        if game and game.poll() is None:
            game.kill()
            game.wait()
        if wm:
            wm.kill()
            wm.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        if not os.environ.get("ORCHARD_KEEP_SHOTS"):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("shots kept in " + work)


if __name__ == "__main__":
    sys.exit(main())
