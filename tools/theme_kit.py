"""Dresses Jaywalk's level scenes from the theme data in assets/themes/<name>.json.

A theme is data only: its sky and fog, its sun, its material palette, its street surfaces, its
buildings, its props (small templates made of primitives or mesh files) and where they stand,
its crowd's clothes and hats, its car paints, its finish colours, its confetti and its weather.
Each theme names the country it dresses ("country": 0, 1, 2, ...). This module turns that data
into scene objects; tools/make_levels.py lays out the streets and calls in here for everything
a level looks like:

    scenery(lv, z_end, streets)      ground, roads, kerbs, pavements, buildings and props
    crowd(lv, crowd_t, finish_z, n)  the cheering crowd behind the finish
    finish_template()                the finish: posts, a banner with text, a coloured line
    dress(lv)                        sky, fog, sun, car paints, finish colours, confetti,
                                     weather and the camera's shake, on a built level
    write_assets()                   the files the above refer to (materials, meshes, sprites,
                                     prop and confetti templates); returns the JSON files written

`lv` is make_levels' Level: `name`, `ids` (take() gives a fresh id), `roots` and `add(o)`. A
level's theme comes from its name (Level_<country>_<n>) unless `lv.theme` names one; anything
else (the test scenes) gets the theme of country 0.
"""

import copy
import glob
import json
import math
import os
import re
import sys
import zlib

from scene_kit import ASSETS, comp, mat, obj, place, ref, write_json

THEMES_DIR = os.path.join(ASSETS, "themes")

# Half the width of the world's strips (roads, pavements, ground), and of the cleared crossing.
HALF_WIDTH = 70.0
CROSSING_HALF = 3.5

_themes = None


# --------------------------------------------------------------------------- theme data


class ThemeError(Exception):
    pass


def _check_theme(t, path):
    for key in ("name", "country", "sky", "light", "materials", "street", "buildings", "props", "scatter",
                "crowd", "finish", "confetti"):
        if key not in t:
            raise ThemeError(f"{path}: missing \"{key}\"")
    for key in ("ground", "road", "line", "crossing", "kerb", "pavement"):
        if key not in t["street"]:
            raise ThemeError(f"{path}: /street: missing \"{key}\"")
    for i, s in enumerate(t["scatter"]):
        if s.get("prop") not in t["props"]:
            raise ThemeError(f"{path}: /scatter/{i}: unknown prop \"{s.get('prop')}\"")


def themes():
    """Every theme by name, read once."""
    global _themes
    if _themes is None:
        _themes = {}
        for p in sorted(glob.glob(os.path.join(THEMES_DIR, "*.json"))):
            where = os.path.relpath(p, ASSETS)
            try:
                with open(p) as f:
                    t = json.load(f)
                _check_theme(t, where)
            except (ValueError, ThemeError) as e:
                # One line naming the file, and nothing written.
                print(e if isinstance(e, ThemeError) else f"{where}: {e}", file=sys.stderr)
                raise SystemExit(2)
            _themes[t["name"]] = t
    return _themes


def theme_for_country(country):
    by = {t["country"]: t for t in themes().values()}
    return by.get(country, by.get(0))


def theme_of(lv):
    """The theme that dresses a level: lv.theme if set, else by the country in its name."""
    name = getattr(lv, "theme", None)
    if name:
        return themes()[name]
    m = re.match(r"Level_(\d+)_\d+$", getattr(lv, "name", ""))
    return theme_for_country(int(m.group(1)) if m else 0)


def material(theme, name):
    """A theme's material by its short name; names the theme lacks are shared materials."""
    if name in theme["materials"]:
        return mat(f"{theme['name']}_{name}")
    return mat(name)


def _rand(key):
    """A repeatable number in [0, 1) for a key: the same level always gets the same scenery."""
    return (zlib.crc32(key.encode()) & 0xFFFFFF) / float(1 << 24)


# --------------------------------------------------------------------------- objects


def _fresh_ids(o, ids):
    """Gives `o` and everything under it new ids, remapping references inside the copy."""
    mapping = {}

    def number(x):
        old = x.get("id")
        x["id"] = ids.take()
        if old is not None:
            mapping[old] = x["id"]
        for c in x.get("children", []):
            number(c)

    def remap(v):
        if isinstance(v, dict):
            if isinstance(v.get("ref"), int) and v["ref"] in mapping:
                v = dict(v, ref=mapping[v["ref"]])
            return {k: remap(w) for k, w in v.items()}
        if isinstance(v, list):
            return [remap(w) for w in v]
        return v

    def fix(x):
        if "components" in x:
            x["components"] = remap(x["components"])
        for c in x.get("children", []):
            fix(c)

    number(o)
    fix(o)
    return o


