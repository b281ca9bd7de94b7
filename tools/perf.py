#!/usr/bin/env python3
"""Runs every benchmark program of a build and prints each figure beside its
target: tools/perf.py [BUILD_DIR] (default: build). Exit status 1 when a
figure misses its target, 2 when a program is missing or fails."""
import json
import os
import subprocess
import sys
import tempfile

# (program, benchmark, figure, what it measures, target, unit).
# figure "time" is the benchmark's own time; anything else is its counter.
TARGETS = [
    # The table of the start, the drawn frame, the real loop's logic and how much a frame holds.
    ("cold_start", "BM_StartMainMenuReturning", "ratio", "launch to first frame shown, returning player, x the bare program", 1.25, "x"),
    ("cold_start", "BM_StartMainMenuFirstStart", "ratio", "the same at a first start (a new data folder each run)", 1.25, "x"),
    ("window_loop", "BM_Level8DrawnFrameAgainstBare", "ratio", "Level_8 main-thread CPU per frame, x 30 turned alpha sprites", 0.6, "x"),
    ("window_loop", "BM_Level8LogicInWindowLoop", "p95_us", "Level_8 logic frame in the window loop, 95th percentile", 20, "us"),
    ("window_loop", "BM_Level8LogicInWindowLoop", "allocs_median", "allocations in that logic frame, median", 0, ""),
    ("draw", "BM_SpritesAtFrameBudget", "breaks_at", "drawn sprites at which a 16.7 ms frame breaks (software)", -2500, ""),
    ("draw", "BM_ParticleSystemsAtFrameBudget", "breaks_at", "particle systems at which a 16.7 ms frame breaks", -2000, ""),
    # The rest of the project's figures.
    ("cold_start", "BM_StartMainMenuHeadlessScreenshot", "ratio", "first start headless, with the PNG of that frame", 2.5, "x"),
    ("cold_start", "BM_StartMainMenuTwoCores", "ratio", "first start on the two quietest cores (one art worker)", 2.0, "x"),
    ("cold_start", "BM_StartMainMenuWindowVirtualX", "ratio", "first start in a window under Xvfb", 2.0, "x"),
    ("cold_start", "BM_IdleMenuWindowVirtualX/1", "core_share", "idle menu in a window, share of one core", 0.25, ""),
    ("cold_start", "BM_IdleMenuWindowVirtualX/1", "peak_MB", "idle menu in a window, the game's peak memory", 40, "MB"),
    ("cold_start", "BM_IdleMenuWindowVirtualX/0", "core_share", "the same at the first start (consent panel up)", 0.25, ""),
    ("cold_start", "BM_IdleMenuWindowVirtualX/0", "peak_MB", "the same at the first start, peak memory", 40, "MB"),
    ("cold_start", "BM_IdleMenuFramePacingVirtualX", "p95_ms", "idle menu frame time, 95th percentile", 18, "ms"),
    ("cold_start", "BM_IdleMenuFramePacingVirtualX", "fps", "idle menu frame rate (at least)", -59.0, "fps"),
    ("cold_start", "BM_ColdStartGalleryScreenshot", "median_ms", "gallery start (every atlas) with its screenshot", 100, "ms"),
    ("cold_start", "BM_ColdStartGalleryScreenshot", "peak_MB", "gallery start, peak memory", 48, "MB"),
    ("level", "BM_Level8Frame", "time", "Level_8 logic frame, hot", 50, "us"),
    ("level", "BM_Level8FrameBetweenDraws", "p95_us", "Level_8 logic frame between draws, back to back, 95th pct", 30, "us"),
    ("level", "BM_LoadLevel8", "time", "loading Level_8", 10, "ms"),
    ("draw", "BM_DrawLevelSizedFrame", "time", "drawing a Level_8-sized frame (software)", 8, "ms"),
    ("draw", "BM_DrawLevel8", "time", "drawing the real Level_8 frame (software)", 8, "ms"),
    ("frame", "BM_Frame200Objects", "time", "runtime frame, 200 objects x 2 behaviours", 20, "us"),
    ("scene_load", "BM_LoadScene200Objects", "time", "loading a 200-object scene file", 2, "ms"),
    ("prefs_write", "BM_PrefsWrite/real_time", "time", "one preference write, atomic", 1, "ms"),
    ("tween", "BM_AdvanceTenThousandTweens", "time", "10,000 running tweens, one frame", 1, "ms"),
    ("tween", "BM_DroppedDuplicateRequest", "time", "a dropped duplicate tween request", 200, "ns"),
    ("physics_step", "BM_FixedStepMovedByCode", "time", "one fixed physics step, moved by code", 30, "us"),
    ("physics_step", "BM_FixedStepByVelocity", "time", "one fixed physics step, by velocity", 30, "us"),
]

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def run(build, program):
    """The program's benchmarks by name, or a string saying why there are none."""
    exe = os.path.join(build, "bench", "bench_" + program)
    if not os.access(exe, os.X_OK):
        return f"{exe} is missing: build the benchmarks first"
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        done = subprocess.run([exe, "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            last = done.stderr.strip().splitlines()[-1:] or ["no message"]
            return f"{exe} failed: {last[0]}"
        return {b["name"].replace("/iterations:", "#").split("#")[0].replace("/manual_time", ""): b
                for b in json.load(open(out.name))["benchmarks"]}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    results, missed, failed = {}, 0, 0
    print(f"{'figure':<66} {'measured':>12} {'target':>12}")
    for program, bench, figure, what, target, unit in TARGETS:
        if program not in results:
            results[program] = run(build, program)
            if isinstance(results[program], str):
                print(f"perf: {results[program]}", file=sys.stderr)
                failed += 1
        if isinstance(results[program], str):
            print(f"{what:<66} {'-':>12} {abs(target):>10g} {unit:<2}  (program failed)")
            continue
        b = results[program].get(bench)
        if b is None or b.get("error_occurred"):
            why = b.get("error_message", "skipped") if b else "not run"
            print(f"{what:<66} {'-':>12} {abs(target):>10g} {unit:<2}  ({why})")
            continue
        if figure == "time":
            value = b["real_time"] * SCALE[b["time_unit"]] / SCALE[unit]
        else:
            value = b[figure]
        # A negative target is a floor: the figure must reach it.
        ok = value >= -target if target < 0 else value <= target
        missed += not ok
        bound = f"{'>=' if target < 0 else '<='} {abs(target):g}"
        print(f"{what:<66} {value:>9.4g} {unit:<2} {bound:>9} {unit:<2} {'' if ok else ' MISSED'}")
    return 2 if failed else 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
