#!/usr/bin/env python3
"""Makes Jaywalk's street templates and level scenes reproducibly.

    python3 tools/make_levels.py [--jaywalk PATH] [--only NAME,...] [--shares]

The levels are the LEVELS table below (one entry per scene: streets or a hop grid, lanes,
coins, hazards, camera); --shares prints each street's safe-window share.

Writes assets/templates/*.json (cars, coin, effects, finish, crowd member, hop player and the
character skins of tools/character_kit.py on templates/Ragdoll.json) and assets/scenes/{StreetTest,HopTest,
Level_C_N}.scene.json. Template objects are inlined into the scenes with fresh ids (references
inside a template are remapped to the copy). Afterwards, when the jaywalk binary is found, the
design-time commands are run through the level tool (GetJoints on every skin, GetAllCars on the
traffic) and every written file is rewritten in the engine's canonical form (`level fmt`).
"""

import argparse
import copy
import json
import os
import sys

import character_kit
import theme_kit
from scene_kit import ASSETS, comp, find_jaywalk, mat, obj, part, place, ref, run, shape, write_json

# --------------------------------------------------------------------------- ids and refs


class Ids:
    def __init__(self, start=1):
        self.next = start

    def take(self):
        v = self.next
        self.next += 1
        return v


def assign_ids(o, ids, names=None):
    """Gives every object without an id a fresh one; `names` collects name -> id (last wins)."""
    if "id" not in o:
        o["id"] = ids.take()
    if names is not None:
        names.setdefault(o["name"], o["id"])
    for c in o.get("children", []):
        assign_ids(c, ids, names)


def walk(o):
    yield o
    for c in o.get("children", []):
        yield from walk(c)


def remap_refs(value, mapping):
    if isinstance(value, dict):
        if "ref" in value and isinstance(value["ref"], int) and value["ref"] in mapping:
            value = dict(value)
            value["ref"] = mapping[value["ref"]]
        return {k: remap_refs(v, mapping) for k, v in value.items()}
    if isinstance(value, list):
        return [remap_refs(v, mapping) for v in value]
    return value


def inline(template_root, ids, name=None, pos=None, rot=None, scale=None, active=None):
    """A copy of a template's root object with fresh ids and its inner references remapped."""
    o = copy.deepcopy(template_root)
    mapping = {}
    for x in walk(o):
        old = x.get("id")
        x["id"] = ids.take()
        if old is not None:
            mapping[old] = x["id"]
    for x in walk(o):
        if "components" in x:
            x["components"] = remap_refs(x["components"], mapping)
    if name:
        o["name"] = name
    place(o, pos, rot, scale)
    if active is not None:
        if active:
            o.pop("active", None)
        else:
            o["active"] = False
    return o


def find(o, path):
    """A descendant by slash-separated names."""
    for n in path.split("/"):
        o = next(c for c in o.get("children", []) if c["name"] == n)
    return o


def template_file(root):
    return {"objects": [root]}



# --------------------------------------------------------------------------- templates

LANE_W = 3.6
HEAD_START = 600.0  # s of driving the traffic may have done before play starts
SIDEWALK = 3.0
NEAR_MISS_KERB = 0.6  # m of road left between a near-miss zone and a kerb
NEAR_MISS_DEPTH = LANE_W - 2 * NEAR_MISS_KERB

CAR_LOOKS = {
    # name: (body material, width, body height, length, cabin material, extra)
    "Car_Sedan": dict(body="car_red", w=1.9, h=0.75, l=4.2, cabin_l=2.2, cabin_h=0.6, wheel=0.36),
    "Car_Taxi": dict(body="car_yellow", w=1.9, h=0.75, l=4.4, cabin_l=2.3, cabin_h=0.62, wheel=0.36, sign=True),
    "Car_Bus": dict(body="car_green", w=2.5, h=2.1, l=10.0, cabin_l=9.6, cabin_h=0.55, wheel=0.5, bus=True),
}


def car_model(name, look, active=True):
    w, h, l, r = look["w"], look["h"], look["l"], look["wheel"]
    kids = []
    if look.get("bus"):
        kids.append(part("Windows", "box", (w + 0.02, look["cabin_h"], look["cabin_l"]), "car_window", pos=(0, h * 0.25, 0)))
        kids.append(part("Stripe", "box", (w + 0.03, 0.18, l - 0.2), "car_white", pos=(0, -h * 0.2, 0)))
    else:
        kids.append(part("Cabin", "box", (w * 0.86, look["cabin_h"], look["cabin_l"]), "car_window",
                         pos=(0, (h + look["cabin_h"]) / 2, -0.15)))
        kids.append(part("Roof", "box", (w * 0.8, 0.08, look["cabin_l"] * 0.9), look["body"],
                         pos=(0, h / 2 + look["cabin_h"] + 0.04, -0.15)))
    if look.get("sign"):
        kids.append(part("TaxiSign", "box", (0.6, 0.22, 0.3), "car_white", pos=(0, h / 2 + look["cabin_h"] + 0.19, -0.15)))
    for i, (sx, sz) in enumerate([(-1, 1), (1, 1), (-1, -1), (1, -1)]):
        kids.append(part(f"Wheel{i}", "cylinder", (2 * r, 0.3, 0), "tire",
                         pos=(sx * (w / 2 - 0.05), -h / 2 + 0.05, sz * (l / 2 - r - 0.35)), rot=(0, 0, 90)))
    for i, sx in enumerate((-1, 1)):
        kids.append(part(f"Headlight{i}", "box", (0.35, 0.16, 0.05), "headlight",
                         pos=(sx * (w / 2 - 0.35), 0.05, l / 2 + 0.01), shadows=False))
    # The zone around the car: entering it without touching the body is a near miss. It lives
    # inside the model so that the car keeps exactly two children (model and spare), which is
    # what the model restore after a slice counts, and a restored model brings its zone back.
    # Across the lane it stays on the road: NEAR_MISS_DEPTH leaves NEAR_MISS_KERB of tarmac
    # between it and either kerb of a lane, more than the player's trigger reaches from the
    # pavement even leaning, so standing at the kerb never counts; along the lane it reaches
    # 1.2 m past either bumper, which is where a crossing walker slips by.
    kids.append(obj("NearMissZone", tag="Car",
                    components=[{"type": "BoxCollider", "isTrigger": True, "size": [NEAR_MISS_DEPTH, 2.2, l + 2.4]}]))
    y = r + h / 2 - 0.05
    # Knives find a car's model by its own trigger (tag "CarMesh"); the solid body stays on the
    # root, so the player's contacts never see this one as a car.
    return obj(name, pos=(0, y, 0), tag="CarMesh", active=active,
               components=shape("box", (w, h, l), look["body"]) +
               [{"type": "BoxCollider", "isTrigger": True, "size": [w, h, l]}], children=kids)


