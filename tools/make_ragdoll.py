#!/usr/bin/env python3
"""Writes assets/templates/Ragdoll.json: the active-ragdoll character.

The figure stands on the origin facing +z (the walking direction), 1.38 m tall, 24.5 kg, hips at
0.8 m. The parts are direct children of the root, in the controller's order; each has its pivot
at the centre of its collider, so the controller's centre of mass (a mass-weighted mean of the
pivots) is the figure's own, and standing upright the hips sit well below the upper body (the
lying test compares the two heights).

Joint space of every joint: X along the character's left (-x), Y up, so a positive X target
swings a hanging limb forward and a negative one on a shin bends the knee (see
src/platform/physics/ConfigurableJoint.h). The hips hang on the world: free to move, turned only
by their drive, which the controller sets. The rest of the chain: upper body and thighs on the
hips, arms on the upper body, shins on the thighs, feet on the shins.

The rig's values are the RIG table; the skins (SKINS) are dressed copies of it. Running this writes
Ragdoll.json, then runs make_levels.py, which writes templates/Skin_*.json from it (the looks are
tools/character_kit.py's) and the level scenes that carry the skins, then make_portraits.py.

Run from the repository root: python3 tools/make_ragdoll.py
"""

import argparse
import json
import math
import os
import subprocess
import sys

from scene_kit import ASSETS, find_jaywalk, run

INF = "inf"  # JSON has no infinity; the drive reader takes this string


def drive(spring, damper):
    return {"positionSpring": spring, "positionDamper": damper, "maximumForce": INF}


def ref(i, component=None):
    r = {"ref": i}
    if component:
        r["component"] = component
    return r


def limited(lo_x, hi_x, y, z):
    """Angular limits; None for an axis means Locked."""
    j = {}
    for name, value in (("angularYMotion", y), ("angularZMotion", z)):
        j[name] = "Locked" if value is None else "Limited"
    j["angularXMotion"] = "Limited"
    j["lowAngularXLimit"] = lo_x
    j["highAngularXLimit"] = hi_x
    if y is not None:
        j["angularYLimit"] = y
    if z is not None:
        j["angularZLimit"] = z
    return j


def joint(connected, anchor, limits, x_drive, yz_drive, target=None, linear="Locked"):
    j = {
        "type": "ConfigurableJoint",
        "connectedBody": ref(connected, "Rigidbody") if connected else None,
        "anchor": anchor,
        "axis": [-1, 0, 0],
        "secondaryAxis": [0, 1, 0],
        "xMotion": linear,
        "yMotion": linear,
        "zMotion": linear,
    }
    if j["connectedBody"] is None:
        del j["connectedBody"]
    j.update(limits)
    j["angularXDrive"] = x_drive
    j["angularYZDrive"] = yz_drive
    if target is not None:
        j["targetRotation"] = target  # Euler degrees, joint space
    return j


def body(rig, mass, angular_drag=None):
    b = {"type": "Rigidbody", "mass": mass}
    drag = rig["angular_drag"] if angular_drag is None else angular_drag
    if drag != 0.05:  # the engine's default
        b["angularDrag"] = drag
    return b


def box(size, friction=0.6):
    c = {"type": "BoxCollider", "size": size}
    if friction != 0.6:
        c["friction"] = friction
    return c


def capsule(rig, radius, height):
    c = {"type": "CapsuleCollider", "radius": radius, "height": height}
    if rig["body_friction"] != 0.6:
        c["friction"] = rig["body_friction"]
    return c


def look(primitive, size, material):
    return [
        {"type": "MeshFilter", "primitive": primitive, "size": size},
        {"type": "MeshRenderer", "materials": [{"asset": "materials/%s.json" % material}]},
    ]


# Ids: the root is 1, the parts 10 to 20 in the controller's order, extras after.
UPPER, HIPS, ARM_R, ARM_L, THIGH_R, SHIN_R, FOOT_R, THIGH_L, SHIN_L, FOOT_L, COM = range(10, 21)

