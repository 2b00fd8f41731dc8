#!/usr/bin/env python3
"""Writes the boot scene, the interface scene, the publisher package's template and the level
flow's data assets (assets/scenes/Boot.scene.json, assets/scenes/UI.scene.json,
assets/templates/QuillopManager.json, assets/data/*.json).

Layout is in canvas units of the 1080 x 1920 portrait reference, origin bottom left, y up; a
widget's transform position is its anchored position. Run it, then let the engine write the
canonical form:

    python3 tools/make_ui_scene.py && jaywalk level fmt assets/scenes/Boot.scene.json \
        assets/scenes/UI.scene.json assets/templates/QuillopManager.json
"""

import json
import os
import sys

import character_kit
import scene_kit

ROOT = scene_kit.ASSETS

# Palette (sRGB, straight alpha)
WHITE = [1, 1, 1, 1]
INK = [0.16, 0.18, 0.25, 1]
SOFT_INK = [0.42, 0.45, 0.53, 1]
DIM = [0.05, 0.06, 0.1, 0.62]
CLEAR = [1, 1, 1, 0]
SHADOW = [0, 0, 0, 0.35]
GOLD = [1, 0.78, 0.2, 1]
GREEN = [0.3, 0.78, 0.42, 1]
SKY = [0.36, 0.64, 0.94, 1]


def sprite(name):
    return {"asset": "sprites/" + name + ".png"}


def portrait(skin, silhouette=False):
    """The picture tools/make_portraits.py draws of skin number `skin`."""
    return "portrait_%s%s" % (character_kit.SKINS[skin]["name"], "_silhouette" if silhouette else "")


class Doc:
    """One file of objects; ids count from 1 in creation order."""

    def __init__(self):
        self.next_id = 1
        self.roots = []

    def obj(self, name, parent=None, pos=None, scale=None, rot=None, active=True, comps=()):
        o = {"id": self.next_id, "name": name}
        self.next_id += 1
        if not active:
            o["active"] = False
        t = {}
        if pos is not None:
            t["position"] = [pos[0], pos[1], 0]
        if rot is not None:
            t["rotation"] = [0, 0, rot]
        if scale is not None:
            t["scale"] = [scale, scale, 1] if not isinstance(scale, list) else scale
        if t:
            o["transform"] = t
        o["components"] = list(comps)
        if parent is None:
            self.roots.append(o)
        else:
            parent.setdefault("children", []).append(o)
        return o

    def write(self, rel):
        path = os.path.normpath(os.path.join(ROOT, rel))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            json.dump({"objects": self.roots}, f, indent=2)
            f.write("\n")
        WRITTEN.append(path)


# Scene and template files written, put into the engine's canonical form at the end.
WRITTEN = []


def ref(o):
    return {"ref": o["id"]}


def cref(o, component):
    return {"ref": o["id"], "component": component}


def call(o, component, op):
    return {"target": cref(o, component), "op": op}


def rect(size=(100, 100), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
            "pivot": list(pivot), "sizeDelta": list(size)}


def stretch(pad=0):
    return rect(size=(-2 * pad, -2 * pad), amin=(0, 0), amax=(1, 1))


def image(spr=None, color=None, kind=None, method=None, origin=None, raycast=True, aspect=False, fill=None):
    c = {"type": "Image"}
    if color is not None:
        c["color"] = color
    if not raycast:
        c["raycastTarget"] = False
    if spr is not None:
        c["sprite"] = sprite(spr)
    if kind is not None:
        c["imageType"] = kind
    if method is not None:
        c["fillMethod"] = method
    if origin is not None:
        c["fillOrigin"] = origin
    if aspect:
        c["preserveAspect"] = True
    if fill is not None:
        c["fillAmount"] = fill
    return c


def text(s, size=48, color=WHITE, align="MiddleCenter", shadow=True):
    c = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align}
    if shadow:
        c["shadowColor"] = SHADOW
    return c


def button(*calls):
    return {"type": "Button", "onClick": list(calls)}


def hold(down, up):
    return {"type": "EventTrigger", "onPointerDown": list(down), "onPointerUp": list(up)}


def label(doc, parent, s, size, pos=(0, 0), box=(600, 100), color=WHITE, align="MiddleCenter", shadow=True,
          name="Label"):
    return doc.obj(name, parent, pos=pos, comps=[rect(box), text(s, size, color, align, shadow)])


def icon(doc, parent, spr, size, pos=(0, 0), rot=None, color=None, name="Icon"):
    return doc.obj(name, parent, pos=pos, rot=rot,
                   comps=[rect((size, size)), image(spr, color=color, raycast=False, aspect=True)])


def pill(doc, parent, name, spr, pos, size, caption, calls, caption_size=56, icon_name=None, video=False,
         active=True):
    """A 9-sliced button with a caption and optional icons."""
    b = doc.obj(name, parent, pos=pos, active=active,
                comps=[rect(size), image(spr, kind="Sliced"), button(*calls)])
    w = size[0]
    if icon_name:
        icon(doc, b, icon_name, int(size[1] * 0.55), pos=(-w / 2 + size[1] * 0.55, 4))
    label(doc, b, caption, caption_size, pos=(20 if icon_name else 0, 4), box=(w - 120, size[1]))
    if video:
        icon(doc, b, "icon_video", int(size[1] * 0.42), pos=(w / 2 - size[1] * 0.45, 4), name="Video")
    return b


