#!/usr/bin/env python3
"""Makes Jaywalk's street templates and level scenes reproducibly.

    python3 tools/make_levels.py [--jaywalk PATH] [--only NAME,...]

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
    kids.append(obj("NearMissZone", tag="Car",
                    components=[{"type": "BoxCollider", "isTrigger": True, "size": [w + 2.6, 2.2, l + 2.4]}]))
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
    root = obj("Finish", tag="Target", components=[
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.5, 0], "size": [18, 3, 1.6]}],
        children=[
            part("PostLeft", "cylinder", (0.35, 4.2, 0), "metal", pos=(-6, 2.1, 0)),
            part("PostRight", "cylinder", (0.35, 4.2, 0), "metal", pos=(6, 2.1, 0)),
            part("Banner", "box", (12.4, 1.0, 0.2), "finish", pos=(0, 4.0, 0)),
            part("Line", "plane", (12, 0, 1.2), "finish_line", pos=(0, 0.03, 0), shadows=False),
        ])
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

LANE_W = 3.6
SIDEWALK = 3.0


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
    """Ground, road strips with lines and crossings, sidewalks and a row of buildings."""
    length = z_end + 30
    kids = [part("Grass", "plane", (140, 0, length + 40), "grass", pos=(0, -0.02, length / 2 - 20), shadows=False),
            # What everything stands on: one flat static box whose top is y = 0 (kerbs and
            # pavements are looks only, so nobody trips on them).
            obj("Ground", pos=(0, -0.5, length / 2 - 20),
                components=[{"type": "BoxCollider", "size": [140, 1, length + 40]}])]
    for i, (z0, z1) in enumerate(streets):
        w = z1 - z0
        kids.append(part(f"Road{i}", "plane", (140, 0, w), "road", pos=(0, 0.0, (z0 + z1) / 2), shadows=False))
        kids.append(part(f"Crossing{i}", "plane", (5, 0, w), "crosswalk", pos=(0, 0.005, (z0 + z1) / 2), shadows=False))
        lanes = round(w / LANE_W)
        for k in range(1, lanes):
            kids.append(part(f"Line{i}_{k}", "plane", (140, 0, 0.15), "road_line", pos=(0, 0.006, z0 + k * LANE_W), shadows=False))
        kids.append(part(f"CurbNear{i}", "box", (140, 0.15, 0.3), "curb", pos=(0, 0.07, z0 - 0.15)))
        kids.append(part(f"CurbFar{i}", "box", (140, 0.15, 0.3), "curb", pos=(0, 0.07, z1 + 0.15)))
    # Sidewalk between and around the streets.
    edges = [-8.0] + [e for s in streets for e in s] + [z_end + 10]
    for i in range(0, len(edges), 2):
        z0, z1 = edges[i], edges[i + 1]
        if z1 - z0 > 0.01:
            kids.append(part(f"Sidewalk{i // 2}", "box", (140, 0.1, z1 - z0), "sidewalk", pos=(0, 0.0, (z0 + z1) / 2), shadows=False))
    looks = ["building_cream", "building_mint", "building_peach", "building_sky"]
    n = 0
    for side in (-1, 1):
        z = -6.0
        while z < z_end + 8:
            h = 6 + (n * 7) % 9
            kids.append(part(f"Building{n}", "box", (7, h, 6), looks[n % 4], pos=(side * 16, h / 2, z)))
            kids.append(part(f"Roof{n}", "box", (7.4, 0.4, 6.4), "roof", pos=(side * 16, h + 0.2, z)))
            n += 1
            z += 9
    return lv.add(obj("Scenery", children=kids))


def add_camera_rig(lv, follow_offset, fov=60):
    cam = lv.add(obj("Main Camera", tag="MainCamera", pos=(0, 8, -8), rot=(30, 0, 0),
                     components=[{"type": "Camera", "fieldOfView": fov, "farClipPlane": 300}]))
    vcam = lv.add(obj("CM vcam", pos=(0, 8, -8), rot=(30, 0, 0), components=[{
        "type": "VirtualCamera", "priority": 10, "lens": {"FieldOfView": fov},
        "followStage": {"enabled": True, "followOffset": list(follow_offset), "damping": [0.6, 0.8, 0.4]},
        "aimStage": {"enabled": True, "lookAtOffset": [0, 0, 4], "damping": 0.3},
        "noiseStage": {"enabled": True, "amplitudeGain": 0, "frequencyGain": 0}}]))
    fx = lv.add(obj("CameraEffector", components=[{
        "type": "CameraEffector", "cvm": ref(vcam, "VirtualCamera"), "shakeFrequency": 2, "shakeAmpletute": 1.2}]))
    lv.add(obj("Sun", rot=(50, -30, 0), components=[{"type": "Light"}]))
    return cam, vcam, fx


def add_crowd(lv, crowd_t, z, count, seed):
    shirts = ["car_red", "car_blue", "car_green", "car_yellow", "car_purple", "car_orange", "building_mint"]
    members = []
    kids = []
    for i in range(count):
        side = -1 if i % 2 == 0 else 1
        x = side * (7.5 + (i // 2 % 3) * 1.1)
        zz = z - 1.5 + (i // 6) * 1.3 + (i % 3) * 0.4
        m = inline(crowd_t, lv.ids, name=f"Fan{i}", pos=(round(x, 2), 0, round(zz, 2)), rot=(0, -side * 70, 0))
        shirt = shirts[(i * 3 + seed) % len(shirts)]
        for p in ("Body", "ArmLeft", "ArmRight"):
            comp(find(m, p), "MeshRenderer")["materials"] = [mat(shirt)]
        kids.append(m)
        members.append(m)
    root = obj("Crowd", children=kids)
    root["id"] = lv.ids.take()
    root["components"] = [{"type": "CrowedAnimationControler",
                           "charecterAnimatiors": [ref(m, "Animator") for m in members]}]
    lv.roots.append(root)
    return root


def add_traffic(lv, car_ts, lanes):
    """lanes: list of dicts z, direction (+1 drives towards +x), time, cars (count), kinds,
    phase (share of a lap the first car is ahead)."""
    traffic = obj("Traffic")
    traffic["id"] = lv.ids.take()
    traffic["components"] = [{"type": "CarManager"}]
    traffic["children"] = []
    lane_objs = []
    half = 34.0
    for li, lane in enumerate(lanes):
        d = lane["direction"]
        sx, ex = -half * d, half * d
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
    for name, where, dx, dz in hazards:
        tpl = t.get("hazards", {}).get(name)
        if tpl is None:
            continue
        if where == "finish":
            z = finish_z
        else:
            z = streets[where][0] - 2.0 if where < len(streets) else finish_z - 2.0
        pos = (dx, 0.05 if name != "Balloon" else 0, round(z + dz, 2))
        o = inline(tpl, lv.ids, pos=pos)
        if name == "Balloon":
            balloons.append(o)  # they wait, switched off, for the win
            continue
        lv.add(o)
        if name == "Drone":
            lm["activateTrigger"] = ref(find(o, "DronePad"))
    if balloons:
        party = obj("Celebration", active=False, children=balloons)
        party["id"] = lv.ids.take()
        lv.roots.append(party)
        switch = lv.add(obj("CelebrationSwitch", components=[{"type": "ObjectSwitch", "target": ref(party)}]))
        lm["OnLevelComplete"] = [{"target": ref(switch, "ObjectSwitch"), "op": "Activate"}]


def street_level(name, t, spec):
    """A level for the ragdoll: spec has streets (list of lane lists), finish z, coins."""
    lv = Level(name)
    z = 4.0
    streets, lanes = [], []
    for si, street in enumerate(spec["streets"]):
        z0 = z
        for li, lane in enumerate(street):
            lane = dict(lane)
            lane["z"] = round(z + LANE_W / 2, 3)
            lanes.append(lane)
            z += LANE_W
        streets.append((z0, z))
        z += spec.get("gap", 4.0)
    finish_z = z + 2.0
    scenery(lv, finish_z, streets)
    cam, vcam, fx = add_camera_rig(lv, spec.get("follow", (0, 7.5, -8.5)))
    add_traffic(lv, t["cars"], lanes)
    coin_spots = [(0, 0, round((a + b) / 2, 2)) for a, b in zip([0.0] + [s[1] for s in streets], [s[0] for s in streets] + [finish_z])]
    for (z0, z1) in streets:
        for k in range(1, round((z1 - z0) / LANE_W)):
            coin_spots.append((0, 0, round(z0 + k * LANE_W, 2)))
    add_coins(lv, t["coin"], coin_spots)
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


def hop_level(name, t, spec):
    """A level for the hop player: every hop is HOP long; lanes sit on the hop grid."""
    HOP = spec.get("hop", 2.5)
    lv = Level(name)
    grid = spec["grid"]  # string: '.' safe spot, 'L'/'R' a lane driving left/right
    lanes, streets = [], []
    k = 1
    run = None
    for ch in grid:
        z = k * HOP
        if ch in "LR":
            lanes.append({"z": z, "direction": 1 if ch == "R" else -1, "time": spec["time"], "cars": spec["cars"],
                          "kinds": spec.get("kinds", ["Car_Sedan", "Car_Taxi"]), "phase": (k * 0.37) % 1})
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
    add_camera_rig(lv, spec.get("follow", (0, 8, -7)))
    add_traffic(lv, t["cars"], lanes)
    add_coins(lv, t["coin"], [(0, 0, i * HOP) for i, ch in enumerate(grid, start=1) if ch == "." and i % 2 == 0])
    wall = lv.add(obj("WinBackWall", pos=(0, 1.5, finish_z + 5), active=False))
    lv.add(inline(t["finish"], lv.ids, pos=(0, 0, finish_z)))
    add_crowd(lv, t["crowd"], finish_z + 3.0, spec.get("crowd", 6), 3)
    player = lv.add(inline(t["hop"], lv.ids, name="HopPlayer", pos=(0, 0, 0)))
    # The camera follows the hopping body.
    vcam = next(r for r in lv.roots if r["name"] == "CM vcam")
    comp(vcam, "VirtualCamera").update({"follow": ref(player), "lookAt": ref(player)})
    start_pt = lv.add(obj("StartPoint", pos=(0, 0, 0)))
    end_pt = lv.add(obj("EndPoint", pos=(0, 0, finish_z)))
    lv.add(obj("PlayerPositionDitector", components=[{"type": "PlayerPositionDitector",
                                                       "startPoint": ref(start_pt), "endPoint": ref(end_pt)}]))
    fx = next(r for r in lv.roots if r["name"] == "CameraEffector")
    lv.add(obj("LevelManager", components=[{
        "type": "LevelManager", "cameraEffector": ref(fx, "CameraEffector"), "winBackWall": ref(wall),
        "winFollowOffsetChagne": [0, 10, -11], "offsetChangeDuration": 1.2, "winFollowChangeDuration": 1.2}]))
    return lv


def lane(direction, time, cars, kinds=("Car_Sedan",), phase=0.0, color=None):
    d = {"direction": direction, "time": time, "cars": cars, "kinds": list(kinds), "phase": phase}
    if color:
        d["color"] = list(color)
    return d


# The levels. Country 0 is the hand-made first country; later countries grow from it.
def level_specs():
    specs = {}
    # A careful walker needs the far lane of a street clear for about seven seconds, the near
    # one for about five: far lanes carry one car, near lanes two only on long laps.
    specs["StreetTest"] = dict(streets=[[lane(1, 11.0, 2, ["Car_Sedan", "Car_Taxi"], 0.1),
                                         lane(-1, 8.0, 1, ["Car_Taxi"], 0.6)],
                                        [lane(1, 11.5, 2, ["Car_Sedan"], 0.85, ["car_blue", "car_white"]),
                                         lane(-1, 10.0, 1, ["Car_Bus"], 0.3)]],
                               crowd=8, fps=False,
                               hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, 3.4, 0.0),
                                        ("Drone", 1, 0.0, 0.0), ("SlidingWall", 2, -2.0, 0.5),
                                        ("Balloon", "finish", -2.0, 2.0), ("Balloon", "finish", 2.5, 3.0)])
    first = [
        # 0-1: one quiet two-lane street
        dict(streets=[[lane(1, 9.0, 1, ["Car_Sedan"], 0.2), lane(-1, 10.0, 1, ["Car_Taxi"], 0.7)]], crowd=6, seed=1,
             hazards=[("Balloon", "finish", -2.0, 2.0), ("Balloon", "finish", 2.5, 3.0)]),
        # 0-2: a one-lane street, then a two-lane one
        dict(streets=[[lane(1, 8.0, 1, ["Car_Taxi"], 0.0)],
                      [lane(-1, 11.0, 2, ["Car_Sedan"], 0.5, ["car_blue", "car_red"]), lane(1, 9.0, 1, ["Car_Taxi"], 0.1)]],
             crowd=8, seed=2, hazards=[("RotatingBar", 1, 3.4, 0.0), ("Balloon", "finish", 0.0, 3.0)]),
        # 0-3: a bus on the far side
        dict(streets=[[lane(1, 11.0, 2, ["Car_Sedan"], 0.3, ["car_white", "car_purple"]), lane(-1, 11.0, 1, ["Car_Bus"], 0.5)],
                      [lane(1, 8.0, 1, ["Car_Taxi"], 0.8)]], crowd=8, seed=3,
             hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, -3.4, 0.0), ("Balloon", "finish", 0.0, 3.0)]),
        # 0-4: three streets
        dict(streets=[[lane(-1, 11.0, 2, ["Car_Sedan", "Car_Taxi"], 0.4)],
                      [lane(1, 8.0, 1, ["Car_Sedan"], 0.1, ["car_green"]), lane(-1, 11.0, 1, ["Car_Bus"], 0.9)],
                      [lane(1, 11.0, 2, ["Car_Taxi", "Car_Sedan"], 0.6)]], crowd=10, seed=4,
             hazards=[("Drone", 1, 0.0, 0.0), ("SlidingWall", 2, -2.0, 0.5), ("Balloon", "finish", 0.0, 3.0)]),
        # 0-5: the country's last crossing: two busy streets
        dict(streets=[[lane(1, 11.0, 2, ["Car_Sedan", "Car_Taxi"], 0.2), lane(-1, 8.0, 1, ["Car_Taxi"], 0.7)],
                      [lane(1, 11.5, 2, ["Car_Sedan"], 0.05, ["car_blue", "car_red"]), lane(-1, 10.0, 1, ["Car_Bus"], 0.45)]],
             gap=5.0, crowd=12, seed=5,
             hazards=[("SlicerBlade", 0, -2.5, 0.8), ("RotatingBar", 1, 3.4, 0.0), ("SlidingWall", 2, -2.0, 0.5),
                      ("Balloon", "finish", -2.0, 2.0), ("Balloon", "finish", 2.5, 3.0)]),
    ]
    for i, s in enumerate(first):
        specs[f"Level_0_{i + 1}"] = s
    # Countries 1 and 2: the first country's streets, a little busier and faster each time.
    for c in (1, 2):
        for i, s in enumerate(first):
            s2 = copy.deepcopy(s)
            for street in s2["streets"]:
                for ln in street:
                    # Lanes of two cars are as busy as the bot's gaps allow already.
                    if ln["cars"] == 1:
                        ln["time"] = round(ln["time"] * (1 - 0.06 * c), 2)
                    ln["phase"] = round((ln["phase"] + 0.23 * c) % 1, 3)
            s2["seed"] = s.get("seed", 0) + 10 * c
            specs[f"Level_{c}_{i + 1}"] = s2
    return specs


HOP_SPEC = dict(grid=".L.R..LR.L.", time=6.5, cars=2, crowd=6)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--jaywalk", default=None, help="the jaywalk binary (default: build*/jaywalk)")
    ap.add_argument("--only", default="", help="comma-separated scene names to write")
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
    written = []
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
    for name, spec in level_specs().items():
        scenes[name] = street_level(name, t, spec)
    scenes["HopTest"] = hop_level("HopTest", t, HOP_SPEC)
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
