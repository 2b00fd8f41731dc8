#!/usr/bin/env python3
"""Writes assets/templates/Ragdoll.json: the active-ragdoll character.

The figure stands on the origin facing +z (the walking direction), 1.38 m tall, 24.4 kg, hips at
0.8 m. The parts are direct children of the root, in the controller's order; each has its pivot
at the centre of its collider, so the controller's centre of mass (a mass-weighted mean of the
pivots) is the figure's own, and standing upright the hips sit well below the upper body (the
lying test compares the two heights).

Joint space of every joint: X along the character's left (-x), Y up, so a positive X target
swings a hanging limb forward and a negative one on a shin bends the knee (see
src/platform/physics/ConfigurableJoint.h). The hips hang on the world: free to move, turned only
by their drive, which the controller sets. The rest of the chain: upper body and thighs on the
hips, arms on the upper body, shins on the thighs, feet on the shins.

Run from the repository root: python3 tools/make_ragdoll.py
"""

import json
import math
import os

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


def body(mass):
    return {"type": "Rigidbody", "mass": mass}


def box(size, friction=0.6):
    c = {"type": "BoxCollider", "size": size}
    if friction != 0.6:
        c["friction"] = friction
    return c


def capsule(radius, height):
    return {"type": "CapsuleCollider", "radius": radius, "height": height}


def look(primitive, size, material):
    return [
        {"type": "MeshFilter", "primitive": primitive, "size": size},
        {"type": "MeshRenderer", "materials": [{"asset": "materials/%s.json" % material}]},
    ]


# Ids: the root is 1, the parts 10 to 20 in the controller's order, extras after.
UPPER, HIPS, ARM_R, ARM_L, THIGH_R, SHIN_R, FOOT_R, THIGH_L, SHIN_L, FOOT_L, COM = range(10, 21)

# Authored values (the prototype's table; see the notes on Bullet joint drives).
UPPER_DRIVE = drive(800, 40)
HIPS_DRIVE = drive(600, 100)  # the controller's Spring600, replaced every frame anyway
ARM_X, ARM_YZ = drive(0, 0), drive(100, 0)  # Spring0 and Spring100, as balanced
THIGH_X, THIGH_YZ = drive(350, 25), drive(500, 30)
SHIN_DRIVE = drive(400, 20)
FOOT_DRIVE = drive(150, 8)
REST_THIGH, REST_KNEE = 8, -6  # degrees: a staggered stance, so that standing does not shuffle


def part(id_, name, pos, comps, children=None, rot=None):
    t = {"position": [round(v, 5) for v in pos]}
    if rot and any(rot):
        t["rotation"] = rot
    o = {"id": id_, "name": name, "transform": t, "components": comps}
    if children:
        o["children"] = children
    return o


def leg_pose(thigh_deg, knee_deg, hip):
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
    foot = [x, ankle[0] - 0.03, ankle[1] + 0.05]
    return (thigh, [-thigh_deg, 0, 0]), (shin, [-(thigh_deg + knee_deg), 0, 0]), (foot, [0, 0, 0]), ankle[0]


def side(sign, ids, thigh_deg, knee_deg, hip_y):
    """One leg: thigh, shin, foot, authored in the rest pose. sign +1 is the right side (+x)."""
    thigh, shin, foot = ids
    x = 0.09 * sign
    s = "R" if sign > 0 else "L"
    (pt, rt), (ps, rs), (pf, rf), _ = leg_pose(thigh_deg, knee_deg, (x, hip_y, 0))
    return [
        part(thigh, "Thigh" + s, pt,
             [body(3), capsule(0.06, 0.34),
              joint(HIPS, [0, 0.17, 0], limited(-30, 90, 5, 15), THIGH_X, THIGH_YZ)]
             + look("capsule", [0.12, 0.34, 0], "player_pants"), rot=rt),
        part(shin, "Shin" + s, ps,
             [body(2), capsule(0.05, 0.34),
              joint(thigh, [0, 0.17, 0], limited(-120, 0, None, None), SHIN_DRIVE, SHIN_DRIVE)]
             + look("capsule", [0.1, 0.34, 0], "player_pants"), rot=rs),
        part(foot, "Foot" + s, pf,
             [body(1.2), box([0.11, 0.06, 0.22], friction=1.0),
              joint(shin, [0, 0.03, -0.05], limited(-40, 40, None, 10), FOOT_DRIVE, FOOT_DRIVE)]
             + look("box", [0.11, 0.06, 0.22], "player_shoes"), rot=rf),
    ]


