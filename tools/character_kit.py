"""The characters' looks: the skins dressed on the one ragdoll rig, and the hop player's chicken.

A skin changes only what is drawn. Every skin keeps the rig's bodies, colliders and joints as
templates/Ragdoll.json has them (tools/make_ragdoll.py), so a skin walks exactly like the others;
it differs in colour, build (the drawn thickness of torso and limbs) and silhouette (hair, hats,
skirts, packs and scarves on the head and torso). Parts are found by name, so the rig may be
retuned without touching this file.

Used by tools/make_levels.py (skin and hop templates) and tools/make_portraits.py (the unlock
panel's pictures, drawn from the templates these looks produce).
"""

import copy

# Materials a look may name, as (name, RGBA). make_levels.py writes each as
# assets/materials/<name>.json before the templates that use them.
MATERIALS = {
    "hair_brown": [0.36, 0.22, 0.13, 1],
    "hair_black": [0.12, 0.11, 0.12, 1],
    "hair_blonde": [0.93, 0.76, 0.38, 1],
    "outfit_green": [0.22, 0.72, 0.36, 1],
    "outfit_black": [0.16, 0.17, 0.2, 1],
    "outfit_white": [0.96, 0.96, 0.94, 1],
    "outfit_grey": [0.52, 0.54, 0.58, 1],
    "outfit_mint": [0.45, 0.86, 0.74, 1],
    "outfit_navy": [0.16, 0.22, 0.42, 1],
    "outfit_yellow": [1.0, 0.84, 0.1, 1],
    "outfit_red": [0.86, 0.17, 0.2, 1],
    "outfit_sky": [0.42, 0.7, 0.96, 1],
    "skin_tan": [0.8, 0.58, 0.42, 1],
    "skin_deep": [0.47, 0.31, 0.22, 1],
    "chicken_white": [0.98, 0.96, 0.9, 1],
    "chicken_wing": [0.9, 0.84, 0.7, 1],
    "chicken_tail": [0.78, 0.5, 0.24, 1],
    "chicken_red": [0.88, 0.14, 0.14, 1],
    "chicken_beak": [1.0, 0.62, 0.1, 1],
}


def _part(name, primitive, size, material, pos=(0, 0, 0), rot=None):
    t = {"position": [round(v, 4) for v in pos]}
    if rot and any(rot):
        t["rotation"] = list(rot)
    return {"name": name, "transform": t, "components": [
        {"type": "MeshFilter", "primitive": primitive, "size": list(size)},
        {"type": "MeshRenderer", "materials": [{"asset": f"materials/{material}.json"}]},
    ]}


# Accessories, each a function of the head's or torso's drawn size so that they sit on the rig
# whatever its proportions. Positions are in the holder's local space (the head or the torso).
def eyes(head):
    r = head / 2
    return [_part("Eye" + s, "sphere", (r * 0.22, 0, 0), "outfit_black", pos=(x * r * 0.36, r * 0.08, r * 0.9))
            for s, x in (("L", -1), ("R", 1))]


def hair_short(head, colour):
    r = head / 2
    return [_part("Hair", "sphere", (head * 1.04, 0, 0), colour, pos=(0, r * 0.34, -r * 0.22))]


def hair_long(head, colour):
    r = head / 2
    return [
        _part("Hair", "sphere", (head * 1.06, 0, 0), colour, pos=(0, r * 0.3, -r * 0.22)),
        _part("Ponytail", "capsule", (r * 0.7, r * 2.4, 0), colour, pos=(0, -r * 0.35, -r * 1.05), rot=(-20, 0, 0)),
    ]


def headband(head, colour):
    r = head / 2
    return [_part("Headband", "cylinder", (head * 1.04, r * 0.32, 0), colour, pos=(0, r * 0.42, 0))]


def chef_hat(head, colour):
    r = head / 2
    return [
        _part("HatBand", "cylinder", (head * 0.96, r * 0.7, 0), colour, pos=(0, r * 0.95, 0)),
        _part("HatPuff", "sphere", (head * 1.25, 0, 0), colour, pos=(0, r * 1.9, 0)),
    ]