CLEARANCE = 0.3


def car_template(name, look):
    h = look["h"] + (look["cabin_h"] if not look.get("bus") else 0) + look["wheel"]
    root = obj(name, tag="Car", components=[
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        # The body stops 0.3 m above the road, as a car's does: it strikes a standing figure and
        # passes over the parts lying after a hit instead of sweeping them down the street.
        {"type": "BoxCollider", "center": [0, (h + 0.05 + CLEARANCE) / 2, 0],
         "size": [look["w"], h + 0.05 - CLEARANCE, look["l"]]},
        {"type": "CarMoverForworder"},
    ], children=[car_model("Model", look), car_model("Spare", look, active=False)])
    assign_ids(root, Ids())
    return root


def coin_template():
    root = obj("Coin", tag="Coin", components=[
        {"type": "SphereCollider", "isTrigger": True, "center": [0, 0.8, 0], "radius": 0.6}],
        children=[obj("EffectAnchor", pos=(0, 0.8, 0)),
                  part("Disc", "cylinder", (0.8, 0.12, 0), "coin", pos=(0, 0.8, 0), rot=(90, 0, 0)),
                  part("Shadow", "plane", (0.7, 0, 0.7), "shadow_blob", pos=(0, 0.02, 0), shadows=False)])
    assign_ids(root, Ids())
    return root


def burst(name, material, count, radius, size, state):
    kids = []
    import math
    for i in range(count):
        a = 2 * math.pi * i / count
        kids.append(part(f"Spark{i}", "sphere", (size, 0, 0), material,
                         pos=(round(radius * math.cos(a), 3), round(radius * math.sin(a), 3), 0), shadows=False))
    root = obj(name, components=[{"type": "Animator", "parameters": [{"name": "AnimatoinState", "value": state}],
                                  "speed": 2}], children=kids)
    assign_ids(root, Ids())
    return root


def finish_template():
    root = theme_kit.finish_template()
    assign_ids(root, Ids())
    return root


def crowd_template():
    root = obj("CrowdMember", components=[
        {"type": "Animator", "parameters": [{"name": "AnimatoinState", "value": 0}]}],
        children=[
            part("Legs", "capsule", (0.42, 0.9, 0), "player_pants", pos=(0, 0.45, 0)),
            part("Body", "capsule", (0.55, 0.8, 0), "player_shirt", pos=(0, 1.05, 0)),
            part("Head", "sphere", (0.38, 0, 0), "player_skin", pos=(0, 1.62, 0)),
            part("ArmLeft", "capsule", (0.16, 0.62, 0), "player_shirt", pos=(-0.36, 1.12, 0), rot=(0, 0, -25)),
            part("ArmRight", "capsule", (0.16, 0.62, 0), "player_shirt", pos=(0.36, 1.12, 0), rot=(0, 0, 25)),
        ])
    assign_ids(root, Ids())
    return root


def hop_player_template(near_miss):
    ids = Ids()
    model = obj("Model", children=character_kit.chicken_parts())
    flat = obj("Flat", active=False, children=character_kit.flat_chicken_parts())
    root = obj("HopPlayer", children=[model, flat])
    assign_ids(root, ids)
    nm = inline(near_miss, ids, name="NearMiss", pos=(0, 1.6, 0), active=False)
    root["children"].append(nm)
    root["components"] = [
        {"type": "SphereCollider", "isTrigger": True, "center": [0, 0.45, 0], "radius": 0.38},
        {"type": "PlayerStatusManager"},
        {"type": "ChikenEffector", "chiken": ref(model), "flatChiken": ref(flat),
         "playerStatusManager": {"ref": root["id"], "component": "PlayerStatusManager"},
         "soClosePartical": ref(nm), "coinVFX": {"asset": "templates/CoinEffect.json"}},
        # The interface's hop control reaches this through its relay (the interface scene cannot
        # reference the level's objects).
        {"type": "ChikenMove", "chiken": {"ref": root["id"]}, "jumpOffset": [0, 0, 2.5],
         "scaleOffset": [0.1, 0.3, 0.1], "scale": [1, 1, 1], "duration": 0.4, "jumpHeight": 0.9},
    ]
    return root


SKINS = [look["name"] for look in character_kit.SKINS]


def skin_templates(ragdoll_root, near_miss):
    """The looks of tools/character_kit.py on the one rig."""
    out = {}
    for look in character_kit.SKINS:
        name = look["name"]
        s = character_kit.dress(ragdoll_root, look)
        assign_ids(s, Ids(max(x["id"] for x in walk(s) if "id" in x) + 1))
        # Contacts and the accident live on the rig: the counters and the contact handler on the
        # player's trigger, the accident on the root next to the balance controller.
        ids = Ids(max(x["id"] for x in walk(s)) + 1)
        s.setdefault("components", []).append({"type": "AccidentEffector"})
        trigger = next(x for x in walk(s) if x.get("tag") == "Player")
        nm = inline(near_miss, ids, name="NearMiss", pos=(0, 1.2, 0), active=False)
        trigger.setdefault("children", []).append(nm)
        trigger.setdefault("components", []).extend([
            {"type": "PlayerStatusManager"},
            {"type": "PlayerTriggerManager", "playerBody": {"ref": s["id"], "component": "RagdallControlar"},
             "soClosePartical": ref(nm), "coinVFX": {"asset": "templates/CoinEffect.json"}},
        ])
        out[name] = s
    return out


# --------------------------------------------------------------------------- scenes


class Level:
    def __init__(self, name):
        self.name = name
        self.ids = Ids(1)
        self.roots = []

    def add(self, o):
        assign_ids(o, self.ids)
        self.roots.append(o)
        return o

    def file(self):
        return {"objects": self.roots}


def scenery(lv, z_end, streets):
    """Ground, roads, kerbs, pavements, buildings and props, in the level's theme."""
    return theme_kit.scenery(lv, z_end, streets)


# The play framing. In portrait a camera straight behind the walker shows only a few metres of
# road to either side, so it sits a little to the left and looks across to the right: traffic
# from the right comes at the walker through the depth of the picture, where many metres of lane
# fit, and the edge markers of the interface warn of what is still off the picture on either
# side. The walker stays about a tenth of the screen tall or more.
CAMERA = dict(follow=(-3.0, 8.0, -9.0), look=(2.2, 0.0, 4.5), fov=60)