def panel_keys(main=None, back=None, quit_key=False):
    """Enter / A press `main`, Escape / B press `back`; quit_key lets Q end the game from here."""
    c = {"type": "PanelKeys"}
    if main is not None:
        c["main"] = cref(main, "Button")
    if back is not None:
        c["back"] = cref(back, "Button")
    if quit_key:
        c["quitKey"] = True
    return c


def volume_slider(doc, parent, name, pos, width, on_change):
    """A bar the finger drags from 0 to 1."""
    s = doc.obj(name, parent, pos=pos, comps=[rect((width, 64)), image(color=CLEAR)])
    doc.obj("Back", s, comps=[stretch(), image("progress_back", kind="Sliced", raycast=False)])
    fill = doc.obj("Fill", s, comps=[stretch(), image("progress_fill", kind="Filled", method="Horizontal",
                                                      raycast=False, fill=1)])
    s["components"].append({"type": "Slider", "minValue": 0, "maxValue": 1, "value": 1, "interactable": True,
                            "fillImage": cref(fill, "Image"), "onValueChanged": [on_change]})
    return s


def dim(doc, parent, name, active=False):
    """A full-screen dark layer that also keeps the finger off what lies below."""
    return doc.obj(name, parent, active=active, comps=[stretch(), image(color=DIM)])


def card(doc, parent, size, pos=(0, 0), name="Card", spr="panel"):
    return doc.obj(name, parent, pos=pos, comps=[rect(size), image(spr, kind="Sliced", raycast=True)])


# [SECTION] Data assets

def write_data():
    countries = []
    for c in range(3):
        e = {"countrySprite": sprite("country_%d" % (c + 1))}
        for n in range(5):
            e["level%d" % (n + 1)] = 1 + c * 5 + n
        countries.append(e)
    with open(os.path.join(ROOT, "data", "level_progression.json"), "w") as f:
        json.dump({"type": "LevelProgrationScriptable", "levelProgrations": countries}, f, indent=2)
        f.write("\n")
    policy = {"type": "PublisherPolicy", "interstitialAfterLevelEnds": 3, "interstitialMinGapSeconds": 60,
              "interstitialSeconds": 3, "rewardedSeconds": 5, "mapAndBonusPercent": 50}
    with open(os.path.join(ROOT, "data", "publisher_policy.json"), "w") as f:
        json.dump(policy, f, indent=2)
        f.write("\n")


# [SECTION] The publisher package

def write_package():
    d = Doc()
    root = d.obj("QuillopManager")
    ads = d.obj("AdsManager", root)
    ab = d.obj("ABTestingManager", root)
    sm = d.obj("SettingManager", root)
    canvas = d.obj("PackageCanvas", root, comps=[{"type": "Canvas", "sortingOrder": 100, "expand": True}])

    # Opaque: a panel under it showing through put text on text.
    video = d.obj("Video", canvas, active=False, comps=[stretch(), image(color=[0.04, 0.05, 0.08, 1])])
    title = label(d, video, "Advertisement", 64, pos=(0, 200), box=(900, 120), name="Title")
    icon(d, video, "icon_video", 220, pos=(0, 0), name="Picture")
    count = label(d, video, "5", 120, pos=(0, -220), box=(400, 160), color=GOLD, name="Countdown")
    close = d.obj("Close", video, pos=(-70, -70),
                  comps=[rect((110, 110), amin=(1, 1), pivot=(0.5, 0.5)), image("button_grey", kind="Sliced"),
                         button(call(ads, "AdsManager", "CloseVideo"))])
    label(d, close, "X", 56, box=(110, 110))
    video["components"].append(panel_keys(back=close))

    panel = d.obj("SettingsPanel", canvas, active=False, comps=[stretch(), image(color=DIM)])
    c = card(d, panel, (820, 640))
    label(d, c, "PRIVACY & DATA", 60, pos=(0, 220), box=(760, 100), color=INK, shadow=False, name="Title")
    label(d, c, "Help us improve the game by sending\nanonymous level reports.", 36, pos=(0, 100),
          box=(740, 120), color=SOFT_INK, shadow=False, name="Body")
    switch = d.obj("AnalyticsSwitch", c, pos=(0, -40),
                   comps=[rect((600, 130)), image("button_blue", kind="Sliced"),
                          button(call(sm, "SettingManager", "ToggleAnalytics"))])
    sw_label = label(d, switch, "Analytics: On", 50, box=(560, 130))
    pclose = d.obj("Close", c, pos=(0, -210),
                   comps=[rect((360, 120)), image("button_grey", kind="Sliced"),
                          button(call(sm, "SettingManager", "Hide"))])
    label(d, pclose, "CLOSE", 50, box=(340, 120))
    # The street holds still while the player reads it.
    panel["components"] += [{"type": "TimeHold"}, panel_keys(main=pclose, back=pclose)]

    policy = {"asset": "data/publisher_policy.json"}
    root["components"] = [{"type": "QuillopManager", "adsManager": cref(ads, "AdsManager"),
                           "abTestingManager": cref(ab, "ABTestingManager"),
                           "settingManager": cref(sm, "SettingManager")}]
    ads["components"] = [{"type": "AdsManager", "policy": policy, "videoPanal": ref(video),
                          "titleLabel": cref(title, "Text"), "countdownLabel": cref(count, "Text"),
                          "closeButton": cref(close, "Button")}]
    ab["components"] = [{"type": "ABTestingManager", "policy": policy}]
    sm["components"] = [{"type": "SettingManager", "panal": ref(panel), "analyticsLabel": cref(sw_label, "Text")}]
    d.write("templates/QuillopManager.json")


