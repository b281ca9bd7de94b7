#!/usr/bin/env python3
"""Plans the whole-game replay (tests/replays/Whole_Game.txt): a fresh
install from the main menu, through the consent and notice panels, the
selection screen and every level in turn, to level 8's closing screen and
home, by taps and drags alone.

A level's own replay (tests/replays/Level_N.txt) is used where it still
completes the level when reached through the menus; where the game's random
draws so far make it miss, that level is planned afresh in place.

Run: tools/plan_whole_game.py BUILD_DIR
"""
import os
import subprocess
import sys

from plan_replay import ROOT, Planner, play_tasks

COLS, ROWS = [-0.45, 1.01, 2.47, 3.92], [0.1962498, -2.02]


class InPlace(Planner):
    """A planner whose runs start at the main menu with the game so far."""

    def __init__(self, build, level, prefix):
        super().__init__(build, level)
        self.prefix = prefix
        self.lines = []
        self.seeds = [1]  # the whole-game replay runs with one seed

    def run(self, extra, seed=1):
        path = os.path.join(self.data, "script.txt")
        with open(path, "w") as f:
            f.write("\n".join(self.prefix + self.lines + extra) + "\n")
        for name in os.listdir(self.data):
            if name.startswith("prefs"):
                os.remove(os.path.join(self.data, name))
        out = subprocess.run([self.binary, "--headless", "--seed", str(seed), "--data", self.data, "--script", path],
                             capture_output=True, text=True, timeout=300)
        if out.returncode != 0:
            raise SystemExit(out.stderr)
        return out.stdout.splitlines()


def own_replay(level):
    body = [l for l in open(os.path.join(ROOT, "tests", "replays", level + ".txt")).read().splitlines()
            if l and not l.startswith("#")]
    body = body[:body.index("tap next")]
    while body[-1] in ("print prefs", "wait 1"):
        body.pop()
    return body


def main(build):
    lines = ["# The whole game from a fresh install, by taps and drags alone (written by tools/plan_whole_game.py)",
             "frames 2", "print prefs", "tap consent_yes", "tap notice_ok", "wait 3", "print prefs", "tap play"]
    for n in range(1, 9):
        level = f"Level_{n}"
        x, y = round(COLS[(n - 1) % 4] * 100 + 480), round(ROWS[(n - 1) // 4] * 100 + 320)
        # The buttons arrive and the new level is revealed; then a press on it opens it at once.
        lines += ["wait 8", "print prefs", f"press {x} {y}", "frames 1", "print scene", f"release {x} {y}"]
        p = InPlace(build, level, lines)
        p.lines = own_replay(level)
        if not any(l.startswith(f"pref {level}_Stars") for l in p.run(["wait 2", "print prefs"])):
            p.lines = ["frames 30"]
            play_tasks(p, level)
            # The last task may be a leap: the level completes once the dolphin is back under water.
            if not any(l.startswith(f"pref {level}_Stars") for l in p.run(["wait 2", "print prefs"])):
                raise SystemExit(level + ": every task done in place, but the level did not complete")
            print(level, "planned in place")
        lines += p.lines + ["wait 2", "print prefs", "tap next", "frames 2", "print scene"]
    lines += ["wait 2", "print prefs", "tap home", "frames 2", "print scene", "print prefs"]
    with open(os.path.join(ROOT, "tests", "replays", "Whole_Game.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("Whole_Game", len(lines), "lines")


if __name__ == "__main__":
    main(sys.argv[1])