# [SECTION] Per-level framing
# Each level's camera fields over CAMERA (or HOP_CAMERA): follow offset, aim offset and field of
# view; the two offsets' x set the yaw. A street level's framing shows as much road as it can
# while the walker stays at least 1/12 of a portrait screen tall: pulled back from CAMERA by a
# tenth, the walker is 0.087 of a 540 x 960 screen at the least and cars are in the picture 0.92 s
# (median) before they reach the walker's line, where CAMERA gives 0.85 s. Turning the camera
# further to the right (more of the lane from the right through the depth) lost more on the left
# than it won on the right. `tools/check_view_trace.py` on a `sim --view-trace` run prints both
# figures.
_STREET_FRAMING = dict(follow=(-3.3, 8.8, -9.9))
FRAMING = {name: _STREET_FRAMING for name in (
    "Level_0_1", "Level_0_2", "Level_0_4", "Level_0_5", "Level_1_1", "Level_1_2", "Level_1_4", "Level_1_5",
    "Level_2_1", "Level_2_2", "Level_2_4", "Level_2_5")}
# Cars, buses and sliding walls between the camera and the walker fade while they hide it.
OCCLUDER_FADE = {"type": "OccluderFade", "alpha": 0.35, "fadeSeconds": 0.15}


def add_camera_rig(lv, camera=None):
    c = {**CAMERA, **(camera or {}), **FRAMING.get(lv.name, {})}
    fov = c["fov"]
    cam = lv.add(obj("Main Camera", tag="MainCamera", pos=(0, 8, -8), rot=(30, 0, 0),
                     components=[{"type": "Camera", "fieldOfView": fov, "farClipPlane": 300}, dict(OCCLUDER_FADE)]))
    vcam = lv.add(obj("CM vcam", pos=(0, 8, -8), rot=(30, 0, 0), components=[{
        "type": "VirtualCamera", "priority": 10, "lens": {"FieldOfView": fov},
        "followStage": {"enabled": True, "followOffset": list(c["follow"]), "damping": [0.6, 0.8, 0.4]},
        "aimStage": {"enabled": True, "lookAtOffset": list(c["look"]), "damping": 0.3},
        "noiseStage": {"enabled": True, "amplitudeGain": 0, "frequencyGain": 0}}]))
    fx = lv.add(obj("CameraEffector", components=[{
        "type": "CameraEffector", "cvm": ref(vcam, "VirtualCamera"), "shakeFrequency": 2, "shakeAmpletute": 1.2}]))
    lv.add(obj("Sun", rot=(50, -30, 0), components=[{"type": "Light"}]))
    return cam, vcam, fx


def add_crowd(lv, crowd_t, z, count, seed):
    """The crowd of the level's theme; `z` is 3 m past the finish."""
    return theme_kit.crowd(lv, crowd_t, z - 3.0, count, seed)


def add_traffic(lv, car_ts, lanes):
    """lanes: list of dicts z, direction (+1 drives towards +x), time, cars (count), kinds,
    phase (share of a lap the first car is ahead)."""
    traffic = obj("Traffic")
    traffic["id"] = lv.ids.take()
    traffic["components"] = [{"type": "CarManager"}]
    # Each load of a level meets its traffic somewhere else in its laps (CarManager's
    # randomHeadStart); the test scenes keep theirs as placed.
    if lv.name.startswith("Level_"):
        traffic["components"][0]["randomHeadStart"] = HEAD_START
    traffic["children"] = []
    lane_objs = []
    half = 34.0
    for li, lane in enumerate(lanes):
        d = lane["direction"]
        lh = lane.get("half", half)
        sx, ex = -lh * d, lh * d
        start = obj("Start", pos=(sx, 0, lane["z"]))
        end = obj("End", pos=(ex, 0, lane["z"]))
        start["id"] = lv.ids.take()
        end["id"] = lv.ids.take()
        lane_o = obj(f"Lane{li}", children=[start, end])
        lane_o["id"] = lv.ids.take()
        lane_objs.append(start)
        n = lane["cars"]
        for k in range(n):
            kind = lane["kinds"][k % len(lane["kinds"])]
            share = (lane.get("phase", 0) + k / n) % 1.0
            x = sx + (ex - sx) * share
            car = inline(car_ts[kind], lv.ids, name=f"{kind.split('_')[1]}{k}", pos=(round(x, 3), 0, lane["z"]),
                         rot=(0, 90 * d, 0))
            mover = comp(car, "CarMoverForworder")
            mover.update({"time": lane["time"], "startPosition": ref(start), "endPoisiton": ref(end), "laneumber": li})
            if "color" in lane:
                colors = lane["color"]
                comp(car["children"][0], "MeshRenderer")["materials"] = [mat(colors[k % len(colors)])]
                comp(car["children"][1], "MeshRenderer")["materials"] = [mat(colors[k % len(colors)])]
            lane_o["children"].append(car)
        traffic["children"].append(lane_o)
    # A sorter over all lanes, for the designer (its list is filled by GetCars when run).
    traffic["components"].append({"type": "CarSorter", "min": -half, "max": half, "deactivateCount": 0,
                                  "LaneStartPoints": [ref(s) for s in lane_objs]})
    lv.roots.append(traffic)
    return traffic


def add_coins(lv, coin_t, spots):
    kids = [inline(coin_t, lv.ids, name=f"Coin{i}", pos=p) for i, p in enumerate(spots)]
    root = obj("Coins", children=kids)
    root["id"] = lv.ids.take()
    lv.roots.append(root)
    return root


def hazard_templates():
    """The hazard templates that tools/make_hazards.py writes (their root objects), by file name."""
    out = {}
    for name in ("RotatingBar", "SlidingWall", "SlicerBlade", "Drone", "Balloon"):
        p = os.path.join(ASSETS, "templates", f"{name}.json")
        if os.path.exists(p):
            with open(p) as f:
                out[name] = json.load(f)["objects"][0]
        else:
            print(f"templates/{name}.json not found (run tools/make_hazards.py): left out", file=sys.stderr)
    return out


def add_hazards(lv, t, hazards, streets, finish_z, lm):
    """Places hazards by street: ("RotatingBar", street index or "finish", dx, dz). A street's z is
    the sidewalk in front of it (index 0 is the start sidewalk); the drone kit also arms the level
    manager's drone boost, and balloons rise to the camera at a win."""
    balloons = []
    for h in hazards:
        name, where, dx, dz = h[:4]
        tune = h[4] if len(h) > 4 else {}
        tpl = t.get("hazards", {}).get(name)
        if tpl is None:
            continue
        if where == "finish":
            z = finish_z
        else:
            z = streets[where][0] - 2.0 if where < len(streets) else finish_z - 2.0
        pos = (dx, 0.05 if name != "Balloon" else 0, round(z + dz, 2))
        o = inline(tpl, lv.ids, pos=pos)
        # Timing per placement: {"Spinner": {"duration": 2.2}} retunes that part's obstacle.
        for part_name, fields in tune.items():
            target = next(x for x in walk(o) if x["name"] == part_name)
            comp(target, "ObstacleBhaviour").update(fields)
        if name == "Balloon":
            balloons.append(o)  # they wait, switched off, for the win
            continue
        if name == "Drone":
            lay_out_drone_kit(o, streets, where, dx)
            lm["activateTrigger"] = ref(find(o, "DronePad"))
        lv.add(o)
    if balloons:
        party = obj("Celebration", active=False, children=balloons)
        party["id"] = lv.ids.take()
        lv.roots.append(party)
        switch = lv.add(obj("CelebrationSwitch", components=[{"type": "ObjectSwitch", "target": ref(party)}]))
        lm["OnLevelComplete"] = [{"target": ref(switch, "ObjectSwitch"), "op": "Activate"}]