def _copy(template, ids, name=None, pos=None, rot=None, scale=None):
    o = _fresh_ids(copy.deepcopy(template), ids)
    if name:
        o["name"] = name
    place(o, pos, rot, scale)
    return o


def _walk(o):
    yield o
    for c in o.get("children", []):
        yield from _walk(c)


def _r(v):
    return [round(float(x), 3) for x in v]


def _piece(theme, name, spec):
    """One drawn part of a prop: {"shape": "box", "size": [...]} or {"mesh": "meshes/x.obj"},
    with "material", "pos", "rot", "scale" and "shadows"."""
    if "mesh" in spec:
        mf = {"type": "MeshFilter", "mesh": {"asset": spec["mesh"]}}
    else:
        mf = {"type": "MeshFilter", "primitive": spec["shape"], "size": list(spec["size"])}
    mr = {"type": "MeshRenderer", "materials": [material(theme, spec["material"])]}
    if spec.get("shadows") is False:
        mr["castShadows"] = False
    return obj(name, pos=_r(spec.get("pos", (0, 0, 0))), rot=spec.get("rot"), scale=spec.get("scale"),
               components=[mf, mr])


def prop(theme, name):
    """A prop of the theme as an object tree (no ids yet)."""
    parts = theme["props"][name]
    kids = [_piece(theme, f"{name.title()}{i}", p) for i, p in enumerate(parts)]
    return obj(name.title(), children=kids)


def _part(theme, name, shape, size, material_name, pos, rot=None, shadows=True, scale=None):
    spec = {"shape": shape, "size": list(size), "material": material_name, "pos": pos, "shadows": shadows}
    if rot:
        spec["rot"] = rot
    if scale:
        spec["scale"] = scale
    return _piece(theme, name, spec)


# --------------------------------------------------------------------------- scenery


def _blocks(z_end, streets):
    """The z ranges between the streets (pavement blocks), start and end included."""
    edges = [-8.0] + [e for s in streets for e in s] + [z_end + 10]
    return [(edges[i], edges[i + 1]) for i in range(0, len(edges), 2) if edges[i + 1] - edges[i] > 0.01]


def _on_block(z, half_depth, blocks, z_far):
    """True when a thing `half_depth` deep at z stands clear of every road (beyond the last
    block counts as open ground)."""
    for z0, z1 in blocks:
        if z - half_depth >= z0 + 0.3 and z + half_depth <= z1 - 0.3:
            return True
    return z - half_depth >= z_far


