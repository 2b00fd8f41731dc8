"""Small helpers shared by the asset generators: scene objects, components and references as
the engine's JSON scene format writes them (see src/platform/assets/SceneIO.h)."""

import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The data folder the scripts write, found as the game finds it: JW_ASSETS when set, else this
# checkout's assets/ (the scripts live in the source tree, never in an installed prefix).
ASSETS = os.path.abspath(os.environ.get("JW_ASSETS") or os.path.join(ROOT, "assets"))


def mat(name):
    return {"asset": f"materials/{name}.json"}


def place(o, pos=None, rot=None, scale=None):
    """Sets the given parts of an object's transform, keeping the others; no transform stays none."""
    t = o.setdefault("transform", {})
    if pos is not None:
        t["position"] = list(pos)
    if rot is not None:
        t["rotation"] = list(rot)
    if scale is not None:
        t["scale"] = list(scale)
    if not t:
        del o["transform"]
    return o


def obj(name, pos=None, rot=None, scale=None, tag=None, active=True, components=None, children=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    place(o, pos, rot, scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def shape(primitive, size, material, shadows=True):
    r = {"type": "MeshRenderer", "materials": [mat(material)]}
    if not shadows:
        r["castShadows"] = False
    return [{"type": "MeshFilter", "primitive": primitive, "size": list(size)}, r]


def part(name, primitive, size, material, pos=(0, 0, 0), rot=None, extra=None, **kw):
    return obj(name, pos=pos, rot=rot, components=shape(primitive, size, material, **kw) + (extra or []))


def ref(o, component=None):
    r = {"ref": o["id"]}
    if component:
        r["component"] = component
    return r


def comp(o, type_):
    return next(c for c in o.get("components", []) if c["type"] == type_)


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def run(cmd):
    """Runs a command from the repository root; stops the script with its output on failure.
    The binary is pointed at the same data folder as the script, whichever checkout built it."""
    env = dict(os.environ, JW_ASSETS=ASSETS)
    r = subprocess.run(cmd, cwd=ROOT, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        sys.stderr.write(f"{' '.join(cmd)}: exit {r.returncode}\n{r.stdout}{r.stderr}")
        raise SystemExit(1)


def find_jaywalk(given=None, build_dirs=("build",)):
    """The jaywalk binary to check and format generated files with: `given`, else $JW_JAYWALK,
    else the first of <repo>/<build dir>/jaywalk that exists, else an installed `jaywalk` on the
    PATH (or in /usr/games), else None."""
    if given:
        return given
    if os.environ.get("JW_JAYWALK"):
        return os.environ["JW_JAYWALK"]
    for b in build_dirs:
        c = os.path.join(ROOT, b, "jaywalk")
        if os.path.exists(c):
            return c
    return shutil.which("jaywalk") or shutil.which("jaywalk", path="/usr/games")