# The drone kit is laid out from the street it guards (where the table puts it, dz unused), so it
# follows the lanes wherever they move. On the pavement before the street, from the near kerb
# back: PAD_KERB of bare kerb, the pad's plate, PAD_GAP, then the offer zone between its walls.
# The plate, what the player sees and steps on, lies wholly off the road. The pad's trigger runs
# on from the plate across the street and PAD_PAST onto the far pavement: the player is on the
# pad, and guarded, for the whole crossing, and the drone is sent home (the pad used up) once the
# body is off the far side of the road, not the moment it steps into the first lane.
PAD_KERB, PAD_DEPTH, PAD_GAP, PAD_PAST = 0.4, 2.0, 0.3, 0.6
PAD_WIDTH, PAD_REACH = 3.0, 16.0  # the plate across the walk; the trigger's room to steer


def lay_out_drone_kit(kit, streets, where, dx):
    near, far = streets[where]
    back = streets[where - 1][1] if where > 0 else 0.0  # the pavement starts at the last kerb
    zone, pad = find(kit, "DroneZone"), find(kit, "DronePad")
    walls = [x["transform"]["position"][2] for x in zone["children"]]
    plate0 = near - PAD_KERB - PAD_DEPTH
    root_z = plate0 - PAD_GAP - max(walls) - 0.15  # the walls are 0.3 m thick
    if root_z + min(walls) - 0.15 < back:
        raise ValueError(f"the drone kit needs {near - root_z - min(walls) + 0.15:.2f} m of pavement "
                         f"before street {where}, which has {near - back:.2f} m")
    place(kit, pos=(dx, kit["transform"]["position"][1], round(root_z, 3)))
    plate_z = plate0 + PAD_DEPTH / 2
    reach0, reach1 = plate0, far + PAD_PAST
    place(pad, pos=(0, 0, round(plate_z - root_z, 3)))
    box = comp(pad, "BoxCollider")
    box["size"] = [PAD_REACH, 0.6, round(reach1 - reach0, 3)]
    box["center"] = [0, 0.3, round((reach0 + reach1) / 2 - plate_z, 3)]
    comp(pad, "MeshFilter")["size"] = [PAD_WIDTH, 0.06, PAD_DEPTH]


def street_level(name, t, spec):
    """A level for the ragdoll. spec: streets (each {"lanes": [...], "after": pavement metres
    after it}), coins (spots, see coin_spots), hazards, camera, crowd, seed."""
    lv = Level(name)
    z = 4.0
    streets, lanes = [], []
    for street in spec["streets"]:
        z0 = z
        for lane in street["lanes"]:
            lane = dict(lane)
            lane["z"] = round(z + LANE_W / 2, 3)
            lanes.append(lane)
            z += LANE_W
        streets.append((z0, z))
        z += street.get("after", 4.0)
    finish_z = z + 2.0
    scenery(lv, finish_z, streets)
    cam, vcam, fx = add_camera_rig(lv, spec.get("camera"))
    add_traffic(lv, t["cars"], lanes)
    add_coins(lv, t["coin"], coin_spots(spec.get("coins", []), streets, finish_z))
    finish = lv.add(inline(t["finish"], lv.ids, pos=(0, 0, finish_z)))
    add_crowd(lv, t["crowd"], finish_z + 3.0, spec.get("crowd", 8), spec.get("seed", 0))
    wall = lv.add(obj("WinBackWall", pos=(0, 1.5, finish_z + 5), active=False,
                      components=[{"type": "BoxCollider", "size": [20, 3, 0.5]}]))
    start_pt = lv.add(obj("StartPoint", pos=(0, 0, 0)))
    end_pt = lv.add(obj("EndPoint", pos=(0, 0, finish_z)))
    lv.add(obj("PlayerPositionDitector", components=[{"type": "PlayerPositionDitector",
                                                       "startPoint": ref(start_pt), "endPoint": ref(end_pt)}]))
    skins = []
    if t.get("skins"):
        holder = obj("Skins", children=[])
        holder["id"] = lv.ids.take()
        for sname in SKINS:
            skins.append(inline(t["skins"][sname], lv.ids, pos=(0, 0, 0), active=False))
        holder["children"] = skins
        lv.roots.append(holder)
        lv.add(obj("PlayerSkinControlManger", components=[{
            "type": "PlayerSkinControlManger",
            "playerSkinList": [ref(s, "RagdallControlar") for s in skins],
            "city": {"LevelIndex": [1, 2, 3, 4, 5]}, "desert": {"LevelIndex": [6, 7, 8, 9, 10]},
            "snow": {"LevelIndex": [11, 12, 13, 14, 15]}}]))
    lm = {"type": "LevelManager", "cameraEffector": ref(fx, "CameraEffector"),
          "winBackWall": ref(wall), "winFollowOffsetChagne": [0, 4.5, -7.5],
          "offsetChangeDuration": 1.5, "winFollowChangeDuration": 1.5}
    add_hazards(lv, t, spec.get("hazards", []), streets, finish_z, lm)
    lv.add(obj("LevelManager", components=[lm]))
    lv.add(obj("FpsViewer", components=[{"type": "FpsViewer"}], active=spec.get("fps", False)))
    return lv


def coin_spots(spots, streets, finish_z):
    """Coins by where they lie, so that a table entry reads as a choice:
    ("pave", i, dx)     the pavement in front of street i (i == len(streets): before the finish)
    ("lane", i, k, dx)  in lane k of street i, where stopping for it is a gamble
    ("back", dz, dx)    behind the start line: going back for it costs time
    ("kerb", i, dx)     right at the near kerb of street i, by the traffic."""
    out = []
    edges = [0.0] + [b for _, b in streets]
    for sp in spots:
        kind = sp[0]
        if kind == "pave":
            i, dx = sp[1], sp[2]
            z1 = streets[i][0] if i < len(streets) else finish_z - 1.0
            out.append((dx, 0, round((edges[i] + z1) / 2, 2)))
        elif kind == "lane":
            i, k, dx = sp[1], sp[2], sp[3]
            out.append((dx, 0, round(streets[i][0] + (k + 0.5) * LANE_W, 2)))
        elif kind == "back":
            out.append((sp[2], 0, -sp[1]))
        elif kind == "kerb":
            out.append((sp[2], 0, round(streets[sp[1]][0] - 0.6, 2)))
        else:
            raise ValueError(f"unknown coin spot {sp!r}")
    return out


