#!/usr/bin/env python3
"""Random input across every scene, for long runs under the sanitizers.

    tools/soak.py BUILD_DIR [--minutes M] [--seed S] [--scenes NAME...]
                  [--online] [--rss-log FILE] [--no-back] [--window] [--pause S]

Writes a script of random presses, drags, releases and back keys for each
scene of assets/scenes, runs `BUILD_DIR/dolphin --headless` on it (M minutes of
game time per scene) and reports, per scene: the game time reached, the
resident memory early and at the end of the run, and any sanitizer report.
With --online the runs play against BUILD_DIR/dolphin-testserver (ads and the
promo feed), started on a free port of 127.0.0.1; --window plays in a window
in real time (run it under `xvfb-run -a` without a display); --rss-log appends one line
"SECONDS_SINCE_START SCENE RSS_KB" every ten seconds, for a curve over a long run.
Exit status 1 when a run failed or a sanitizer spoke.
"""
import argparse
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
MARK_EVERY = 600  # frames between "print scene" marks: ten seconds of game time


def script(rng, frames, back=True, pause=0):
    """The script's text, and the game time in frames at each of its marks."""
    out, done, since_mark, marks = [], 0, 0, []

    def run(n):
        nonlocal done, since_mark
        out.append(f"frames {n}")
        done += n
        since_mark += n
        if since_mark >= MARK_EVERY:
            out.append("print scene")
            marks.append(done)
            since_mark = 0

    while done < frames:
        run(rng.randint(5, 40))
        x, y = rng.uniform(0, 960), rng.uniform(0, 640)
        out.append(f"press {x:.0f} {y:.0f}")
        for _ in range(rng.randint(0, 5)):
            run(rng.randint(1, 6))
            x = min(960, max(0, x + rng.uniform(-150, 150)))
            y = min(640, max(0, y + rng.uniform(-100, 100)))
            out.append(f"move {x:.0f} {y:.0f}")
        run(rng.randint(1, 4))
        out.append(f"release {x:.0f} {y:.0f}")
        if rng.random() < 0.03 and back:
            out.append("key back")
        if pause:
            run(pause * 60)
    return "\n".join(out) + "\n", marks


def rss_kb(pid):
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--minutes", type=float, default=5)
    ap.add_argument("--seed", type=int, default=16)
    ap.add_argument("--scenes", nargs="*", help="only these scenes (default: every scene)")
    ap.add_argument("--online", action="store_true", help="play against the test server")
    ap.add_argument("--no-back", action="store_true",
                    help="no back keys, so the exit dialog never ends a run: one long run a scene")
    ap.add_argument("--pause", type=int, default=0,
                    help="seconds of game time left alone after each touch: a long run in a script of bounded size")
    ap.add_argument("--window", action="store_true", help="a window at 60 frames a second, not headless")
    ap.add_argument("--rss-log", help="append the resident memory every ten seconds to this file")
    args = ap.parse_args()
    binary = pathlib.Path(args.build) / "dolphin"
    online, server = [], None
    if args.online:
        url_file = pathlib.Path(tempfile.mkdtemp()) / "url"
        server = subprocess.Popen([str(pathlib.Path(args.build) / "dolphin-testserver"), "--port", "0",
                                   "--url-file", str(url_file)], stdout=subprocess.DEVNULL)
        for _ in range(200):
            if url_file.exists() and url_file.read_text().strip():
                break
            time.sleep(0.05)
        url = url_file.read_text().strip()
        online = ["--ads", url, "--feed", url + "/feed"]
    rss_log = open(args.rss_log, "a") if args.rss_log else None
    began = time.time()
    try:
        return soak(args, binary, online, rss_log, began)
    finally:
        if server:
            server.terminate()
            server.wait()


def soak(args, binary, online, rss_log, began):
    scenes = args.scenes or sorted(p.stem for p in (ROOT / "assets" / "scenes").glob("*.json"))
    rng = random.Random(args.seed)
    frames = int(args.minutes * 3600)
    failed, total = False, 0.0
    for scene in scenes:
        # A run may end early (the exit dialog confirmed by a random tap): go again until the time is reached.
        minutes, runs, samples, visited, start = 0.0, 0, [], set(), time.time()
        while minutes < args.minutes * 0.999 and runs < 50:
            runs += 1
            with tempfile.TemporaryDirectory() as tmp:
                run_file = pathlib.Path(tmp) / "soak.txt"
                text, marks = script(rng, int((args.minutes - minutes) * 3600) + 1, not args.no_back, args.pause)
                run_file.write_text(text)
                cmd = [str(binary)] + ([] if args.window else ["--headless"]) + ["--seed", str(rng.randint(1, 1 << 30)), "--scene", scene,
                       "--script", str(run_file), "--data", str(pathlib.Path(tmp) / "data")]
                cmd += online
                proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                own = []

                def sample():
                    logged = 0.0
                    while proc.poll() is None:
                        kb = rss_kb(proc.pid)
                        if kb:
                            own.append(kb)
                            now = time.time()
                            if rss_log and now - logged >= 10:
                                rss_log.write(f"{now - began:.0f} {scene} {kb}\n")
                                rss_log.flush()
                                logged = now
                        time.sleep(0.2)

                sampler = threading.Thread(target=sample)
                sampler.start()
                out, err = proc.communicate()
                sampler.join()
                if len(own) > len(samples):
                    samples = own  # the longest run shows whether memory stays flat
                lines = out.splitlines()
                seen = sum(1 for l in lines if l.startswith("scene "))
                minutes += marks[seen - 1] / 3600 if seen else 0
                visited |= {l for l in lines if l.startswith("scene ")}
                spoke = any(s in err for s in ("AddressSanitizer", "LeakSanitizer", "runtime error", "UndefinedBehavior"))
                if proc.returncode != 0 or spoke:
                    failed = True
                    print(f"{scene}: exit {proc.returncode}" + (" SANITIZER" if spoke else ""))
                    print(err[-4000:], file=sys.stderr)
                    break
        total += minutes
        early = samples[len(samples) // 4] // 1024 if samples else 0
        late = samples[-1] // 1024 if samples else 0
        print(f"{scene:14} {minutes:5.1f} min of game time in {runs} runs, {time.time() - start:5.1f} s; longest run: "
              f"RSS {early} MiB at a quarter, {late} MiB at the end ({len(samples)} samples); "
              f"{len(visited)} scenes visited", flush=True)
    print(f"total {total:.1f} min of game time")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
