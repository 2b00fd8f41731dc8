#!/usr/bin/env python3
"""Checks a `jaywalk sim --view-trace FILE` run for a street a player can read.

    python3 tools/check_view_trace.py TRACE [TRACE...] [--lead 1.5] [--follow 3.0] [--share 0.8] [--kerb M]

For each trace it checks, and prints one summary line:
  - seen: every car that passes the player's x while the player is within its lane (or, with
    --kerb M, up to M metres before it, waiting at its kerb) was on
    screen, or marked on the edge it comes in by, in every frame of the `--lead` seconds before;
  - sides: no marker stands on an edge its lane's traffic does not come in by (an arrow points
    into the picture from its edge, so a marker on the wrong edge points the wrong way);
  - followed: at least `--share` of the marker frames are followed within `--follow` seconds by
    a car of that lane reaching the player's x.
Once a frame says the level is over (`"over": true`: the walker was hit, or won), what follows is
the ending: the camera frames the fall or the win and the markers are gone, by design. Passes
then, and marker frames then, are not counted.
Exits 0 when every trace passes, 1 when one does not (the faults are listed), 2 on bad input.
"""

import argparse
import json
import sys

LANE_HALF = 1.8  # m: the player is "within a lane" this near its middle
SAME_LANE = 0.5  # m: a marker's z and a car's z within this are the same lane
HIT_REACH = 1.0  # m: a car's front this near the player's centre has struck the player
JUMP = 3.0       # m in one frame: a car back at its lane's start, or a player at a retry


def project(vp, p):
    """Clip coordinates of world point p; vp is column-major."""
    x, y, z = p
    return [vp[r] * x + vp[4 + r] * y + vp[8 + r] * z + vp[12 + r] for r in range(4)]


def corners(car):
    import math
    (cx, cy, cz), (hx, hy, hz) = car["pos"], car["half"]
    a = math.radians(car["yaw"])
    c, s = math.cos(a), math.sin(a)
    out = []
    for i in range(8):
        lx, ly, lz = (hx if i & 1 else -hx), (hy if i & 2 else -hy), (hz if i & 4 else -hz)
        # A turn about y by yaw (left-handed, +z forward: yaw 90 faces +x).
        out.append((cx + c * lx + s * lz, cy + ly, cz - s * lx + c * lz))
    return out


def on_screen(vp, car):
    lo, hi, front = [1e9, 1e9], [-1e9, -1e9], False
    for q in corners(car):
        x, y, _, w = project(vp, q)
        if w <= 0.3:
            continue
        front = True
        for k, v in enumerate((x / w, y / w)):
            lo[k], hi[k] = min(lo[k], v), max(hi[k], v)
    return front and hi[0] >= -1 and lo[0] <= 1 and hi[1] >= -1 and lo[1] <= 1


def entry_side(vp, px, lane_z, direction):
    """The screen edge (-1 left, 1 right) a car driving `direction` along x comes in by."""
    a, b = project(vp, (px, 0, lane_z)), project(vp, (px - direction * 6.0, 0, lane_z))
    if a[3] <= 0 or b[3] <= 0:
        return 0
    return -1 if b[0] / b[3] < a[0] / a[3] else 1


def half_length(car):
    import math
    a = math.radians(car["yaw"])
    return abs(math.cos(a)) * car["half"][0] + abs(math.sin(a)) * car["half"][2]


def segments(frames):
    """Frames split into one played level each: a new level, a new attempt after an ending, or the
    player back at the start."""
    seg = []
    for f in frames:
        if seg and (f["level"] != seg[-1]["level"] or (over(seg[-1]) and not over(f)) or
                    max(abs(f["player"]["pos"][k] - seg[-1]["player"]["pos"][k]) for k in (0, 2)) > JUMP):
            yield seg
            seg = []
        seg.append(f)
    if seg:
        yield seg


def over(frame):
    """True once the level is decided (traces written before the field existed never are)."""
    return frame.get("over", False) is True


def lane_direction(frame, z):
    votes = sum(1 if c["vel"][0] > 0 else -1 for c in frame["cars"] if abs(c["pos"][2] - z) < SAME_LANE and c["vel"][0] != 0)
    return (votes > 0) - (votes < 0)