def _building(theme, n, side, z, h, depth, ids):
    b = theme["buildings"]
    x = side * b["x"]
    width = b["size"][0]
    wall = b["walls"][n % len(b["walls"])]
    kids = [_part(theme, "Walls", "box", (width, h, depth), wall, (0, h / 2, 0))]
    shape = b.get("roofShape", "flat")
    if shape == "gable":
        # A snowy ridge roof along the street, overhanging a little.
        kids.append(_piece(theme, "Roof", {"mesh": "meshes/prism.obj", "material": b["roof"],
                                           "pos": (0, h, 0), "scale": [width + 0.8, 2.4, depth + 0.8]}))
    elif shape == "parapet":
        kids.append(_part(theme, "Roof", "box", (width + 0.2, 0.5, depth + 0.2), b["roof"], (0, h + 0.25, 0)))
        if b.get("beam"):
            for k, dz in enumerate((-depth / 3, 0, depth / 3)):
                kids.append(_part(theme, f"Beam{k}", "box", (0.8, 0.22, 0.22), b["beam"],
                                  (-side * (width / 2 + 0.3), h - 0.6, dz)))
    else:
        kids.append(_part(theme, "Roof", "box", (width + 0.4, 0.4, depth + 0.4), b["roof"], (0, h + 0.2, 0)))
    if b.get("window"):
        # Windows on the face that looks at the crossing.
        # One band of glass a floor (each drawn thing costs a little CPU every frame).
        floors = max(1, int((h - 1.0) // 3))
        for f in range(floors):
            # A quad shows its face along -z: turned a quarter to face the street's middle.
            kids.append(_part(theme, f"Window{f}", "quad", (depth * 0.7, 1.1, 0), b["window"],
                              (-side * (width / 2 + 0.03), 1.8 + 3 * f, 0), rot=(0, 90 * side, 0), shadows=False))
    o = obj(f"Building{n}", pos=(x, 0, round(z, 2)), children=kids)
    return o


def scenery(lv, z_end, streets, theme=None):
    """Ground, road strips with lines and crossings, kerbs, pavements, buildings and props.
    `streets` are the (z0, z1) ranges of the roads; `z_end` is the finish's z."""
    theme = theme or theme_of(lv)
    s = theme["street"]
    length = z_end + 30
    w = 2 * HALF_WIDTH
    kids = [_part(theme, "Grass", "plane", (w, 0, length + 160), s["ground"], (0, -0.02, length / 2 + 40), shadows=False),
            # What everything stands on: one flat static box whose top is y = 0 (kerbs and
            # pavements are looks only, so nobody trips on them).
            obj("Ground", pos=(0, -0.5, length / 2 - 20),
                components=[{"type": "BoxCollider", "size": [w, 1, length + 40]}])]
    lane_w = 3.6
    for i, (z0, z1) in enumerate(streets):
        width = z1 - z0
        mid = (z0 + z1) / 2
        kids.append(_part(theme, f"Road{i}", "plane", (w, 0, width), s["road"], (0, 0.0, mid), shadows=False))
        kids.append(_part(theme, f"Crossing{i}", "plane", (5, 0, width), s["crossing"], (0, 0.005, mid), shadows=False))
        for k in range(1, round(width / lane_w)):
            kids.append(_part(theme, f"Line{i}_{k}", "plane", (w, 0, 0.15), s["line"], (0, 0.006, z0 + k * lane_w),
                              shadows=False))
        kids.append(_part(theme, f"CurbNear{i}", "box", (w, 0.15, 0.3), s["kerb"], (0, 0.07, z0 - 0.15)))
        kids.append(_part(theme, f"CurbFar{i}", "box", (w, 0.15, 0.3), s["kerb"], (0, 0.07, z1 + 0.15)))
        if s.get("snowbank"):
            # Ploughed snow along the kerbs, cleared where the crossing meets them.
            seg = HALF_WIDTH - CROSSING_HALF
            for side in (-1, 1):
                cx = side * (CROSSING_HALF + seg / 2)
                for edge, zz in (("Near", z0 - 0.55), ("Far", z1 + 0.55)):
                    kids.append(_part(theme, f"Snowbank{edge}{i}_{'L' if side < 0 else 'R'}", "box",
                                      (seg, 0.4, 0.7), s["snowbank"], (cx, 0.15, zz), rot=(0, 0, 0)))
    blocks = _blocks(z_end, streets)
    for i, (z0, z1) in enumerate(blocks):
        kids.append(_part(theme, f"Sidewalk{i}", "box", (w, 0.1, z1 - z0), s["pavement"], (0, 0.0, (z0 + z1) / 2),
                          shadows=False))
    # Buildings on the blocks, as deep as a block allows; the open ground beyond the finish has
    # full-size ones.
    b = theme["buildings"]
    lo, hi = b["heights"]
    z_far = z_end + 10
    n = 0
    for side in (-1, 1):
        z = -6.0
        while z < z_end + 24:
            depth = b["size"][1]
            for d in (depth, depth * 0.75, depth * 0.5):
                if d >= 2.5 and _on_block(z, d / 2, blocks, z_far):
                    h = lo + (hi - lo) * _rand(f"{lv.name}/b{n}")
                    kids.append(_building(theme, n, side, z, round(h, 2), d, lv.ids))
                    n += 1
                    break
            z += b["step"]
    # Props: rows along the blocks, and far features beyond the finish.
    for si, sc in enumerate(theme["scatter"]):
        kids += _scatter(lv, theme, si, sc, z_end, blocks, z_far)
    return lv.add(obj("Scenery", children=kids))


def _scatter(lv, theme, si, sc, z_end, blocks, z_far):
    out = []
    lo_s, hi_s = sc.get("scale", (1, 1))
    if "count" in sc:  # far features spread across x beyond the finish
        x0, x1 = sc["x"]
        for k in range(sc["count"]):
            key = f"{lv.name}/{si}/{k}"
            x = x0 + (x1 - x0) * (k + 0.2 + 0.6 * _rand(key + "x")) / sc["count"]
            z = z_end + sc["z"] + sc.get("spread", 0) * (_rand(key + "z") - 0.5)
            f = lo_s + (hi_s - lo_s) * _rand(key + "s")
            o = prop(theme, sc["prop"])
            place(o, pos=_r((x, 0, z)), rot=(0, round(360 * _rand(key + "r"), 1), 0), scale=_r((f, f, f)))
            o["name"] = f"{o['name']}{si}_{k}"
            out.append(o)
        return out
    k = 0
    for side in sc.get("sides", (-1, 1)):
        z = sc.get("start", 0.0)
        while z < z_end + 24:
            key = f"{lv.name}/{si}/{side}/{k}"
            zz = z + sc.get("jitter", 0) * (_rand(key) - 0.5)
            if _on_block(zz, 0.8, blocks, z_far):
                f = lo_s + (hi_s - lo_s) * _rand(key + "s")
                o = prop(theme, sc["prop"])
                # faceRoad props are drawn reaching towards +x: the right-hand ones turn round.
                rot = (0, 0 if side < 0 else 180, 0) if sc.get("faceRoad") else (0, round(360 * _rand(key + "r"), 1), 0)
                place(o, pos=_r((side * sc["x"], 0, zz)), rot=rot, scale=_r((f, f, f)) if f != 1 else None)
                o["name"] = f"{o['name']}{si}_{k}"
                out.append(o)
            z += sc["step"]
            k += 1
    return out


# --------------------------------------------------------------------------- crowd


def crowd(lv, crowd_t, finish_z, count, seed, theme=None):
    """The crowd stands behind the finish, facing back down the street, so that the end view
    behind the character sees the character in front and the cheering crowd beyond it: a front
    row on the ground and a back row on a stand, all within 5.5 m of the middle."""
    theme = theme or theme_of(lv)
    cr = theme["crowd"]
    front = (count + 1) // 2
    back = count - front
    z_front, z_back, stand_h = finish_z + 6.4, finish_z + 7.8, 0.45
    spots = []
    for i in range(front):
        x = -5.2 + 10.4 * (i + 0.5) / front
        spots.append((x, 0.0, z_front + 0.3 * ((i + seed) % 2)))
    for i in range(back):
        x = -5.5 + 11.0 * (i + 0.5) / back + 0.3
        spots.append((x, stand_h, z_back))
    kids, members = [], []
    for i, (x, y, z) in enumerate(spots):
        turn = 180 + round(x * 3.0, 1)  # each turns a little towards the middle
        m = _copy(crowd_t, lv.ids, name=f"Fan{i}", pos=_r((x, y, z)), rot=(0, turn, 0))
        shirt = cr["shirts"][(i * 3 + seed) % len(cr["shirts"])]
        pants = cr["pants"][(i + seed) % len(cr["pants"])]
        skin = cr["skin"][(i * 7 + seed) % len(cr["skin"])]
        for x_ in _walk(m):
            for c in x_.get("components", []):
                if c["type"] != "MeshRenderer":
                    continue
                # A crowd of a dozen fans cast some 1,400 shadow triangles into every frame of
                # play (the angled camera sees the finish from the start), for shadows that fall
                # on their own stand: the fans go without.
                c["castShadows"] = False
                if x_["name"] in ("Body", "ArmLeft", "ArmRight"):
                    c["materials"] = [material(theme, shirt)]
                elif x_["name"] == "Legs":
                    c["materials"] = [material(theme, pants)]
                elif x_["name"] == "Head":
                    c["materials"] = [material(theme, skin)]
        every = cr.get("hatEvery", 0)
        if cr.get("hat") and every and (i + seed) % every == 0:
            for k, spec in enumerate(cr["hat"]):
                hat = _piece(theme, f"Hat{k}", spec)
                hat["id"] = lv.ids.take()
                for c in hat.get("components", []):
                    if c["type"] == "MeshRenderer":
                        c["castShadows"] = False
                m.setdefault("children", []).append(hat)
        kids.append(m)
        members.append(m)
    if back and theme.get("stand"):
        stand = _part(theme, "Stand", "box", (12.4, stand_h, 1.5), theme["stand"], (0, stand_h / 2, z_back))
        stand["id"] = lv.ids.take()
        kids.append(stand)
    root = obj("Crowd", children=kids)
    root["id"] = lv.ids.take()
    root["components"] = [{"type": "CrowedAnimationControler",
                           "charecterAnimatiors": [ref(m, "Animator") for m in members]}]
    lv.roots.append(root)
    return root


# --------------------------------------------------------------------------- finish and confetti

# The banner's distance behind the finish line, just behind the crowd's stand.
BANNER_Z = 9.4

# The finish and the confetti are written with the first country's looks; dress() recolours
# them for the level's theme by material name.
FINISH_MATERIALS = ("finish_line", "banner", "text")


def finish_template():
    """The line on the ground with a marker at each end, and the banner on its arch behind the
    crowd: the end view looks past the character at the crowd and sees the banner above their
    heads (an arch over the line itself would stand right in front of that view's camera)."""
    city = theme_for_country(0)
    f = city["finish"]
    zb = BANNER_Z
    kids = [
        _part(city, "Line", "plane", (12.4, 0, 1.2), f["line"], (0, 0.03, 0), shadows=False),
        _part(city, "MarkerLeft", "box", (0.36, 1.3, 0.36), f["banner"], (-6.5, 0.65, 0)),
        _part(city, "MarkerRight", "box", (0.36, 1.3, 0.36), f["banner"], (6.5, 0.65, 0)),
        _part(city, "PostLeft", "cylinder", (0.35, 5.2, 0), f["posts"], (-6.9, 2.6, zb)),
        _part(city, "PostRight", "cylinder", (0.35, 5.2, 0), f["posts"], (6.9, 2.6, zb)),
        _part(city, "Banner", "box", (14.2, 1.6, 0.24), f["banner"], (0, 4.45, zb)),
        # The word on both faces (a quad shows its face to a camera looking along +z).
        _part(city, "BannerText", "quad", (13.4, 1.3, 0), f["text"], (0, 4.45, zb - 0.13), shadows=False),
        _part(city, "BannerTextBack", "quad", (13.4, 1.3, 0), f["text"], (0, 4.45, zb + 0.13), rot=(0, 180, 0),
              shadows=False),
    ]
    root = obj("Finish", tag="Target", components=[
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.5, 0], "size": [18, 3, 1.6]}], children=kids)
    return root


