#!/usr/bin/env python3
"""Plans a replay script that completes a level by input alone, by playing it:
it runs the real game headless on the script so far, reads where the dolphin
and the camera are (`print`), and adds the next few frames of input — a
press-and-drag on the pool that carries the wandering dolphin to the next
ball, or under the next hoop or floating ball, and a tap on the jump button to
leap through it — until every task is done. The wander is never paused: the
drag alone steers. The result is an ordinary script (tests/replays/Level_N.txt)
that the tests replay for several seeds; the planner checks those seeds too.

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
CONTROLS = [(60, 60, 42), (155, 60, 42), (805, 60, 42), (900, 60, 42), (55, 592, 45)]
# Seeds every planned script must complete with (the replay tests play them all).
SEEDS = range(1, 11)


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
        self.seeds = SEEDS  # a level's own replay must hold for all of them

    def run(self, extra, seed=1):
        path = os.path.join(self.data, "script.txt")
        with open(path, "w") as f:
            f.write("\n".join(self.lines + extra) + "\n")
        for name in os.listdir(self.data):
            if name.startswith("prefs"):
                os.remove(os.path.join(self.data, name))
        out = subprocess.run([self.binary, "--headless", "--seed", str(seed), "--scene", self.level, "--data", self.data,
                              "--script", path],
                             capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise SystemExit(out.stderr)
        return out.stdout.splitlines()

    def state(self, names, seed=1):
        lines = self.run(["print fish", "print StageCamera"] + [f"print {n}" for n in names], seed)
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

    def outcome(self, seed):
        out_lines = self.run([], seed)
        stars = [l for l in out_lines if l.startswith("pref " + self.level + "_Stars")]
        want = "scene Main_Menu" if self.level == "Level_8" else "scene Selection"
        return stars, want in out_lines

    def clear_of_controls(self, sx, sy):
        return all(abs(sx - cx) > h + 8 or abs(sy - cy) > h + 8 for cx, cy, h in CONTROLS)


def play_tasks(p, level):
    """Adds input to p.lines until every ball and hoop of the level is done."""
    tasks = tasks_of(level)
    for attempt in range(80):
        names = [t[0] for t in tasks] + [t[0] + "_b" for t in tasks if t[0].startswith("tube")]
        def remaining(objs):
            return [t for t in tasks
                    if objs.get(t[0]) is not None and (not t[0].startswith("tube") or objs.get(t[0] + "_b") is not None)]
        objs, _ = p.state(names)
        left = remaining(objs)
        # The wander may have taken a task for the first seed that another
        # seed's dolphin still has to fetch.
        for seed in p.seeds:
            if left:
                break
            left = remaining(p.state(names, seed)[0])
        if not left:
            break
        fish, cam = objs["fish"], objs["StageCamera"]
        # Wait for the dolphin to be back in the water after a leap, with every
        # seed: the wander may have bounced it off a trampoline meanwhile.
        if any(p.state([], seed)[0]["fish"][1] > -1.3 for seed in p.seeds):
            p.lines.append("wait 0.5")
            continue
        target = min(left, key=lambda t: abs(t[1] - fish[0]))
        name, tx, ty = target
        under_water = ty < -1.3
        # Carry the dolphin to a ball under water, or under a hoop or a ball up
        # in the air and leap: the finger follows the point as the camera pans.
        # Up, across and down: the crossing height clears the bumpers and stays
        # under the leap trigger, so no seed's dolphin is held up on a coral.
        # Before a leap the dolphin dives deep once, so the jump button answers
        # (it only does after a dive), however the last leap ended.
        waypoints = [(tx, -1.55)] + ([(tx, ty)] if under_water else [(tx, -2.75), (tx, -1.55)])
        if fish[1] < -1.8 and abs(tx - fish[0]) > 0.6:
            waypoints.insert(0, (fish[0], -1.55))
        pressed = False
        for wx, wy in waypoints:
            settled = 0
            last_cam = None
            for step in range(150):
                objs, _ = p.state([name])
                fish, cam = objs["fish"], objs["StageCamera"]
                near = abs(fish[0] - wx) < 0.2 and abs(fish[1] - wy) < 0.2
                still = last_cam is not None and abs(cam[0] - last_cam) < 0.005
                last_cam = cam[0]
                settled = settled + 1 if near and still else 0
                if settled >= 4:  # held there while the camera settles, so every seed ends up alike
                    break
                sx, sy = p.screen(cam, wx, wy)
                if not p.clear_of_controls(sx, sy):
                    raise SystemExit(f"{level}: {name} lies under an on-screen control")
                # Pressed afresh now and then, as a child would, so that a drag lost
                # to a bounce off a trampoline picks up again.
                p.lines.append(("move" if pressed and step % 4 else "press") + f" {sx} {sy}")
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
    # The fanfare and the stars, then on through "next": the selection screen, or level 8's closing screen and home.
    p.lines += ["wait 2", "print prefs", "tap next", "frames 2"]
    if level == "Level_8":
        p.lines += ["wait 2", "tap home", "frames 2"]
    p.lines += ["print scene", "print prefs"]
    failed = []
    for seed in p.seeds:
        stars, led_on = p.outcome(seed)
        if not stars or stars[0] != f"pref {level}_Stars 3" or not led_on:
            failed.append(seed)
    out = os.path.join(ROOT, "tests", "replays", level + ".txt")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(p.lines) + "\n")
    print(level, len(p.lines), "lines", "fails with seeds " + str(failed) if failed else "completes with every seed")
    return not failed


if __name__ == "__main__":
    ok = [plan(sys.argv[1], lvl) for lvl in sys.argv[2:]]
    sys.exit(0 if all(ok) else 1)
