#!/usr/bin/env python3
"""Writes the menu scenes (assets/scenes/Main_Menu.json, Selection.json).

The scenes are data; this keeps their panels consistent: every panel a parent
reads is a UI canvas with a shade that catches presses, a card, a text and
its buttons.

Run: tools/menugen.py   (rewrites the files; commit the result)
     tools/menugen.py DIR   (writes them into DIR instead: the tests compare)
"""
import sys

import levelgen
from levelgen import obj, sprite, write

INK = [0.11, 0.31, 0.57, 1]
CLICK = {"type": "ClickSound"}  # the menu's click, for a button with no sound of its own


def collider(w, h):
    return {"type": "BoxCollider", "size": [w, h, 0.2], "isTrigger": True}


def rect(w, h, **kw):
    c = {"type": "RectTransform", "size": [w, h]}
    c.update(kw)
    return c


def text(name, pos, w, h, words, size, color=INK, **kw):
    return obj(name, pos, [rect(w, h), {"type": "Text", "text": words, "fontSize": size, "color": color,
                                        "raycastTarget": False}], **kw)


def ui_button(name, pos, words, colour, w=170, h=60):
    return obj(name, pos, [rect(w, h), {"type": "Image", "collection": "ui", "frame": "btn_pill", "color": colour},
                           {"type": "UIButton"}, CLICK],
               children=[text(name + "_txt", [0, 0], w, h, words, 30, [1, 1, 1, 1])])


def panel(name, order, words, buttons, comps=(), active=True, back=None):
    """A card a parent reads, over a shade that keeps presses off the scene.
    It is modal: while it is up the back key is its own (`back`: the target
    and operation it calls, or nothing)."""
    card = obj(name + "_card", [0, 0], [rect(640, 440), {"type": "Image", "collection": "ui", "frame": "panel"}],
               children=[text(name + "_txt", [0, 40], 560, 300, words, 21)] + buttons)
    modal = {"type": "Modal"}
    if back:
        modal.update({"backTarget": back[0], "backOp": back[1]})
    return obj(name, [0, 0], [{"type": "Canvas", "layer": "panel", "sortingOrder": order}, modal] + list(comps),
               children=[obj(name + "_shade", [0, 0], [rect(960, 640), {"type": "Image",
                                                                           "color": [0.02, 0.1, 0.2, 0.55]}]), card],
               active=active)


GREEN, BLUE, GREY = [0.2, 0.68, 0.35, 1], [0.16, 0.5, 0.86, 1], [0.5, 0.55, 0.62, 1]

NOTICE = ("A note for parents\n\n"
          "Dolphin Splash keeps your child's progress\n"
          "(open levels and stars) on this device only.\n"
          "It asks for no names, contacts or location.")
CONSENT = ("Ads in this game\n\n"
           "Every ad is made for children and never\n"
           "personalised, whatever you choose.\n"
           "Accept or Decline only keeps your answer\n"
           "on this device: the ads stay the same.\n"
           "In this build they are test ads.")
POLICY = ("Privacy policy\n\n"
          "Progress stays on this device and is never sent.\n"
          "Every ad request says the player is a child and asks\n"
          "for non-personalised ads. Store pages and ad links\n"
          "open only after a grown-up answers a small sum.")
PRIVACY = ("Privacy\n\n"
           "Progress (open levels, stars, the sound switch)\n"
           "is kept on this device only.\n"
           "Ads are test ads for children, not personalised.\n"
           "Anything that leaves the game asks a grown-up first.")


def promo_view(n, record, at, side):
    """An icon view for feed record `record`: its frame (shown with it), the icon, an "Ad" badge."""
    name = f"promo_icon_{n}"
    return [obj(name + "_frame", at, [rect(side + 20, side + 20, anchor=[0, 0]),
                                      {"type": "Image", "collection": "ui", "frame": "icon_frame"}]),
            obj(name, [at[0], at[1] + 2], [rect(side, side, anchor=[0, 0]), {"type": "Image"}, {"type": "UIButton"},
                                           {"type": "TSIconAds", "indexOfAd": record, "rt": name + "_frame"}],
                children=[obj(name + "_badge", [0, -4], [rect(40, 22, anchor=[0.5, 0]),
                                                         {"type": "Image", "color": "#ff8a00", "raycastTarget": False}],
                              active=False, children=[text(name + "_badge_txt", [0, 0], 40, 22, "Ad", 16, [1, 1, 1, 1])])])]


