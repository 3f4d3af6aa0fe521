#!/usr/bin/env python3
"""Figures of the game in a real window under Xvfb (no GPU).

  launch    time from exec to the first picture and to the first game frame (median of 5 launches)
  idle      CPU of the game over 20 s on the still home screen and in a still round, in % of one core
  memory    peak resident memory over MINUTES of automatic play (mouse drops, retry after each round)

Each figure is set beside a bare SDL window with the same renderer (bench/yardsticks/sdl_window.c),
run alternately with the game: its first picture, its idle 30 fps event loop and its peak memory.

usage: tools/window_metrics.py [--minutes N] [--only launch|idle|memory] [--yardstick PROGRAM] [BINARY]
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import xvfb_display

W, H = 360, 880


def start_xvfb():
    xvfb, display = xvfb_display.start("1920x1080x24")
    if not xvfb:
        sys.exit("Xvfb did not start")
    return xvfb, dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")


def launch(binary, env, data, extra=()):
    t0 = time.monotonic()
    game = subprocess.Popen([binary, "--seed", "11", "--size", "%dx%d" % (W, H), "--data-dir", data] + list(extra),
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return game, t0


def launch_yardstick(yardstick, env):
    t0 = time.monotonic()
    bare = subprocess.Popen([yardstick, str(W), str(H)], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    m = re.search(r"monotonic ([0-9.]+) s", bare.stdout.readline())
    if not m:
        sys.exit("the yardstick showed no picture")
    return bare, (float(m.group(1)) - t0) * 1000


def ratio(a, b):
    return "%.2f" % (a / b) if b > 0 else "?"


def read_log(data):
    try:
        return open(os.path.join(data, "orchard.log"), encoding="utf-8", errors="replace").read()
    except FileNotFoundError:
        return ""


def wait_line(data, pattern, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        m = re.search(pattern, read_log(data))
        if m:
            return m
        time.sleep(0.02)
    sys.exit("no log line matching " + pattern)


def stop(game):
    game.terminate()  # SDL turns SIGTERM into a quit
    try:
        game.wait(20)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_launch(binary, yardstick, env, work):
    picture, frame, bare_picture = [], [], []
    for i in range(5):
        bare, ms = launch_yardstick(yardstick, env)
        bare_picture.append(ms)
        stop(bare)
        data = os.path.join(work, "launch%d" % i)
        game, t0 = launch(binary, env, data)
        p = wait_line(data, r"first picture shown [0-9.]+ ms after process start \(monotonic ([0-9.]+) s\)")
        f = wait_line(data, r"first frame done [0-9.]+ ms after process start \(monotonic ([0-9.]+) s\)")
        picture.append((float(p.group(1)) - t0) * 1000)
        frame.append((float(f.group(1)) - t0) * 1000)
        stop(game)
    print("launch to first picture (backdrop and title): median %.0f ms (%s)"
          % (statistics.median(picture), ", ".join("%.0f" % v for v in picture)))
    print("launch to first game frame: median %.0f ms (%s)"
          % (statistics.median(frame), ", ".join("%.0f" % v for v in frame)))
    bare = statistics.median(bare_picture)
    print("bare SDL window, launch to first picture: median %.0f ms (%s)"
          % (bare, ", ".join("%.0f" % v for v in bare_picture)))
    print("ratios to the bare window: first picture %s, first game frame %s (target at most 3 and under 100 ms)"
          % (ratio(statistics.median(picture), bare), ratio(statistics.median(frame), bare)))


def cpu_share(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100 * (c1 - c0) / (t1 - t0)


def window_origin(env):
    out = subprocess.run(["xdotool", "search", "--name", "Orchard"], env=env, capture_output=True, text=True).stdout
    window = out.split()[0]
    g = dict(l.split("=") for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                                  capture_output=True, text=True).stdout.split())
    return int(g["X"]), int(g["Y"])


def measure_idle(binary, yardstick, env, work, points):
    bare, _ = launch_yardstick(yardstick, env)
    time.sleep(2)
    bare_share = cpu_share(bare.pid, 20)
    stop(bare)
    data = os.path.join(work, "idle")
    game, _ = launch(binary, env, data)
    wait_line(data, r"first frame done")
    time.sleep(5)
    home = cpu_share(game.pid, 20)
    ox, oy = window_origin(env)
    subprocess.run(["xdotool", "mousemove", str(ox + int(points[3])), str(oy + int(points[4])), "click", "1"],
                   env=env, capture_output=True)
    time.sleep(5)  # the round's start-up animations end
    stage = cpu_share(game.pid, 20)
    print("idle on the still home screen: %.2f%% of one core; in a still round: %.2f%% (target at most 1%%)"
          % (home, stage))
    print("bare SDL window's 30 fps event loop: %.2f%% of one core" % bare_share)
    stop(game)


def retry_point(binary, work):
    """Window points of the retry button, the touch area and the start button, from a headless round played to its end."""
    data = os.path.join(work, "probe")
    import json
    p = subprocess.Popen([binary, "--automation", "--seed", "11", "--size", "%dx%d" % (W, H), "--data-dir", data],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(cmd):
        p.stdin.write(json.dumps(cmd) + "\n")
        p.stdin.flush()
        return json.loads(p.stdout.readline())

    ask({"cmd": "frames", "n": 3})
    start = ask({"cmd": "click", "name": "buttonHomeStart"})
    ask({"cmd": "frames", "n": 10})
    y = ask({"cmd": "get", "name": "DinosaurRotation"})["screen_y"]
    for drop in range(600):
        x = 20 + (drop * 97) % (W - 40)
        for phase, px in (("down", W / 2), ("move", x), ("up", x)):
            ask({"cmd": "touch", "phase": phase, "x": px, "y": y})
            ask({"cmd": "frames", "n": 2})
        ask({"cmd": "frames", "n": 40})
        if ask({"cmd": "get", "name": "GameEndDialogMng"}).get("active"):
            break
    ask({"cmd": "frames", "n": 30})
    b = ask({"cmd": "get", "name": "retryButton"})
    ask({"cmd": "quit"})
    p.wait()
    return b["screen_x"], H - b["screen_y"], y, start["x"], H - start["y"]


def peak_kb(pid):
    return int(re.search(r"VmHWM:\s+(\d+)", open("/proc/%d/status" % pid).read()).group(1))


def measure_memory(binary, yardstick, env, work, minutes, points):
    rx, ry, touch_y, sx, sy = points
    bare, _ = launch_yardstick(yardstick, env)
    time.sleep(2)
    bare_kb = peak_kb(bare.pid)
    stop(bare)
    data = os.path.join(work, "memory")
    game, _ = launch(binary, env, data)
    wait_line(data, r"first frame done")

    def xdo(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True)

    ox, oy = window_origin(env)
    xdo("mousemove", ox + int(sx), oy + int(sy), "click", 1)  # the home screen's start button
    time.sleep(2)
    rng = random.Random(5)
    end = time.monotonic() + minutes * 60
    drops = 0
    peak_rss = 0
    while time.monotonic() < end and game.poll() is None:
        x = rng.randint(30, W - 30)
        xdo("mousemove", ox + W // 2, oy + H - int(touch_y), "mousedown", 1)
        xdo("mousemove", ox + x, oy + H - int(touch_y))
        time.sleep(0.1)
        xdo("mouseup", 1)
        drops += 1
        time.sleep(1.0)
        if drops % 8 == 0:  # on the retry button when a round has ended, a drop otherwise
            xdo("mousemove", ox + int(rx), oy + int(ry), "click", 1)
        status = open("/proc/%d/status" % game.pid).read()
        peak_rss = max(peak_rss, int(re.search(r"VmRSS:\s+(\d+)", status).group(1)))
    hwm = peak_kb(game.pid)
    print("peak memory over %g min of play in a window (%d drops): VmHWM %.1f MB (sampled RSS peak %.1f MB; "
          "target at most 64 MB)" % (minutes, drops, hwm / 1024, peak_rss / 1024))
    print("bare SDL window: VmHWM %.1f MB, ratio %s" % (bare_kb / 1024, ratio(hwm, bare_kb)))
    stop(game)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build", "orchard"))
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--only", choices=["launch", "idle", "memory"])
    ap.add_argument("--yardstick", default=os.path.join(os.path.dirname(__file__), "..", "build", "bench",
                                                         "yardsticks", "sdl_window"))
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    yardstick = os.path.abspath(a.yardstick)
    xvfb, env = start_xvfb()
    work = tempfile.mkdtemp(prefix="orchard-metrics-")
    try:
        if a.only in (None, "launch"):
            measure_launch(binary, yardstick, env, work)
        points = retry_point(binary, work) if a.only in (None, "idle", "memory") else None
        if a.only in (None, "idle"):
            measure_idle(binary, yardstick, env, work, points)
        if a.only in (None, "memory"):
            measure_memory(binary, yardstick, env, work, a.minutes, points)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
