#!/usr/bin/env python3
"""Plays the headless game at random through the automation channel against a
real local orchard-rankd, and fails on anything a player should never meet.

Each action is drawn from a seeded random source: taps and drags anywhere,
drops in a round, clicks on the named objects the scene shows (the least
pressed first), the keys the channel knows, typed text, going to the
background and back, a full disk (free_space) and room again, screenshots,
the game quit (by command, end of input, SIGTERM) and started again on the
same data, and the server stopped and started again. Faults: a game or server
that dies, hangs, exits non-zero or answers outside the protocol, a command
that throws inside the game, and any sanitizer report in their stderr. The
screens reached are printed at the end.

usage: tools/monkey.py [--build DIR] [--seed N] [--actions N] [--minutes M] [--must-reach A,B] [--keep]

--actions N plays N actions from one seed (repeatable); --minutes M plays
runs of --actions from seeds N, N+1, ... until M minutes have passed;
--must-reach names screens whose absence from every run is a fault.
Each run keeps its commands and answers in trace.txt of its work folder,
kept when it found a fault. Exit code 0 when nothing was found, 1 otherwise.
"""
import argparse
import json
import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory)Sanitizer|WARNING: ThreadSanitizer|runtime error:|"
                       r"ERROR: ThreadSanitizer|AddressSanitizer:DEADLYSIGNAL|SUMMARY: \w+Sanitizer")
# Objects a player would press: buttons, toggles, tabs, links, list rows.
PRESSABLE = re.compile(r"button|Button|close|Close|toggle|Toggle|tab|Tab|link|Link|avatar|Avatar|slider|Slider|"
                       r"input|Input|field|Field|ok|Ok|yes|Yes|no$|No$|share|Share|ad[A-Z]|banner|houseAd|video")
# The screens and dialogs whose reaching the summary reports.
SCREENS = ["MenuDisplayMng", "StageDisplayMng", "PauseDialogMng", "HelpDialogMng", "GameEndDialogMng",
           "RankingDialogMng", "SettingDialogMng", "LanguageDialogMng", "DefectReportDialogMng",
           "MessageDialogMng", "Message2DialogMng", "BannerAdView", "InterstitialAdView", "RewardedAdView",
           "AppOpenAdView"]
SIZES = [(540, 1320), (1080, 2640), (720, 1280), (600, 1500)]
TEXTS = ["a", "Orchard", "名前テスト", "ÄÖÜ ß", "😀😀", "x" * 300, "\u202e\u0000\u0007", "'; DROP TABLE x;--",
         "ทดสอบ", "%s%n%x", " "]
ANSWER_TIMEOUT = 120  # seconds; a sanitizer build under load is slow, a hang is much slower


class Fault(Exception):
    pass


class Proc:
    """A child process with a line channel on stdin/stdout and stderr in a file."""

    def __init__(self, argv, env, errfile, channel):
        self.errfile = errfile
        self.err = open(errfile, "ab")
        self.p = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE if channel else subprocess.DEVNULL,
                                  stdout=subprocess.PIPE if channel else subprocess.DEVNULL, stderr=self.err)
        self.buf = b""

    def send(self, line):
        try:
            self.p.stdin.write(line.encode() + b"\n")
            self.p.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def read_line(self, timeout):
        end = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = end - time.monotonic()
            if left <= 0:
                return None
            r, _, _ = select.select([self.p.stdout], [], [], left)
            if not r:
                continue
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                return ""
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode("utf-8", "replace")

    def close_input(self):
        try:
            self.p.stdin.close()
        except OSError:
            pass

    def wait(self, timeout):
        try:
            return self.p.wait(timeout)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()
            return None
        finally:
            self.err.close()