def promo():
    """The cross-promotion canvas: kept across scenes, shown on the menu only.
    Its controls sit inside it, so they keep the first menu's feed object."""
    card = obj("promo_popup_card", [0, 0], [rect(420, 300), {"type": "Image", "collection": "ui", "frame": "panel"}],
               children=[obj("promo_popup_title", [0, -46], [rect(360, 50, anchor=[0.5, 1]), {
                   "type": "Text", "text": "More games", "fontSize": 34, "color": INK, "raycastTarget": False}])]
               + promo_view(3, 3, [210, 128], 140)
               + [obj("promo_close", [-18, -18], [rect(64, 64, anchor=[1, 1]),
                                                  {"type": "Image", "collection": "ui", "frame": "btn_no"},
                                                  {"type": "UIButton"}, CLICK])])
    return obj("ServerIconAD", [0, 0], [
        {"type": "ServerIconAD", "fetchURL": "http://127.0.0.1:47800/feed",
         "iconsPlacements": ["promo_menu_left", "promo_menu_right", "promo_popup"]},
        {"type": "Canvas", "renderMode": "camera", "camera": "StageCamera", "sortingOrder": 5}], children=[
        obj("promo_menu_left", [0, 0], children=promo_view(1, 1, PROMO_LEFT, 96)),
        obj("promo_menu_right", [0, 0], children=promo_view(2, 2, PROMO_RIGHT, 96)),
        # The pop-up's opener shows only once the pop-up has an icon to show.
        obj("promo_more", PROMO_MORE, [rect(84, 84, anchor=[0, 0]),
                                        {"type": "Image", "collection": "ui", "frame": "btn_more"},
                                       {"type": "UIButton"}, CLICK, {"type": "TSIconAds", "indexOfAd": 3, "signOnly": True}]),
        # A panel like the menu's: above the banner, and modal; back closes it.
        obj("promo_popup", [0, 0], [{"type": "Canvas", "layer": "panel", "sortingOrder": 40},
                                    {"type": "Modal", "backTarget": "ServerIconAD", "backOp": "DisablePopupIconAd"}],
            active=False, children=[
            obj("promo_popup_shade", [0, 0], [rect(960, 640), {"type": "Image", "color": [0.02, 0.1, 0.25, 0.55]}]),
            card]),
    ])


# Canvas pixels (origin bottom-left) of the two menu icons and the pop-up's opener;
# the icons stay clear of the privacy and sound buttons beside them.
PROMO_LEFT, PROMO_RIGHT, PROMO_MORE = [150, 460], [810, 460], [880, 96]


