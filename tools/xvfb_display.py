"""A private Xvfb display, for the real-window test and the window metrics."""
import os
import subprocess
import time


def start(screen):
    """Starts Xvfb with `screen` (as "1280x1024x24") on a free display number.

    Returns (process, ":N") once xdotool can reach it, or (None, None) when no
    display started.
    """
    for attempt in range(20):
        number = 100 + (os.getpid() * 7 + attempt * 13) % 800
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", screen, "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        probe = dict(os.environ, DISPLAY=":%d" % number)
        end = time.monotonic() + 15
        while time.monotonic() < end and xvfb.poll() is None:
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=probe, capture_output=True).returncode == 0:
                return xvfb, ":%d" % number
            time.sleep(0.2)
        xvfb.kill()
        xvfb.wait()
    return None, None