def hard_hat(head, colour):
    r = head / 2
    return [
        _part("HatDome", "sphere", (head * 1.12, 0, 0), colour, pos=(0, r * 0.42, 0)),
        _part("HatBrim", "cylinder", (head * 1.36, r * 0.12, 0), colour, pos=(0, r * 0.3, r * 0.08)),
    ]


def beanie(head, colour, pom):
    r = head / 2
    return [
        _part("Beanie", "sphere", (head * 1.1, 0, 0), colour, pos=(0, r * 0.4, -r * 0.04)),
        _part("Pompom", "sphere", (r * 0.7, 0, 0), pom, pos=(0, r * 1.45, 0)),
    ]


def skirt(torso, colour):
    w, h, d = torso
    return [_part("Skirt", "cylinder", (w * 1.2, h * 0.55, 0), colour, pos=(0, -h * 0.62, 0))]


def backpack(torso, colour):
    w, h, d = torso
    return [_part("Backpack", "box", (w * 0.78, h * 0.8, d * 0.7), colour, pos=(0, -h * 0.02, -d * 0.78))]


def scarf(torso, colour):
    w, h, d = torso
    return [
        _part("Scarf", "cylinder", (w * 0.72, h * 0.2, 0), colour, pos=(0, h * 0.5, 0)),
        _part("ScarfEnd", "box", (w * 0.2, h * 0.55, d * 0.18), colour, pos=(w * 0.2, h * 0.2, d * 0.58), rot=(-8, 0, 6)),
    ]


def vest(torso, colour):
    w, h, d = torso
    return [_part("Vest", "box", (w * 1.06, h * 0.78, d * 1.1), colour, pos=(0, h * 0.06, 0))]


# The skins, in the unlock order (index 0 is the character a new player starts with). Each:
#   name      the template's name (templates/<name>.json)
#   title     what the unlock panel may call it
#   colours   which material each of the rig's own materials turns into
#   build     scale of the drawn torso (width, height, depth) and of the limbs' girth
#   head      accessories on the head, torso accessories on the torso
#   sleeves   arms drawn in the shirt's colour with bare hands, instead of bare arms
#   shorts    shins drawn bare (skin colour), so the trousers end at the knee
SKINS = [
    {"name": "Skin_Classic", "title": "Jay",
     "colours": {"player_shirt": "player_shirt", "player_pants": "player_pants", "player_skin": "player_skin"},
     "build": {"torso": (1, 1, 1), "limbs": 1.0},
     "head": [lambda h: hair_short(h, "hair_brown")], "torso": []},
    {"name": "Skin_Runner", "title": "Runner",
     "colours": {"player_shirt": "outfit_green", "player_pants": "outfit_black", "player_skin": "skin_deep",
                 "player_shoes": "outfit_white"},
     "build": {"torso": (0.86, 1.02, 0.9), "limbs": 0.85}, "shorts": True,
     "head": [lambda h: hair_short(h, "hair_black"), lambda h: headband(h, "outfit_red")], "torso": []},
    {"name": "Skin_Mint", "title": "Mia",
     "colours": {"player_shirt": "outfit_mint", "player_pants": "outfit_mint", "player_skin": "building_peach",
                 "player_shoes": "outfit_red"},
     "build": {"torso": (0.9, 1, 0.95), "limbs": 0.9}, "shorts": True,
     "head": [lambda h: hair_long(h, "hair_blonde")], "torso": [lambda t: skirt(t, "outfit_mint")]},
    {"name": "Skin_Chef", "title": "Chef",
     "colours": {"player_shirt": "outfit_white", "player_pants": "outfit_grey", "player_skin": "skin_tan",
                 "player_shoes": "outfit_black"},
     "build": {"torso": (1.2, 1.0, 1.35), "limbs": 1.2}, "sleeves": True,
     "head": [lambda h: chef_hat(h, "outfit_white")], "torso": []},
    {"name": "Skin_Builder", "title": "Builder",
     "colours": {"player_shirt": "outfit_navy", "player_pants": "outfit_navy", "player_skin": "building_peach",
                 "player_shoes": "tree_trunk"},
     "build": {"torso": (1.15, 1.04, 1.1), "limbs": 1.15}, "sleeves": True,
     "head": [lambda h: hard_hat(h, "outfit_yellow")],
     "torso": [lambda t: vest(t, "outfit_yellow"), lambda t: backpack(t, "outfit_grey")]},
    {"name": "Skin_Skier", "title": "Skier",
     "colours": {"player_shirt": "outfit_red", "player_pants": "outfit_sky", "player_skin": "player_skin",
                 "player_shoes": "outfit_black"},
     "build": {"torso": (1.1, 1.0, 1.15), "limbs": 1.1}, "sleeves": True,
     "head": [lambda h: beanie(h, "outfit_sky", "outfit_white")], "torso": [lambda t: scarf(t, "outfit_white")]},
]