CONFETTI_PIECES = 110


def confetti_template():
    city = theme_for_country(0)
    kids = []
    for i in range(CONFETTI_PIECES):
        m = city["confetti"][i % len(city["confetti"])]
        size = (0.24, 0.02, 0.15) if i % 3 else (0.3, 0.02, 0.1)
        kids.append(_part(city, f"Piece{i}", "box", size, m, (0, 0, 0), shadows=False))
    return obj("Confetti", components=[{
        "type": "FallingPieces", "area": [12, 10, 8], "fallSpeed": 1.3, "sway": 0.35, "spin": 300,
        "burst": 10, "seed": 5}], children=kids)


def _recolour(o, mapping):
    for x in _walk(o):
        for c in x.get("components", []):
            if c["type"] == "MeshRenderer":
                c["materials"] = [{"asset": mapping.get(m.get("asset"), m.get("asset"))} for m in c.get("materials", [])]


# --------------------------------------------------------------------------- dressing a level


def _root(lv, pred):
    return next((r for r in lv.roots if pred(r)), None)


def _component(lv, type_):
    for r in lv.roots:
        for x in _walk(r):
            for c in x.get("components", []):
                if c["type"] == type_:
                    return x, c
    return None, None


def dress(lv, theme=None):
    """Sky, fog, sun, car paints, finish colours, confetti at the win, weather and the camera's
    hit shake, on a level whose objects are all in place."""
    theme = theme or theme_of(lv)
    city = theme_for_country(0)
    sky = theme["sky"]
    _, cam = _component(lv, "Camera")
    if cam:
        cam.update({"backgroundColor": list(sky["horizon"]) + [1], "skyTopColor": list(sky["top"]),
                    "fogStart": sky["fogStart"], "fogEnd": sky["fogEnd"]})
    sun_o, sun = _component(lv, "Light")
    if sun:
        li = theme["light"]
        place(sun_o, rot=li["rotation"])
        for k in ("color", "intensity", "shadowStrength", "skyAmbient", "groundAmbient", "ambientIntensity"):
            if k in li:
                sun[k] = li[k]
    _, fx = _component(lv, "CameraEffector")
    if fx:
        # A sharp kick of a few tenths of a metre and a few degrees that dies within the shake's
        # tenth of a second (half a second of real time in the hit's slow motion).
        fx.update({"shakeFrequency": 60, "shakeAmpletute": 6})
    # Car paints: the traffic's shared materials swapped for the theme's.
    traffic = _root(lv, lambda r: r["name"] == "Traffic")
    if traffic and theme.get("carPaints"):
        _recolour(traffic, {mat(k)["asset"]: material(theme, v)["asset"] for k, v in theme["carPaints"].items()})
    finish = _root(lv, lambda r: r.get("tag") == "Target")
    if finish and theme is not city:
        swap = {material(city, city["finish"][k])["asset"]: material(theme, theme["finish"][k])["asset"]
                for k in ("line", "banner", "text", "posts")}
        _recolour(finish, swap)
    if finish:
        _add_confetti(lv, theme, city, finish, _centre_end_view(lv, finish))
    w = theme.get("weather")
    if w and w.get("kind") == "snow":
        # Flat flakes that face the camera: two triangles each.
        flakes = [_part(theme, f"Flake{i}", "quad", (w["size"], w["size"], 0), w["material"], (0, 0, 0), shadows=False)
                  for i in range(w["count"])]
        snow = obj("Snowfall", components=[{
            "type": "FallingPieces", "area": list(w["area"]), "fallSpeed": w["fallSpeed"], "sway": w["sway"],
            "spin": w["spin"], "burst": 0, "followCamera": True, "cameraOffset": list(w["cameraOffset"]),
            "seed": 11}], children=flakes)
        lv.add(snow)


