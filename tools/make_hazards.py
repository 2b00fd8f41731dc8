#!/usr/bin/env python3
"""Makes Jaywalk's hazard templates reproducibly.

    python3 tools/make_hazards.py [--jaywalk PATH]

Writes assets/templates/{RotatingBar,SlidingWall,SlicerBlade,Drone,Balloon}.json. Afterwards,
when the jaywalk binary is found, every written file is checked (`level validate`) and rewritten
in the engine's canonical form (`level fmt`).

Each template has a plain root to place and rotate in a level; the moving parts sit one level
down, because obstacles tween local positions and reset local rotations.
"""

import argparse
import os
import sys

from scene_kit import ASSETS, comp, find_jaywalk, mat, obj, part, ref, run, shape, write_json


def box_collider(size, center=None, trigger=False):
    c = {"type": "BoxCollider", "size": list(size)}
    if center is not None:
        c["center"] = list(center)
    if trigger:
        c["isTrigger"] = True
    return c


# Tweened obstacles move through kinematic bodies, so what they hit feels their speed.
KINEMATIC = {"type": "Rigidbody", "isKinematic": True, "useGravity": False}

# The pad looks: idle red, green while the player stands on it, white once left.
PAD_IDLE, PAD_ON, PAD_OFF = "pad_red", "pad_green", "car_white"


def number(objects):
    """Ids in hierarchy order, and name -> object for wiring (names are unique per template)."""
    names, next_id = {}, [1]

    def visit(o):
        o["id"] = next_id[0]
        next_id[0] += 1
        assert o["name"] not in names, o["name"]
        names[o["name"]] = o
        for c in o.get("children", []):
            visit(c)

    visit(objects)
    return names



def rotating_bar():
    """A post with an arm sweeping round it once every 3 s, across a sidewalk or a lane."""
    spinner = obj("Spinner", pos=(0, 1.0, 0), components=[
        {"type": "ObstacleBhaviour", "behaviour": "Rotate", "rotationType": "local", "rotationAxis": "Y",
         "rotationAngle": 360, "rotationMode": "FastBeyond360", "rotationEase": "Linear", "duration": 3,
         "RotateFromStart": True},
        KINEMATIC,
        box_collider((6, 0.3, 0.3)),
    ], children=[
        part("Arm", "box", (6, 0.3, 0.3), "hazard_yellow"),
        part("Hub", "cylinder", (0.5, 0.4, 0), "hazard_black", pos=(0, 0, 0)),
    ])
    root = obj("RotatingBar", children=[
        part("Post", "cylinder", (0.3, 1.0, 0), "metal", pos=(0, 0.5, 0),
             extra=[{"type": "CapsuleCollider", "radius": 0.15, "height": 1.0}]),
        spinner,
    ])
    number(root)
    return root


def sliding_wall():
    """A wall that slides 4 m sideways and back, holding half a second at each end."""
    wall = obj("Wall", components=[
        {"type": "ObstacleBhaviour", "behaviour": "Move", "moveTween": "Loop", "moveToStart": True,
         "movementEase": "InOutSine", "m_startValue": [0, 0, 0], "m_endValue": [4, 0, 0],
         "movementTime": 1.5, "m_stableTime": 0.5},
        KINEMATIC,
        box_collider((2, 1.5, 0.4), center=(0, 0.75, 0)),
    ], children=[
        part("Panel", "box", (2, 1.5, 0.4), "hazard_black", pos=(0, 0.75, 0)),
        part("Stripe", "box", (2.02, 0.25, 0.42), "hazard_yellow", pos=(0, 1.2, 0)),
    ])
    root = obj("SlidingWall", children=[
        part("Track", "box", (6.2, 0.02, 0.6), "curb", pos=(2, 0.01, 0), shadows=False),
        wall,
    ])
    number(root)
    return root