def hop_level(name, t, spec):
    """A level for the hop player: every hop is HOP long and lanes sit on the hop grid. spec:
    grid (one character per hop: '.' a safe spot, 'L'/'R' a lane driving left/right), lanes (one
    entry of time, cars, kinds per lane letter, in order), coins (hop numbers), camera."""
    HOP = spec.get("hop", 2.5)
    lv = Level(name)
    grid = spec["grid"]
    lanes, streets = [], []
    k = 1
    run = None
    tuning = list(spec.get("lanes", []))
    li = 0
    for ch in grid:
        z = k * HOP
        if ch in "LR":
            tune = tuning[li] if li < len(tuning) else {}
            li += 1
            lanes.append({"z": z, "direction": 1 if ch == "R" else -1, "time": tune.get("time", spec.get("time", 6.5)),
                          "cars": tune.get("cars", spec.get("cars", 2)),
                          "kinds": tune.get("kinds", spec.get("kinds", ["Car_Sedan", "Car_Taxi"])),
                          "phase": tune.get("phase", (k * 0.37) % 1)})
            if "color" in tune:
                lanes[-1]["color"] = tune["color"]
            if run is None:
                run = z - HOP / 2
        elif run is not None:
            streets.append((run, z - HOP / 2))
            run = None
        k += 1
    if run is not None:
        streets.append((run, k * HOP - HOP / 2))
    finish_z = k * HOP
    scenery(lv, finish_z, streets)
    add_camera_rig(lv, spec.get("camera", HOP_CAMERA))
    add_traffic(lv, t["cars"], lanes)
    coins = spec.get("coins")
    if coins is None:
        coins = [i for i, ch in enumerate(grid, start=1) if ch == "." and i % 2 == 0]
    add_coins(lv, t["coin"], [(0, 0, i * HOP) for i in coins])
    wall = lv.add(obj("WinBackWall", pos=(0, 1.5, finish_z + 5), active=False))
    lv.add(inline(t["finish"], lv.ids, pos=(0, 0, finish_z)))
    add_crowd(lv, t["crowd"], finish_z + 3.0, spec.get("crowd", 6), spec.get("seed", 3))
    player = lv.add(inline(t["hop"], lv.ids, name="HopPlayer", pos=(0, 0, 0)))
    # The camera follows the hopping body.
    vcam = next(r for r in lv.roots if r["name"] == "CM vcam")
    comp(vcam, "VirtualCamera").update({"follow": ref(player), "lookAt": ref(player)})
    start_pt = lv.add(obj("StartPoint", pos=(0, 0, 0)))
    end_pt = lv.add(obj("EndPoint", pos=(0, 0, finish_z)))
    lv.add(obj("PlayerPositionDitector", components=[{"type": "PlayerPositionDitector",
                                                       "startPoint": ref(start_pt), "endPoint": ref(end_pt)}]))
    fx = next(r for r in lv.roots if r["name"] == "CameraEffector")
    lm = {"type": "LevelManager", "cameraEffector": ref(fx, "CameraEffector"), "winBackWall": ref(wall),
          "winFollowOffsetChagne": [0, 10, -11], "offsetChangeDuration": 1.2, "winFollowChangeDuration": 1.2}
    add_hazards(lv, t, spec.get("hazards", []), [(s[0] + HOP / 2, s[1]) for s in streets], finish_z, lm)
    lv.add(obj("LevelManager", components=[lm]))
    return lv


HOP_CAMERA = dict(follow=(-2.5, 8.5, -7.5), look=(1.8, 0.0, 4.0), fov=60)


def lane(direction, time, cars, kinds=("Car_Sedan",), phase=0.0, color=None, half=None):
    d = {"direction": direction, "time": time, "cars": cars, "kinds": list(kinds), "phase": phase}
    if color:
        d["color"] = list(color)
    if half:
        d["half"] = half
    return d


def street(*lanes, after=4.0):
    return {"lanes": list(lanes), "after": after}


MEDIAN = 1.8  # a traffic island between the two halves of a wide road: room to wait, no more

# The drone's offer opens as the walker reaches its zone; it stands on a wide pavement, well
# back from the next kerb, so that the walker's momentum while the offer is answered carries it
# nowhere near the traffic.
DRONE_PAVEMENT = 7.0
DRONE = ("Drone", 1, 0.0, -2.5)

BALLOONS = [("Balloon", "finish", -2.0, 2.0), ("Balloon", "finish", 2.5, 3.0)]