# [SECTION] Boot scene

def write_boot():
    d = Doc()
    # The whole 1080 x 1920 reference fits any window: a narrow phone or a landscape window gets
    # more room around the layout instead of controls pushed into each other.
    canvas = d.obj("Canvas", comps=[{"type": "Canvas", "expand": True}])
    d.obj("Background", canvas, comps=[stretch(), image(color=SKY, raycast=False)])
    d.obj("Road", canvas, comps=[rect((0, 520), amin=(0, 0), amax=(1, 0), pivot=(0.5, 0)),
                                 image(color=[0.27, 0.29, 0.34, 1], raycast=False)])
    for i in range(6):
        d.obj("Stripe%d" % i, canvas, pos=(90 + i * 180, 300),
              comps=[rect((110, 34), amin=(0, 0)), image("rounded_white", kind="Sliced", raycast=False)])
    label(d, canvas, "JAYWALK", 170, pos=(0, 420), box=(1000, 220), color=WHITE, name="Title")
    label(d, canvas, "cross the street, dodge the traffic", 44, pos=(0, 270), box=(1000, 80),
          color=[1, 1, 1, 0.9], name="Subtitle")
    d.obj("Hero", canvas, pos=(0, -60),
          comps=[rect((200, 400)), image(portrait(0), raycast=False, aspect=True)])
    bar = d.obj("LoadingBar", canvas, pos=(0, -470), comps=[rect((720, 64))])
    d.obj("Back", bar, comps=[stretch(), image("progress_back", kind="Sliced", raycast=False)])
    fill = d.obj("Fill", bar, comps=[stretch(), image("progress_fill", kind="Filled", method="Horizontal",
                                                         raycast=False, fill=0)])
    bar["components"].append({"type": "Slider", "fillImage": cref(fill, "Image")})
    label(d, canvas, "Loading...", 44, pos=(0, -560), box=(600, 80), name="LoadingLabel")
    d.obj("LevelController", comps=[{"type": "LevelController",
                                     "levelProgrationScriptable": {"asset": "data/level_progression.json"},
                                     "slider": cref(bar, "Slider")}])
    d.write("scenes/Boot.scene.json")


# [SECTION] Interface scene