def slicer_blade():
    """A floor pad on the sidewalk and a blade over the lane ahead (move BladeMount onto the
    lane). Standing on the pad drops the blade to car height, where it slices passing cars (their
    colliders go off until their next lap); stepping off pulls it back up."""
    blade = obj("Blade", pos=(0, 6, 0), components=[
        {"type": "ObstacleBhaviour", "behaviour": "Move", "moveTween": "StayUntillMoved", "movementEase": "OutQuad",
         "m_startValue": [0, 6, 0], "m_endValue": [0, 1.1, 0], "movementTime": 0.4, "m_stableTime": 0},
        box_collider((0.1, 1.6, 3.2), trigger=True),
        {"type": "MeshCutterKnife", "cutMatrial": mat("metal"), "swiftDistince": 1, "duration": 1},
    ], children=[
        part("Edge", "box", (0.06, 1.6, 3.2), "metal"),
        part("Spine", "box", (0.2, 0.2, 3.3), "hazard_black", pos=(0, 0.85, 0)),
        obj("Sparks", active=False, children=[
            part(f"Spark{i}", "sphere", (0.12, 0, 0), "coin", pos=(0, -0.8, z), shadows=False)
            for i, z in enumerate((-1.2, -0.4, 0.4, 1.2))
        ]),
    ])
    pad = obj("Pad", components=[box_collider((2, 0.6, 2), center=(0, 0.3, 0), trigger=True)]
              + shape("box", (2, 0.06, 2), PAD_IDLE, shadows=False)
              + [{"type": "ObjectTrigger", "objectTrigger": "Slicher", "greenMat": mat(PAD_ON), "whiteMat": mat(PAD_OFF)}])
    root = obj("SlicerBlade", children=[pad, obj("BladeMount", pos=(0, 0, 3), children=[blade])])
    n = number(root)
    comp(blade, "ObstacleBhaviour")["VFX"] = ref(n["Sparks"])
    comp(blade, "MeshCutterKnife")["blead"] = ref(blade)
    trig = comp(pad, "ObjectTrigger")
    trig["Blead"] = ref(blade)
    trig["selfMesh"] = ref(pad, "MeshRenderer")
    return root


# How far to either side of the player the drone's two knives stand. A knife cuts once its plane
# is a third into a body (MeshCutterKnife), so it must meet a car that far before the player's
# trigger: a third of the bus (3.3 m), the trigger's reach (0.26 m), a frame of the fastest lane
# (7.6 m/s: 0.13 m at 60 fps, 0.95 m at 8 fps) and a metre to spare.
DRONE_GUARD = 6.0


