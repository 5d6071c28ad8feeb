#!/usr/bin/env python3
"""Builds the asset meshes that grammars insert with Model, as OBJ files.

    python3 assets/make_assets.py [OUTPUT_DIR]

Writes window.obj, archwindow.obj, door.obj, shopfront.obj, balcony.obj,
cornice.obj, chimney.obj and dormer.obj, and parts.mtl, which they share,
into OUTPUT_DIR, by default the folder of this script. Only the Python
standard library is used; the same files come out on every machine.

Every asset is in metres with +y up and its front towards +z; the wall it
stands on is the plane z = 0, so the lowest z of the asset lies on it. Each
piece is a closed solid whose faces are counter-clockwise seen from outside.
The materials name the images in textures/ (made by textures/make_textures.py):
panels that show one picture (window.bmp, door.bmp) take the whole image once,
the others repeat their image once a metre.
"""

import math
import os
import sys

# Material name -> texture image, and whether the image is stretched once
# over a face (a picture) or repeated once a metre (a surface).
MATERIALS = {
    "glass": ("window.bmp", True),
    "panel": ("door.bmp", True),
    "stone": ("stone.bmp", False),
    "plaster": ("plaster.bmp", False),
    "brick": ("brick.bmp", False),
    "roof": ("roof.bmp", False),
}