def main_menu():
    objects = [
        obj("StageCamera", [0, -0.4, -5], [{"type": "Camera"}]),
        # Answered before the menu starts on a fresh install, so the question is asked once.
        obj("consent", [0, 0, 0], [{"type": "ConcentAndPolicy", "consentPanel": "consent_panel",
                                    "privacyPanel": "policy_panel"}]),
        obj("menu", [0, 0, 0], [{"type": "Main_Menu", "privacyBtnCheck": "privacy_panel",
                                 "buttons": ["play", "rateus", "privacybtn", "sound_btn"]}]),
        obj("music", [0, 0, 0], [{"type": "AudioSource", "clip": "music", "loop": True, "playOnAwake": True,
                                  "volume": 0.6}, {"type": "BgSoundController", "audioSource": "music"}]),
        obj("snd", [0, 0, 0], [{"type": "AudioSource", "clip": "click"}]),
        obj("sky", [0, 1.7, 30], [sprite("pool", "sky")]),
        obj("water", [0, -1.7, 29], [sprite("pool", "water_back")]),
        obj("floor", [0, -2.95, 25], [sprite("pool", "pool_floor")]),
        obj("surface", [0, 0, 1], [sprite("pool", "water_surface", color=[1, 1, 1, 0.9])]),
        obj("sun", [3.4, 2.3, 28], [sprite("pool", "sun")]),
        obj("cloud", [-2.8, 2.4, 27], [sprite("pool", "cloud_1")]),
        obj("cloud_b", [1.2, 2.55, 27], [sprite("pool", "cloud_2")]),
        obj("seaweed", [-4.1, -2.3, 24], [sprite("pool", "seaweed_1")]),
        obj("coral", [4.2, -2.6, 24], [sprite("pool", "coral")]),
        obj("title", [0, 1.45, 2], [sprite("ui", "title_banner")], scale=[0, 0, 1],
            children=[obj("title_txt", [0, 0.02, -0.5], [{"type": "TextMesh", "text": "Dolphin Splash", "size": 0.7,
                                                          "color": "#ffffff", "outline": "#1d4f91"}])]),
        obj("fish", [-2.4, -2.2, 3], [
            sprite("dolphin", "dolphin"),
            {"type": "SpriteAnimation", "clips": [{"name": "swim", "frames": ["dolphin_swim_1", "dolphin",
                                                                             "dolphin_swim_2", "dolphin"],
                                                   "fps": 8, "loop": True}], "defaultClip": "swim",
             "playOnStart": True}]),
        obj("tube", [-3.7, 0.05, 2], [sprite("props", "buoy")]),
        obj("ball", [2.9, -0.05, 2], [sprite("props", "ball_red")]),
        # The buttons start below the screen and fly in with the intro.
        obj("play", [-1.322446, -5.2, 0], [sprite("ui", "btn_play", scale=[0.8, 0.8, 1]), collider(1.4, 1.4),
                                            {"type": "Button"}]),
        obj("rateus", [1.684439, -5.2, 0], [sprite("ui", "btn_rateus"), collider(1.0, 1.0), {"type": "Button"}]),
        # The top buttons sit below the banner strip (the top 50 pixels): with
        # the camera 0.4 down, their tops are at 580 pixels.
        obj("privacybtn", [-4.3, 1.8, 0], [sprite("ui", "btn_privacy"), collider(0.8, 0.8), {"type": "Button"}, CLICK]),
        obj("sound_btn", [4.3, 1.8, 0], [sprite("ui", "btn_sound"), collider(0.8, 0.8), {"type": "Button"},
                                         {"type": "SoundSwitch"}, CLICK]),
        # Out of view until the back key slides it in.
        obj("exit_dialog", [10, 0, 0], [{"type": "ExitDialog"}], children=[
            # 4.8 x 3.2 units, as its collider: the panel art is 6.4 x 4.4.
            obj("exit_card", [0, 0, -1], [sprite("ui", "panel", scale=[0.75, 0.7272727, 1]), collider(4.8, 3.2)]),
            obj("exit_txt", [0, 0.6, -1.1], [{"type": "TextMesh", "text": "Leave the game?", "size": 0.45,
                                              "color": "#1d4f91"}]),
            obj("exit_yes", [-1.0, -0.6, -1.1], [sprite("ui", "btn_yes"), collider(1, 1), {"type": "Button"}, CLICK]),
            obj("exit_no", [1.0, -0.6, -1.1], [sprite("ui", "btn_no"), collider(1, 1), {"type": "Button"}, CLICK]),
        ]),
        panel("privacy_notice", 10, NOTICE, [ui_button("notice_ok", [0, -130], "OK", GREEN)],
              comps=[{"type": "privacy_onetime"}]),
        panel("privacy_panel", 15, PRIVACY, [ui_button("privacy_ok", [0, -130], "OK", GREEN)], active=False),
        panel("consent_panel", 20, CONSENT, [ui_button("consent_yes", [-185, -130], "Accept", GREEN),
                                             ui_button("consent_no", [0, -130], "Decline", GREY),
                                             ui_button("consent_policy", [185, -130], "Privacy", BLUE)]),
        panel("policy_panel", 30, POLICY, [ui_button("policy_ok", [0, -130], "OK", GREEN)], active=False,
              back=("consent", "PrivacyOkay")),
        promo(),
    ]
    bindings = [
        {"control": "play", "on": "press", "target": "menu", "call": "play"},
        {"control": "rateus", "on": "press", "target": "menu", "call": "rateus"},
        {"control": "privacybtn", "on": "press", "target": "menu", "call": "privacyBtn"},
        {"control": "sound_btn", "on": "press", "target": "sound_btn", "call": "toggle"},
        {"control": "exit_yes", "on": "press", "target": "exit_dialog", "call": "BtnYes"},
        {"control": "exit_no", "on": "press", "target": "exit_dialog", "call": "BtnNo"},
        {"control": "notice_ok", "on": "click", "target": "menu", "call": "stopprivacy"},
        {"control": "privacy_ok", "on": "click", "target": "menu", "call": "okBtn"},
        {"control": "consent_yes", "on": "click", "target": "consent", "call": "Accept"},
        {"control": "consent_no", "on": "click", "target": "consent", "call": "Decline"},
        {"control": "consent_policy", "on": "click", "target": "consent", "call": "ShowPrivacy"},
        {"control": "policy_ok", "on": "click", "target": "consent", "call": "PrivacyOkay"},
        {"control": "promo_more", "on": "click", "target": "ServerIconAD", "call": "EnablePopupIconAd"},
        {"control": "promo_close", "on": "click", "target": "ServerIconAD", "call": "DisablePopupIconAd"},
    ]
    return {"objects": objects, "bindings": bindings}