# [RIG] Every value of the rig, in one place: the skins are dressed copies of this one figure and
# share it (make_levels.py writes them from Ragdoll.json). Masses kg, lengths m, angles degrees,
# drives (spring N·m/rad, damper N·m·s/rad). Limits are (low X, high X, Y, Z), None locking an
# axis: X swings forward (+) and back, Y twists, Z swings sideways.
RIG = {
    # The upper body is built leaning back by `back`: the controller's standing lean then holds it
    # about upright, and walking it no longer hangs 30 degrees forward over the hips.
    "upper": dict(mass=6, size=[0.34, 0.5, 0.22], drive=(1037, 60), limits=(-30, 30, 15, 15), back=12.5),
    "hips": dict(mass=4, size=[0.3, 0.16, 0.18], drive=(600, 100)),  # the controller's Spring600
    # The arms swing free forward and back (the controller drives X with nothing); the limits
    # keep them below the shoulders whatever the body does. `angular_drag` (none: the figure's)
    # would let a swing die out sooner.
    "arm": dict(mass=1, radius=0.045, length=0.46, limits=(-50, 80, 30, 25), x=(0, 0), yz=(100, 0)),
    # The drives a stepping leg swings with: a quick, stiff hip and knee lift the foot clear and
    # put it down ahead (the standing leg's drives are the controller's `stance`, below).
    "thigh": dict(mass=3, radius=0.06, length=0.34, limits=(-30, 90, 5, 15), x=(930, 9.4), yz=(735, 33)),
    "shin": dict(mass=2, radius=0.05, length=0.34, limits=(-120, 0, None, None), drive=(4280, 13)),
    # A long sole on a weak ankle lies flat on the ground whatever the shin does, so a
    # planted foot does not roll onto its toe and skid. While the figure walks the controller
    # sets the feet's friction (`stance`); `friction` is the one a figure let go tumbles with.
    "foot": dict(mass=1.24, size=[0.11, 0.06, 0.3], friction=0.96, heel=0.03, limits=(-40, 40, None, 10),
                 drive=(28, 11)),
    "body_friction": 0.6,
    "angular_drag": 0.05,
    # A staggered rest pose, so that standing does not shuffle: the right thigh forward by this,
    # the left back; both knees bent by rest_knee.
    "rest_thigh": 4, "rest_knee": -3,
    # Short quick steps with a small thigh swing per physics step: the foot comes down under the
    # body instead of kicking ahead.
    "controller": dict(TouchForce=20, FallFactor=0.62, TimeStep=0.145, legRotateModifier=0.127),
    # The legs that bear the weight: a soft hip lets the body pass over the planted foot, which
    # grips, while the stepping foot glides (frictions against the road's 1). None: the legs keep
    # the drives they are authored with, the feet their friction.
    "stance": dict(thigh=(160, 6.3), shin=(1320, 29), foot_friction=1.2, swing_foot_friction=0.3),
}


def merge(base, over):
    out = dict(base)
    for k, v in over.items():
        out[k] = merge(base[k], v) if isinstance(v, dict) and isinstance(base.get(k), dict) else v
    return out


def part(id_, name, pos, comps, children=None, rot=None):
    t = {"position": [round(v, 5) for v in pos]}
    if rot and any(rot):
        t["rotation"] = rot
    o = {"id": id_, "name": name, "transform": t, "components": comps}
    if children:
        o["children"] = children
    return o


def leg_pose(thigh_deg, knee_deg, hip, foot_rig):
    """World poses of thigh, shin and foot for a thigh swing and a knee bend (degrees, positive
    forward; the knee bends negative). The foot stays flat on the ground."""
    a_t = math.radians(thigh_deg)
    a_s = math.radians(thigh_deg + knee_deg)
    x, y_hip, z_hip = hip
    # Swinging forward by a turns a limb by -a about +x in the world.
    def down(a, length):
        return (math.sin(a) * length, -math.cos(a) * length)  # (dz, dy)
    dz, dy = down(a_t, 0.17)
    thigh = [x, y_hip + dy, z_hip + dz]
    dz2, dy2 = down(a_t, 0.34)
    knee = (y_hip + dy2, z_hip + dz2)
    dz, dy = down(a_s, 0.17)
    shin = [x, knee[0] + dy, knee[1] + dz]
    dz2, dy2 = down(a_s, 0.34)
    ankle = (knee[0] + dy2, knee[1] + dz2)
    foot = [x, ankle[0] - foot_rig["size"][1] / 2, ankle[1] + foot_rig["heel"]]
    return (thigh, [-thigh_deg, 0, 0]), (shin, [-(thigh_deg + knee_deg), 0, 0]), (foot, [0, 0, 0]), ankle[0]