class Mesh:
    """Faces grouped by material; each face a list of (position, uv) with one normal."""

    def __init__(self):
        self.faces = []  # (material, normal, [(x, y, z)], [(u, v)])

    def solid(self, faces):
        """A convex solid from (material, corners) faces: each face is turned to
        face away from the solid's centre, so it is counter-clockwise from outside."""
        points = [p for _, corners in faces for p in corners]
        centre = [sum(p[k] for p in points) / len(points) for k in range(3)]
        for material, corners in faces:
            mid = [sum(p[k] for p in corners) / len(corners) for k in range(3)]
            n = normal_of(corners)
            if sum(n[k] * (mid[k] - centre[k]) for k in range(3)) < 0:
                corners = list(reversed(corners))
            self.face(material, corners)

    def face(self, material, corners):
        """A planar convex face, corners counter-clockwise seen from outside."""
        n = normal_of(corners)
        picture = MATERIALS[material][1]
        # Planar coordinates on the face: along its two axes other than the normal's.
        axis = max(range(3), key=lambda k: abs(n[k]))
        s_axis, t_axis = {0: (2, 1), 1: (0, 2), 2: (0, 1)}[axis]
        sign = 1 if n[axis] > 0 else -1
        if axis == 0:
            sign = -sign  # keep images upright and unmirrored on x faces
        s = [sign * p[s_axis] for p in corners]
        t = [p[t_axis] for p in corners]
        if axis == 1:
            t = [-sign * p[t_axis] for p in corners]
        if picture:
            s0, s1, t0, t1 = min(s), max(s), min(t), max(t)
            s = [(x - s0) / (s1 - s0) for x in s]
            t = [(y - t0) / (t1 - t0) for y in t]
        self.faces.append((material, n, list(corners), list(zip(s, t))))

    def box(self, material, x0, y0, z0, x1, y1, z1, front=None):
        """An axis-aligned box; `front` gives its +z face another material."""
        p = [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
        # Corners by bits: x 1, y 2, z 4.
        quads = [
            (0, 2, 3, 1),  # back, -z
            (4, 5, 7, 6),  # front, +z
            (0, 1, 5, 4),  # bottom
            (2, 6, 7, 3),  # top
            (0, 4, 6, 2),  # left
            (1, 3, 7, 5),  # right
        ]
        self.solid([(front if (i == 1 and front) else material, [p[k] for k in q])
                    for i, q in enumerate(quads)])

    def prism(self, material, outline, z0, z1, front=None):
        """A convex outline in the xy plane extruded from z0 to z1."""
        n = len(outline)
        back = [(x, y, z0) for x, y in outline]
        top = [(x, y, z1) for x, y in outline]
        faces = [(front or material, top), (material, back)]
        faces += [(material, [back[i], back[(i + 1) % n], top[(i + 1) % n], top[i]]) for i in range(n)]
        self.solid(faces)

    def extrude_x(self, material, profile, x0, x1):
        """A convex outline of (z, y) points extruded along x from x0 to x1."""
        n = len(profile)
        left = [(x0, y, z) for z, y in profile]
        right = [(x1, y, z) for z, y in profile]
        faces = [(material, right), (material, left)]
        faces += [(material, [left[i], left[(i + 1) % n], right[(i + 1) % n], right[i]]) for i in range(n)]
        self.solid(faces)

    def write(self, path):
        lines = ["# Made by assets/make_assets.py", "mtllib parts.mtl"]
        positions, uvs, normals, faces = [], [], [], []
        by_material = {}
        for material, normal, corners, coords in self.faces:
            by_material.setdefault(material, []).append((normal, corners, coords))
        for material in sorted(by_material):
            faces.append("usemtl " + material)
            for normal, corners, coords in by_material[material]:
                normals.append(normal)
                refs = []
                for p, t in zip(corners, coords):
                    positions.append(p)
                    uvs.append(t)
                    refs.append("%d/%d/%d" % (len(positions), len(uvs), len(normals)))
                faces.append("f " + " ".join(refs))
        lines += ["v %s" % " ".join(number(x) for x in p) for p in positions]
        lines += ["vt %s" % " ".join(number(x) for x in t) for t in uvs]
        lines += ["vn %s" % " ".join(number(x) for x in n) for n in normals]
        lines += faces
        with open(path, "w") as out:
            out.write("\n".join(lines) + "\n")


def normal_of(corners):
    """The unit normal of a planar polygon (Newell's method), by its winding."""
    n = [0.0, 0.0, 0.0]
    for i, a in enumerate(corners):
        b = corners[(i + 1) % len(corners)]
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    length = math.sqrt(sum(x * x for x in n))
    return [x / length for x in n]


def number(x):
    text = "%.5f" % x
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def frame(mesh, width, height, bar, depth, material="stone"):
    """Four bars around an opening of the full width and height."""
    mesh.box(material, 0, 0, 0, bar, height, depth)
    mesh.box(material, width - bar, 0, 0, width, height, depth)
    mesh.box(material, bar, 0, 0, width - bar, bar, depth)
    mesh.box(material, bar, height - bar, 0, width - bar, height, depth)


def window():
    """A window 1.2 by 1.5 with a frame, a recessed pane and a sill."""
    m = Mesh()
    w, h = 1.2, 1.5
    frame(m, w, h, 0.1, 0.12)
    m.box("plaster", 0.1, 0.1, 0, w - 0.1, h - 0.1, 0.04, front="glass")
    m.box("stone", -0.08, -0.08, 0, w + 0.08, 0.0, 0.2)  # sill
    return m


def arch_window():
    """A window 1.2 wide with a round top, 2.1 high, with its sill."""
    m = Mesh()
    w, bar, springing = 1.2, 0.1, 1.5
    r_out, r_in = w / 2, w / 2 - bar
    cx = w / 2
    m.box("stone", 0, 0, 0, bar, springing, 0.12)
    m.box("stone", w - bar, 0, 0, w, springing, 0.12)
    m.box("stone", bar, 0, 0, w - bar, bar, 0.12)
    steps = 12
    for i in range(steps):  # the arch as wedges, each a closed prism
        a0, a1 = math.pi * i / steps, math.pi * (i + 1) / steps
        outline = [
            (cx + r_in * math.cos(a1), springing + r_in * math.sin(a1)),
            (cx + r_in * math.cos(a0), springing + r_in * math.sin(a0)),
            (cx + r_out * math.cos(a0), springing + r_out * math.sin(a0)),
            (cx + r_out * math.cos(a1), springing + r_out * math.sin(a1)),
        ]
        m.prism("stone", outline, 0, 0.12)
    pane = [(bar, bar), (w - bar, bar), (w - bar, springing)]
    pane += [(cx + r_in * math.cos(math.pi * i / steps), springing + r_in * math.sin(math.pi * i / steps))
             for i in range(1, steps)]
    pane += [(bar, springing)]
    m.prism("plaster", pane, 0, 0.04, front="glass")
    m.box("stone", -0.08, -0.08, 0, w + 0.08, 0.0, 0.2)
    return m


def door():
    """A door 1.1 by 2.3 in a frame, with a step before it."""
    m = Mesh()
    w, h = 1.1, 2.3
    m.box("stone", 0, 0.18, 0, 0.1, h, 0.14)
    m.box("stone", w - 0.1, 0.18, 0, w, h, 0.14)
    m.box("stone", -0.05, h, 0, w + 0.05, h + 0.15, 0.18)  # lintel
    m.box("plaster", 0.1, 0.18, 0, w - 0.1, h, 0.05, front="panel")
    m.box("stone", -0.1, 0, 0, w + 0.1, 0.18, 0.4)  # step
    return m


def shop_front():
    """A shop front 4 by 3: a fascia board, a display window on a riser, a door."""
    m = Mesh()
    w, h = 4.0, 3.0
    m.box("plaster", 0, 2.5, 0, w, h, 0.2)  # fascia
    m.box("stone", 0, 2.4, 0, w, 2.5, 0.25)  # its ledge
    m.box("stone", 0, 0, 0, 0.15, 2.4, 0.15)
    m.box("stone", w - 0.15, 0, 0, w, 2.4, 0.15)
    m.box("stone", 2.85, 0, 0, 3.0, 2.4, 0.15)  # mullion by the door
    m.box("brick", 0.15, 0, 0, 2.85, 0.5, 0.12)  # riser
    m.box("plaster", 0.15, 0.5, 0, 2.85, 2.4, 0.03, front="glass")
    m.box("plaster", 3.0, 0, 0, w - 0.15, 2.4, 0.03, front="panel")
    return m


def balcony():
    """A balcony 3 wide and 1 deep: a slab on brackets, posts and rails."""
    m = Mesh()
    w, d = 3.0, 1.0
    m.box("stone", 0, 0, 0, w, 0.15, d)  # slab
    for x in (0.2, w - 0.35):
        m.extrude_x("stone", [(0, -0.4), (0.6, 0), (0, 0)], x, x + 0.15)  # bracket under it
    rail_y = 1.05
    posts = [i * (w - 0.05) / 10 for i in range(11)]
    for x in posts:
        m.box("stone", x, 0.15, d - 0.05, x + 0.05, rail_y, d)
    for z in (0.05, 0.5):
        m.box("stone", 0, 0.15, z, 0.05, rail_y, z + 0.05)
        m.box("stone", w - 0.05, 0.15, z, w, rail_y, z + 0.05)
    m.box("stone", 0, rail_y, d - 0.07, w, rail_y + 0.06, d)  # top rail, front
    m.box("stone", 0, rail_y, 0, 0.07, rail_y + 0.06, d - 0.07)  # and sides
    m.box("stone", w - 0.07, rail_y, 0, w, rail_y + 0.06, d - 0.07)
    return m


def cornice():
    """A cornice 2 long (it is stretched along a wall), stepping out as it rises."""
    m = Mesh()
    profile = [(0, 0), (0.1, 0), (0.1, 0.15), (0, 0.15)]
    m.extrude_x("stone", [(z, y) for z, y in profile], 0, 2)
    m.extrude_x("stone", [(0, 0.15), (0.22, 0.15), (0.22, 0.3), (0, 0.3)], 0, 2)
    m.extrude_x("stone", [(0, 0.3), (0.22, 0.3), (0.35, 0.45), (0, 0.45)], 0, 2)
    m.extrude_x("stone", [(0, 0.45), (0.35, 0.45), (0.35, 0.55), (0, 0.55)], 0, 2)
    return m


def chimney():
    """A chimney 0.7 by 0.5, 1.6 high, with a capping slab and two pots."""
    m = Mesh()
    m.box("brick", 0, 0, 0, 0.7, 1.4, 0.5)
    m.box("stone", -0.06, 1.4, -0.06, 0.76, 1.5, 0.56)
    for x in (0.12, 0.43):
        m.box("roof", x, 1.5, 0.15, x + 0.15, 1.65, 0.35)
    return m


def dormer():
    """A dormer 1.6 wide, 1.8 high and 1.5 deep: walls, a window, a gable roof."""
    m = Mesh()
    w, wall, d = 1.6, 1.1, 1.5
    m.box("plaster", 0, 0, 0, 0.15, wall, d)
    m.box("plaster", w - 0.15, 0, 0, w, wall, d)
    m.box("plaster", 0.15, 0, 0, w - 0.15, 0.15, d)
    m.box("plaster", 0.15, 0.15, 0, w - 0.15, wall, d - 0.1, front="glass")
    m.prism("plaster", [(0, wall), (w, wall), (w / 2, wall + 0.5)], 0, d)  # gable
    ridge = wall + 0.7
    # Two roof slabs from the eaves to the ridge, along z.
    m.prism("roof", [(-0.1, wall - 0.05), (0, wall - 0.12), (w / 2, ridge - 0.12), (w / 2, ridge)], 0, d + 0.1)
    m.prism("roof", [(w, wall - 0.12), (w + 0.1, wall - 0.05), (w / 2, ridge), (w / 2, ridge - 0.12)], 0, d + 0.1)
    return m


ASSETS = {
    "window.obj": window,
    "archwindow.obj": arch_window,
    "door.obj": door,
    "shopfront.obj": shop_front,
    "balcony.obj": balcony,
    "cornice.obj": cornice,
    "chimney.obj": chimney,
    "dormer.obj": dormer,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "parts.mtl"), "w") as mtl:
        mtl.write("# Made by assets/make_assets.py\n")
        for name, (image, _) in sorted(MATERIALS.items()):
            mtl.write("\nnewmtl %s\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\nmap_Kd %s\n" % (name, image))
    for name, make in ASSETS.items():
        make().write(os.path.join(folder, name))


if __name__ == "__main__":
    main()