def arm(sign, id_, drop):
    s = "R" if sign > 0 else "L"
    return part(id_, "Arm" + s, [0.22 * sign, 1.10 - drop, 0],
                [body(1), capsule(0.045, 0.46),
                 joint(UPPER, [0, 0.185, 0], limited(-60, 170, 30, 25), ARM_X, ARM_YZ)]
                + look("capsule", [0.09, 0.46, 0], "player_skin"))


def build():
    # The rest pose is authored, not reached: the joints take the pose they are built in as their
    # reference, so the rest targets are identity. A figure built straight and told to stagger
    # cannot: its planted feet hold it where it stood. The right leg forward, the left back.
    # The hips sit where the longer leg (the less bent, right one) just reaches the ground.
    ankle_r = leg_pose(REST_THIGH, REST_KNEE, (0, 0, 0))[3]
    ankle_l = leg_pose(-REST_THIGH, REST_KNEE, (0, 0, 0))[3]
    hip_y = 0.06 - min(ankle_r, ankle_l)
    drop = 0.74 - hip_y  # against the straight figure's hip joints at 0.74 m
    parts = [
        part(UPPER, "UpperBody", [0, 1.13 - drop, 0],
             [body(6), box([0.34, 0.5, 0.22]),
              joint(HIPS, [0, -0.25, 0], limited(-30, 30, 15, 15), UPPER_DRIVE, UPPER_DRIVE)],
             [  # what it looks like: a torso and a head inside the one box the physics sees
                 {"id": 30, "name": "Torso", "transform": {"position": [0, -0.07, 0]},
                  "components": look("box", [0.34, 0.36, 0.22], "player_shirt")},
                 {"id": 31, "name": "Head", "transform": {"position": [0, 0.16, 0]},
                  "components": look("sphere", [0.2, 0.2, 0.2], "player_skin")},
             ]),
        part(HIPS, "Hips", [0, 0.8 - drop, 0],
             [body(4), box([0.3, 0.16, 0.18]),
              joint(None, [0, 0, 0], {"angularXMotion": "Free", "angularYMotion": "Free", "angularZMotion": "Free"},
                    HIPS_DRIVE, HIPS_DRIVE, linear="Free")]
             + look("box", [0.3, 0.16, 0.18], "player_pants"),
             [  # the trigger the contact handler listens on; it rides on the hips
                 {"id": 32, "name": "PlayerTrigger", "tag": "Player", "transform": {"position": [0, -0.11, 0]},
                  "components": [{"type": "CapsuleCollider", "isTrigger": True, "radius": 0.26, "height": 1.42}]},
             ]),
        arm(+1, ARM_R, drop),
        arm(-1, ARM_L, drop),
    ]
    legs_r = side(+1, (THIGH_R, SHIN_R, FOOT_R), REST_THIGH, REST_KNEE, hip_y)
    legs_l = side(-1, (THIGH_L, SHIN_L, FOOT_L), -REST_THIGH, REST_KNEE, hip_y)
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
    root = {
        "id": 1,
        "name": "Ragdoll",
        "components": [{
            "type": "RagdallControlar",
            "PlayerParts": [ref(i) for i in order],
            "JointParts": [ref(i, "ConfigurableJoint") for i in order[:10]],
            "movementModifier": 1,
            "TouchForce": 20,  # a full joystick walks about as fast as the 70 N tap push
            "palvice": ref(HIPS, "Rigidbody"),
            "FallFactor": 0.45,
            "TimeStep": 0.2,
            "legRotateModifier": 0.6,
        }],
        "children": [by_id[i] for i in order],
    }
    return {"objects": [root]}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "assets", "templates", "Ragdoll.json")
    with open(out, "w") as f:
        json.dump(build(), f, indent=2)
        f.write("\n")
    print("wrote", os.path.normpath(out))


if __name__ == "__main__":
    main()