def _centre_end_view(lv, finish):
    """Moves the crowd and the banner sideways to where the end view looks. That view keeps the
    play camera's aim (which may look off to one side of the walker) from the end offset behind
    the character; the character stands about 2.6 m past the line when it ends."""
    _, vc = _component(lv, "VirtualCamera")
    _, lm = _component(lv, "LevelManager")
    if not vc or not lm:
        return 0
    look = vc.get("aimStage", {}).get("lookAtOffset", [0, 0, 0])
    off = lm.get("winFollowOffsetChagne", [0, 0, 0])
    if look[2] - off[2] <= 0:
        return 0
    fz = finish.get("transform", {}).get("position", [0, 0, 0])[2]
    player = fz + 2.6

    def middle_at(z):
        t = (z - player - off[2]) / (look[2] - off[2])
        return round(off[0] + (look[0] - off[0]) * t, 2)

    crowd_o = _root(lv, lambda r: r["name"] == "Crowd")
    if crowd_o:
        place(crowd_o, pos=(middle_at(fz + 7.1), 0, 0))
    dx = middle_at(fz + BANNER_Z)
    for part_ in finish.get("children", []):
        if part_["name"] in ("PostLeft", "PostRight", "Banner", "BannerText", "BannerTextBack"):
            p = part_["transform"]["position"]
            p[0] = round(p[0] + dx, 3)
    return middle_at(fz + 2.5)