def write_ui(with_steering):
    d = Doc()
    # The bridge starts first so that the package exists when the interface asks its A/B question.
    bridge = d.obj("PublisherBridge", comps=[{"type": "Quillop_Manager",
                                              "Quillopmanager": {"asset": "templates/QuillopManager.json"}}])
    mgr = d.obj("UIManager")
    sound = d.obj("SoundSetting")
    unlock_mgr = d.obj("CharecterUnlock")
    # Started by the interface at level start when the switch is on, never on awake.
    music = d.obj("BgMusic", comps=[{"type": "AudioSource", "clip": "music", "playOnAwake": False, "loop": True,
                                     "music": True, "volume": 0.6}])
    steering = d.obj("TapContorls") if with_steering else None
    canvas = d.obj("Canvas", comps=[{"type": "Canvas", "expand": True}])
    UI = lambda op: call(mgr, "UIManager", op)  # noqa: E731

    # Title banner shown until play begins.
    level_image = d.obj("LevelImage", canvas, pos=(0, -300),
                        comps=[rect((760, 120), amin=(0.5, 1), pivot=(0.5, 1)),
                               image("panel_dark", kind="Sliced", color=[1, 1, 1, 0.85], raycast=False)])
    label(d, level_image, "CROSS THE STREET!", 58, box=(720, 120))

    # Counters during play.
    coin_panal = d.obj("CoinPanal", canvas, comps=[rect((0, 200), amin=(0, 1), amax=(1, 1), pivot=(0.5, 1))])
    settings_btn = d.obj("SettingsButton", coin_panal, pos=(40, -40),
                         comps=[rect((120, 120), amin=(0, 1), pivot=(0, 1)), image("button_white", kind="Sliced"),
                                button(UI("Settings"))])
    icon(d, settings_btn, "icon_settings", 76, pos=(0, 4), color=INK)
    coin_image = d.obj("CoinImage", coin_panal, pos=(-40, -40), active=False,
                       comps=[rect((300, 110), amin=(1, 1), pivot=(1, 1)),
                              image("panel_dark", kind="Sliced", color=[1, 1, 1, 0.8], raycast=False)])
    icon(d, coin_image, "coin", 86, pos=(-95, 0))
    coin_label = label(d, coin_image, "000", 64, pos=(40, 0), box=(180, 100), color=GOLD, name="CoinLabel")
    combo_image = d.obj("ComboImage", coin_panal, pos=(-40, -162),
                        comps=[rect((220, 90), amin=(1, 1), pivot=(1, 1)),
                               image("panel_dark", kind="Sliced", color=[1, 1, 1, 0.7], raycast=False)])
    icon(d, combo_image, "icon_lightning", 64, pos=(-62, 0), color=GOLD)
    combo_label = label(d, combo_image, "00", 54, pos=(30, 0), box=(130, 80), name="ComboLabel")
    # One small badge per boost taken, under the combo counter, for as long as the level runs.
    boosts = d.obj("Boosts", coin_panal, pos=(-40, -270), comps=[rect((300, 90), amin=(1, 1), pivot=(1, 1))])
    boost_icons = {}
    for i, (name, spr) in enumerate((("SlowCars", "icon_clock"), ("Faster", "icon_lightning"), ("Drone", "icon_drone"))):
        b = d.obj(name, boosts, pos=(-45 - i * 100, 0), active=False,
                  comps=[rect((90, 90), amin=(1, 0.5)), image("circle", color=[0.2, 0.55, 0.95, 0.92], raycast=False)])
        icon(d, b, spr, 60, color=WHITE)
        boost_icons[name] = b

    # Level strip (map-and-bonus variant): in the top bar between the settings button and the
    # coin counter, over the sky rather than the street, and gone once play starts.
    strip = d.obj("LevelStrip", canvas, pos=(0, -40), active=False, scale=0.66,
                  comps=[rect((820, 150), amin=(0.5, 1), pivot=(0.5, 1)),
                         image("panel", kind="Sliced", color=[1, 1, 1, 0.92], raycast=False)])
    now_country = d.obj("Country", strip, pos=(-320, 0), comps=[rect((120, 120)), image(raycast=False, aspect=True)])
    slots = []
    for n in range(5):
        slots.append(d.obj("Level%d" % (n + 1), strip, pos=(-160 + n * 120, 0),
                           comps=[rect((84, 84)), image("ring", color=GREEN, raycast=False)]))

    # Progress slider with three stars, shown at tap to play.
    slider = d.obj("ProgressSlider", canvas, pos=(0, -310), active=False,
                   comps=[rect((720, 56), amin=(0.5, 1), pivot=(0.5, 1))])
    d.obj("Back", slider, comps=[stretch(), image("progress_back", kind="Sliced", raycast=False)])
    fill = d.obj("Fill", slider, comps=[stretch(), image("progress_fill", kind="Filled", method="Horizontal",
                                                            raycast=False, fill=0)])
    slider["components"].append({"type": "Slider", "minValue": 0, "maxValue": 100, "fillImage": cref(fill, "Image")})
    stars = []
    for i, x in enumerate((0.33, 0.66, 0.99)):
        stars.append(d.obj("Star%d" % (i + 1), slider, pos=(0, 12), scale=0.8,
                           comps=[rect((96, 96), amin=(x, 0.5)), image("star_empty", raycast=False)]))

    # Steering: two big hold controls at the bottom, the joystick between them.
    tap_control = d.obj("TapControl", canvas, comps=[rect((0, 360), amin=(0, 0), amax=(1, 0), pivot=(0.5, 0))])
    steer = (lambda op: call(steering, "TapContorls", op)) if steering else None
    back = d.obj("Back", tap_control, pos=(40, 40),
                 comps=[rect((330, 280), amin=(0, 0), pivot=(0, 0)), image("button_orange", kind="Sliced")]
                 + ([hold([steer("GoRight"), UI("StartPlay")], [steer("DontMove")])] if steer else []))
    icon(d, back, "icon_arrow_right", 120, pos=(0, 30), rot=270)
    label(d, back, "BACK", 54, pos=(0, -70), box=(300, 80))
    fwd = d.obj("Forward", tap_control, pos=(-40, 40),
                comps=[rect((330, 280), amin=(1, 0), pivot=(1, 0)), image("button_green", kind="Sliced")]
                + ([hold([steer("GoLeft"), UI("StartPlay")], [steer("DontMove")])] if steer else []))
    icon(d, fwd, "icon_arrow_right", 120, pos=(0, 30), rot=90)
    label(d, fwd, "GO", 54, pos=(0, -70), box=(300, 80))

    joy = d.obj("Joystick", canvas, pos=(0, 50),
                comps=[rect((280, 280), amin=(0.5, 0), pivot=(0.5, 0)), image("joystick_base", color=[1, 1, 1, 0.85])])
    knob = d.obj("Knob", joy, comps=[rect((120, 120)), image("joystick_knob", raycast=False)])
    joy["components"].append({"type": "Joystick", "handle": ref(knob)})

    # The hop control for the hopping player. The relay hides it in other levels, and in a hop
    # level it hides the walking controls instead, so the hop control is the only one there and
    # can take the whole bottom of the screen: hold to hop on, let go to land and wait.
    chiken = d.obj("ChikenControl", canvas, pos=(0, 40),
                   comps=[rect((0, 280), amin=(0, 0), amax=(1, 0), pivot=(0.5, 0))])
    hop = lambda op: call(chiken, "ChikenControlRelay", op)  # noqa: E731
    hf = d.obj("HopForward", chiken, pos=(0, 0),
               comps=[rect((1000, 280), amin=(0.5, 0), pivot=(0.5, 0)), image("button_blue", kind="Sliced"),
                      hold([hop("StartJump"), hop("FrontJump"), UI("StartPlay")], [hop("StopJump")])])
    icon(d, hf, "icon_arrow_right", 110, pos=(0, 40), rot=90)
    label(d, hf, "HOP", 64, pos=(0, -70), box=(900, 100))
    chiken["components"].append({"type": "ChikenControlRelay", "steeringControls": [ref(back), ref(fwd), ref(joy)]})

    # Edge markers for cars still off screen (a pool; CarEdgeMarkers places and shows them).
    edge = d.obj("EdgeMarkers", canvas, comps=[stretch()])
    edge_markers = []
    for k in range(8):
        m = d.obj("Marker%d" % k, edge, active=False,
                  comps=[rect((120, 120), amin=(0, 0)), image("circle", color=[0.93, 0.27, 0.22, 0.92], raycast=False)])
        icon(d, m, "icon_arrow_right", 84, color=WHITE, name="Arrow")
        edge_markers.append(m)
    edge["components"].append({"type": "CarEdgeMarkers", "markers": [cref(m, "RectTransform") for m in edge_markers],
                               "edgeMargin": 70, "walkSpeed": 1.3, "minWarnSeconds": 1.5, "reactionSeconds": 0.5,
                               "kerbReach": 6.0})

    # Tap-to-play hint and the first level's hand.
    taptoplay = d.obj("TapToPlay", canvas, pos=(0, -60),
                      comps=[rect((640, 180)), image("button_green", kind="Sliced"), button(UI("TapToPlay"))])
    label(d, taptoplay, "TAP TO PLAY", 72, box=(600, 170))
    hand = d.obj("Hand", canvas, pos=(-120, 230), rot=20, active=False,
                 comps=[rect((150, 190), amin=(1, 0)), image("hand", raycast=False)])

    # Start boost offer.
    reward = dim(d, canvas, "RewardPanal")
    rc = card(d, reward, (880, 1000))
    label(d, rc, "PICK A BOOST", 70, pos=(0, 380), box=(800, 110), color=INK, shadow=False, name="Title")
    label(d, rc, "watch a short video", 38, pos=(0, 300), box=(800, 70), color=SOFT_INK, shadow=False,
          name="Subtitle")
    faster = pill(d, rc, "Faster", "button_blue", (0, 150), (720, 160), "FASTER WALK", [UI("GetFasterPlayerReward")],
         icon_name="icon_lightning", video=True)
    slow = pill(d, rc, "SlowCars", "button_orange", (0, -30), (720, 160), "SLOW CARS", [UI("GetSlowCarsReward")],
         icon_name="icon_clock", video=True)
    pill(d, rc, "Reward", "button_purple", (0, -210), (720, 160), "WATCH & PLAY", [UI("GetReward")],
         icon_name="icon_check", video=True)
    no = d.obj("NoThanks", rc, pos=(0, -385), comps=[rect((420, 90)), image(color=CLEAR), button(UI("DeactivateRewardPanal"))])
    label(d, no, "No thanks", 44, box=(420, 90), color=SOFT_INK, shadow=False)
    reward["components"].append(panel_keys(main=slow, back=no))

    # Drone offer (opened by a drone zone during play; the street holds still behind it). Low
    # enough to leave the progress bar and its stars in sight.
    drone = d.obj("DronRewardUI", canvas, pos=(0, 120), active=False, comps=[rect((820, 720)), image("panel", kind="Sliced")])
    label(d, drone, "NEED A DRONE?", 66, pos=(0, 270), box=(760, 100), color=INK, shadow=False, name="Title")
    icon(d, drone, "icon_drone", 220, pos=(0, 90), color=[0.3, 0.45, 0.9, 1])
    get_drone = pill(d, drone, "GetDrone", "button_green", (0, -120), (640, 160), "GET DRONE", [UI("GetDronReward")],
         icon_name="icon_drone", video=True)
    dn = d.obj("NoThanks", drone, pos=(0, -270), comps=[rect((420, 90)), image(color=CLEAR), button(UI("DeactivateDronRewardPanal"))])
    label(d, dn, "No thanks", 44, box=(420, 90), color=SOFT_INK, shadow=False)
    drone["components"] += [{"type": "TimeHold"}, panel_keys(main=get_drone, back=dn)]

    # End panels; the unlock panel opens above them in the variant.
    win = dim(d, canvas, "WinPanal")
    # Low on the screen: the end view above it shows the character and the cheering crowd.
    wc = card(d, win, (860, 760), pos=(0, -510))
    label(d, wc, "LEVEL COMPLETE!", 74, pos=(0, 290), box=(800, 110), color=[0.2, 0.62, 0.3, 1], shadow=False,
          name="Title")
    # The stars this run earned, and the record it set.
    win_stars = []
    for i in range(3):
        win_stars.append(d.obj("Star%d" % (i + 1), wc, pos=(-130 + i * 130, 175),
                               comps=[rect((120, 120)), image("star_empty", raycast=False)]))
    new_best = d.obj("NewBest", wc, pos=(0, 90), active=False, comps=[rect((360, 70))])
    label(d, new_best, "NEW BEST", 52, box=(360, 70), color=GOLD, name="Caption")
    earned = d.obj("Coins", wc, pos=(0, -15), comps=[rect((420, 120)),
                                                      image("panel_dark", kind="Sliced", color=[1, 1, 1, 0.85], raycast=False)])
    icon(d, earned, "coin", 92, pos=(-120, 0))
    win_coin_label = label(d, earned, "000", 72, pos=(50, 0), box=(240, 110), color=GOLD, name="CoinLabel")
    next_btn = pill(d, wc, "Next", "button_green", (0, -210), (600, 170), "NEXT", [UI("LoadNextScene")], caption_size=66,
         icon_name="icon_arrow_right")
    lose = dim(d, canvas, "LosePanal")
    lc = card(d, lose, (860, 520), pos=(0, -560))
    label(d, lc, "OUCH! TRY AGAIN", 74, pos=(0, 150), box=(800, 110), color=[0.85, 0.3, 0.25, 1], shadow=False,
          name="Title")
    retry = pill(d, lc, "Retry", "button_orange", (0, -60), (600, 170), "RETRY", [UI("LoadLevelAgain")],
                 caption_size=66, icon_name="icon_retry")
    win["components"].append(panel_keys(main=next_btn))
    # Escape opens the pause panel from here; Q ends the game at once, as on the pause panel.
    lose["components"].append(panel_keys(main=retry, quit_key=True))

    unlock = d.obj("UnlockPanal", canvas, pos=(0, 330), active=False, comps=[rect((820, 840)), image("panel", kind="Sliced")])
    label(d, unlock, "NEXT CHARACTER", 58, pos=(0, 360), box=(760, 90), color=INK, shadow=False, name="Title")
    bg = d.obj("Background", unlock, pos=(0, 70),
               comps=[rect((220, 440)), image(portrait(1, True), color=[0.78, 0.8, 0.86, 1], raycast=False)])
    meter = d.obj("Fill", unlock, pos=(0, 70),
                  comps=[rect((220, 440)), image(portrait(1), kind="Filled",
                                                    method="Vertical", origin="Bottom", raycast=False, fill=0)])
    coins = []
    for k in range(5):
        coins.append(d.obj("CoinIcon%d" % k, unlock, pos=(-240 + k * 120, -200), active=False,
                           comps=[rect((90, 90)), image("coin", raycast=False)]))
    numbers = d.obj("Numbers", unlock, pos=(0, -320), active=False, comps=[rect((760, 130))])
    cols = []
    for i, (cap, val) in enumerate((("COINS", "000"), ("COMBO", "00"), ("TOTAL", "000"))):
        col = d.obj(cap.title(), numbers, pos=(-250 + i * 250, 0), comps=[rect((230, 130))])
        label(d, col, cap, 32, pos=(0, 35), box=(230, 50), color=SOFT_INK, shadow=False, name="Caption")
        cols.append(label(d, col, val, 56, pos=(0, -22), box=(230, 70), color=INK, shadow=False, name="Value"))
    unlocked = d.obj("Unlocked", unlock, active=False, comps=[stretch(), image("panel", kind="Sliced")])
    label(d, unlocked, "UNLOCKED!", 84, pos=(0, 300), box=(760, 120), color=[0.2, 0.62, 0.3, 1], shadow=False,
          name="Title")
    unlocked_image = d.obj("Character", unlocked, pos=(0, 0),
                           comps=[rect((240, 480)), image(portrait(1), raycast=False)])
    label(d, unlocked, "your new look for the next level", 38, pos=(0, -320), box=(760, 70), color=SOFT_INK,
          shadow=False, name="Subtitle")

    # Country map between countries.
    map_ui = d.obj("MapUI", canvas, active=False, comps=[stretch(), image(color=[0.33, 0.6, 0.9, 1])])
    label(d, map_ui, "WORLD TOUR", 96, pos=(0, 700), box=(1000, 140), name="Title")
    label(d, map_ui, "next country coming up...", 44, pos=(0, 600), box=(1000, 80), name="Subtitle")
    entries = []
    spots = [(-260, -380), (200, -60), (-160, 300)]
    for i, (x, y) in enumerate(spots):
        d.obj("Road%d" % i, map_ui, pos=(x, y), comps=[rect((300, 300)), image("circle_soft", color=[1, 1, 1, 0.35], raycast=False)])
    for i, (x, y) in enumerate(spots):
        entries.append(d.obj("Country%d" % i, map_ui, pos=(x, y), comps=[rect((240, 240)), image("country_locked", raycast=False)]))
    pointer = d.obj("Pointer", map_ui, pos=(spots[0][0], spots[0][1]), comps=[rect((10, 10))])
    icon(d, pointer, "icon_pin", 130, pos=(0, 170), color=[0.92, 0.26, 0.3, 1], name="Pin")
    map_ui["components"].append({
        "type": "MapUiManager",
        "countrys": [ref(e) for e in entries],
        "pointer": ref(pointer),
        "UnlockSpeites": {"countrySprites": [sprite("country_%d" % (i + 1)) for i in range(3)]},
        "CompleteSpeites": {"countrySprites": [sprite("country_%d_done" % (i + 1)) for i in range(3)]},
        "lockedSprite": sprite("country_locked"),
    })

    # The game's settings panel: the music switch (the stored "Sound" key), the effects switch,
    # and a volume for each. The street holds still while it is open.
    settings = dim(d, canvas, "SettingsPanal")
    settings["components"].append({"type": "ObjectSwitch"})
    sc = card(d, settings, (860, 1060))
    label(d, sc, "SETTINGS", 70, pos=(0, 400), box=(700, 110), color=INK, shadow=False, name="Title")
    SM = lambda op: call(sound, "SettingsManager", op)  # noqa: E731
    rows = {}
    for name, caption, y, toggle, volume in (("Sound", "MUSIC", 160, "ChangeSound", "MusicVolumeChanged"),
                                             ("Effects", "EFFECTS", -110, "ChangeEffects", "EffectsVolumeChanged")):
        b = d.obj(name + "Button", sc, pos=(-270, y),
                  comps=[rect((170, 170)), image("button_white", kind="Sliced"), button(SM(toggle))])
        ic = icon(d, b, "icon_sound_on", 104, pos=(0, 6), color=INK)
        label(d, sc, caption, 44, pos=(110, y + 50), box=(440, 70), color=SOFT_INK, shadow=False, align="MiddleLeft",
              name=name + "Caption")
        sl = volume_slider(d, sc, name + "Volume", (110, y - 30), 440, SM(volume))
        rows[name] = (ic, sl)
    sound_icon, music_slider = rows["Sound"]
    effects_icon, effects_slider = rows["Effects"]
    close_settings = pill(d, sc, "Close", "button_red", (0, -420), (360, 120), "CLOSE",
                          [call(settings, "ObjectSwitch", "Deactivate")], caption_size=50)
    settings["components"] += [{"type": "TimeHold"}, panel_keys(main=close_settings, back=close_settings)]

    # The levels screen: every country's five levels with their best stars, and the endless street.
    levels = dim(d, canvas, "LevelsPanal")
    levels["components"].append({"type": "ObjectSwitch"})
    pill(d, sc, "Levels", "button_blue", (-190, -270), (350, 120), "LEVELS", [call(levels, "ObjectSwitch", "Activate")],
         caption_size=46, icon_name="icon_pin")
    # The characters screen: the unlocked skins to choose from, the rest as silhouettes.
    wardrobe = dim(d, canvas, "CharactersPanal")
    wardrobe["components"].append({"type": "ObjectSwitch"})
    pill(d, sc, "Characters", "button_purple", (190, -270), (350, 120), "CHARACTERS",
         [call(wardrobe, "ObjectSwitch", "Activate")], caption_size=40)
    wc2 = card(d, wardrobe, (920, 1300))
    label(d, wc2, "CHARACTERS", 70, pos=(0, 550), box=(800, 110), color=INK, shadow=False, name="Title")
    label(d, wc2, "worn from the next level on", 38, pos=(0, 470), box=(800, 60), color=SOFT_INK, shadow=False,
          name="Subtitle")
    for k in range(len(character_kit.SKINS)):
        x, y = -270 + (k % 3) * 270, 200 - (k // 3) * 480
        slot = d.obj("Skin%d" % k, wc2, pos=(x, y), comps=[rect((240, 440)), image("button_white", kind="Sliced")])
        worn = d.obj("Worn", slot, active=False, comps=[stretch(6), image("button_green", kind="Sliced", raycast=False)])
        pic = d.obj("Portrait", slot, comps=[rect((200, 400)), image(portrait(k), raycast=False, aspect=True)])
        slot["components"] += [
            button(call(slot, "SkinSlot", "Choose")),
            {"type": "SkinSlot", "index": k, "portrait": cref(pic, "Image"), "unlockedSprite": sprite(portrait(k)),
             "lockedSprite": sprite(portrait(k, True)), "wornMark": ref(worn)}]
    close_wardrobe = pill(d, wc2, "Close", "button_red", (0, -560), (360, 110), "CLOSE",
                          [call(wardrobe, "ObjectSwitch", "Deactivate")], caption_size=50)
    wardrobe["components"] += [{"type": "TimeHold"}, panel_keys(main=close_wardrobe, back=close_wardrobe)]
    lv = card(d, levels, (920, 1500))
    label(d, lv, "LEVELS", 70, pos=(0, 650), box=(800, 110), color=INK, shadow=False, name="Title")
    for c in range(3):
        y = 430 - c * 300
        row = d.obj("Country%d" % c, lv, pos=(0, y), comps=[rect((860, 260))])
        d.obj("Flag", row, pos=(-350, 0), comps=[rect((130, 130)), image("country_%d" % (c + 1), raycast=False, aspect=True)])
        for n in range(5):
            slot = d.obj("Level%d" % (n + 1), row, pos=(-175 + n * 125, 10),
                         comps=[rect((110, 110)), image("button_white", kind="Sliced")])
            label(d, slot, str(n + 1), 54, pos=(0, 4), box=(100, 100), color=INK, shadow=False, name="Number")
            lock = icon(d, slot, "icon_lock", 60, pos=(30, 30), color=SOFT_INK, name="Lock")
            slot_stars = []
            for k in range(3):
                slot_stars.append(d.obj("Star%d" % (k + 1), slot, pos=(-34 + k * 34, -78),
                                        comps=[rect((36, 36)), image("star_empty", raycast=False)]))
            slot["components"] += [
                button(call(slot, "LevelSlot", "Play")),
                {"type": "LevelSlot", "country": c, "level": n + 1, "stars": [cref(x, "Image") for x in slot_stars],
                 "lockIcon": ref(lock), "background": cref(slot, "Image"), "filledStar": sprite("star_filled"),
                 "emptyStar": sprite("star_empty"), "levelProgrationScriptable": {"asset": "data/level_progression.json"}}]
    endless = pill(d, lv, "Endless", "button_green", (0, -470), (720, 150), "ENDLESS STREET", [], caption_size=52,
                   icon_name="icon_arrow_right")
    endless_best = label(d, lv, "BEST 0", 40, pos=(0, -580), box=(600, 60), color=SOFT_INK, shadow=False,
                         name="EndlessBest")
    endless["components"] += [{"type": "EndlessEntry", "bestLabel": cref(endless_best, "Text")}]
    endless["components"][2]["onClick"] = [call(endless, "EndlessEntry", "Play")]
    close_levels = pill(d, lv, "Close", "button_red", (0, -670), (360, 110), "CLOSE",
                        [call(levels, "ObjectSwitch", "Deactivate")], caption_size=50)
    levels["components"] += [{"type": "TimeHold"}, panel_keys(main=close_levels, back=close_levels)]

    # Components of the root objects, now that every widget has an id.
    mgr["components"] = [{
        "type": "UIManager",
        "vibrationMenager": cref(mgr, "VibrationMenager"),
        "coin": cref(coin_label, "Text"),
        "Combo": cref(combo_label, "Text"),
        "winCoin": cref(win_coin_label, "Text"),
        "winStars": [cref(st, "Image") for st in win_stars],
        "newBest": ref(new_best),
        "emptyStar": sprite("star_empty"),
        **({"tapContorlsScript": cref(steering, "TapContorls")} if steering else {}),
        "sdk": cref(bridge, "Quillop_Manager"),
        "charecterUnlockManager": cref(unlock_mgr, "CharecterUnlockManager"),
        "levelInfoUI": {"nowCountry": cref(now_country, "Image"), "Levels": [cref(s, "Image") for s in slots]},
        "UnlockedImage": sprite("circle"),
        "WinPanal": ref(win),
        "LosePanal": ref(lose),
        "CoinPanal": ref(coin_panal),
        "tapControl": ref(tap_control),
        "chikenControl": ref(chiken),
        "hand": ref(hand),
        "taptoplay": ref(taptoplay),
        "settingsPanal": ref(settings),
        "rewardPanal": ref(reward),
        "dronRewardUI": ref(drone),
        "fasterOffer": ref(faster),
        "slowCarsBoostIcon": ref(boost_icons["SlowCars"]),
        "fasterBoostIcon": ref(boost_icons["Faster"]),
        "dronBoostIcon": ref(boost_icons["Drone"]),
        "coinImage": ref(coin_image),
        "levelImage": ref(level_image),
        "MapUI": ref(map_ui),
        "countryLevelIndicatorPanle": ref(strip),
        "joystick": cref(joy, "Joystick"),
        "winDelay": 3,
        "loseDelay": 3,
        "dronAdBuildIndex": DRONE_LEVELS,
        "levelProgrationScriptable": {"asset": "data/level_progression.json"},
        "bgMusic": cref(music, "AudioSource"),
        "positionSlider": cref(slider, "Slider"),
        "star1": cref(stars[0], "Image"),
        "star2": cref(stars[1], "Image"),
        "star3": cref(stars[2], "Image"),
        "fillStar": sprite("star_filled"),
        # The slider runs 0..100 (distance units), so the thresholds are on the same scale.
        "star1FillValue": 33,
        "star2FillValue": 66,
        "star3FillValue": 99,
    }, {"type": "VibrationMenager"}]
    sound["components"] = [{"type": "SettingsManager", "uIManager": cref(mgr, "UIManager"),
                            "mute": sprite("icon_sound_on"), "unMute": sprite("icon_sound_off"),
                            "soundIndicator": cref(sound_icon, "Image"),
                            "effectsIndicator": cref(effects_icon, "Image"),
                            "musicVolume": cref(music_slider, "Slider"),
                            "effectsVolume": cref(effects_slider, "Slider")}]
    unlock_mgr["components"] = [{
        "type": "CharecterUnlockManager",
        "charecterUnlockPanal": ref(unlock),
        "numberPanal": ref(numbers),
        "unlockedPanal": ref(unlocked),
        "charecterBackgroundImage": cref(bg, "Image"),
        "fillImage": cref(meter, "Image"),
        "unlockedImage": cref(unlocked_image, "Image"),
        "coin": cref(cols[0], "Text"),
        "combo": cref(cols[1], "Text"),
        "total": cref(cols[2], "Text"),
        "coinImages": [ref(c) for c in coins],
        # Entry i is the character that stored index i is filling towards: skin i + 1.
        "charecterScriptStructs": [
            {"charecterUnlockAmount": amount, "charecterFillSprite": sprite(portrait(k + 1)),
             "backgroundImageSprite": sprite(portrait(k + 1, True))}
            for k, amount in enumerate((100, 150, 200, 250, 300)[:len(character_kit.SKINS) - 1])],
    }]
    if steering:
        steering["components"] = [{"type": "TapContorls", "speed": STEER_SPEED, "taptoPlay": ref(taptoplay),
                                   "hand": ref(hand)}]
    # The game's sound effects: which clips each event plays is data/sound_effects.json.
    d.obj("SoundEffects", comps=[{"type": "SoundEffects", "table": {"asset": "data/sound_effects.json"}}])
    d.write("scenes/UI.scene.json")


# Levels whose drone zone makes the drone offer instead of the start boost offer.
DRONE_LEVELS = [4, 9, 14, 16]  # the fourth level of each country and the street test level
# The tap steering's push (a steady force while a control is held).
STEER_SPEED = 70  # the push the character was tuned with (jaywalk lab ragdoll --force 70)

if __name__ == "__main__":
    with_steering = "--no-steering" not in sys.argv
    write_data()
    write_package()
    write_boot()
    write_ui(with_steering)
    exe = scene_kit.find_jaywalk()
    if exe:
        scene_kit.run([exe, "level", "fmt"] + WRITTEN)
    else:
        print("no jaywalk binary: files left as generated (not canonical)", file=sys.stderr)
