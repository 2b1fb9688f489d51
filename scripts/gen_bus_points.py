#!/usr/bin/env python3
"""Writes the passenger points of the eight bus prefabs (assets/prefabs/buses/busN.json):
the door point "bustrigger", the queue points "stop1".."stop5", the door leaves, the seats
and each child's seat waypoint chain ("KidA1".."KidA5" ... "KidO1".."KidO5"), fitted to
the drawn model of each bus (the proportions of bus_shape() in src/app/desktop/models.cpp).

The chains sit under the bus's "Body" (the drawn model's object), in the model's own
metres, so they follow the model however the chassis fit stretches it. Engine x is the
model's x mirrored: the door is on the bus's +X side.

Run from the repository root: python3 scripts/gen_bus_points.py
"""
import json
import os

# name, length, width, height, nose, cab_drop, window_height, rear_engine, two-leaf door
SHAPES = {
    1: (10.4, 2.45, 3.0, 1.6, 0.0, 1.0, False, False),
    2: (7.6, 2.2, 2.9, 1.2, 0.6, 1.0, False, False),
    3: (11.0, 2.5, 3.1, 0.0, 0.0, 1.0, False, True),
    4: (8.4, 2.3, 2.95, 1.3, 0.0, 1.0, False, True),
    5: (14.2, 2.55, 3.2, 1.8, 0.0, 1.0, False, True),
    6: (6.8, 2.0, 2.6, 0.9, 0.0, 1.3, False, False),
    7: (12.8, 2.55, 3.3, 0.0, 0.0, 1.0, True, True),
    8: (12.0, 2.55, 3.4, 0.0, 0.0, 1.45, False, True),
}
KIDS = [chr(ord("A") + i) for i in range(15)]  # KidA .. KidO
QUEUE_POINTS = 5


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def geometry(n):
    L, W, H, nose, drop, wh, rear, two = SHAPES[n]
    H = max(H, 1.8)
    r = clamp(H * 0.17, 0.35, 0.6)
    floor_y = r * 0.9
    body_h = H - floor_y
    grow = clamp(wh, 0.6, 1.6) - 1.0
    sill = floor_y + body_h * (0.52 - 0.38 * grow)
    cabin_front = L * 0.5 - nose
    door_z = cabin_front - 0.65
    back = -L * 0.5
    return dict(L=L, W=W, H=H, floor_y=floor_y, body_h=body_h, sill=sill, door_z=door_z,
                cabin_front=cabin_front, back=back, rear=rear, two=two)


def seats(g):
    """Seat places (engine x, z) in the order children take them: the window seats of the
    door side from the front, then those of the far side, then the aisle seats; so the
    first children of a stop show in the windows the pick-up view looks through."""
    W = g["W"]
    rows = []
    z = g["cabin_front"] - 2.25  # kFirstSeatRow in models.cpp
    last = g["back"] + (1.3 if g["rear"] else 0.7)
    while z > last:
        rows.append(z)
        z -= 0.85
    out = []
    for x in (W * 0.5 - 0.3, -(W * 0.5 - 0.3), W * 0.5 - 0.72, -(W * 0.5 - 0.72)):
        out += [(x, z) for z in rows]
    return out


def r3(v):
    return [round(x, 3) for x in v]


def obj(name, pos, yaw=None):
    o = {"name": name, "position": r3(pos)}
    if yaw is not None:
        o["rotation"] = [0, yaw, 0]
    return o