# [SECTION] The levels
#
# One entry per scene. Lane speeds are 68 m / time (a 9 s lap is 7.6 m/s). A crossing walker
# needs a lane clear for about three seconds, so difficulty comes from how many lanes must be
# clear at once (streets of one, two or three lanes; medians split a wide road into halves one
# can wait between), how short the gaps between cars are, buses (long bodies, long waits), and
# hazards that hold the walker up or shut a path on their own beat. Each country rises over its
# five levels and starts again a little above where the last one started; its hop level is a
# change of pace in the middle. Coins: some lie on the walk across, some in lanes where fetching
# them means lingering in traffic, some behind the start or at a kerb by the cars.
#
# Every load starts the traffic at a random point of its laps (HEAD_START), so a lane's phase
# only sets how its cars are spaced; what a level asks is in its lap times, counts and sides.
# Holding GO across a level must rarely work: the straight walk's safe share over all its
# streets stays near a tenth or below. Lanes from the left (direction 1) are read later than
# lanes from the right, so countries start with traffic mostly from the right and add the left
# towards their last levels. Two lanes of one street with the same lap time keep their phases
# for ever, which can shut a street for good: their times differ, and by more than half a
# second where both carry two cars (5.75 s and 6 s between cars drift a whole gap apart only
# every two minutes, so a careful walker could wait out a whole try at one kerb).
LEVELS = {
    "StreetTest": dict(kind="street", crowd=8, streets=[
        street(lane(1, 11.0, 2, ["Car_Sedan", "Car_Taxi"], 0.1), lane(-1, 8.0, 1, ["Car_Taxi"], 0.6),
               after=DRONE_PAVEMENT),
        street(lane(1, 11.5, 2, ["Car_Sedan"], 0.85, ["car_blue", "car_white"]), lane(-1, 10.0, 1, ["Car_Bus"], 0.3))],
        coins=[("pave", 0, 0), ("lane", 0, 1, 0), ("pave", 1, 0), ("lane", 1, 1, 0), ("pave", 2, 0)],
        hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, 3.4, 0.0), ("Drone", 1, 0.0, 0.0),
                 ("SlidingWall", 2, -2.0, 0.5)] + BALLOONS),
    "HopTest": dict(kind="hop", grid=".L.R..LR.L.", time=6.5, cars=2, crowd=6),

    # ---- country 0, city: learning to read one street at a time
    # 0-1: one quiet two-lane street, one slow car each way
    "Level_0_1": dict(kind="street", crowd=6, seed=1, streets=[
        street(lane(-1, 14.0, 1, ["Car_Sedan"], 0.25), lane(1, 14.5, 1, ["Car_Taxi"], 0.7))],
        coins=[("pave", 0, 0), ("lane", 0, 0, 0), ("lane", 0, 1, 0), ("pave", 1, 0)],
        hazards=list(BALLOONS)),
    # 0-2: a one-lane street, then a two-lane one
    "Level_0_2": dict(kind="street", crowd=8, seed=2, streets=[
        street(lane(-1, 10.0, 2, ["Car_Taxi"], 0.38)),
        street(lane(-1, 12.0, 2, ["Car_Sedan"], 0.83, ["car_blue", "car_red"]), lane(1, 9.0, 1, ["Car_Taxi"], 0.16)),
        street(lane(-1, 11.5, 2, ["Car_Sedan"], 0.3, ["car_red", "car_white"]))],
        coins=[("back", 2.5, 0), ("pave", 1, 0), ("lane", 1, 0, 0), ("kerb", 1, 0), ("pave", 2, 0), ("pave", 3, 0)],
        hazards=[("RotatingBar", 1, 3.4, 0.0), ("Balloon", "finish", 0.0, 3.0)]),
    # 0-3: hop across the city blocks
    "Level_0_3": dict(kind="hop", grid=".L..R..LR..L.", crowd=6, seed=3,
                      lanes=[dict(time=8.0, cars=3, phase=0.58), dict(time=7.5, cars=3, phase=0.69), dict(time=8.5, cars=3, phase=0.55),
                             dict(time=7.0, cars=2, kinds=["Car_Taxi"], phase=0.38), dict(time=9.0, cars=2, phase=0.2)],
                      coins=[1, 3, 6, 8, 10]),
    # 0-4: three streets, a bus in the middle one, the drone's help on offer
    "Level_0_4": dict(kind="street", crowd=10, seed=4, streets=[
        street(lane(-1, 10.0, 2, ["Car_Sedan", "Car_Taxi"], 0.4), after=DRONE_PAVEMENT),
        street(lane(-1, 9.5, 2, ["Car_Sedan"], 0.1, ["car_green"]), lane(1, 12.0, 1, ["Car_Bus"], 0.9)),
        street(lane(-1, 11.0, 2, ["Car_Taxi", "Car_Sedan"], 0.6), lane(-1, 13.0, 1, ["Car_Sedan"], 0.2)),
        street(lane(-1, 10.5, 2, ["Car_Taxi"], 0.5))],
        coins=[("pave", 1, 0), ("lane", 1, 1, 0), ("kerb", 2, 0), ("lane", 2, 0, 0), ("pave", 3, 0), ("pave", 4, 0)],
        hazards=[DRONE, ("SlidingWall", 2, -2.0, 0.5), ("Balloon", "finish", 0.0, 3.0)]),
    # 0-5: the country's last crossing: two busy two-lane streets with a blade and a bar
    "Level_0_5": dict(kind="street", crowd=12, seed=5, streets=[
        street(lane(-1, 11.0, 2, ["Car_Sedan", "Car_Taxi"], 0.2), lane(-1, 9.0, 1, ["Car_Taxi"], 0.7), after=5.0),
        street(lane(1, 11.5, 2, ["Car_Sedan"], 0.05, ["car_blue", "car_red"]), lane(-1, 12.0, 1, ["Car_Bus"], 0.45), after=5.0),
        street(lane(-1, 10.5, 2, ["Car_Taxi"], 0.7))],
        coins=[("back", 2.5, 0), ("pave", 1, 0), ("lane", 0, 1, 0), ("lane", 1, 1, 0), ("kerb", 1, 0), ("pave", 2, 0), ("pave", 3, 0)],
        hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, 3.4, 0.0), ("SlidingWall", 2, -2.0, 0.5)] + BALLOONS),

    # ---- country 1, desert: faster, emptier roads with long gaps and long vehicles
    # 1-1: a fast one-lane road, then two lanes with a bus
    "Level_1_1": dict(kind="street", crowd=8, seed=11, streets=[
        street(lane(-1, 9.0, 2, ["Car_Taxi"], 0.3), after=5.0),
        street(lane(-1, 11.5, 2, ["Car_Sedan"], 0.6, ["car_orange"]), lane(1, 13.0, 1, ["Car_Bus"], 0.15)),
        street(lane(1, 10.0, 2, ["Car_Sedan"], 0.2, ["car_orange", "car_white"]))],
        coins=[("back", 3.0, 0), ("lane", 0, 0, 0), ("pave", 1, 0), ("lane", 1, 1, 0), ("pave", 2, 0), ("pave", 3, 0)],
        hazards=list(BALLOONS)),
    # 1-2: a wide road of four lanes split by a median, the bar spinning faster on the island
    "Level_1_2": dict(kind="street", crowd=8, seed=12, streets=[
        street(lane(-1, 11.0, 2, ["Car_Sedan"], 0.1), lane(-1, 12.0, 1, ["Car_Taxi"], 0.55), after=MEDIAN + 2.2),
        street(lane(1, 11.5, 2, ["Car_Sedan"], 0.8, ["car_purple"]), lane(-1, 12.5, 1, ["Car_Taxi"], 0.35)),
        street(lane(-1, 10.5, 2, ["Car_Taxi"], 0.6))],
        coins=[("pave", 0, 0), ("lane", 0, 1, 0), ("pave", 1, 0), ("lane", 1, 0, 0), ("pave", 2, 0), ("pave", 3, 0)],
        hazards=[("RotatingBar", 2, 3.4, 0.0, {"Spinner": {"duration": 2.4}}), ("Balloon", "finish", 0.0, 3.0)]),
    # 1-3: hop the desert highway
    "Level_1_3": dict(kind="hop", grid=".L.R..LR..RL.", crowd=6, seed=13,
                      lanes=[dict(time=8.5, cars=3, phase=0.81), dict(time=8.0, cars=3, phase=0.01), dict(time=9.0, cars=1, kinds=["Car_Bus"], phase=0.81),
                             dict(time=6.5, cars=3, phase=0.7), dict(time=7.0, cars=3, phase=0.34),
                             dict(time=7.5, cars=1, kinds=["Car_Taxi"], phase=0.16)],
                      coins=[2, 4, 5, 9, 12]),
    # 1-4: three streets and the drone's help on offer; a wall slides across the last pavement.
    # The pair of sedans in the first lane past the drone pavement come from the left, the side
    # the picture shows least.
    "Level_1_4": dict(kind="street", crowd=10, seed=14, streets=[
        street(lane(-1, 10.0, 2, ["Car_Sedan", "Car_Taxi"], 0.93), lane(1, 11.5, 1, ["Car_Taxi"], 0.4),
               after=DRONE_PAVEMENT),
        street(lane(1, 10.5, 2, ["Car_Sedan"], 0.25, ["car_white", "car_orange"]), lane(-1, 12.0, 1, ["Car_Bus"], 0.97),
               after=4.5),
        street(lane(-1, 10.5, 2, ["Car_Sedan"], 0.55, ["car_orange", "car_white"]), lane(1, 12.0, 1, ["Car_Bus"], 0.63)),
        street(lane(-1, 11.5, 2, ["Car_Taxi"], 0.1))],
        coins=[("pave", 1, 0), ("kerb", 1, 0), ("lane", 1, 0, 0), ("lane", 2, 0, 0), ("pave", 3, 0), ("pave", 4, 0)],
        hazards=[DRONE, ("SlidingWall", 3, -2.0, 0.5, {"Wall": {"movementTime": 1.2}}),
                 ("Balloon", "finish", 0.0, 3.0)]),
    # 1-5: two two-lane streets with two cars a lane, a blade and a bar
    "Level_1_5": dict(kind="street", crowd=12, seed=15, streets=[
        street(lane(-1, 9.0, 2, ["Car_Sedan"], 0.67), lane(1, 12.0, 1, ["Car_Bus"], 0.06), after=5.0),
        street(lane(1, 10.5, 2, ["Car_Taxi"], 0.76), lane(1, 12.5, 1, ["Car_Bus"], 0.39), after=5.0),
        street(lane(-1, 11.0, 2, ["Car_Sedan"], 0.3, ["car_orange", "car_white"]))],
        coins=[("back", 2.5, 0), ("lane", 0, 1, 0), ("pave", 1, 0), ("lane", 1, 0, 0), ("lane", 1, 1, 0), ("pave", 2, 0),
               ("pave", 3, 0)],
        hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, 3.4, 0.0, {"Spinner": {"duration": 2.5}}),
                 ("SlidingWall", 2, -2.0, 0.5)] + BALLOONS),

    # ---- country 2, snow: dense traffic, wide roads, everything on the move
    # 2-1: a two-lane street with two cars a lane, then a one-lane one
    "Level_2_1": dict(kind="street", crowd=8, seed=21, streets=[
        street(lane(-1, 11.5, 2, ["Car_Sedan", "Car_Taxi"], 0.4), lane(1, 13.5, 2, ["Car_Taxi"], 0.1), after=4.5),
        street(lane(1, 9.5, 2, ["Car_Sedan"], 0.7, ["car_blue"]))],
        coins=[("pave", 0, 0), ("lane", 0, 1, 0), ("pave", 1, 0), ("kerb", 1, 0), ("pave", 2, 0)],
        hazards=list(BALLOONS)),
    # 2-2: a road of four lanes with a median, a bus on the far half
    "Level_2_2": dict(kind="street", crowd=10, seed=22, streets=[
        street(lane(-1, 12.0, 2, ["Car_Sedan"], 0.61, ["car_blue", "car_white"]), lane(-1, 9.0, 1, ["Car_Taxi"], 0.61),
               after=MEDIAN + 2.2),
        street(lane(-1, 12.0, 1, ["Car_Bus"], 0.58), lane(-1, 11.5, 2, ["Car_Taxi"], 0.16)),
        street(lane(-1, 10.5, 2, ["Car_Sedan"], 0.45, ["car_white", "car_blue"]))],
        coins=[("back", 2.5, 0), ("lane", 0, 0, 0), ("pave", 1, 0), ("lane", 1, 1, 0), ("pave", 2, 0), ("pave", 3, 0)],
        hazards=[("SlicerBlade", 1, -2.5, 0.6), ("Balloon", "finish", 0.0, 3.0)]),
    # 2-3: hop the frozen avenue
    "Level_2_3": dict(kind="hop", grid=".LR.RLR..LR.L.", crowd=6, seed=23,
                      lanes=[dict(time=7.0, cars=2, phase=0.11), dict(time=8.0, cars=2, phase=0.49), dict(time=10.0, cars=2, phase=0.78),
                             dict(time=9.0, cars=1, kinds=["Car_Bus"], phase=0.86), dict(time=8.0, cars=2, phase=0.72), dict(time=8.5, cars=2, phase=0.04),
                             dict(time=7.0, cars=2, phase=0.97), dict(time=7.5, cars=1, kinds=["Car_Taxi"], phase=0.6)],
                      coins=[1, 4, 8, 9, 12, 14]),
    # 2-4: three streets, the drone on offer, the wall and the bar on their own beat. The last
    # street is one way from the left: both its lanes come out of the side the picture shows
    # least, so its gaps are read late and the country's hardest crossings start here.
    "Level_2_4": dict(kind="street", crowd=10, seed=24, streets=[
        street(lane(-1, 10.5, 2, ["Car_Sedan", "Car_Taxi"], 0.89), lane(1, 11.0, 1, ["Car_Taxi"], 0.69),
               after=DRONE_PAVEMENT),
        street(lane(1, 11.5, 1, ["Car_Bus"], 0.63), lane(1, 10.0, 1, ["Car_Sedan"], 0.34), after=4.5),
        street(lane(1, 11.0, 2, ["Car_Sedan"], 0.45, ["car_blue", "car_purple"]), lane(1, 10.0, 1, ["Car_Taxi"], 0.14)),
        street(lane(-1, 10.5, 2, ["Car_Sedan"], 0.3, ["car_blue", "car_white"]))],
        coins=[("pave", 1, 0), ("lane", 0, 1, 0), ("kerb", 2, 0), ("lane", 2, 1, 0), ("pave", 3, 0), ("pave", 4, 0)],
        hazards=[DRONE, ("RotatingBar", 2, 3.4, 0.0, {"Spinner": {"duration": 2.2}}),
                 ("SlidingWall", 3, -2.0, 0.5, {"Wall": {"movementTime": 1.1}}), ("Balloon", "finish", 0.0, 3.0)]),
    # 2-5: the last road: three lanes, a median, two lanes with a bus, blade, bar and wall
    "Level_2_5": dict(kind="street", crowd=12, seed=25, streets=[
        street(lane(-1, 11.0, 2, ["Car_Sedan", "Car_Taxi"], 0.8), lane(1, 11.5, 1, ["Car_Taxi"], 0.37), after=MEDIAN + 2.2),
        street(lane(1, 12.5, 1, ["Car_Bus"], 0.64), lane(-1, 9.0, 1, ["Car_Sedan"], 0.9, ["car_blue"]),
               after=5.0),
        street(lane(1, 11.0, 2, ["Car_Taxi", "Car_Sedan"], 0.22), after=5.0)],
        coins=[("back", 3.0, 0), ("lane", 0, 1, 0), ("pave", 1, 0), ("lane", 1, 0, 0), ("kerb", 2, 0), ("pave", 3, 0)],
        hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, 3.4, 0.0, {"Spinner": {"duration": 2.4}}),
                 ("SlidingWall", 3, -2.0, 0.5)] + BALLOONS),
}