def check_segment(seg, lead, follow, kerb, faults, stats):
    level = seg[0]["level"]
    by_id = [{c["id"]: c for c in f["cars"]} for f in seg]
    # Passes: the car's centre goes by the player's x between two frames (not by a jump).
    passes = []  # (frame index, car id)
    reaches = {}  # frame index -> lane z of cars whose front is at the player's x
    for i in range(len(seg)):
        px, pz = seg[i]["player"]["pos"][0], seg[i]["player"]["pos"][2]
        for cid, c in by_id[i].items():
            if abs(c["pos"][0] - px) <= half_length(c):
                reaches.setdefault(i, []).append(c["pos"][2])
            if i == 0 or cid not in by_id[i - 1] or over(seg[i]):
                continue
            p = by_id[i - 1][cid]
            ppx = seg[i - 1]["player"]["pos"][0]
            if abs(c["pos"][0] - p["pos"][0]) > JUMP:
                continue
            if (p["pos"][0] - ppx) * (c["pos"][0] - px) <= 0 and -LANE_HALF - kerb <= pz - c["pos"][2] <= LANE_HALF:
                passes.append((i, cid))
    # The car that ends the level by a hit never passes before the end, yet it is the one that most
    # had to be seen: a car of the player's lane at the player's x in the first frame of the
    # ending counts as passing then.
    end = next((i for i, f in enumerate(seg) if over(f)), None)
    if end:
        px, pz = seg[end]["player"]["pos"][0], seg[end]["player"]["pos"][2]
        passes += [(end, cid) for cid, c in by_id[end].items()
                   if abs(c["pos"][0] - px) <= half_length(c) + HIT_REACH and abs(pz - c["pos"][2]) <= LANE_HALF]
    # How long each passing car was in the picture before it passed (to the first frame it was
    # out of it, looking back), and how tall the figure stands on the screen.
    for i, cid in passes:
        j = i - 1
        while j >= 0 and cid in by_id[j] and on_screen(seg[j]["camera"]["viewProj"], by_id[j][cid]):
            j -= 1
        stats["in_view"].append(seg[i]["t"] - seg[j + 1]["t"])
    for f in seg[::10]:
        x, _, z = f["player"]["pos"]
        feet, head = project(f["camera"]["viewProj"], (x, 0, z)), project(f["camera"]["viewProj"], (x, 1.75, z))
        if feet[3] > 0 and head[3] > 0:
            stats["figure"].append(abs(head[1] / head[3] - feet[1] / feet[3]) / 2)
    # Seen or marked through the lead before each pass.
    for i, cid in passes:
        stats["passes"] += 1
        t_pass = seg[i]["t"]
        j = i - 1
        while j >= 0 and seg[j]["t"] >= t_pass - lead:
            f, c = seg[j], by_id[j].get(cid)
            j -= 1
            if c is None:
                continue
            vp = f["camera"]["viewProj"]
            if on_screen(vp, c):
                continue
            direction = 1 if c["vel"][0] > 0 else -1
            want = entry_side(vp, f["player"]["pos"][0], c["pos"][2], direction)
            if any(abs(m["z"] - c["pos"][2]) < SAME_LANE and m["side"] == want for m in f["markers"]):
                continue
            faults.append("%s t=%.2f: car %d (lane z=%.1f) passes the player unseen and unmarked at t=%.2f"
                          % (level, t_pass, cid, c["pos"][2], f["t"]))
            stats["unseen"] += 1
            break
    # Marker sides, and what follows each marker frame.
    for i, f in enumerate(seg):
        if over(f):
            break
        for m in f["markers"]:
            stats["marker_frames"] += 1
            d = lane_direction(f, m["z"])
            want = entry_side(f["camera"]["viewProj"], f["player"]["pos"][0], m["z"], d) if d else 0
            if want and m["side"] != want:
                stats["wrong_side"] += 1
                if stats["wrong_side"] <= 5:
                    faults.append("%s t=%.2f: marker on side %d for lane z=%.1f, whose cars come in by side %d"
                                  % (level, f["t"], m["side"], m["z"], want))
            k = i
            while k < len(seg) and seg[k]["t"] <= f["t"] + follow:
                if any(abs(z - m["z"]) < SAME_LANE for z in reaches.get(k, ())):
                    stats["followed"] += 1
                    break
                k += 1


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("traces", nargs="+")
    ap.add_argument("--lead", type=float, default=1.5)
    ap.add_argument("--follow", type=float, default=3.0)
    ap.add_argument("--share", type=float, default=0.8)
    ap.add_argument("--kerb", type=float, default=0.0,
                    help="also count passes with the player up to this far (m) before the lane, at its kerb")
    a = ap.parse_args(argv)
    all_ok = True
    for path in a.traces:
        try:
            with open(path) as fh:
                frames = [json.loads(line) for line in fh if line.strip()]
        except (OSError, ValueError) as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            return 2
        faults = []
        stats = dict(passes=0, unseen=0, marker_frames=0, wrong_side=0, followed=0, in_view=[], figure=[])
        for seg in segments(frames):
            check_segment(seg, a.lead, a.follow, a.kerb, faults, stats)
        share = stats["followed"] / stats["marker_frames"] if stats["marker_frames"] else 1.0
        ok = stats["unseen"] == 0 and stats["wrong_side"] == 0 and share >= a.share
        all_ok &= ok
        print("%s: %s: %d frames, %d passes with the player in the lane%s, %d unseen; %d marker frames, "
              "%d on the wrong side, %.1f %% followed within %.1f s"
              % (path, "ok" if ok else "FAIL", len(frames), stats["passes"],
                 " or up to %g m before it" % a.kerb if a.kerb else "", stats["unseen"],
                 stats["marker_frames"], stats["wrong_side"], 100 * share, a.follow))
        lead, fig = sorted(stats["in_view"]), sorted(stats["figure"])
        if lead and fig:
            print("  in the picture before passing: median %.2f s, 10th percentile %.2f s; the figure is %.3f of the "
                  "screen's height at the least, %.3f at the median" % (lead[len(lead) // 2], lead[len(lead) // 10],
                                                                        fig[0], fig[len(fig) // 2]))
        for f in faults[:20]:
            print("  " + f)
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
