#!/usr/bin/env python3
"""Writes the numbered levels "Level2" ... "Level30" and the level plan.

    python3 scripts/gen_levels.py          # writes assets/levels/level2.json ...
    python3 scripts/gen_levels.py --check  # exit 1 when a checked-in file differs

Each level is made from a random generator seeded with its number, so the same
script always writes the same files. Only the Python 3 standard library is used.

How a level is made
-------------------
* The route: one road that starts going east (+X) and turns left or right at the
  end of every leg, always on towards the east, so it never crosses itself. Level
  N has 2 + N // 4 legs; legs get longer with the number. Corners are rounded
  (radius 16 m) so every bus takes them. Dead-end side streets join the route at
  junctions on legs without a stop or school.
* The stops and schools (counts from the table below) sit in the middle of
  distinct legs, in route order: the stops first ("StopA", "StopB", ...), then
  the schools ("SchoolA", ...), each on the bus's door side of the road.
* Every stop has the same number of children (at most five queue at a bus, and
  the eight buses have fifteen seat chains KidA ... KidO, so stops x children is
  at most 15).
* Obstacles stand off the road's centre line: parked cars at the kerb and cones
  at the road's edge, never near a corner, stop or school.
* Scenery (houses, trees, fences, the school's yard, road markings) is placed off
  the roads; the look follows one of five settings: town, suburb, countryside,
  seaside, winter.

The time limit
--------------
    limit = round(margin * (route / 8 m/s + stops * 15 s + deliveries * d))
    margin = 2.0 - 0.02 * N

The route is the length of the drive from the bus's start to the last school it
needs; 15 s is how long boarding holds the bus (the first child is seated 14.75 s
after the stop fires); d is the time from the front entering a school to the
delivery counted: 12 s up to level 15 (1.5 s hold, 3.5 s check, 7 s final view),
8.5 s from level 16 (1.5 s hold, 7 s check).
"""

import json
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "assets", "levels")
PLAN = os.path.join(LEVELS, "level_plan.json")

FIRST, LAST = 2, 30
ROAD_WIDTH = 10.0
CORNER_RADIUS = 16.0
PLANNED_SPEED = 8.0
BOARDING = 15.0
KID_NAMES = [f"Kid{chr(ord('A') + i)}" for i in range(15)]
SETTINGS = ["town", "suburb", "countryside", "seaside", "winter"]

# Per setting: ground, road, house and tree colours, how close houses stand.
LOOKS = {
    "town": {"ground": [0.42, 0.5, 0.34, 1], "road": [0.22, 0.22, 0.24, 1], "houses": 0.9,
             "trees": 0.3, "pavement": True},
    "suburb": {"ground": [0.36, 0.56, 0.24, 1], "road": [0.25, 0.25, 0.27, 1], "houses": 0.6,
               "trees": 0.6, "pavement": False},
    "countryside": {"ground": [0.45, 0.6, 0.22, 1], "road": [0.3, 0.28, 0.26, 1],
                    "houses": 0.2, "trees": 0.9, "pavement": False},
    "seaside": {"ground": [0.78, 0.72, 0.5, 1], "road": [0.28, 0.28, 0.3, 1], "houses": 0.45,
                "trees": 0.25, "pavement": False},
    "winter": {"ground": [0.9, 0.92, 0.95, 1], "road": [0.38, 0.38, 0.42, 1], "houses": 0.5,
               "trees": 0.7, "pavement": False},
}