# [SECTION] Safe-window share
#
# A measure that needs no bot: the share of start times at which walking straight across a
# street at the figure's pace meets no car. Printed per street when the levels are written,
# next to what the human-like bot measures, it tells dense traffic from unreadable timing.

WALK = 1.3      # m/s
CAR_HALF = {"Car_Sedan": (0.95, 2.1), "Car_Taxi": (0.95, 2.2), "Car_Bus": (1.25, 5.0)}  # half width, half length
BODY = 0.3      # m, the walker's half depth and half width


def safe_share(street_lanes, street_z0, step=0.05):
    """street_lanes: lane dicts with z, direction, time, cars, kinds, phase."""
    periods = [ln["time"] for ln in street_lanes]
    horizon = max(periods) * 6
    ok = total = 0
    t0 = 0.0
    while t0 < horizon:
        total += 1
        hit = False
        for ln in street_lanes:
            half = ln.get("half", 34.0)
            length = 2 * half
            speed = length / ln["time"]
            for k in range(ln["cars"]):
                hw, hl = CAR_HALF[ln["kinds"][k % len(ln["kinds"])]]
                # when the body is in this car's band
                z_in = ln["z"] - hw - BODY - street_z0
                z_out = ln["z"] + hw + BODY - street_z0
                ta, tb = t0 + z_in / WALK, t0 + z_out / WALK
                share = (ln.get("phase", 0) + k / ln["cars"]) % 1.0
                t = ta
                while t <= tb:
                    driven = (share * length + speed * t) % length
                    x = -half + driven
                    if abs(x) < hl + BODY:
                        hit = True
                        break
                    t += 0.05
                if hit:
                    break
            if hit:
                break
        ok += not hit
        t0 += step
    return ok / total


