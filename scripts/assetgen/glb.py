"""Triangle meshes and a binary glTF 2.0 (.glb) writer, standard library only.

A `Mesh` collects positions, normals and texture coordinates with shape helpers
(boxes with rounded edges, cylinders, ellipsoids, cones, flat quads). A `Model` is a list
of nodes, each with a name, a translation (its pivot: a door's hinge, a shoulder) and one
mesh per material. `write_glb` stores it with one primitive per (node, material), the
materials' colours as baseColorFactor, `extras.paint_group` on paintable materials and
KHR_materials_unlit on lamps and lit windows."""

import json
import math
import struct


def _norm(v):
    length = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    if length < 1e-12:
        return (0.0, 1.0, 0.0)
    return (v[0] / length, v[1] / length, v[2] / length)


def rot_y(deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return ((c, 0.0, s), (0.0, 1.0, 0.0), (-s, 0.0, c))


def rot_x(deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return ((1.0, 0.0, 0.0), (0.0, c, -s), (0.0, s, c))


def rot_z(deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return ((c, -s, 0.0), (s, c, 0.0), (0.0, 0.0, 1.0))


def matmul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3))
                 for i in range(3))


IDENTITY = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def _apply(m, v):
    return (m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2])


class Mesh:
    def __init__(self):
        self.pos = []
        self.nrm = []
        self.uv = []
        self.idx = []

    def _vertex(self, p, n, uv, rot, at):
        p = _apply(rot, p)
        n = _apply(rot, n)
        self.pos.append((p[0] + at[0], p[1] + at[1], p[2] + at[2]))
        self.nrm.append(_norm(n))
        self.uv.append(uv)
        return len(self.pos) - 1

    def quad(self, origin, u_axis, v_axis, rot=IDENTITY, at=(0, 0, 0)):
        """A flat quad origin, +u, +u+v, +v; faces u x v."""
        n = _norm((u_axis[1] * v_axis[2] - u_axis[2] * v_axis[1],
                   u_axis[2] * v_axis[0] - u_axis[0] * v_axis[2],
                   u_axis[0] * v_axis[1] - u_axis[1] * v_axis[0]))
        corners = [origin,
                   tuple(origin[i] + u_axis[i] for i in range(3)),
                   tuple(origin[i] + u_axis[i] + v_axis[i] for i in range(3)),
                   tuple(origin[i] + v_axis[i] for i in range(3))]
        uvs = [(0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0)]
        base = [self._vertex(c, n, t, rot, at) for c, t in zip(corners, uvs)]
        self.idx += [base[0], base[1], base[2], base[0], base[2], base[3]]

    def box(self, centre, size, rot=IDENTITY, radius=0.0, segments=None):
        """A box of `size` round `centre`, edges rounded by `radius` (0: sharp; small radii
        are a chamfer, large ones three steps round). Side faces map v from the top (0) to
        the bottom (1), u along the face."""
        hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
        r = max(0.0, min(radius, hx * 0.95, hy * 0.95, hz * 0.95))
        if segments is None:
            segments = 3 if r >= 0.15 else 2 if r >= 0.06 else 1

        def coords(h):
            if r <= 0.0:
                return [-h, h]
            inner = h - r
            steps = [-(inner + r * math.cos(i / segments * math.pi / 2)) for i in range(segments)]
            return steps + [-inner, inner] + [inner + r * math.sin(i / segments * math.pi / 2)
                                              for i in range(1, segments + 1)]

        half = (hx, hy, hz)
        inner = (hx - r, hy - r, hz - r)
        # Each face: (axis, sign, u axis, v axis) with u x v along the outward normal.
        faces = [(0, 1, 2, 1, -1, 1), (0, -1, 2, 1, 1, 1), (2, 1, 0, 1, 1, 1), (2, -1, 0, 1, -1, 1),
                 (1, 1, 0, 2, 1, 1), (1, -1, 0, 2, 1, -1)]
        for axis, sign, ua, va, usign, vsign in faces:
            us = coords(half[ua])
            vs = coords(half[va])
            grid = []
            for j, vv in enumerate(vs):
                row = []
                for i, uu in enumerate(us):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = sign * half[axis]
                    p[ua] = uu * usign
                    p[va] = vv * vsign
                    q = [max(-inner[k], min(inner[k], p[k])) for k in range(3)]
                    if r > 0.0:
                        n = _norm((p[0] - q[0], p[1] - q[1], p[2] - q[2]))
                        p = [q[k] + n[k] * r for k in range(3)]
                    else:
                        n = [0.0, 0.0, 0.0]
                        n[axis] = float(sign)
                    u = i / (len(us) - 1)
                    if va == 1:  # side face: v from the top
                        v = (half[1] - p[1]) / (2 * half[1])
                    else:
                        v = j / (len(vs) - 1)
                    row.append(self._vertex(tuple(p), tuple(n), (u, v), rot, centre))
                grid.append(row)
            for j in range(len(vs) - 1):
                for i in range(len(us) - 1):
                    a, b, c, d = grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i]
                    self._tri_outward(a, b, c, d)

    def _tri_outward(self, a, b, c, d):
        # Wind each quad counter-clockwise seen from outside (along its vertex normal).
        pa, pb, pc = self.pos[a], self.pos[b], self.pos[c]
        e1 = [pb[k] - pa[k] for k in range(3)]
        e2 = [pc[k] - pa[k] for k in range(3)]
        cr = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
              e1[0] * e2[1] - e1[1] * e2[0])
        n = self.nrm[a]
        if cr[0] * n[0] + cr[1] * n[1] + cr[2] * n[2] < 0:
            self.idx += [a, c, b, a, d, c]
        else:
            self.idx += [a, b, c, a, c, d]

    def lathe(self, rings, centre, rot=IDENTITY, segments=16):
        """Surface of revolution about local Y: rings of (radius, y), bottom to top."""
        grid = []
        for k, (radius, y) in enumerate(rings):
            # Normal from the neighbouring rings' slope.
            r0, y0 = rings[max(0, k - 1)]
            r1, y1 = rings[min(len(rings) - 1, k + 1)]
            dr, dy = r1 - r0, y1 - y0
            row = []
            for s in range(segments + 1):
                a = 2 * math.pi * s / segments
                ca, sa = math.cos(a), math.sin(a)
                n = (dy * ca, -dr, dy * sa)
                row.append(self._vertex((radius * ca, y, radius * sa), n,
                                        (s / segments, 1.0 - k / max(1, len(rings) - 1)), rot,
                                        centre))
            grid.append(row)
        for k in range(len(rings) - 1):
            for s in range(segments):
                a, b, c, d = grid[k][s], grid[k][s + 1], grid[k + 1][s + 1], grid[k + 1][s]
                self._tri_outward(a, b, c, d)

    def disc(self, radius, y, up, centre, rot=IDENTITY, segments=16):
        n = (0.0, 1.0 if up else -1.0, 0.0)
        mid = self._vertex((0.0, y, 0.0), n, (0.5, 0.5), rot, centre)
        ring = [self._vertex((radius * math.cos(2 * math.pi * s / segments), y,
                              radius * math.sin(2 * math.pi * s / segments)), n,
                             (0.5 + 0.5 * math.cos(2 * math.pi * s / segments),
                              0.5 + 0.5 * math.sin(2 * math.pi * s / segments)), rot, centre)
                for s in range(segments)]
        for s in range(segments):
            a, b = ring[s], ring[(s + 1) % segments]
            self.idx += [mid, b, a] if up else [mid, a, b]

    def cylinder(self, centre, radius, length, rot=IDENTITY, segments=16, bevel=0.0):
        """A capped cylinder along local Y, `length` long, edges bevelled by `bevel`."""
        h = length / 2.0
        b = min(bevel, radius * 0.4, h * 0.4)
        if b > 0:
            rings = [(radius - b, -h), (radius - b * 0.3, -h + b * 0.3), (radius, -h + b),
                     (radius, h - b), (radius - b * 0.3, h - b * 0.3), (radius - b, h)]
        else:
            rings = [(radius, -h), (radius, h)]
        self.lathe(rings, centre, rot, segments)
        self.disc(rings[-1][0], h, True, centre, rot, segments)
        self.disc(rings[0][0], -h, False, centre, rot, segments)

    def ellipsoid(self, centre, radii, rot=IDENTITY, segments=14, jitter=None):
        """An ellipsoid; `jitter(i, j)` may bump the surface (tree crowns)."""
        rows = max(4, segments // 2)
        grid = []
        for j in range(rows + 1):
            t = math.pi * j / rows
            row = []
            for i in range(segments + 1):
                a = 2 * math.pi * i / segments
                d = (math.sin(t) * math.cos(a), -math.cos(t), math.sin(t) * math.sin(a))
                k = 1.0 if jitter is None or j in (0, rows) else jitter(i % segments, j)
                p = (d[0] * radii[0] * k, d[1] * radii[1] * k, d[2] * radii[2] * k)
                n = (d[0] / radii[0], d[1] / radii[1], d[2] / radii[2])
                row.append(self._vertex(p, n, (i / segments, j / rows), rot, centre))
            grid.append(row)
        for j in range(rows):
            for i in range(segments):
                a, b, c, d = grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i]
                self._tri_outward(a, b, c, d)

    def cone(self, centre, radius, height, segments=12):
        """A cone standing on its base at centre (y up)."""
        self.lathe([(radius, 0.0), (radius * 0.5, height * 0.5), (0.001, height)], centre,
                   IDENTITY, segments)
        self.disc(radius, 0.0, False, centre, IDENTITY, segments)

    def prism(self, centre, width, height, depth, rot=IDENTITY):
        """A gable: triangle of `width` and `height` in X-Y extruded `depth` along Z."""
        w, d = width / 2.0, depth / 2.0
        for z, facing in ((d, 1), (-d, -1)):
            p = [(-w, 0.0, z), (w, 0.0, z), (0.0, height, z)]
            n = (0.0, 0.0, float(facing))
            ids = [self._vertex(q, n, (0.5 + q[0] / width, 1.0 - q[1] / height), rot, centre)
                   for q in p]
            self.idx += ids if facing > 0 else [ids[0], ids[2], ids[1]]