def side(rig, sign, ids, thigh_deg, knee_deg, hip_y):
    """One leg: thigh, shin, foot, authored in the rest pose. sign +1 is the right side (+x)."""
    thigh, shin, foot = ids
    x = 0.09 * sign
    s = "R" if sign > 0 else "L"
    th, sh, ft = rig["thigh"], rig["shin"], rig["foot"]
    (pt, rt), (ps, rs), (pf, rf), _ = leg_pose(thigh_deg, knee_deg, (x, hip_y, 0), ft)
    return [
        part(thigh, "Thigh" + s, pt,
             [body(rig, th["mass"]), capsule(rig, th["radius"], 0.34),
              joint(HIPS, [0, 0.17, 0], limited(*th["limits"]), drive(*th["x"]), drive(*th["yz"]))]
             + look("capsule", [2 * th["radius"], 0.34, 0], "player_pants"), rot=rt),
        part(shin, "Shin" + s, ps,
             [body(rig, sh["mass"]), capsule(rig, sh["radius"], 0.34),
              joint(thigh, [0, 0.17, 0], limited(*sh["limits"]), drive(*sh["drive"]), drive(*sh["drive"]))]
             + look("capsule", [2 * sh["radius"], 0.34, 0], "player_pants"), rot=rs),
        part(foot, "Foot" + s, pf,
             [body(rig, ft["mass"]), box(ft["size"], friction=ft["friction"]),
              joint(shin, [0, ft["size"][1] / 2, -ft["heel"]], limited(*ft["limits"]), drive(*ft["drive"]),
                    drive(*ft["drive"]))]
             + look("box", ft["size"], "player_shoes"), rot=rf),
    ]


def arm(rig, sign, id_, drop):
    s = "R" if sign > 0 else "L"
    a = rig["arm"]
    half = a["length"] / 2 - a["radius"]  # the shoulder, at the top of the straight part
    return part(id_, "Arm" + s, [0.22 * sign, 1.10 - drop, 0],
                [body(rig, a["mass"], a.get("angular_drag")), capsule(rig, a["radius"], a["length"]),
                 joint(UPPER, [0, half, 0], limited(*a["limits"]), drive(*a["x"]), drive(*a["yz"]))]
                + look("capsule", [2 * a["radius"], a["length"], 0], "player_skin"))