def _add_confetti(lv, theme, city, finish, x=0):
    fz = finish.get("transform", {}).get("position", [0, 0, 0])[2]
    tpl = confetti_template()
    conf = _copy(tpl, lv.ids, pos=(x, 5.5, round(fz + 2.5, 2)))
    conf["active"] = False
    if theme is not city:
        n = len(theme["confetti"])
        swap = {material(city, m)["asset"]: material(theme, theme["confetti"][i % n])["asset"]
                for i, m in enumerate(city["confetti"])}
        _recolour(conf, swap)
    lv.roots.append(conf)
    switch = lv.add(obj("ConfettiSwitch", components=[{"type": "ObjectSwitch", "target": ref(conf)}]))
    _, lm = _component(lv, "LevelManager")
    if lm is not None:
        lm.setdefault("OnLevelComplete", []).append({"target": ref(switch, "ObjectSwitch"), "op": "Activate"})


# --------------------------------------------------------------------------- files


def _obj_text(name, verts, faces, normals=None):
    """Faces index `verts`; with `normals` (one per vertex) the shape is shaded smooth."""
    lines = [f"# {name}: made by tools/theme_kit.py"]
    lines += ["v %.4f %.4f %.4f" % v for v in verts]
    if normals:
        lines += ["vn %.4f %.4f %.4f" % n for n in normals]
        lines += ["f " + " ".join(f"{i + 1}//{i + 1}" for i in f) for f in faces]
    else:
        lines += ["f " + " ".join(str(i + 1) for i in f) for f in faces]
    return "\n".join(lines) + "\n"