class Model:
    def __init__(self):
        self.materials = []  # dicts: name, colour, unlit, paint_group
        self.nodes = []  # [name, translation, {material index: Mesh}]

    def material(self, name, colour, unlit=False, paint_group=None):
        for i, m in enumerate(self.materials):
            if m["name"] == name:
                return i
        self.materials.append({"name": name, "colour": colour, "unlit": unlit,
                               "paint_group": paint_group})
        return len(self.materials) - 1

    def node(self, name, translation=(0.0, 0.0, 0.0)):
        for n in self.nodes:
            if n[0] == name:
                return n
        n = [name, translation, {}]
        self.nodes.append(n)
        return n

    def mesh(self, node_name, material, translation=(0.0, 0.0, 0.0)):
        """The mesh of `material` in node `node_name` (made on first use)."""
        n = self.node(node_name, translation)
        return n[2].setdefault(material, Mesh())


def write_glb(model, path):
    binary = bytearray()
    views, accessors, meshes, nodes = [], [], [], []

    def add_view(data, target):
        while len(binary) % 4:
            binary.append(0)
        views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": len(data),
                      "target": target})
        binary.extend(data)
        return len(views) - 1

    def add_accessor(view, component, count, kind, lo=None, hi=None):
        a = {"bufferView": view, "componentType": component, "count": count, "type": kind}
        if lo is not None:
            a["min"], a["max"] = lo, hi
        accessors.append(a)
        return len(accessors) - 1

    def r6(x):
        return round(x, 5) + 0.0

    for name, translation, parts in model.nodes:
        primitives = []
        for material in sorted(parts):
            m = parts[material]
            if not m.idx:
                continue
            pos = [tuple(r6(c) for c in p) for p in m.pos]
            data = b"".join(struct.pack("<3f", *p) for p in pos)
            lo = [min(p[k] for p in pos) for k in range(3)]
            hi = [max(p[k] for p in pos) for k in range(3)]
            pa = add_accessor(add_view(data, 34962), 5126, len(pos), "VEC3", lo, hi)
            data = b"".join(struct.pack("<3f", *(r6(c) for c in n)) for n in m.nrm)
            na = add_accessor(add_view(data, 34962), 5126, len(pos), "VEC3")
            data = b"".join(struct.pack("<2f", r6(u[0]), r6(u[1])) for u in m.uv)
            ta = add_accessor(add_view(data, 34962), 5126, len(pos), "VEC2")
            if len(pos) < 65536:
                data = struct.pack("<%dH" % len(m.idx), *m.idx)
                ia = add_accessor(add_view(data, 34963), 5123, len(m.idx), "SCALAR")
            else:
                data = struct.pack("<%dI" % len(m.idx), *m.idx)
                ia = add_accessor(add_view(data, 34963), 5125, len(m.idx), "SCALAR")
            primitives.append({"attributes": {"POSITION": pa, "NORMAL": na, "TEXCOORD_0": ta},
                               "indices": ia, "material": material, "mode": 4})
        node = {"name": name}
        if any(abs(t) > 1e-9 for t in translation):
            node["translation"] = [r6(t) for t in translation]
        if primitives:
            meshes.append({"name": name, "primitives": primitives})
            node["mesh"] = len(meshes) - 1
        nodes.append(node)

    materials = []
    for m in model.materials:
        entry = {"name": m["name"],
                 "pbrMetallicRoughness": {"baseColorFactor": [r6(c) for c in m["colour"]],
                                          "metallicFactor": 0.0, "roughnessFactor": 0.8}}
        if m["colour"][3] < 1.0:
            entry["alphaMode"] = "BLEND"
        if m["unlit"]:
            entry["extensions"] = {"KHR_materials_unlit": {}}
        if m["paint_group"] is not None:
            entry["extras"] = {"paint_group": m["paint_group"]}
        materials.append(entry)

    while len(binary) % 4:
        binary.append(0)
    doc = {"asset": {"version": "2.0", "generator": "Morning Route scripts/gen_assets.py"},
           "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": nodes,
           "meshes": meshes, "materials": materials, "accessors": accessors,
           "bufferViews": views, "buffers": [{"byteLength": len(binary)}]}
    if any(m["unlit"] for m in model.materials):
        doc["extensionsUsed"] = ["KHR_materials_unlit"]
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode("utf-8")
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + 8 + len(binary)
    out = struct.pack("<4sII", b"glTF", 2, total)
    out += struct.pack("<I4s", len(text), b"JSON") + text
    out += struct.pack("<I4s", len(binary), b"BIN\x00") + bytes(binary)
    with open(path, "wb") as f:
        f.write(out)
    return len(out)
