#!/usr/bin/env python3
"""Plans a replay script that completes a level by input alone, by playing it:
it runs the real game headless on the script so far, reads where the dolphin
and the camera are (`print`), and adds the next few frames of input — a tap
on the right arrow to hold the wander, a press-and-drag on the pool to swim
under the next ball or hoop, a tap on the jump button to leap through it —
until every task is done. The result is an ordinary script
(tests/replays/Level_N.txt) that the tests replay and check.

Run: tools/plan_replay.py BUILD_DIR Level_3 [Level_4 ...]
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
SCREEN_W, SCREEN_H, PPU = 960, 640, 100.0
# On-screen controls of the level camera (centre x, y in screen pixels, half size).
CONTROLS = [(55, 75, 60), (185, 75, 60), (750, 75, 60), (885, 75, 55), (55, 592, 45)]


def walk(objs, out):
    for o in objs:
        out.append(o)
        walk(o.get("children", []), out)
    return out


def tasks_of(level):
    scene = json.load(open(os.path.join(ROOT, "assets", "scenes", level + ".json")))
    objs = walk(scene["objects"], [])
    return [(o["name"], o["position"][0], o["position"][1]) for o in objs if o.get("tag") in ("ball", "tube")]


class Planner:
    def __init__(self, build, level):
        self.binary = os.path.join(build, "dolphin")
        self.level = level
        self.lines = ["# " + level + ": completed by input alone (written by tools/plan_replay.py)", "frames 30"]
        self.data = tempfile.mkdtemp(prefix="plan-")

    def run(self, extra):
        path = os.path.join(self.data, "script.txt")
        with open(path, "w") as f:
            f.write("\n".join(self.lines + extra) + "\n")
        for name in os.listdir(self.data):
            if name.startswith("prefs"):
                os.remove(os.path.join(self.data, name))
        out = subprocess.run([self.binary, "--headless", "--scene", self.level, "--data", self.data, "--script", path],
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise SystemExit(out.stderr)
        return out.stdout.splitlines()

    def state(self, names):
        lines = self.run(["print fish", "print StageCamera"] + [f"print {n}" for n in names])
        objs = {}
        for l in lines:
            parts = l.split()
            if len(parts) >= 3 and parts[0] == "object":
                if parts[2] == "missing":
                    objs[parts[1]] = None
                else:
                    pos = [float(v) for v in parts[3].split("=")[1].split(",")]
                    objs[parts[1]] = pos
        return objs, lines

    def screen(self, cam, x, y):
        return round((x - cam[0]) * PPU + SCREEN_W / 2), round((y - cam[1]) * PPU + SCREEN_H / 2)

    def clear_of_controls(self, sx, sy):
        return all(abs(sx - cx) > h + 8 or abs(sy - cy) > h + 8 for cx, cy, h in CONTROLS)


def play_tasks(p, level):
    """Adds input to p.lines until every ball and hoop of the level is done."""
    tasks = tasks_of(level)
    for attempt in range(60):
        names = [t[0] for t in tasks] + [t[0] + "_b" for t in tasks if t[0].startswith("tube")]
        objs, _ = p.state(names)
        left = [t for t in tasks if objs.get(t[0]) is not None and (not t[0].startswith("tube") or objs.get(t[0] + "_b") is not None)]
        if not left:
            break
        fish, cam = objs["fish"], objs["StageCamera"]
        # Wait for the dolphin to be back in the water after a leap.
        if fish[1] > -1.3:
            p.lines.append("wait 0.5")
            continue
        target = min(left, key=lambda t: abs(t[1] - fish[0]))
        name, tx, ty = target
        under_water = ty < -1.3
        # Swim over the bumpers first, then down to a ball under water, or stay
        # there under a ball or hoop in the air and jump.
        waypoints = [(tx, -1.65)]
        if under_water:
            waypoints.append((tx, ty))
        p.lines += ["tap right_btn"]
        pressed = False
        for wx, wy in waypoints:
            for step in range(40):
                objs, _ = p.state([name])
                fish, cam = objs["fish"], objs["StageCamera"]
                if objs.get(name) is None or (abs(fish[0] - wx) < 0.12 and abs(fish[1] - wy) < 0.15):
                    break
                # Aim past the point when it lies under an on-screen control.
                aim = wx
                for dx in (0, 1.0, -1.0, 2.0, -2.0):
                    sx, sy = p.screen(cam, wx + dx, wy)
                    if p.clear_of_controls(sx, sy):
                        aim = wx + dx
                        break
                sx, sy = p.screen(cam, aim, wy)
                p.lines.append(("move" if pressed else "press") + f" {sx} {sy}")
                pressed = True
                p.lines.append("frames 6")
        if pressed:
            p.lines.append(f"release {sx} {sy}")
        p.lines.append("frames 2")
        objs, _ = p.state([name])
        if not under_water and objs.get(name) is not None:
            p.lines += ["tap jump_btn", "wait 2.5"]
    else:
        raise SystemExit(level + ": could not finish every task")


def plan(build, level):
    p = Planner(build, level)
    play_tasks(p, level)
    # The fanfare, then on through "next": the selection screen, or level 8's closing screen and home.
    p.lines += ["wait 1", "print prefs", "tap next", "frames 2"]
    if level == "Level_8":
        p.lines += ["wait 2", "tap home", "frames 2"]
    p.lines += ["print scene", "print prefs"]
    out_lines = p.run([])
    stars = [l for l in out_lines if l.startswith("pref " + level + "_Stars")]
    if not stars:
        raise SystemExit(level + ": all tasks done but no stars saved")
    want = "scene Main_Menu" if level == "Level_8" else "scene Selection"
    if want not in out_lines:
        raise SystemExit(level + ": 'next' did not lead on (" + want + ")")
    out = os.path.join(ROOT, "tests", "replays", level + ".txt")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(p.lines) + "\n")
    print(level, stars[0], len(p.lines), "lines")


if __name__ == "__main__":
    for lvl in sys.argv[2:]:
        plan(sys.argv[1], lvl)