def build(n, current):
    root = current
    g = geometry(n)
    ground = current["overrides"].get("bustrigger/position", [0, -1.85, 0])[1]
    W, dz = g["W"], g["door_z"]
    walk_y = max(g["floor_y"] + 0.3, g["sill"] - 0.6)  # the aisle, model metres
    seat_y = g["sill"] - 0.05  # seat cushions (models.cpp draws them there)
    places = seats(g)
    assert len(places) >= len(KIDS), f"bus {n} seats only {len(places)}"
    ov = dict(current["overrides"])
    ov["bustrigger/position"] = r3([W * 0.5 + 0.6, ground, dz])
    ov["bustrigger/rotation"] = [0, -90, 0]
    for i in range(QUEUE_POINTS):
        ov[f"stop{i + 1}/position"] = r3([W * 0.5 + 1.3, ground, dz - 0.7 - 0.85 * i])
        ov[f"stop{i + 1}/rotation"] = [0, 0, 0]
    # The pick-up view: outside, ahead of the door, looking back at the door and the queue.
    ov["PickUpCamPos/position"] = r3([W * 0.5 + 5.5, ground + 2.4, dz + 5.0])
    ov["PickUpCamPos/rotation"] = [10, -144, 0]
    # The drop-off view: ahead of the bus on the door side, looking back past the door to
    # where the drop-off children walk to their school.
    ov["DropCamPos/position"] = r3([W * 0.5 + 4.0, ground + 3.5, g["L"] * 0.5 + 5.0])
    ov["DropCamPos/rotation"] = [13, 160, 0]
    door_y = ground + g["floor_y"] + g["body_h"] * 0.47
    leaf = [0.06, round(g["body_h"] * 0.84, 3)]
    if g["two"]:
        ov["Door1/position"] = r3([W * 0.5 + 0.04, door_y, dz + 0.225])
        ov["Door2/position"] = r3([W * 0.5 + 0.04, door_y, dz - 0.225])
        ov["Door1/Leaf/scale"] = leaf + [0.44]
        ov["Door2/Leaf/scale"] = leaf + [0.44]
        ov["Door1/BusDoorLeaf/open_offset"] = [0.08, 0, 0.4]
        ov["Door2/BusDoorLeaf/open_offset"] = [0.08, 0, -0.4]
        # The model's doorway leaves: the front one swings with Door1, the rear with Door2
        # (a one-door bus swings both with its door: bus.json's default).
        ov["Door1/BusDoorLeaf/nodes"] = ["door_front"]
        ov["Door1/BusDoorLeaf/node_angles"] = [-95]
        ov["Door2/BusDoorLeaf/nodes"] = ["door_front_2"]
        ov["Door2/BusDoorLeaf/node_angles"] = [95]
    else:
        ov["Door1/position"] = r3([W * 0.5 + 0.04, door_y, dz])
        ov["Door1/Leaf/scale"] = leaf + [0.88]
        ov["Door1/BusDoorLeaf/open_offset"] = [0.08, 0, -0.85]
        if "Door2/position" in ov:
            # Bus 2 names a second door that never opens: it gets no leaf of its own.
            ov["Door2/position"] = r3([W * 0.5 + 0.04, door_y, dz])
            root.setdefault("remove", [])
            if "Door2/Leaf" not in root["remove"]:
                root["remove"].append("Door2/Leaf")
    for i in range(5):
        x, z = places[i]
        ov[f"Seats/Seat{i + 1}/position"] = r3([x, ground + seat_y, z])
    chains = []
    for k, kid in enumerate(KIDS):
        x, z = places[k]
        name = "Kid" + kid
        chains += [
            obj(name + "1", [W * 0.5 - 0.45, walk_y, dz], -90),
            obj(name + "2", [0, walk_y, dz - 0.45], 180),
            obj(name + "3", [0, walk_y, z], 180),
            obj(name + "4", [x, walk_y, z], 90 if x > 0 else -90),
            obj(name + "5", [x, seat_y, z], 0),
        ]
    return ov, [{"name": "SeatChains", "children": chains}]


def dump(n, root, ov, add):
    lines = ["{", '  "objects": [', "    {"]
    lines.append(f'      "prefab": "{root["prefab"]}",')
    lines.append(f'      "name": "{root["name"]}",')
    for key in root:
        if key in ("prefab", "name", "overrides", "add"):
            continue
        lines.append(f'      "{key}": {json.dumps(root[key])},')
    lines.append('      "add": {')
    lines.append('        "Body": {"children": [')
    for i, c in enumerate(add):
        lines.append('          {"name": "%s", "children": [' % c["name"])
        kids = c["children"]
        for j, k in enumerate(kids):
            sep = "," if j + 1 < len(kids) else ""
            lines.append("            " + json.dumps(k) + sep)
        lines.append("          ]}" + ("," if i + 1 < len(add) else ""))
    lines.append("        ]}")
    lines.append("      },")
    lines.append('      "overrides": {')
    keys = sorted(ov)
    for i, k in enumerate(keys):
        sep = "," if i + 1 < len(keys) else ""
        lines.append(f'        "{k}": {json.dumps(ov[k])}{sep}')
    lines += ["      }", "    }", "  ]", "}", ""]
    return "\n".join(lines)


def main():
    for n in range(1, 9):
        path = os.path.join("assets", "prefabs", "buses", f"bus{n}.json")
        with open(path) as f:
            doc = json.load(f)
        root = doc["objects"][0]
        ov, add = build(n, root)
        with open(path, "w") as f:
            f.write(dump(n, root, ov, add))


if __name__ == "__main__":
    main()