def _blob(segments=8, rings=4):
    """A low sphere of diameter 1 round the origin, shaded smooth: tree crowns, heads, pompoms."""
    verts = [(0, 0.5, 0)]
    for r in range(1, rings):
        th = math.pi * r / rings
        for k in range(segments):
            a = 2 * math.pi * k / segments
            verts.append((0.5 * math.sin(th) * math.cos(a), 0.5 * math.cos(th), 0.5 * math.sin(th) * math.sin(a)))
    verts.append((0, -0.5, 0))
    bottom = len(verts) - 1
    faces = []
    ring = lambda r, k: 1 + (r - 1) * segments + k % segments
    for k in range(segments):
        faces.append((0, ring(1, k), ring(1, k + 1)))
        faces.append((bottom, ring(rings - 1, k + 1), ring(rings - 1, k)))
    for r in range(1, rings - 1):
        for k in range(segments):
            faces.append((ring(r, k), ring(r + 1, k), ring(r + 1, k + 1), ring(r, k + 1)))
    normals = [tuple(c * 2 for c in v) for v in verts]
    return verts, faces, normals


def _column(segments=8):
    """An eight-sided column of diameter 1 and height 1 round the origin, flat ends: cactus
    arms, hats, posts."""
    verts = []
    for y in (0.5, -0.5):
        for k in range(segments):
            a = 2 * math.pi * k / segments
            verts.append((0.5 * math.cos(a), y, 0.5 * math.sin(a)))
    faces = [tuple(range(segments)), tuple(range(segments, 2 * segments))]
    for k in range(segments):
        a, b = k, (k + 1) % segments
        faces.append((a, b, b + segments, a + segments))
    return verts, faces


def _cone(segments=8):
    """Base radius 0.5 at y = 0, tip at y = 1: pines and mountains."""
    verts = [(0.5 * math.cos(2 * math.pi * k / segments), 0, 0.5 * math.sin(2 * math.pi * k / segments))
             for k in range(segments)]
    verts += [(0, 1, 0), (0, 0, 0)]
    tip, centre = segments, segments + 1
    faces = []
    for k in range(segments):
        a, b = k, (k + 1) % segments
        faces.append((a, tip, b))
        faces.append((a, b, centre))
    return verts, faces


def _dune(segments=10, rings=3):
    """A low dome, radius 0.5 at y = 0, top at y = 1 (scaled flat and long by the prop)."""
    verts = []
    for r in range(rings):
        t = r / rings
        rad = 0.5 * math.cos(t * math.pi / 2)
        y = math.sin(t * math.pi / 2) ** 1.6
        for k in range(segments):
            a = 2 * math.pi * k / segments
            verts.append((rad * math.cos(a), y, rad * math.sin(a)))
    verts.append((0, 1, 0))
    top = len(verts) - 1
    faces = []
    for r in range(rings - 1):
        for k in range(segments):
            a, b = r * segments + k, r * segments + (k + 1) % segments
            c, d = a + segments, b + segments
            faces.append((a, c, d, b))
    last = (rings - 1) * segments
    for k in range(segments):
        faces.append((last + k, top, last + (k + 1) % segments))
    return verts, faces


def _prism():
    """A ridge roof: 1 wide (x), 1 high, 1 long (z), ridge along z at the top, base at y = 0."""
    verts = [(-0.5, 0, -0.5), (0.5, 0, -0.5), (0, 1, -0.5), (-0.5, 0, 0.5), (0.5, 0, 0.5), (0, 1, 0.5)]
    faces = [(0, 2, 1), (3, 4, 5), (0, 3, 5, 2), (1, 2, 5, 4), (0, 1, 4, 3)]
    return verts, faces