def _by_name(root, name):
    stack = [root]
    while stack:
        o = stack.pop()
        if o.get("name") == name:
            return o
        stack.extend(o.get("children", []))
    return None


def _mesh(o):
    return next((c for c in o.get("components", []) if c["type"] == "MeshFilter"), None)


def _renderer(o):
    return next((c for c in o.get("components", []) if c["type"] == "MeshRenderer"), None)


def dress(rig, look):
    """A copy of the rig object `rig` (the ragdoll's root) dressed in `look`. Ids are left to the
    caller: new accessory objects carry none."""
    s = copy.deepcopy(rig)
    s["name"] = look["name"]
    swap = {f"materials/{k}.json": f"materials/{v}.json" for k, v in look["colours"].items()}

    def recolour(o, material=None):
        r = _renderer(o)
        if not r:
            return
        if material:
            r["materials"] = [{"asset": f"materials/{material}.json"}]
        else:
            r["materials"] = [{"asset": swap.get(m.get("asset"), m.get("asset"))} for m in r.get("materials", [])]

    stack = [s]
    while stack:
        o = stack.pop()
        recolour(o)
        stack.extend(o.get("children", []))

    build = look["build"]
    torso = _by_name(s, "Torso")
    head = _by_name(s, "Head")
    torso_size = tuple(_mesh(torso)["size"]) if torso else (0.34, 0.36, 0.22)
    if torso:
        torso_size = tuple(round(a * b, 4) for a, b in zip(torso_size, build["torso"]))
        _mesh(torso)["size"] = list(torso_size)
    girth = build["limbs"]
    for name in ("ArmR", "ArmL", "ThighR", "ThighL", "ShinR", "ShinL"):
        o = _by_name(s, name)
        m = o and _mesh(o)
        if m and m["primitive"] in ("capsule", "cylinder"):
            m["size"][0] = round(m["size"][0] * girth, 4)
    shirt = look["colours"].get("player_shirt", "player_shirt")
    skin = look["colours"].get("player_skin", "player_skin")
    if look.get("sleeves"):
        for name in ("ArmR", "ArmL"):
            arm = _by_name(s, name)
            if not arm:
                continue
            length = _mesh(arm)["size"][1]
            recolour(arm, shirt)
            d = _mesh(arm)["size"][0] * 1.05
            arm.setdefault("children", []).append(_part("Hand", "sphere", (d, 0, 0), skin, pos=(0, -length / 2 + d * 0.3, 0)))
    if look.get("shorts"):
        for name in ("ShinR", "ShinL"):
            shin = _by_name(s, name)
            if shin:
                recolour(shin, skin)
    if head:
        size = _mesh(head)["size"][0]
        head.setdefault("children", []).extend(eyes(size))
        for make in look.get("head", []):
            head.setdefault("children", []).extend(make(size))
    if torso:
        for make in look.get("torso", []):
            torso.setdefault("children", []).extend(make(torso_size))
    return s


