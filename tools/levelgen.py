#!/usr/bin/env python3
"""Writes the level scenes (assets/scenes/Level_*.json) from the layout
table below. The scenes are data; this keeps the nine of them consistent:
every level shares the pool, the dolphin, the camera and its controls, and
differs in its balls, hoops and bumpers.

Run: tools/levelgen.py   (rewrites the files; commit the result)
     tools/levelgen.py DIR   (writes them into DIR instead: the tests compare)
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "scenes")

BALL_COLOURS = ["red", "yellow", "green", "blue", "purple", "orange"]
# Framing: the camera sits this far down, and the controls (in the camera's
# own frame) this far below its centre at this scale, on the deck under the sand.
CAMERA_Y = -0.75
CONTROL_Y = -2.65
CONTROL_SCALE = 0.75
HOOP_H = 1.6  # the ring's height as drawn
# A "stop" or "edge" bumper keeps this far (x) from every ball and hoop, so it
# never stands under a task and pushes away a dolphin that goes for it.
BUMPER_CLEAR = 1.0


def obj(name, pos, comps=None, **kw):
    o = {"name": name, "position": [round(v, 4) for v in pos]}
    if comps:
        o["components"] = comps
    o.update(kw)
    return o


def sprite(collection, frame, **kw):
    c = {"type": "Sprite", "collection": collection, "frame": frame}
    c.update(kw)
    return c


def level_scene(n, L):
    test = n == 0
    lvl = 1 if test else n
    ctrl = "Level_1_Test" if test else f"Level_{n}"
    tracker = "Jenral_Sesi_Test" if test else ("Jenral_Sesi" if n == 1 else f"Jenral_Sesi_{n}")
    drag = "Drag_dolphin_Test" if test else ("Drag_dolphin" if n == 1 else f"Drag_dolphin_{n}")
    d = 2.12 if lvl == 1 else -1.61  # the depth the controller keeps the dolphin at
    track = {"type": tracker}
    objects = []

    # The camera with everything that stays on screen. It looks down on the
    # pool so that the controls sit on the deck below the sand, clear of the
    # strip the dolphin swims in and of the balls, corals and trampolines.
    control = lambda name, x, art, **kw: obj(name, [x, CONTROL_Y, 0.1], [
        sprite("ui", art, color=kw.pop("color", [1, 1, 1, 0.9])),
        {"type": "BoxCollider", "size": [1.1, 1.1, 0.2], "isTrigger": True, **kw}], scale=[CONTROL_SCALE] * 2 + [1])
    hud = [
        obj("timer_panel", [0, 2.78, 0.2], [sprite("ui", "timer_panel")]),
        obj("timerr", [0.15, 2.76, 0.15], [{"type": "TextMesh", "text": "00 : 00", "size": 0.34,
                                            "color": "#ffffff", "outline": "#1d4f91"}]),
        obj("back", [-4.25, 2.72, 0.1], [sprite("ui", "btn_back"), {"type": "BoxCollider", "size": [0.8, 0.8, 0.2],
                                                                     "isTrigger": True}, {"type": "ClickSound"}]),
        control("left_btn", -4.2, "btn_left"),
        control("right_btn", -3.25, "btn_right"),
        control("next", 3.25, "btn_next", color=[1, 1, 1, 0.35], enabled=False),
        control("jump_btn", 4.2, "btn_jump"),
        obj("task", [0, 0.6, 0.2], [{"type": "ParticleSystem", "preset": "fanfare"},
                                    {"type": "AudioSource", "clip": "fanfare"}]),
        obj("rain", [0, 3.3, 0.3], [{"type": "ParticleSystem", "preset": "rain", "duration": 1.2}]),
    ]
    # What is left to do, as icons a child counts without reading: one ball
    # for each ball, one hoop for each hoop, right of the clock; done ones fade.
    icons = [obj(f"count_ball_{i + 1}", [0.3 * i, 0, -0.01 * i], [sprite("ui", "count_ball")])
             for i in range(len(L["balls"]))]
    x0 = 0.3 * len(L["balls"]) + 0.06
    icons += [obj(f"count_hoop_{i + 1}", [x0 + 0.24 * i, 0, -0.01 * i], [sprite("ui", "count_hoop")])
              for i in range(len(L["hoops"]))]
    hud.append(obj("task_count", [1.2, 2.78, 0.15], [{"type": "TaskCount", "level": 0 if test else n}], children=icons))
    # The stars of the run pop in beside "next" when the level is done.
    for i in range(3):
        hud.append(obj(f"star_{i + 1}", [0.85 + 0.7 * i, CONTROL_Y, 0.05], [sprite("ui", "star_big_empty")],
                       scale=[0, 0, 1]))
    if lvl == 8:
        # The closing screen's celebration grows in above the three buttons.
        party = [obj("celebration_text", [0, 0.5, 0], [{"type": "TextMesh", "text": "Well done!", "size": 0.62,
                                                         "color": "#ffe14d", "outline": "#1d4f91"}])]
        party += [obj(f"celebration_star_{i}", [-0.95 + 0.95 * i, -0.3, 0.01], [sprite("ui", "star_big_full")],
                      scale=[0.85, 0.85, 1]) for i in range(3)]
        party += [obj(f"celebration_confetti_{i}", [x, 0.9, -0.05], [{"type": "ParticleSystem", "preset": "fanfare"}])
                  for i, x in enumerate([-3.2, 0, 3.2])]
        hud.append(obj("celebration", [0, 1.6, 0.05], [], scale=[0, 0, 1], children=party))
        for i, nm in enumerate(["home", "retry", "rateus"]):
            hud.append(obj(nm, [-1.6 + 1.6 * i, 0.3, 0.1], [sprite("ui", "btn_" + nm),
                                                             {"type": "BoxCollider", "size": [1, 1, 0.2],
                                                              "isTrigger": True}], scale=[0, 0, 1]))
    objects.append(obj("StageCamera", [0, CAMERA_Y, d - 1.5], [{"type": "Camera", "orthographicSize": 3.2}], children=hud))

    objects.append(obj("Main", [0, 0, 0], [{"type": ctrl, "speed": L["speed"], "jump": L["jump"],
                                             "currentCamera": "StageCamera"}]))
    # The scenery, in the level's own look: sky and water tiles across the
    # whole stage, floor, sun or moon, clouds, props on the horizon, decorations.
    look = LOOKS[lvl]
    tint = look.get("tint", [1, 1, 1, 1])
    for i, x in enumerate([0.0, 9.6]):
        objects.append(obj(f"sky_{i}", [x, 1.7, 30], [sprite("pool", look["sky"])]))
        objects.append(obj(f"water_{i}", [x, -1.7, 29], [sprite("pool", "water_back", color=look.get("water", tint))]))
        objects.append(obj(f"floor_{i}", [x, -2.95, 25], [sprite("pool", "pool_floor", color=tint)]))
        objects.append(obj(f"deck_{i}", [x, -3.9, 24.5], [sprite("pool", "pool_deck", color=tint)]))
        objects.append(obj(f"surface_{i}", [x, 0.0, d - 1.0], [sprite("pool", "water_surface",
                                                                       color=tint[:3] + [0.9])]))
    if "sun" in look:
        frame, x, y, scale = look["sun"]
        objects.append(obj("sun", [x, y, 28], [sprite("pool", frame, color=look.get("sun_tint", [1, 1, 1, 1]))],
                           scale=[scale, scale, 1]))
    for i, (x, y, scale) in enumerate(look["clouds"]):
        objects.append(obj(f"cloud_{i}", [x, y, 27], [sprite("pool", f"cloud_{1 + i % 2}",
                                                               color=look.get("cloud_tint", [1, 1, 1, 1]))],
                           scale=[scale, scale, 1]))
    for i, (frame, x, y) in enumerate(look.get("props", [])):
        objects.append(obj(f"prop_{i}", [x, y, 26.5], [sprite("pool", frame, color=look.get("prop_tint", [1, 1, 1, 1]))]))
    if "island" in look:
        objects.append(obj("island", [look["island"], 0.25, 26], [sprite("pool", "island", color=tint)]))
        objects.append(obj("palm", [look["island"] - 0.3, 1.35, 25.5], [sprite("pool", "palm", color=tint)]))
    if look.get("rain"):
        # Steady rain over the whole view, moving with the camera.
        objects[0]["children"].append(obj("weather_rain", [0, 3.3, 0.35], [
            {"type": "ParticleSystem", "preset": "rain", "loop": True, "playOnAwake": True}]))
    for i, (kind, x) in enumerate(L.get("decor", [("seaweed_1", -3.2), ("rock_1", 1.0), ("seaweed_2", 4.4),
                                                  ("coral", 7.6), ("seaweed_1", 10.8), ("shell", 12.6)])):
        y = {"seaweed_1": -2.3, "seaweed_2": -2.3, "rock_1": -2.75, "coral": -2.6, "shell": -2.9,
             "starfish": -2.85}[kind]
        objects.append(obj(f"decor_{i}", [x, y, 24], [sprite("pool", kind, color=tint)]))
    objects.append(obj("wall_left", [-4.75, 0, 23], [sprite("pool", "pool_wall")]))
    objects.append(obj("wall_right", [14.35, 0, 23], [sprite("pool", "pool_wall")]))

    # Solid pool: floor and end walls keep the dolphin in. Every collider of the
    # pool stands at the dolphin's depth or behind it, so that a press anywhere
    # on the pool lands on the steering area "Bg" in front (and only the
    # controls, nearer still, come before it).
    objects.append(obj("floor", [4.75, -3.85, d], [{"type": "BoxCollider", "size": [22, 0.5, 1]}]))
    objects.append(obj("end_left", [-4.9, 0, d], [{"type": "BoxCollider", "size": [0.5, 12, 1]}]))
    objects.append(obj("end_right", [14.45, 0, d], [{"type": "BoxCollider", "size": [0.5, 12, 1]}]))
    objects.append(obj("box2", [4.75, 3.6, d], [{"type": "BoxCollider", "size": [22, 0.4, 1]}]))

    # The dolphin, its bubbles and its marker for the water surface.
    objects.append(obj("fish", [L.get("start", -2.0), -2.75, d], [
        sprite("dolphin", "dolphin"),
        {"type": "SpriteAnimation", "clips": [{"name": "swim", "frames": ["dolphin_swim_1", "dolphin", "dolphin_swim_2",
                                                                         "dolphin"], "fps": 8, "loop": True}],
         "defaultClip": "swim", "playOnStart": True},
        {"type": "Rigidbody", "mass": 1, "drag": 0.0, "useGravity": False},
        # On its corner too: a flat belly would balance on a bumper's top corner.
        {"type": "BoxCollider", "size": [0.52, 0.52, 1], "angle": 45, "friction": 0}],
        children=[obj("fish_marker", [0.55, 0, 0], [{"type": "BoxCollider2D", "size": [0.25, 0.25]}], tag="fisshhsh"),
                  obj("bub", [-0.6, 0, 0.01], [{"type": "ParticleSystem", "preset": "bubbles", "loop": True,
                                                "playOnAwake": True, "rate": 6}])]))
    # The steering area: a press anywhere on the pool starts a drag.
    objects.append(obj("Bg", [4.75, CAMERA_Y, d - 1.2], [{"type": drag},
                                                         {"type": "BoxCollider", "size": [22, 8, 0.2],
                                                          "isTrigger": True}]))
    # The leap trigger: a strip under the surface that hands the dolphin to gravity.
    objects.append(obj("box", [4.75, -0.95, d], [dict(track), {"type": "BoxCollider", "size": [22, 0.2, 1],
                                                                "isTrigger": True}]))
    # The water surface and its splashes.
    objects.append(obj("water_line", [4.75, -0.02, d], [
        {"type": "BoxCollider2D", "size": [22, 0.1], "isTrigger": True},
        {"type": "check_fish", "fishmovement": "Main", "splash1_out": "splash_out", "splash2_in": "splash_in",
         "rain_effect": "rain", "jumpsound": "jump_snd", "levelaction": 0 if test else n}]))
    for nm, frames in [("splash_out", "splash_out"), ("splash_in", "splash_in")]:
        objects.append(obj(nm, [0, -0.07, d - 0.9], [
            sprite("fx", frames + "_1"),
            {"type": "SpriteAnimation", "clips": [{"name": "splash", "frames": [f"{frames}_{k}" for k in (1, 2, 3)],
                                                   "fps": 10}], "defaultClip": "splash"},
            {"type": "ParticleSystem", "preset": "splash"},
            {"type": "SplashFx", "lifetime": 0.45}], active=False))
    objects.append(obj("jump_snd", [0, 0, 0], [{"type": "AudioSource", "clip": "jump"}]))
    objects.append(obj("small_task", [0, 0, 0], [{"type": "AudioSource", "clip": "pop"}]))
    objects.append(obj("done", [0, 0, 0], [{"type": "AudioSource", "clip": "done"}]))
    if lvl == 8:
        objects.append(obj("snd", [0, 0, 0], [{"type": "AudioSource", "clip": "click"}]))

    if n == 1:
        # The first time, a hand shows the drag: from the dolphin to the first ball.
        objects.append(obj("hint_hand", [L.get("start", -2.0), -2.75, d - 1.3],
                           [sprite("ui", "hint_hand", color=[1, 1, 1, 0]), {"type": "DragHint"}]))

    # Tasks: balls and hoops, each with its pop particles.
    for i, (name, x, y) in enumerate(L["balls"]):
        objects.append(obj(name, [x, y, d + 0.3], [sprite("props", "ball_" + BALL_COLOURS[i % 6]), dict(track),
                                                   {"type": "BoxCollider", "size": [0.55, 0.55, 1], "isTrigger": True}],
                           tag="ball"))
        objects.append(obj(name + "_part", [x, y, d - 0.5], [{"type": "ParticleSystem", "preset": "pop"}]))
    # Hoops hang low enough that a finger held on the ring (or a little
    # under it) carries the dolphin in, and the trigger is as tall as the ring
    # drawn, so the top of the level's leap stays inside: a leap passes a hoop
    # once, in and out, and never counts it twice.
    y = L["hoop_y"]
    for name, x in L["hoops"]:
        # The "_b" part draws the whole hoop (its front as a child), so a hoop
        # that keeps its carrier after a pass leaves nothing behind on screen.
        front = obj(name + "_front", [0, 0, -1.2], [sprite("props", "hoop_front")])
        objects.append(obj(name, [x, y, d - 0.6], [dict(track),
                                                   {"type": "BoxCollider", "size": [0.3, HOOP_H, 1], "isTrigger": True}],
                           tag="tube", children=[obj(name + "_b", [0, 0, 1.2], [sprite("props", "hoop_back")],
                                                     children=[front])]))
        objects.append(obj(name + "_part", [x, y, d - 0.7], [{"type": "ParticleSystem", "preset": "sparkle"}]))
    # Bumpers.
    for name, tag, x, y in L.get("bumpers", []):
        # Each bumper's box stands on its corner: a dolphin that lands on one
        # slides off instead of resting on top above the re-entry depth, and
        # without friction a jump pressed against its side keeps its speed.
        art, side = {"stop": ("bumper_stop", 0.62), "edge": ("bumper_edge", 0.45), "jumper": ("jumper_1", 0.5)}[tag]
        comps = [sprite("props", art), dict(track),
                 {"type": "BoxCollider", "size": [side, side, 1], "angle": 45, "friction": 0}]
        if tag == "jumper":
            comps.insert(1, {"type": "SpriteAnimation", "clips": [{"name": "bounce", "frames": ["jumper_2", "jumper_3",
                                                                                               "jumper_1"], "fps": 12}],
                             "defaultClip": "bounce"})
        objects.append(obj(name, [x, y, d + 0.4], comps, tag=tag))

    bindings = [
        {"control": "left_btn", "on": "press", "target": "Main", "call": "left_move"},
        {"control": "left_btn", "on": "release", "target": "Main", "call": "stop_fish"},
        {"control": "right_btn", "on": "press", "target": "Main", "call": "right_move"},
        {"control": "right_btn", "on": "release", "target": "Main", "call": "stop_fish"},
        {"control": "jump_btn", "on": "press", "target": "Main", "call": "up_fish"},
        {"control": "next", "on": "press", "target": "Main", "call": "next"},
        {"control": "back", "on": "press", "target": "Main", "call": "back"},
    ]
    return {"objects": objects, "bindings": bindings}


# Each level's own look, so a child feels the day go by from level to level:
# morning sun, a sail at noon, a rainbow, a windy lighthouse, a golden
# afternoon with a balloon, sunset, a rainy evening and a starry night.
# Clouds are (x, y, scale); props are (frame, x, y) on the horizon.
NIGHT = [0.62, 0.7, 1.0, 1]
LOOKS = {
    1: dict(sky="sky", sun=("sun", 3.2, 1.75, 1.0), island=0.6,
            clouds=[(-2.5, 1.85, 1.0), (6.5, 1.65, 1.0), (11.5, 2.0, 1.0)]),
    2: dict(sky="sky", sun=("sun", -2.6, 1.8, 0.9), island=11.4, props=[("sailboat", 2.4, 0.55)],
            clouds=[(-2.8, 1.95, 0.8), (3.6, 1.7, 1.1), (8.8, 2.0, 0.9), (13.0, 1.75, 1.0)]),
    3: dict(sky="sky", sun=("sun", 3.9, 1.85, 0.85), island=9.4, props=[("rainbow", 0.4, 1.05)],
            clouds=[(0.6, 2.0, 0.9), (6.6, 1.55, 0.8), (10.8, 1.7, 1.0)]),
    4: dict(sky="sky", sun=("sun", -2.6, 1.85, 0.8), props=[("lighthouse", 3.4, 1.1), ("sailboat", 11.8, 0.55)],
            clouds=[(-3.0, 1.7, 1.2), (0.8, 2.05, 0.9), (4.2, 1.75, 1.3), (7.4, 2.0, 1.0), (10.6, 1.6, 1.1)]),
    5: dict(sky="sky_golden", sun=("sun", 6.2, 1.45, 1.0), sun_tint=[1, 0.92, 0.75, 1], island=10.2,
            props=[("balloon", 1.6, 1.55)], cloud_tint=[1, 0.95, 0.85, 1],
            clouds=[(-2.2, 1.9, 0.9), (4.0, 2.05, 0.8), (12.6, 1.8, 1.0)]),
    6: dict(sky="sky_sunset", sun=("sun", 5.0, 0.7, 1.3), sun_tint=[1, 0.72, 0.45, 1], island=10.0,
            props=[("sailboat", 1.2, 0.55)], prop_tint=[0.8, 0.62, 0.75, 1], cloud_tint=[1, 0.78, 0.85, 1],
            water=[1, 0.86, 0.9, 1], tint=[1, 0.9, 0.9, 1],
            clouds=[(-2.6, 1.85, 1.0), (2.8, 2.0, 0.8), (8.0, 1.7, 1.1), (12.8, 1.95, 0.9)]),
    7: dict(sky="sky_storm", rain=True, props=[("lighthouse", -2.8, 1.1)], prop_tint=[0.85, 0.88, 0.95, 1],
            cloud_tint=[0.72, 0.77, 0.88, 1], water=[0.82, 0.9, 0.96, 1], tint=[0.9, 0.93, 0.98, 1],
            clouds=[(-1.0, 1.95, 1.4), (2.6, 1.7, 1.2), (5.8, 2.0, 1.5), (9.0, 1.75, 1.3), (12.4, 1.95, 1.4)]),
    8: dict(sky="sky_night", sun=("moon", 4.2, 1.75, 1.0), island=11.0, tint=NIGHT, water=[0.55, 0.66, 1.0, 1],
            cloud_tint=[0.55, 0.62, 0.85, 1], clouds=[(-1.8, 2.0, 0.8), (8.2, 1.85, 0.9)]),
}
LOOKS[0] = LOOKS[1]


# Balls under water are reached by swimming, balls at the surface by a jump,
# hoops in the air by a jump with a run-up. Every task lies at least 1.2 from where
# the camera changes band (x = 3 and 7.98): a dolphin at a task, or drifting
# a little after a leap, never sets the camera swinging between two bands;
# and none lies where the dolphin starts, which would take it before the
# level's counters are reset. No stop or edge bumper stands under a task
# (BUMPER_CLEAR). No bumper stands where the stage bound at
# x = 13.51 holds the dolphin: pinned there, it would rest on the bumper's slope. Targets: 6, 7, 7, 8, 10, 12, 9, 8.
LEVELS = {
    1: dict(speed=2.5, jump=7.5,
            balls=[("ball_1", -0.5, -2.0), ("ball_2", 1.6, -1.9), ("ball_3", 4.6, 0.25)],
            hoop_y=1.0, hoops=[("tube_1", 6.3), ("tube_2", 9.6), ("tube_3", 11.8)],
            bumpers=[("stop_1", "stop", 8.0, -2.5)]),
    2: dict(speed=2.5, jump=7.5,
            balls=[("ball_1", -1.0, -1.9), ("ball_2", 1.5, -2.3), ("ball_3", 4.4, 0.25), ("ball_4", 6.0, -1.8),
                   ("ball_5", 10.2, 0.3)],
            hoop_y=1.0, hoops=[("tube_1", 5.3), ("tube_2", 11.3)],
            bumpers=[("stop_1", "stop", 3.3, -2.6), ("edge_1", "edge", 12.5, -2.7)]),
    3: dict(speed=2.6, jump=7.6,
            balls=[("ball_1", -1.2, -2.1), ("ball_2", 1.0, -1.8), ("ball_3", 4.6, -2.3), ("ball_4", 6.2, 0.3),
                   ("ball_5", 9.8, 0.9)],
            hoop_y=1.05, hoops=[("tube_1", 5.4), ("tube_2", 12.0)],
            bumpers=[("jumper", "jumper", 11.0, -2.95), ("stop_1", "stop", 2.8, -2.5)]),
    4: dict(speed=2.6, jump=7.8,
            balls=[("ball_1", -1.5, -2.0), ("ball_2", 0.8, 0.3), ("ball_3", 1.8, -2.2), ("ball_4", 5.0, -1.8),
                   ("ball_5", 6.4, 0.35), ("ball_6", 13.0, -2.0)],
            hoop_y=1.1, hoops=[("tube_1", -3.0), ("tube_2", 10.0)],
            bumpers=[("stop_1", "stop", 7.6, -2.5), ("edge_1", "edge", 11.4, -2.75)]),
    5: dict(speed=2.7, jump=7.8,
            balls=[("ball_1", -0.9, -2.3), ("ball_2", 0.4, -1.8), ("ball_3", 1.8, 0.3), ("ball_4", 4.8, -2.1),
                   ("ball_5", 6.4, 0.9), ("ball_6", 11.6, -1.9)],
            hoop_y=1.1, hoops=[("tube_1", -0.7), ("tube_2", 5.6), ("tube_3", 9.4), ("tube_4", 12.6)],
            bumpers=[("jumper_1", "jumper", 8.2, -2.95), ("edge_1", "edge", 3.2, -2.75)]),
    6: dict(speed=2.8, jump=7.8,
            balls=[("ball_1", -1.0, -2.0), ("ball_2", -0.2, 0.3), ("ball_3", 1.4, -2.3), ("ball_4", -3.2, -1.8),
                   ("ball_5", 4.4, 0.35), ("ball_6", 6.4, -2.1), ("ball_7", 10.4, 0.9), ("ball_8", 13.35, -2.0)],
            hoop_y=1.1, hoops=[("tube_1", 0.9), ("tube_2", 5.4), ("tube_3", 9.4), ("tube_4", 11.2)],
            bumpers=[("jumper_1", "jumper", 7.4, -2.95), ("stop_1", "stop", 3.2, -2.5),
                     ("edge_1", "edge", 12.25, -2.75)]),
    7: dict(speed=2.8, jump=7.8,
            balls=[("ball_2", -1.0, -2.1), ("ball_3", 0.6, 0.3), ("ball_4", 1.8, -1.8), ("ball_5", 4.6, -2.3),
                   ("ball_6", 6.4, 0.35), ("ball_7", 9.8, -1.9), ("ball_8", 13.2, 0.75)],
            hoop_y=1.1, hoops=[("tube_2", 5.4), ("tube_3", 11.0)],
            bumpers=[("jumper_1", "jumper", 8.4, -2.95), ("stop_1", "stop", 3.3, -2.5),
                     ("edge_1", "edge", 12.1, -2.75)]),
    8: dict(speed=3.0, jump=7.8, start=-2.0,
            balls=[("ball_2", -1.4, -2.0), ("ball_6", 1.2, 0.3), ("ball_7", 4.5, -2.2), ("ball_2a", 6.5, -1.9),
                   ("ball_6a", 9.8, 0.35), ("ball_7a", 13.35, -2.1)],
            hoop_y=1.1, hoops=[("tube_1", 5.5), ("tube_2", 11.2)],
            bumpers=[("jumper_1", "jumper", 7.5, -2.95), ("stop_1", "stop", 2.6, -2.5),
                     ("edge_1", "edge", 12.2, -2.75)]),
}


def check(n, L):
    tasks = [x for _, x, _ in L["balls"]] + [x for _, x in L["hoops"]]
    for name, tag, x, _ in L.get("bumpers", []):
        if tag in ("stop", "edge"):
            near = [t for t in tasks if abs(t - x) < BUMPER_CLEAR]
            if near:
                raise SystemExit(f"Level_{n}: {name} at x {x} stands under a task at x {near[0]}")


def use_output_folder(argv):
    """The folder named on the command line, if any, instead of assets/scenes."""
    global OUT
    if len(argv) > 1:
        OUT = argv[1]


def main():
    use_output_folder(sys.argv)
    os.makedirs(OUT, exist_ok=True)
    for n, layout in LEVELS.items():
        check(n, layout)
        write(f"Level_{n}", level_scene(n, layout))
    write("Level_1_Test", level_scene(0, LEVELS[1]))


def write(name, scene):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print("wrote", name)


if __name__ == "__main__":
    main()