class Monkey:
    def __init__(self, args, seed, work):
        self.args = args
        self.rng = random.Random(seed)
        self.seed = seed
        self.work = work
        self.data = os.path.join(work, "data")
        self.faults = []
        self.reached = set()
        self.errors = {}
        self.pressed = {}
        self.keys = ["escape", "return", "space", "left", "right", "up", "down", "c", "r", "f11"]
        self.game = None
        self.rankd = None
        self.port = None
        self.launches = 0
        self.in_background = False
        self.drop_x = 0.5
        self.tree_cache = None
        self.trace = open(os.path.join(work, "trace.txt"), "w", encoding="utf-8")
        self.env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_RENDER_DRIVER="software",
                        SDL_AUDIODRIVER="dummy", XDG_PICTURES_DIR=os.path.join(work, "pictures"),
                        PATH=os.path.join(work, "bin") + os.pathsep + os.environ.get("PATH", ""))
        # The settings dialog's web pages go to a browser that only says yes.
        os.makedirs(os.path.join(work, "bin"))
        os.makedirs(os.path.join(work, "pictures"))
        opener = os.path.join(work, "bin", "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(opener, 0o755)

    # ---- processes ----
    def fault(self, what):
        self.faults.append("seed %d: %s" % (self.seed, what))

    def scan(self, errfile, who):
        text = open(errfile, encoding="utf-8", errors="replace").read()
        if SANITIZER.search(text):
            self.fault("%s: sanitizer report in %s" % (who, errfile))
        return text

    def start_rankd(self):
        listen = "127.0.0.1:%d" % (self.port or 0)
        err = os.path.join(self.work, "rankd-%d-%d.err" % (self.launches, len(os.listdir(self.work))))
        open(err, "w").close()
        self.rankd = Proc([os.path.join(self.args.build, "server", "orchard-rankd"), "--listen", listen, "--db",
                           "sqlite:" + os.path.join(self.work, "rank.db"), "--rate-limit", "0"],
                          self.env, err, channel=False)
        self.rankd_err = err
        end = time.monotonic() + 60
        while time.monotonic() < end and self.rankd.p.poll() is None:
            m = re.search(r'"listening":"127\.0\.0\.1:(\d+)"', open(err, errors="replace").read())
            if m:
                self.port = int(m.group(1))
                return
            time.sleep(0.02)
        self.rankd.p.kill()
        self.rankd.wait(10)
        self.rankd = None
        if self.port:  # someone took the old port: a new one, which the next launch of the game gets
            self.port = None
            self.start_rankd()
        else:
            self.fault("orchard-rankd did not start (%s)" % err)

    def stop_rankd(self):
        if not self.rankd:
            return
        self.rankd.p.send_signal(signal.SIGTERM)
        code = self.rankd.wait(60)
        self.scan(self.rankd_err, "orchard-rankd")
        if code is None:
            self.fault("orchard-rankd did not stop on SIGTERM (%s)" % self.rankd_err)
        elif code != 0:
            self.fault("orchard-rankd exited with %d (%s)" % (code, self.rankd_err))
        self.rankd = None

    def start_game(self):
        self.launches += 1
        w, h = self.rng.choice(SIZES)
        day = self.rng.randint(1, 28)
        hh, mm = self.rng.choice([(12, 0), (23, 58), (0, 0), (9, 30)])
        argv = [os.path.join(self.args.build, "orchard"), "--headless", "--automation", "--data-dir", self.data,
                "--seed", str(self.rng.randint(0, 2**31)), "--size", "%dx%d" % (w, h),
                "--now", "2026/05/%02d %02d:%02d:00" % (day, hh, mm),
                "--server", "http://127.0.0.1:%d" % (self.port or 9)]
        if self.rng.random() < 0.1:
            argv.append("--offline")
        env = dict(self.env)
        env["ORCHARD_AD_NETWORK"] = self.rng.choice(
            ["", "", "latency=0.1,countdown=1,reward_countdown=1", "fill=0.5,latency=1", "fail_show=all",
             "fail_load=interstitial", "no_ad=banner+app_open"])
        self.game_err = os.path.join(self.work, "game-%d.err" % self.launches)
        self.trace.write("# launch %d: ORCHARD_AD_NETWORK=%s %s\n" % (self.launches, env["ORCHARD_AD_NETWORK"],
                                                                   " ".join(argv)))
        self.game = Proc(argv, env, self.game_err, channel=True)
        self.size = (w, h)
        self.in_background = False
        self.tree_cache = None
        self.last_cmd = "(start)"

    def end_game(self, how):
        g = self.game
        self.trace.write("# end by %s\n" % how)
        if how == "quit":
            self.ask({"cmd": "quit"})
            g.close_input()
        elif how == "eof":
            g.close_input()
        elif how == "sigterm":
            g.p.send_signal(signal.SIGTERM)
        code = g.wait(ANSWER_TIMEOUT)
        self.game = None
        self.after_exit(g, code, how)

    def after_exit(self, g, code, how):
        self.trace.write("# exit code %s\n" % code)
        self.scan(g.errfile, "orchard")
        if code is None:
            self.fault("orchard did not end after %s (%s)" % (how, g.errfile))
        elif code != 0:
            self.fault("orchard exited with %d after %s, last command %s (%s)" % (code, how, self.last_cmd,
                                                                               g.errfile))

    # ---- channel ----
    def ask(self, cmd):
        """The answer, or None when the game is gone (the fault is noted)."""
        if not self.game:
            return None
        line = json.dumps(cmd, ensure_ascii=False)
        self.last_cmd = line[:200]
        if not self.game.send(line):
            return self.lost("could not send")
        answer = self.game.read_line(ANSWER_TIMEOUT)
        self.trace.write("%s\n  %s\n" % (line[:300], (answer or "")[:300]))
        if answer is None:
            self.fault("no answer within %d s to %s (%s)" % (ANSWER_TIMEOUT, self.last_cmd, self.game_err))
            self.game.p.kill()
            self.game.wait(10)
            self.scan(self.game_err, "orchard")
            self.game = None
            return None
        if answer == "":
            return self.lost("end of output")
        try:
            j = json.loads(answer)
        except ValueError:
            self.fault("answer is not JSON: %r to %s" % (answer[:200], self.last_cmd))
            return None
        if not isinstance(j, dict) or "ok" not in j:
            self.fault("answer without ok: %r" % answer[:200])
            return None
        if j["ok"] is False and str(j.get("error", "")).startswith("command failed"):
            self.fault("the game threw on %s: %s" % (self.last_cmd, j["error"]))
        return j

    def lost(self, why):
        g = self.game
        self.game = None
        code = g.wait(ANSWER_TIMEOUT)
        # The game may end itself (a quit confirmed in a dialog): fine when it says so with 0.
        self.after_exit(g, code, "%s on %s" % (why, self.last_cmd))
        return None

    def frames(self, n):
        self.tree_cache = None
        return self.ask({"cmd": "frames", "n": n})

    def tree(self):
        if self.tree_cache is None:
            t = self.ask({"cmd": "tree"})
            self.tree_cache = []
            if t and t.get("ok"):
                walk = [(r, True) for r in t["tree"]]
                while walk:
                    o, _ = walk.pop()
                    if o.get("active"):
                        self.tree_cache.append(o["name"])
                        walk.extend((c, True) for c in o.get("children", []))
                self.reached.update(n for n in self.tree_cache if n in SCREENS)
        return self.tree_cache

    def drain_log(self):
        log = self.ask({"cmd": "log"})
        if log and log.get("ok"):
            for line in log["lines"]:
                if line.startswith("error: "):
                    key = re.sub(r"\d+", "N", line)[:160]
                    self.errors[key] = self.errors.get(key, 0) + 1

    # ---- actions ----
    def point(self):
        w, h = self.size
        return self.rng.uniform(-5, w + 5), self.rng.uniform(-5, h + 5)

    def touch(self, phase, x, y):
        self.ask({"cmd": "touch", "phase": phase, "x": x, "y": y})

    def act_tap(self):
        x, y = self.point()
        self.touch("down", x, y)
        self.frames(self.rng.randint(1, 3))
        self.touch("up", x, y)
        self.frames(self.rng.randint(1, 20))

    def act_drag(self):
        x, y = self.point()
        self.touch("down", x, y)
        for _ in range(self.rng.randint(1, 6)):
            x, y = self.point()
            self.frames(1)
            self.touch("move", x, y)
        self.frames(1)
        if self.rng.random() < 0.9:
            self.touch("up", x, y)
        self.frames(self.rng.randint(1, 30))

    def act_drop(self):
        # Over the box, under the catcher: where a player's finger goes in a round;
        # often on the last spot, so piles grow and rounds end.
        w, h = self.size
        y = h * self.rng.uniform(0.45, 0.7)
        if self.rng.random() < 0.15:
            self.drop_x = self.rng.uniform(0.05, 0.95)
        self.touch("down", w * self.rng.uniform(0.2, 0.8), y)
        self.frames(1)
        self.touch("move", w * self.rng.uniform(0.05, 0.95), y)
        self.frames(1)
        self.touch("up", w * self.drop_x, y)
        self.frames(self.rng.randint(8, 30))

    def act_finish_round(self):
        # A player who keeps dropping until the pile reaches the line: a round
        # whose drops roll apart takes hundreds of them.
        w, h = self.size
        for _ in range(800):
            if "StageDisplayMng" not in self.tree() or "GameEndDialogMng" in self.tree():
                return
            x = w * self.rng.uniform(0.3, 0.7)
            self.touch("down", x, h * 0.6)
            self.frames(1)
            self.touch("up", x, h * 0.6)
            self.frames(12)

    def act_click(self):
        names = [n for n in self.tree() if PRESSABLE.search(n)]
        if not names:
            return self.act_tap()
        # The least pressed first, so a run reaches deep screens instead of pressing start forever.
        least = min(self.pressed.get(n, 0) for n in names)
        pool = [n for n in names if self.pressed.get(n, 0) <= least + 2]
        name = self.rng.choice(pool)
        self.pressed[name] = self.pressed.get(name, 0) + 1
        a = self.ask({"cmd": "click", "name": name})
        if a and a.get("ok") and name == "snsButton":
            self.reached.add("share")
        self.frames(self.rng.randint(1, 30))

    def act_key(self):
        key = self.rng.choice(self.keys)
        a = self.ask({"cmd": "key", "key": key})
        if a and a.get("ok") is False and "unknown key" in a.get("error", ""):
            self.keys.remove(key)  # the channel does not know it (yet)
        self.frames(self.rng.randint(1, 10))

    def act_background(self):
        self.in_background = not self.in_background
        self.ask({"cmd": "background" if self.in_background else "foreground"})
        self.frames(self.rng.randint(1, 60))

    def act_free_space(self):
        self.ask({"cmd": "free_space", "bytes": self.rng.choice([0, 0, 64, 4096, 100000, -1, -1, -1])})

    def act_text(self):
        self.ask({"cmd": "text", "text": self.rng.choice(TEXTS)})
        self.frames(1)
        if self.rng.random() < 0.5:
            self.ask({"cmd": "text_end"})
            self.frames(2)

    def act_wait(self):
        self.frames(self.rng.choice([1, 5, 30, 120, 400]))

    def act_screenshot(self):
        self.ask({"cmd": "screenshot", "file": os.path.join(self.work, "shot.png")})

    def act_restart(self):
        self.end_game(self.rng.choice(["quit", "quit", "eof", "sigterm"]))

    def act_server(self):
        if self.rankd:
            self.stop_rankd()
        else:
            self.start_rankd()

    def step(self):
        names = self.tree()
        in_round = "StageDisplayMng" in names and not any(
            n.endswith("DialogMng") or n.endswith("AdView") and n != "BannerAdView" for n in names)
        table = [(self.act_drop, 150 if in_round else 0), (self.act_finish_round, 1 if in_round else 0),
                 (self.act_click, 25), (self.act_tap, 8),
                 (self.act_drag, 6), (self.act_key, 5), (self.act_background, 3), (self.act_free_space, 2),
                 (self.act_text, 3), (self.act_wait, 4), (self.act_screenshot, 0.5), (self.act_restart, 0.1),
                 (self.act_server, 0.1)]
        actions, weights = zip(*table)
        self.rng.choices(actions, weights)[0]()

    def run(self, actions):
        self.start_rankd()
        if not self.port:
            return
        self.start_game()
        for i in range(actions):
            if not self.game:
                if self.faults:
                    break
                if not self.rankd and self.rng.random() < 0.5:
                    self.start_rankd()
                self.start_game()
            self.step()
            if self.game and i % 20 == 19:
                self.drain_log()
        if self.game:
            self.drain_log()
            self.end_game("quit")
        self.stop_rankd()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--actions", type=int, default=600)
    ap.add_argument("--minutes", type=float, default=0)
    ap.add_argument("--must-reach", default="", help="screens (comma separated) that some run must reach")
    ap.add_argument("--keep", action="store_true", help="keep the work folders (stderr of every process)")
    args = ap.parse_args()
    start = time.monotonic()
    seed, faults, reached, errors, runs = args.seed, [], set(), {}, 0
    while True:
        work = tempfile.mkdtemp(prefix="orchard-monkey-")
        m = Monkey(args, seed, work)
        try:
            m.run(args.actions)
        finally:
            if m.game:
                m.game.p.kill()
                m.game.wait(10)
            if m.rankd:
                m.rankd.p.kill()
                m.rankd.wait(10)
            m.trace.close()
        runs += 1
        faults += m.faults
        reached |= m.reached
        for k, v in m.errors.items():
            errors[k] = errors.get(k, 0) + v
        print("seed %d: %d actions, %d launches, %d faults, reached %s" %
              (seed, args.actions, m.launches, len(m.faults), ", ".join(sorted(m.reached))), flush=True)
        if m.faults or args.keep:
            print("  kept " + work, flush=True)
        else:
            shutil.rmtree(work, ignore_errors=True)
        seed += 1
        if time.monotonic() - start >= args.minutes * 60:
            break
    print("%d runs in %.0f s; not reached: %s" % (runs, time.monotonic() - start,
                                                 ", ".join(s for s in SCREENS + ["share"] if s not in reached)
                                                 or "none"))
    for k, v in sorted(errors.items()):
        print("  logged %dx: %s" % (v, k))
    faults += ["never reached " + s for s in args.must_reach.split(",") if s and s not in reached]
    for f in faults:
        print("FAULT " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