# Where each button flies to (the selection behaviour's table); they start a
# screen to the right of it.
ROWS = [0.1962498, -2.02]
COLS = [-0.45, 1.01, 2.47, 3.92]


def selection():
    objects = [
        obj("StageCamera", [0, 0, -5], [{"type": "Camera"}]),
        obj("selection", [0, 0, 0], [{"type": "S_Selection"}]),
        obj("music", [0, 0, 0], [{"type": "AudioSource", "clip": "music", "loop": True, "playOnAwake": True,
                                  "volume": 0.6}, {"type": "BgSoundController", "audioSource": "music"}]),
        obj("wrng_snd", [0, 0, 0], [{"type": "AudioSource", "clip": "buzz"}]),
        obj("bg", [0, 0, 10], [sprite("selection", "selection_bg")]),
        obj("selection_txt", [1.735, 2.35, 0], [{"type": "TextMesh", "text": "Choose a level", "size": 0.6,
                                                "color": "#ffffff", "outline": "#1d4f91"}], scale=[0, 0, 1]),
        obj("fish_figure", [-3.45, -0.75, 2], [sprite("dolphin", "dolphin", scale=[1.6, 1.6, 1]), collider(2.2, 1.2)],
            rotation=[0, 0, 15]),
        obj("fish_arm_1", [-3.05, -1.25, 1.9], [sprite("selection", "fish_arm")], rotation=[0, 0, 0]),
        obj("fish_arm_2", [-3.75, -0.35, 2.1], [sprite("selection", "fish_arm", scale=[-1, 1, 1])]),
        # Below the banner strip (the top 50 pixels), like the main menu's top buttons.
        obj("back", [-4.25, 2.1, 0], [sprite("ui", "btn_back"), collider(0.8, 0.8), {"type": "Button"},
                                      {"type": "SwitchScene", "num": 0}, CLICK]),
    ]
    for n in range(1, 9):
        x, y = COLS[(n - 1) % 4], ROWS[(n - 1) // 4]
        stars = [obj(f"level_{n}_s_{j}", [-0.42 + 0.42 * (j - 1), -0.8, -0.1], [sprite("selection", "star0")])
                 for j in (1, 2, 3)]
        objects.append(obj(f"level_{n}", [x + 9.5, y, 0], [sprite("selection", "locked"), collider(1.3, 1.3)],
                           children=stars))
    objects.append(obj("loading", [0, 0, 0], [
        {"type": "Canvas", "sortingOrder": 50},
        {"type": "loading_controller", "bar": "loading_bar", "loadingtext": "loading_txt",
         "adsloadingtext": "ads_loading_txt"}], children=[
        obj("loading_bg", [0, 0], [rect(960, 640), {"type": "Image", "collection": "ui", "frame": "loading_bg"}]),
        obj("loading_bar", [0, -150], [rect(420, 50), {"type": "Slider", "collection": "ui",
                                                       "backgroundFrame": "bar_frame", "fillFrame": "bar_fill"}]),
        text("loading_txt", [0, -80], 600, 60, "Loading...", 40, [1, 1, 1, 1], active=False),
        text("ads_loading_txt", [0, -80], 600, 60, "Loading... an ad may come next", 36, [1, 1, 1, 1],
             active=False),
    ]))
    bindings = [
        {"control": "back", "on": "press", "target": "back", "call": "ChangeScene"},
        {"control": "fish_figure", "on": "press", "target": "selection", "call": "fish_movement"},
    ]
    return {"objects": objects, "bindings": bindings}


def ads_manager():
    """The ad manager; the first scene that brings it keeps it. No ad it shows
    covers a control in a level: the levels hide the banner, the banner is
    loaded only once a menu asks for it (so an SDK that becomes ready during a
    level puts nothing over it), and the 300 x 250 rectangle, which would lie
    over the arrow buttons, is never loaded."""
    return obj("AdsManager", [0, 0, 0], [{
        "type": "MobAdsNetwork",
        "PackageName": "com.bluepoolgames.dolphinsplash",
        "InterstitialIds": ["test-interstitial-1", "test-interstitial-2", "test-interstitial-3"],
        "statusOfBanner": "Show", "statusOfCustomBanner": "Hide",
        "bannerUsed": False, "customBannerUsed": False, "intersitialUsed": True,
        "rewardedAdUsed": False, "rewardedInterstitialUsed": False, "appOpenAdUsed": False, "nativeAdUsed": False}])


def with_ads(scene):
    scene["objects"].append(ads_manager())
    return scene


def main():
    levelgen.use_output_folder(sys.argv)
    write("Main_Menu", with_ads(main_menu()))
    write("Selection", with_ads(selection()))


if __name__ == "__main__":
    main()