def _fix_winding(verts, faces):
    """Turns every face to wind counter-clockwise seen from outside (the shapes are convex or
    star-shaped around their middle, so outside is away from the centroid)."""
    cx = sum(v[0] for v in verts) / len(verts)
    cy = sum(v[1] for v in verts) / len(verts)
    cz = sum(v[2] for v in verts) / len(verts)
    out = []
    for f in faces:
        a, b, c = (verts[i] for i in f[:3])
        u = [b[i] - a[i] for i in range(3)]
        w = [c[i] - a[i] for i in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        m = [sum(verts[i][k] for i in f) / len(f) for k in range(3)]
        d = (m[0] - cx) * n[0] + (m[1] - cy) * n[1] + (m[2] - cz) * n[2]
        out.append(tuple(f) if d >= 0 else tuple(reversed(f)))
    return verts, out


def _letters_sprite():
    """The banner's word: white panel, dark letters; the material's colour tints the panel."""
    from make_sprites import Canvas, rbox, polygon, union

    W, H = 1024, 96
    c = Canvas(W, H)
    c.fill(rbox(W / 2, H / 2, W / 2, H / 2, 1), (1, 1, 1, 1), box=(0, 0, W, H))
    ink = (0.08, 0.09, 0.14, 1)
    s, hh = 8, 38  # half stroke, half letter height
    cy = H / 2
    word = "FINISH"
    adv = 120
    x0 = W / 2 - adv * (len(word) - 1) / 2

    def bar(x, y, hw, hhh):
        return rbox(x, y, hw, hhh, 3)

    shapes = []
    for i, ch in enumerate(word):
        x = x0 + i * adv
        l, r = x - 28, x + 28
        if ch == "F":
            shapes += [bar(l + s, cy, s, hh), bar(x, cy - hh + s, 28, s), bar(x - 4, cy + 2, 24, s)]
        elif ch == "I":
            shapes += [bar(x, cy, s, hh)]
        elif ch == "N":
            shapes += [bar(l + s, cy, s, hh), bar(r - s, cy, s, hh),
                       polygon([(l + 2, cy - hh), (l + 2 * s + 4, cy - hh), (r - 2, cy + hh), (r - 2 * s - 4, cy + hh)])]
        elif ch == "S":
            shapes += [bar(x, cy - hh + s, 28, s), bar(x, cy, 28, s), bar(x, cy + hh - s, 28, s),
                       bar(l + s, cy - hh / 2, s, hh / 2), bar(r - s, cy + hh / 2, s, hh / 2)]
        elif ch == "H":
            shapes += [bar(l + s, cy, s, hh), bar(r - s, cy, s, hh), bar(x, cy, 28, s)]
    c.fill(union(*shapes), ink, box=(x0 - 80, 0, x0 + adv * len(word) + 20, H))
    c.save("finish_banner.png")


def _checker_sprite():
    """Two rows of squares, white and dark; the material's colour tints the white ones."""
    from make_sprites import write_png

    cols, rows, px = 20, 2, 16
    out = []
    for y in range(rows * px):
        row = []
        for x in range(cols * px):
            light = ((x // px) + (y // px)) % 2 == 0
            row += [255, 255, 255, 255] if light else [40, 42, 50, 255]
        out.append(row)
    write_png(os.path.join(ASSETS, "sprites", "finish_checker.png"), cols * px, rows * px, out)


def write_assets(sprites=True):
    """Writes every theme's materials, the prop meshes, the finish sprites and the prop and
    confetti templates. Returns the template files written (for the canonical rewrite)."""
    written = []
    for t in themes().values():
        for name, spec in t["materials"].items():
            full = f"{t['name']}_{name}"
            data = {"name": full}
            data.update(spec)
            p = os.path.join(ASSETS, "materials", f"{full}.json")
            write_json(p, data)
    os.makedirs(os.path.join(ASSETS, "meshes"), exist_ok=True)
    for name, (verts, faces) in (("cone", _cone()), ("dune", _dune()), ("prism", _prism()), ("column", _column())):
        verts, faces = _fix_winding(verts, faces)
        with open(os.path.join(ASSETS, "meshes", f"{name}.obj"), "w") as f:
            f.write(_obj_text(name, verts, faces))
    verts, faces, normals = _blob()
    verts, faces = _fix_winding(verts, faces)
    with open(os.path.join(ASSETS, "meshes", "blob.obj"), "w") as f:
        f.write(_obj_text("blob", verts, faces, normals))
    if sprites:
        _letters_sprite()
        _checker_sprite()
    for t in themes().values():
        for name in t["props"]:
            class _Ids:
                n = 0

                def take(self):
                    self.n += 1
                    return self.n
            o = _fresh_ids(prop(t, name), _Ids())
            p = os.path.join(ASSETS, "templates", f"Prop_{t['name'].title()}_{name.title()}.json")
            write_json(p, {"objects": [o]})
            written.append(p)
    return written