def build(rig=None):
    rig = merge(RIG, rig or {})
    # The rest pose is authored, not reached: the joints take the pose they are built in as their
    # reference, so the rest targets are identity. A figure built straight and told to stagger
    # cannot: its planted feet hold it where it stood. The right leg forward, the left back.
    # The hips sit where the longer leg (the less bent, right one) just reaches the ground.
    rest_thigh, rest_knee = rig["rest_thigh"], rig["rest_knee"]
    ankle_r = leg_pose(rest_thigh, rest_knee, (0, 0, 0), rig["foot"])[3]
    ankle_l = leg_pose(-rest_thigh, rest_knee, (0, 0, 0), rig["foot"])[3]
    hip_y = rig["foot"]["size"][1] - min(ankle_r, ankle_l)
    drop = 0.74 - hip_y  # against the straight figure's hip joints at 0.74 m
    up, hp = rig["upper"], rig["hips"]
    # The upper body is built leaning back by upper.back (about its joint at the hips): that is its
    # joint's zero, so the controller's standing lean (a target of -0.1, about 11 degrees forward)
    # holds it nearly upright, and walking it does not hang forward over the hips.
    back = math.radians(up["back"])
    upper_pos = [0, 1.13 - drop - 0.25 + 0.25 * math.cos(back), -0.25 * math.sin(back)]
    parts = [
        part(UPPER, "UpperBody", upper_pos,
             [body(rig, up["mass"]), box(up["size"], rig["body_friction"]),
              joint(HIPS, [0, -0.25, 0], limited(*up["limits"]), drive(*up["drive"]), drive(*up["drive"]))],
             [  # what it looks like: a torso and a head inside the one box the physics sees
                 {"id": 30, "name": "Torso", "transform": {"position": [0, -0.07, 0]},
                  "components": look("box", [0.34, 0.36, 0.22], "player_shirt")},
                 {"id": 31, "name": "Head", "transform": {"position": [0, 0.16, 0]},
                  "components": look("sphere", [0.2, 0.2, 0.2], "player_skin")},
             ], rot=[-up["back"], 0, 0]),
        part(HIPS, "Hips", [0, 0.8 - drop, 0],
             [body(rig, hp["mass"]), box(hp["size"], rig["body_friction"]),
              joint(None, [0, 0, 0], {"angularXMotion": "Free", "angularYMotion": "Free", "angularZMotion": "Free"},
                    drive(*hp["drive"]), drive(*hp["drive"]), linear="Free")]
             + look("box", hp["size"], "player_pants"),
             [  # the trigger the contact handler listens on; it rides on the hips
                 {"id": 32, "name": "PlayerTrigger", "tag": "Player", "transform": {"position": [0, -0.11, 0]},
                  "components": [{"type": "CapsuleCollider", "isTrigger": True, "radius": 0.26, "height": 1.42}]},
             ]),
        arm(rig, +1, ARM_R, drop),
        arm(rig, -1, ARM_L, drop),
    ]
    legs_r = side(rig, +1, (THIGH_R, SHIN_R, FOOT_R), rest_thigh, rest_knee, hip_y)
    legs_l = side(rig, -1, (THIGH_L, SHIN_L, FOOT_L), -rest_thigh, rest_knee, hip_y)
    parts += legs_r + legs_l
    parts.append({"id": COM, "name": "COM", "transform": {"position": [0, round(0.75 - drop, 5), 0]}, "children": [
        {"id": 33, "name": "CameraTarget"},
        # The drone knows it has reached the player when its trigger meets a child of "COM":
        # this small sphere is that child.
        {"id": 34, "name": "DronePoint", "transform": {"position": [0, 1.1, -0.6]},
         "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.3}]},
    ]})
    # Parts in the controller's order; the file lists them the same way.
    order = [UPPER, HIPS, ARM_R, ARM_L, THIGH_R, SHIN_R, FOOT_R, THIGH_L, SHIN_L, FOOT_L, COM]
    by_id = {p["id"]: p for p in parts}
    ctrl = {
        "type": "RagdallControlar",
        "PlayerParts": [ref(i) for i in order],
        "JointParts": [ref(i, "ConfigurableJoint") for i in order[:10]],
        "movementModifier": 1,
        "palvice": ref(HIPS, "Rigidbody"),
    }
    ctrl.update(rig["controller"])
    st = rig["stance"]
    if st:
        ctrl.update({"plantStance": True, "stanceThighDrive": drive(*st["thigh"]), "stanceShinDrive": drive(*st["shin"]),
                     "stanceFootFriction": st["foot_friction"], "swingFootFriction": st["swing_foot_friction"]})
    root = {"id": 1, "name": "Ragdoll", "components": [ctrl], "children": [by_id[i] for i in order]}
    return {"objects": [root]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rig", default="{}", help="JSON merged over RIG, for trying values out")
    ap.add_argument("--out", default=None, help="write only this template (no skins, no levels)")
    args = ap.parse_args()
    out = args.out or os.path.join(ASSETS, "templates", "Ragdoll.json")
    with open(out, "w") as f:
        json.dump(build(json.loads(args.rig)), f, indent=2)
        f.write("\n")
    print("wrote", os.path.normpath(out))
    if args.out:
        return
    exe = find_jaywalk()
    if exe:
        run([exe, "level", "fmt", out])
    # The skins are copies of the rig, and the levels carry copies of the skins: both are
    # rewritten from the new template (make_levels.py also formats what it writes).
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "make_levels.py")], check=True)
    # The unlock panel's pictures are drawn from the skins as they now stand.
    subprocess.run([sys.executable, os.path.join(here, "make_portraits.py")], check=True)


if __name__ == "__main__":
    main()