# --------------------------------------------------------------------------- the hop player


def chicken_parts():
    """The hop player's model, built to read as a chicken from behind and above (the play
    camera's view): a plump white body, a fan of brown tail feathers standing up at the back,
    cream wings on both sides, a big red comb on a smaller head in front, an orange beak and thin
    orange legs. Faces +z."""
    W, T, R, B = "chicken_white", "chicken_tail", "chicken_red", "chicken_beak"
    return [
        _part("Body", "sphere", (0.62, 0, 0), W, pos=(0, 0.5, 0)),
        _part("Chest", "sphere", (0.5, 0, 0), W, pos=(0, 0.52, 0.18)),
        _part("Rump", "sphere", (0.4, 0, 0), W, pos=(0, 0.56, -0.2)),
        _part("TailMid", "box", (0.13, 0.44, 0.08), T, pos=(0, 0.9, -0.36), rot=(-22, 0, 0)),
        _part("TailLeft", "box", (0.12, 0.38, 0.08), T, pos=(-0.13, 0.86, -0.34), rot=(-22, 0, 28)),
        _part("TailRight", "box", (0.12, 0.38, 0.08), T, pos=(0.13, 0.86, -0.34), rot=(-22, 0, -28)),
        _part("WingLeft", "box", (0.08, 0.26, 0.42), "chicken_wing", pos=(-0.3, 0.55, -0.04), rot=(10, 0, 12)),
        _part("WingRight", "box", (0.08, 0.26, 0.42), "chicken_wing", pos=(0.3, 0.55, -0.04), rot=(10, 0, -12)),
        _part("Neck", "capsule", (0.22, 0.4, 0), W, pos=(0, 0.8, 0.26), rot=(20, 0, 0)),
        _part("Head", "sphere", (0.3, 0, 0), W, pos=(0, 1.0, 0.32)),
        _part("Comb", "box", (0.1, 0.1, 0.24), R, pos=(0, 1.16, 0.3)),
        _part("CombFront", "sphere", (0.13, 0, 0), R, pos=(0, 1.21, 0.38)),
        _part("CombMid", "sphere", (0.15, 0, 0), R, pos=(0, 1.24, 0.28)),
        _part("CombBack", "sphere", (0.12, 0, 0), R, pos=(0, 1.2, 0.18)),
        _part("Wattle", "sphere", (0.08, 0, 0), R, pos=(0, 0.88, 0.46)),
        _part("Beak", "box", (0.1, 0.08, 0.16), B, pos=(0, 0.98, 0.52)),
        _part("EyeLeft", "sphere", (0.05, 0, 0), "outfit_black", pos=(-0.13, 1.03, 0.4)),
        _part("EyeRight", "sphere", (0.05, 0, 0), "outfit_black", pos=(0.13, 1.03, 0.4)),
        _part("LegLeft", "cylinder", (0.05, 0.24, 0), B, pos=(-0.12, 0.14, 0.02)),
        _part("LegRight", "cylinder", (0.05, 0.24, 0), B, pos=(0.12, 0.14, 0.02)),
        _part("FootLeft", "box", (0.14, 0.04, 0.2), B, pos=(-0.12, 0.02, 0.07)),
        _part("FootRight", "box", (0.14, 0.04, 0.2), B, pos=(0.12, 0.02, 0.07)),
    ]


def flat_chicken_parts():
    """What is left after a car: a feathery pancake with its comb and a few feathers."""
    return [
        _part("Pancake", "box", (0.95, 0.08, 1.0), "chicken_white", pos=(0, 0.04, 0)),
        _part("Comb", "box", (0.06, 0.03, 0.25), "chicken_red", pos=(0, 0.09, 0.38)),
        _part("Feather", "box", (0.08, 0.02, 0.3), "chicken_white", pos=(0.45, 0.02, -0.4), rot=(0, 35, 0)),
        _part("Beak", "box", (0.1, 0.03, 0.14), "chicken_beak", pos=(0, 0.08, 0.52)),
    ]