def street_shares(spec):
    z = 4.0
    out = []
    for st in spec["streets"]:
        z0 = z
        lanes = []
        for ln in st["lanes"]:
            ln = dict(ln)
            ln["z"] = z + LANE_W / 2
            lanes.append(ln)
            z += LANE_W
        out.append(round(safe_share(lanes, z0 - 0.3), 2))
        z += st.get("after", 4.0)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--jaywalk", default=None, help="the jaywalk binary (default: build*/jaywalk)")
    ap.add_argument("--only", default="", help="comma-separated scene names to write")
    ap.add_argument("--shares", action="store_true", help="print each street's safe-window share")
    args = ap.parse_args()

    near_miss = burst("NearMissEffect", "hazard_yellow", 8, 0.55, 0.16, 1)
    for mname, colour in character_kit.MATERIALS.items():
        write_json(os.path.join(ASSETS, "materials", f"{mname}.json"), {"name": mname, "color": colour})
    templates = {
        "Car_Sedan": car_template("Car_Sedan", CAR_LOOKS["Car_Sedan"]),
        "Car_Taxi": car_template("Car_Taxi", CAR_LOOKS["Car_Taxi"]),
        "Car_Bus": car_template("Car_Bus", CAR_LOOKS["Car_Bus"]),
        "Coin": coin_template(),
        "CoinEffect": burst("CoinEffect", "coin", 6, 0.4, 0.2, 2),
        "NearMissEffect": near_miss,
        "Finish": finish_template(),
        "CrowdMember": crowd_template(),
        "HopPlayer": hop_player_template(near_miss),
    }
    ragdoll_path = os.path.join(ASSETS, "templates", "Ragdoll.json")
    if os.path.exists(ragdoll_path):
        with open(ragdoll_path) as f:
            ragdoll = json.load(f)["objects"][0]
        templates.update(skin_templates(ragdoll, near_miss))
    else:
        print("templates/Ragdoll.json not found: levels are written without skins", file=sys.stderr)
    written = theme_kit.write_assets()
    templates["Confetti"] = theme_kit.confetti_template()
    assign_ids(templates["Confetti"], Ids())
    for name, root in templates.items():
        p = os.path.join(ASSETS, "templates", f"{name}.json")
        write_json(p, template_file(root))
        written.append(p)

    t = {"cars": {k: templates[k] for k in CAR_LOOKS}, "coin": templates["Coin"], "finish": templates["Finish"],
         "hazards": hazard_templates(),
         "crowd": templates["CrowdMember"], "hop": templates["HopPlayer"],
         "skins": {s: templates[s] for s in SKINS if s in templates}}
    only = set(filter(None, args.only.split(",")))
    scenes = {}
    for name, spec in LEVELS.items():
        if only and name not in only:
            continue
        scenes[name] = (street_level if spec["kind"] == "street" else hop_level)(name, t, spec)
        if spec["kind"] == "street" and args.shares:
            print(f"{name}: safe-window share per street {street_shares(spec)}")
    for lv in scenes.values():
        theme_kit.dress(lv)
    scene_files = []
    for name, lv in scenes.items():
        if only and name not in only:
            continue
        p = os.path.join(ASSETS, "scenes", f"{name}.scene.json")
        write_json(p, lv.file())
        scene_files.append((name, p, lv))
    written += [p for _, p, _ in scene_files]

    exe = find_jaywalk(args.jaywalk)
    if not exe:
        print("no jaywalk binary: files left as generated (not canonical, commands not run)", file=sys.stderr)
        return
    for name, p, lv in scene_files:
        for r in lv.roots:
            if r["name"] == "Skins":
                for s in r["children"]:
                    run([exe, "level", "run", p, f"Skins/{s['name']}", "GetJoints"])
        run([exe, "level", "run", p, "Traffic", "GetAllCars"])
    for name in SKINS:
        p = os.path.join(ASSETS, "templates", f"{name}.json")
        if os.path.exists(p) and name in templates:
            run([exe, "level", "run", p, name, "GetJoints"])
    run([exe, "level", "fmt"] + written)
    print(f"{len(written)} files written")


if __name__ == "__main__":
    main()
