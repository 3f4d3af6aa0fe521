#!/usr/bin/env python3
"""A hurried, random player for sanitizer builds: drives `orchard --headless
--automation` through rounds (drops, mostly at the middle so rounds end),
random presses of whatever buttons are on screen, the back key, trips to the
background, typed names and shares, and starts the game again when the player
quits it. Prints what it did; the game's stderr (where ASan, UBSan and TSan
write) goes to DATA_DIR/stderr.

    tools/monkey.py BINARY [--seed N] [--steps N] [--data-dir DIR] [--server URL]
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--steps", type=int, default=1000)
    ap.add_argument("--data-dir", default="")
    ap.add_argument("--server", default="http://127.0.0.1:9")
    a = ap.parse_args()
    data = a.data_dir or tempfile.mkdtemp(prefix="orchard-monkey-")
    os.makedirs(data, exist_ok=True)
    rng = random.Random(a.seed)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_RENDER_DRIVER="software", SDL_AUDIODRIVER="dummy",
               ORCHARD_AD_NETWORK="latency=0.2,countdown=0.5,reward_countdown=0.5",
               XDG_PICTURES_DIR=os.path.join(data, "pictures"))
    stderr = open(os.path.join(data, "stderr"), "a")
    stats = {"runs": 0, "drops": 0, "rounds": 0, "shares": 0, "clicks": 0}

    def start():
        stats["runs"] += 1
        return subprocess.Popen([a.binary, "--headless", "--automation", "--seed", str(a.seed + stats["runs"]),
                                 "--size", "540x1320", "--data-dir", data, "--server", a.server],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr, text=True, env=env)

    game = [start()]

    def ask(cmd):
        p = game[0]
        try:
            p.stdin.write(json.dumps(cmd) + "\n")
            p.stdin.flush()
            line = p.stdout.readline()
        except BrokenPipeError:
            line = ""
        if line:
            return json.loads(line)
        rc = p.wait()
        if rc != 0:
            sys.exit("the game ended with %d; see %s/stderr" % (rc, data))
        game[0] = start()  # the player quit: start again
        return {}

    def active_names():
        out = []

        def walk(nodes):
            for o in nodes:
                if o["active"]:
                    out.append(o["name"])
                    walk(o["children"])
        walk(ask({"cmd": "tree"}).get("tree", []))
        return out

    ask({"cmd": "frames", "n": 5})
    at_end = False
    for step in range(a.steps):
        names = active_names()
        if ("GameEndDialogMng" in names) and not at_end:
            stats["rounds"] += 1
        at_end = "GameEndDialogMng" in names
        playing = "StageDisplayMng" in names and not any(
            n.endswith("DialogMng") or (n.endswith("AdView") and n != "BannerAdView") for n in names)
        r = rng.random()
        if playing and r < 0.85:
            x = 270 + rng.uniform(-20, 20) if rng.random() < 0.7 else rng.uniform(40, 500)
            ask({"cmd": "touch", "phase": "down", "x": 270, "y": 600})
            ask({"cmd": "frames", "n": 1})
            ask({"cmd": "touch", "phase": "move", "x": x, "y": 600})
            ask({"cmd": "frames", "n": 1})
            ask({"cmd": "touch", "phase": "up", "x": x, "y": 600})
            ask({"cmd": "frames", "n": 15})
            stats["drops"] += 1
            continue
        if "GameEndDialogMng" in names and rng.random() < 0.4:
            ask({"cmd": "click", "name": "snsButton"})
            stats["shares"] += 1
        elif r < 0.7:
            buttons = [n for n in names if "utton" in n or n.startswith("button")]
            if buttons:
                ask({"cmd": "click", "name": rng.choice(buttons)})
                stats["clicks"] += 1
        elif r < 0.8:
            x, y = rng.uniform(0, 540), rng.uniform(0, 1320)
            ask({"cmd": "touch", "phase": "down", "x": x, "y": y})
            ask({"cmd": "frames", "n": 1})
            ask({"cmd": "touch", "phase": "up", "x": x, "y": y})
        elif r < 0.86:
            ask({"cmd": "key", "key": "escape"})
        elif r < 0.93:
            ask({"cmd": "background"})
            ask({"cmd": "frames", "n": 3})
            ask({"cmd": "foreground"})
        else:
            ask({"cmd": "text", "text": rng.choice(["Ann", "\u00e9t\u00e9", "\u65e5\u672c", "x" * 30, "\u0e44\u0e17\u0e22"])})
            ask({"cmd": "text_end"})
        ask({"cmd": "frames", "n": rng.randint(1, 20)})
        if step % 25 == 0:
            ask({"cmd": "log"})  # keeps the game's log buffer short
    ask({"cmd": "quit"})
    game[0].wait()
    print(json.dumps(stats), "data:", data)


if __name__ == "__main__":
    main()