def drone():
    """The drone boost: the offer zone across a sidewalk, whose walls hold the player in while
    the offer is open and go with the zone; the drone pad (inactive: LevelManager.activateTrigger
    must point at DroneKit/DronePad; tools/make_levels.py lays it out from the street it guards),
    where the drone's slicer guards the player for as long as they are on it; the parked drone
    with its slicer and ray, and the point it flies off to. The slicer is a knife on either side
    of the player, DRONE_GUARD away across the traffic, so a car from the left or the right is
    cut before it reaches them; it hangs at the player's own depth (the drone trails 0.6 m
    behind), and the ray draws the guard as two beams out to the knives."""
    knives = []
    for side, sx in (("Left", -1), ("Right", 1)):
        knives.append(obj(f"Knife{side}", pos=(sx * DRONE_GUARD, 0, 0), components=[
            box_collider((0.1, 2.6, 3.0), trigger=True),
            {"type": "MeshCutterKnife", "cutMatrial": mat("metal"), "swiftDistince": 1, "duration": 1},
        ], children=[part(f"Edge{side}", "box", (0.05, 2.6, 3.0), "metal", shadows=False)]))
    slicer = obj("Slicer", pos=(0, -1.6, 0.6), active=False, children=knives)
    ray = obj("Ray", pos=(0, -0.3, 0.6), active=False, children=[
        part(f"Beam{side}", "cylinder", (0.08, DRONE_GUARD, 0), "coin", pos=(sx * DRONE_GUARD / 2, 0, 0),
             rot=(0, 0, 90), shadows=False)
        for side, sx in (("Left", -1), ("Right", 1))
    ])
    rotors = [part(f"Rotor{i}", "cylinder", (0.5, 0.04, 0), "metal", pos=(sx * 0.45, 0.18, sz * 0.45))
              for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    drone_obj = obj("Drone", pos=(4, 3, 4.5), components=[
        {"type": "ObstacleBhaviour", "behaviour": "Follow", "FollowPointMovingTime": 1.2, "followSpeed": 5},
        {"type": "DroneBehave"},
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.8},
    ], children=[part("Body", "box", (0.6, 0.25, 0.6), "drone")] + rotors + [slicer, ray])
    zone = obj("DroneZone", components=[
        box_collider((10, 2, 2), center=(0, 1, 0), trigger=True),
        {"type": "DronTrigger"},
    ], children=[
        obj("FrontCollider", pos=(0, 1.5, 1.8), active=False, components=[box_collider((10, 3, 0.3))]),
        obj("BackCollider", pos=(0, 1.5, -1.8), active=False, components=[box_collider((10, 3, 0.3))]),
    ])
    pad = obj("DronePad", pos=(0, 0, 4.5), active=False,
              components=[box_collider((3, 0.6, 3), center=(0, 0.3, 0), trigger=True)]
              + shape("box", (3, 0.06, 3), PAD_IDLE, shadows=False)
              + [{"type": "ObjectTrigger", "objectTrigger": "Drone", "greenMat": mat(PAD_ON), "whiteMat": mat(PAD_OFF)}])
    home = obj("DroneHome", pos=(4, 14, 60))
    root = obj("DroneKit", children=[zone, pad, drone_obj, home])
    n = number(root)
    flight = comp(drone_obj, "ObstacleBhaviour")
    flight["endPoint"] = ref(home)
    behave = comp(drone_obj, "DroneBehave")
    behave["slicher"] = ref(slicer)
    behave["ray"] = ref(ray)
    for k in knives:
        comp(k, "MeshCutterKnife")["blead"] = ref(k)
    dt = comp(zone, "DronTrigger")
    dt["frontcolider"] = ref(n["FrontCollider"])
    dt["backColider"] = ref(n["BackCollider"])
    trig = comp(pad, "ObjectTrigger")
    trig["Dron"] = ref(drone_obj)
    trig["selfMesh"] = ref(pad, "MeshRenderer")
    return root


def balloon():
    """A balloon that glides up to just below and in front of the camera as soon as it is active
    (spawn it, or place it inactive and switch it on, as a celebration)."""
    root = obj("Balloon", components=[
        {"type": "MoveTowardCamera", "time": 2, "offset": [0, -0.6, 2.5], "canmove": True},
    ], children=[
        part("Ball", "sphere", (0.6, 0, 0), "car_red", pos=(0, 1.6, 0)),
        part("Knot", "sphere", (0.1, 0, 0), "car_red", pos=(0, 1.28, 0)),
        part("String", "cylinder", (0.02, 1.2, 0), "car_white", pos=(0, 0.65, 0), shadows=False),
    ])
    number(root)
    return root


TEMPLATES = {
    "RotatingBar": rotating_bar,
    "SlidingWall": sliding_wall,
    "SlicerBlade": slicer_blade,
    "Drone": drone,
    "Balloon": balloon,
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--jaywalk", default=None, help="the jaywalk binary (default: build*/jaywalk)")
    args = ap.parse_args()

    written = []
    for name, make in TEMPLATES.items():
        p = os.path.join(ASSETS, "templates", f"{name}.json")
        write_json(p, {"objects": [make()]})
        written.append(p)

    exe = find_jaywalk(args.jaywalk)
    if not exe:
        print("no jaywalk binary: files left as generated (not checked, not canonical)", file=sys.stderr)
        return
    run([exe, "level", "validate"] + written)
    run([exe, "level", "fmt"] + written)
    print(f"{len(written)} files written")


if __name__ == "__main__":
    main()