def rules(n):
    """Stops, children per stop, schools and deliveries of level n."""
    stops = 1 if n <= 3 else 2 if n <= 10 else 3 if n <= 20 else 4
    deliveries = 3 if n in (25, 30) else 2 if n >= 16 else 1
    if n <= 5:
        children = 1
    elif n <= 10:
        children = 2
    elif n <= 15:
        children = 3
    elif n <= 20:
        children = 4 if n >= 18 else 3
    else:
        children = 3
    children = min(children, 5, len(KID_NAMES) // stops)
    return stops, children, deliveries, deliveries


def r2(v):
    return round(v, 2)


def yaw_of(d):
    """Degrees about the up axis, 0 along +Z, 90 along +X."""
    return r2(math.degrees(math.atan2(d[0], d[1]))) + 0.0


def add(a, b, s=1.0):
    return (a[0] + b[0] * s, a[1] + b[1] * s)


def right_of(d):
    """The door side of a bus heading d (the right: +Z turns towards +X)."""
    return (d[1], -d[0])


def seg_distance(p, a, b):
    ax, az = b[0] - a[0], b[1] - a[1]
    l2 = ax * ax + az * az
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * az) / l2))
    q = (a[0] + ax * t, a[1] + az * t)
    return math.hypot(p[0] - q[0], p[1] - q[1])


class Level:
    def __init__(self, n):
        self.n = n
        self.rng = random.Random(n)
        self.setting = SETTINGS[(n * 3 + n // 5) % len(SETTINGS)]
        self.look = LOOKS[self.setting]
        self.objects = []
        self.roads = []  # polylines (lists of (x, z)) used for spacing checks
        self.keep_clear = []  # (point, radius): places scenery keeps away from
        self.placed = []  # (point, radius) of scenery placed so far

    # --- route --------------------------------------------------------------------
    def make_route(self):
        rng = self.rng
        legs = 2 + self.n // 4
        heading = (1.0, 0.0)
        corners = [(0.0, 0.0)]
        self.legs = []
        p = (0.0, 0.0)
        for i in range(legs):
            length = rng.randint(60, 75 + 2 * self.n)
            q = add(p, heading, length)
            self.legs.append((p, q, heading))
            corners.append(q)
            p = q
            if heading[0] != 0:
                heading = (0.0, rng.choice([1.0, -1.0]))
            else:
                heading = (1.0, 0.0)
        # Rounded corners: the corner point replaced by a short arc.
        pts = [corners[0]]
        for i in range(1, len(corners) - 1):
            a, c, b = corners[i - 1], corners[i], corners[i + 1]
            din = ((c[0] - a[0]) / math.dist(a, c), (c[1] - a[1]) / math.dist(a, c))
            dout = ((b[0] - c[0]) / math.dist(c, b), (b[1] - c[1]) / math.dist(c, b))
            start = add(c, din, -CORNER_RADIUS)
            end = add(c, dout, CORNER_RADIUS)
            for k in range(5):
                t = k / 4
                # A quadratic curve from start through the corner to end.
                x = (1 - t) ** 2 * start[0] + 2 * (1 - t) * t * c[0] + t * t * end[0]
                z = (1 - t) ** 2 * start[1] + 2 * (1 - t) * t * c[1] + t * t * end[1]
                pts.append((x, z))
        pts.append(corners[-1])
        self.route = pts
        self.corners = corners[1:-1]
        self.roads.append(pts)

    def route_length_to(self, point):
        """Metres along the route from its start to the route point nearest `point`."""
        best, best_len, run = 1e9, 0.0, 0.0
        for a, b in zip(self.route, self.route[1:]):
            seg = math.dist(a, b)
            d = seg_distance(point, a, b)
            if d < best - 1e-6:
                ax, az = b[0] - a[0], b[1] - a[1]
                t = ((point[0] - a[0]) * ax + (point[1] - a[1]) * az) / (seg * seg)
                best, best_len = d, run + max(0.0, min(1.0, t)) * seg
            run += seg
        return best_len

    # --- objects ------------------------------------------------------------------
    def box(self, name, pos, size, color, collider=True, yaw=0.0, tag=None, y=0.0):
        o = {"name": name, "position": [r2(pos[0]), r2(y), r2(pos[1])]}
        if yaw:
            o["rotation"] = [0, r2(yaw), 0]
        if tag:
            o["tag"] = tag
        if collider:
            o["components"] = [{"type": "BoxCollider", "size": size,
                                "center": [0, r2(size[1] / 2), 0]}]
        o["children"] = [{"name": "Look", "position": [0, r2(size[1] / 2), 0], "scale": size,
                          "components": [{"type": "MeshRenderer", "mesh": "box",
                                          "color": color}]}]
        return o

    def free(self, p, radius, road_gap):
        for road in self.roads:
            for a, b in zip(road, road[1:]):
                if seg_distance(p, a, b) < road_gap:
                    return False
        for q, r in self.keep_clear + self.placed:
            if math.dist(p, q) < r + radius:
                return False
        return True

    def ground(self):
        xs = [p[0] for r in self.roads for p in r]
        zs = [p[1] for r in self.roads for p in r]
        cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
        sx, sz = max(xs) - min(xs) + 120, max(zs) - min(zs) + 120
        self.bounds = (cx - sx / 2, cz - sz / 2, cx + sx / 2, cz + sz / 2)
        col = self.look["ground"]
        edge = [0.62, 0.62, 0.6, 1]
        g = {"name": "Ground", "position": [r2(cx), 0, r2(cz)],
             "components": [{"type": "BoxCollider", "size": [r2(sx), 1, r2(sz)],
                             "center": [0, -0.5, 0]}],
             "children": [{"name": "GroundSurface", "scale": [r2(sx), 1, r2(sz)],
                           "components": [{"type": "MeshRenderer", "mesh": "plane",
                                           "color": col}]}]}
        self.objects.append(g)
        for name, pos, size in [
            ("EdgeNorth", (cx, cz + sz / 2), [r2(sx), 1.5, 1]),
            ("EdgeSouth", (cx, cz - sz / 2), [r2(sx), 1.5, 1]),
            ("EdgeEast", (cx + sx / 2, cz), [1, 1.5, r2(sz)]),
            ("EdgeWest", (cx - sx / 2, cz), [1, 1.5, r2(sz)]),
        ]:
            self.objects.append(self.box(name, pos, size, edge))
        if self.setting == "seaside":
            # The sea beyond the southern edge, a beach strip along it.
            self.objects.append({"name": "Sea", "position": [r2(cx), 0.01, r2(cz - sz / 2 - 150)],
                                 "scale": [r2(sx + 600), 1, 300],
                                 "components": [{"type": "MeshRenderer", "mesh": "plane",
                                                 "color": [0.12, 0.4, 0.62, 1]}]})

    def road_network(self):
        rng = self.rng
        item_legs = set(self.item_legs)
        spurs = []
        for i, (a, b, h) in enumerate(self.legs):
            if i in item_legs or i == 0 or h[1] != 0:
                continue
            mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            # The junction is a point of the route itself, so the roads join there.
            k = min(range(len(self.route)), key=lambda j: math.dist(self.route[j], mid))
            self.route.insert(k + 1 if self.route[k][0] < mid[0] else k, mid)
            side = rng.choice([1.0, -1.0])
            end = (mid[0], mid[1] + side * rng.randint(35, 55))
            spurs.append([mid, end])
            self.roads.append([mid, end])
        roads = [{"name": "Route", "width": ROAD_WIDTH, "color": self.look["road"],
                  "points": [[r2(x), r2(z)] for x, z in self.route]}]
        for i, s in enumerate(spurs):
            roads.append({"name": f"Street{i + 1}", "width": ROAD_WIDTH - 2,
                          "color": self.look["road"],
                          "points": [[r2(x), r2(z)] for x, z in s]})
        self.objects.append({"prefab": "prefabs/road_network.json",
                             "overrides": {"RoadNetwork/roads": roads}})

    def markings(self):
        white = [0.95, 0.95, 0.9, 1]
        count = 0
        for a, b, h in self.legs:
            length = math.dist(a, b)
            s = CORNER_RADIUS + 4
            while s < length - CORNER_RADIUS - 4:
                p = add(a, h, s)
                self.objects.append({"name": f"Marking{count}",
                                     "position": [r2(p[0]), 0.03, r2(p[1])],
                                     "rotation": [0, yaw_of(h), 0], "scale": [0.25, 1, 3],
                                     "components": [{"type": "MeshRenderer", "mesh": "plane",
                                                     "color": white}]})
                count += 1
                s += 9

    def game_manager(self, time_limit, deliveries):
        self.objects.append({"name": "GameManager", "components": [
            {"type": "InstBus", "Buses": [f"Bus{i}" for i in range(1, 9)]},
            {"type": "LevelRules", "level": self.n, "time_limit": time_limit,
             "deliveries": deliveries}]})

    def buses(self):
        start = add(self.route[0], (1, 0), 10)
        self.keep_clear.append((start, 12))
        for i in range(1, 9):
            self.objects.append({"prefab": f"prefabs/buses/bus{i}.json",
                                 "position": [r2(start[0]), 0, r2(start[1])],
                                 "rotation": [0, 90, 0]})
        self.start = start

    def frame(self):
        for p in ["prefabs/camera_rig.json", "prefabs/hud.json", "prefabs/level_frame.json"]:
            self.objects.append({"prefab": p})

    def place_items(self, stops, children, schools):
        rng = self.rng
        legs = len(self.legs)
        count = stops + schools
        # Distinct legs, spread along the route, in order.
        choice = sorted(rng.sample(range(legs), count))
        self.item_legs = choice
        kid = 0
        self.stop_points, self.school_points = [], []
        for k, leg in enumerate(choice):
            a, b, h = self.legs[leg]
            length = math.dist(a, b)
            t = rng.uniform(0.4, 0.6) if leg else rng.uniform(0.6, 0.7)
            p = add(a, h, length * t)
            if k < stops:
                name = f"Stop{chr(ord('A') + k)}"
                kids = []
                for c in range(children):
                    off = (c - (children - 1) / 2) * 1.1
                    kids.append({"prefab": "prefabs/waiting_child.json", "name": KID_NAMES[kid],
                                 "position": [r2(6.3 + 0.15 * (c % 2)), 0, r2(off)],
                                 "rotation": [0, -90, 0],
                                 "overrides": {"ChildLook/look": (kid * 5 + self.n) % 6}})
                    kid += 1
                self.objects.append({
                    "prefab": "prefabs/stop.json", "name": name,
                    "position": [r2(p[0]), 0, r2(p[1])], "rotation": [0, yaw_of(h), 0],
                    "overrides": {"Shelter/name": f"BusStop{name[-1]}",
                                  "ChildrenManager/children": [
                                      KID_NAMES[i] for i in range(kid - children, kid)]},
                    "add": {"Children": {"children": kids}}})
                self.stop_points.append(p)
                self.keep_clear.append((add(p, right_of(h), 8), 9))
            else:
                letter = chr(ord("A") + k - stops)
                name = f"School{letter}"
                zone = {"prefab": "prefabs/dropoff_zone.json", "name": name,
                        "position": [r2(p[0]), 0, r2(p[1])], "rotation": [0, (yaw_of(h) + 180) % 360, 0]}
                if letter != "A":
                    zone["overrides"] = {"School/name": f"SchoolBuilding{letter}"}
                self.objects.append(zone)
                self.school_points.append(p)
                self.school_yard(p, h, letter)

    def school_yard(self, p, h, letter):
        side = right_of(h)
        centre = add(p, side, 16)
        self.keep_clear.append((centre, 16))
        yaw = yaw_of(h)
        self.objects.append({"name": f"SchoolYard{letter}",
                             "position": [r2(centre[0]), 0.02, r2(centre[1])],
                             "rotation": [0, yaw, 0], "scale": [22, 1, 20],
                             "components": [{"type": "MeshRenderer", "mesh": "plane",
                                             "color": [0.55, 0.53, 0.5, 1]}]})
        fence = [0.85, 0.85, 0.82, 1]
        # Fences on the yard's far side and its two ends; the road side stays open.
        far = add(centre, side, 11)
        self.objects.append(self.box(f"SchoolFence{letter}1", far, [0.2, 1.1, 22], fence,
                                     yaw=yaw))
        for i, s in enumerate((-1, 1)):
            end = add(add(centre, h, 11 * s), side, 2)
            self.objects.append(self.box(f"SchoolFence{letter}{i + 2}", end, [0.2, 1.1, 18],
                                         fence, yaw=yaw + 90))

    def obstacles(self):
        rng = self.rng
        car_colours = [[0.7, 0.1, 0.1, 1], [0.1, 0.3, 0.7, 1], [0.2, 0.2, 0.2, 1],
                       [0.85, 0.85, 0.85, 1], [0.2, 0.5, 0.25, 1]]
        cars = min(2 + self.n // 2, 16)
        cones = min(self.n // 3, 8)
        items = self.stop_points + self.school_points
        placed = 0
        for attempt in range(200):
            if placed >= cars + cones:
                break
            a, b, h = self.legs[rng.randrange(len(self.legs))]
            length = math.dist(a, b)
            if length < 2 * CORNER_RADIUS + 30:
                continue
            p = add(a, h, rng.uniform(CORNER_RADIUS + 12, length - CORNER_RADIUS - 12))
            if any(math.dist(p, q) < 24 for q in items) or math.dist(p, self.start) < 20:
                continue
            if any(math.dist(p, q) < 9 for q, _ in self.placed):
                continue
            side = right_of(h)
            s = rng.choice([1, -1])
            if placed < cars:
                # At the kerb: the car's near side 2.4 m from the centre line.
                spot = add(p, side, s * 3.3)
                o = self.box(f"ParkedCar{placed + 1}", spot, [1.8, 1.4, 4.2],
                             rng.choice(car_colours), yaw=yaw_of(h))
                o["children"].append({"name": "Cabin", "position": [0, 1.75, -0.3],
                                      "scale": [1.6, 0.7, 2.2],
                                      "components": [{"type": "MeshRenderer", "mesh": "box",
                                                      "color": [0.6, 0.75, 0.85, 1]}]})
                self.objects.append(o)
            else:
                spot = add(p, side, s * 4.4)
                self.objects.append({"prefab": "prefabs/cone.json",
                                     "name": f"RoadCone{placed - cars + 1}",
                                     "position": [r2(spot[0]), 0, r2(spot[1])]})
            self.placed.append((p, 4))
            placed += 1

    def scenery(self):
        rng = self.rng
        look = self.look
        houses = trees = 0
        x0, z0, x1, z1 = self.bounds
        for road in self.roads:
            for a, b in zip(road, road[1:]):
                length = math.dist(a, b)
                if length < 8:
                    continue
                h = ((b[0] - a[0]) / length, (b[1] - a[1]) / length)
                side = right_of(h)
                s = 4.0
                while s < length:
                    for sgn in (1, -1):
                        p0 = add(a, h, s)
                        if rng.random() < look["houses"]:
                            p = add(p0, side, sgn * rng.uniform(17, 20))
                            if self.free(p, 6, 14) and x0 + 8 < p[0] < x1 - 8 and z0 + 8 < p[1] < z1 - 8:
                                yaw = yaw_of((-side[0] * sgn, -side[1] * sgn))
                                self.objects.append({"prefab": "prefabs/house.json",
                                                     "name": f"House{houses + 1}",
                                                     "position": [r2(p[0]), 0, r2(p[1])],
                                                     "rotation": [0, yaw, 0]})
                                self.placed.append((p, 6))
                                houses += 1
                        if rng.random() < look["trees"]:
                            p = add(p0, side, sgn * rng.uniform(10, 13))
                            if self.free(p, 1.5, 9) and x0 + 3 < p[0] < x1 - 3 and z0 + 3 < p[1] < z1 - 3:
                                self.objects.append({"prefab": "prefabs/tree.json",
                                                     "name": f"Tree{trees + 1}",
                                                     "position": [r2(p[0]), 0, r2(p[1])]})
                                self.placed.append((p, 1.5))
                                trees += 1
                    s += 15.0
        # Garden fences in the suburb, a pavement edge in town.
        if self.setting == "suburb":
            for i in range(min(houses, 12)):
                for o in self.objects:
                    if o.get("name") == f"House{i + 1}":
                        pos = o["position"]
                        self.objects.append(self.box(f"GardenFence{i + 1}",
                                                     (pos[0] + 5.5, pos[2]), [0.15, 0.9, 9],
                                                     [0.95, 0.95, 0.95, 1]))
                        break
        # Woods in the open: trees scattered far from the roads.
        extra = {"countryside": 40, "winter": 30, "suburb": 15, "seaside": 8, "town": 4}
        for i in range(extra[self.setting]):
            p = (rng.uniform(x0 + 5, x1 - 5), rng.uniform(z0 + 5, z1 - 5))
            if self.free(p, 1.5, 14):
                self.objects.append({"prefab": "prefabs/tree.json", "name": f"Tree{trees + 1}",
                                     "position": [r2(p[0]), 0, r2(p[1])]})
                self.placed.append((p, 1.5))
                trees += 1
        self.house_count, self.tree_count = houses, trees

    def build(self):
        stops, children, schools, deliveries = rules(self.n)
        self.make_route()
        self.objects.append({"name": "Sun", "rotation": [50, 30 + self.n * 7 % 60, 0],
                             "components": [{"type": "Light"}]})
        self.place_items(stops, children, schools)
        self.road_network()
        self.ground()
        # The route length the bus drives: from its start to the last school it needs.
        last = self.school_points[deliveries - 1]
        route = self.route_length_to(last) - 10
        per_delivery = 12.0 if self.n <= 15 else 8.5
        margin = 2.0 - 0.02 * self.n
        limit = round(margin * (route / PLANNED_SPEED + stops * BOARDING +
                                deliveries * per_delivery))
        self.game_manager(limit, deliveries)
        self.buses()
        self.frame()
        # Stops and schools were made first so that scenery keeps away from them; the
        # scene lists them after the frame.
        items = [o for o in self.objects if o.get("name", "").startswith(("Stop", "School"))]
        self.objects = [o for o in self.objects if o not in items] + items
        self.obstacles()
        self.markings()
        self.scenery()
        self.plan = {"level": self.n, "stops": stops, "children": [children] * stops,
                     "schools": schools, "deliveries": deliveries, "time_limit": limit}
        self.route_m = round(route)
        return {"level": self.n, "setting": self.setting, "route_length": self.route_m,
                "objects": self.objects}


def dump(doc):
    """One object a line: small diffs, files that read well."""
    lines = ["{", f'  "level": {doc["level"]},', f'  "setting": "{doc["setting"]}",',
             f'  "route_length": {doc["route_length"]},', '  "objects": [']
    objs = doc["objects"]
    for i, o in enumerate(objs):
        lines.append("    " + json.dumps(o, ensure_ascii=False) + ("," if i + 1 < len(objs) else ""))
    lines += ["  ]", "}", ""]
    return "\n".join(lines)


def dump_plan(plan):
    lines = ["{", '  "levels": [']
    for i, p in enumerate(plan):
        lines.append("    " + json.dumps(p) + ("," if i + 1 < len(plan) else ""))
    lines += ["  ]", "}", ""]
    return "\n".join(lines)


def outputs():
    files = {}
    with open(PLAN, encoding="utf-8") as f:
        plan = json.load(f)["levels"]
    level1 = [p for p in plan if p["level"] == 1]
    new_plan = level1[:]
    for n in range(FIRST, LAST + 1):
        lv = Level(n)
        doc = lv.build()
        files[os.path.join(LEVELS, f"level{n}.json")] = dump(doc)
        new_plan.append(lv.plan)
    files[PLAN] = dump_plan(new_plan)
    return files


def main(argv):
    check = "--check" in argv
    stale = []
    for path, text in outputs().items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("out of date (run scripts/gen_levels.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
