#!/usr/bin/env python3
"""Draws the building textures as 24-bit BMP files, procedurally and reproducibly.

    python3 textures/make_textures.py [OUTPUT_DIR]

Writes brick.bmp, door.bmp, window.bmp, roof.bmp, plaster.bmp and stone.bmp
(256 by 256) into OUTPUT_DIR, by default the folder of this script. Only the
Python standard library is used, and every random value comes from a fixed
hash, so the same files come out on every machine.

Brick, roof, plaster and stone tile seamlessly: the renderer repeats them
across whole walls (GL_REPEAT), so every pattern period divides the size and
the noise lattices wrap. Door and window are single pictures drawn once per
face.
"""

import math
import os
import struct
import sys

SIZE = 256


def hash01(*values):
    """A deterministic value in [0, 1) for a tuple of integers."""
    h = 2166136261
    for v in values:
        h ^= v & 0xFFFFFFFF
        h = (h * 16777619) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 0x5BD1E995) & 0xFFFFFFFF
        h ^= h >> 15
    return h / 4294967296.0


def value_noise(x, y, period, seed):
    """Smooth lattice noise in [0, 1) that repeats every `period` lattice cells."""
    x0, y0 = math.floor(x), math.floor(y)
    fx, fy = x - x0, y - y0
    fx = fx * fx * (3 - 2 * fx)
    fy = fy * fy * (3 - 2 * fy)

    def corner(i, j):
        return hash01(seed, (x0 + i) % period, (y0 + j) % period)

    top = corner(0, 0) * (1 - fx) + corner(1, 0) * fx
    bottom = corner(0, 1) * (1 - fx) + corner(1, 1) * fx
    return top * (1 - fy) + bottom * fy


def fractal_noise(px, py, cells, seed, octaves=4):
    """Octaves of value noise over the image; `cells` lattice cells across it."""
    total, weight, norm = 0.0, 1.0, 0.0
    for octave in range(octaves):
        n = cells << octave
        total += weight * value_noise(px * n / SIZE, py * n / SIZE, n, seed + octave)
        norm += weight
        weight *= 0.5
    return total / norm


def grain(px, py, seed):
    """Per-pixel white noise in [-0.5, 0.5)."""
    return hash01(seed, px, py) - 0.5


def clamp(v):
    return max(0, min(255, int(round(v))))


def shade(color, factor, offset=0.0):
    return tuple(c * factor + offset for c in color)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Image:
    def __init__(self, size=SIZE):
        self.size = size
        self.pixels = [[(0, 0, 0)] * size for _ in range(size)]  # rows from the top

    def set(self, x, y, color):
        self.pixels[y][x] = color

    def fill(self, painter):
        for y in range(self.size):
            row = self.pixels[y]
            for x in range(self.size):
                row[x] = painter(x, y)

    def save_bmp(self, path):
        """24-bit BMP: BGR bytes, bottom row first, rows padded to 4 bytes."""
        n = self.size
        row_bytes = (n * 3 + 3) & ~3
        data = bytearray()
        for y in range(n - 1, -1, -1):
            for r, g, b in self.pixels[y]:
                data += bytes((clamp(b), clamp(g), clamp(r)))
            data += b"\0" * (row_bytes - n * 3)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, n, n, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def brick(x, y):
    """Running bond: 16 courses of 4 bricks, every other course shifted by half a brick."""
    course_h, brick_w, mortar = 16, 64, 3
    course = y // course_h
    shift = (brick_w // 2) * (course % 2)
    bx = (x + shift) % SIZE
    index = bx // brick_w
    in_x, in_y = bx % brick_w, y % course_h
    mortar_color = (178, 172, 160)
    if in_y < mortar or in_x < mortar:
        return shade(mortar_color, 1.0, 24 * grain(x, y, 1))
    # Each brick its own tone of red-brown, darker towards its edges, speckled.
    tone = hash01(7, course, index)
    base = mix((150, 62, 42), (118, 48, 36), tone)
    base = mix(base, (170, 98, 70), 0.35 * hash01(8, course, index))
    edge = min(in_x - mortar, brick_w - 1 - in_x, in_y - mortar, course_h - 1 - in_y)
    edge_factor = 0.82 + 0.18 * min(1.0, edge / 2.0)
    texture = 0.85 + 0.3 * fractal_noise(x, y, 16, 20, 3)
    return shade(base, edge_factor * texture, 28 * grain(x, y, 2))


def plaster(x, y):
    """Warm off-white render with soft blotches and a fine sand grain."""
    blotch = fractal_noise(x, y, 4, 40, 4)
    base = mix((214, 204, 182), (236, 228, 210), blotch)
    return shade(base, 1.0, 14 * grain(x, y, 3))


STONE_COURSES = [0, 40, 72, 120, 152, 200, 232, 256]  # course boundaries; 256 wraps to 0
STONE_JOINT = 3


def stone_block_ends(row):
    """Left ends of the blocks of one course, 44 to 84 pixels apart, wrapping across x."""
    start = int(hash01(50, row) * 48)
    ends, pos = [], start
    while True:
        ends.append(pos % SIZE)
        width = 44 + int(hash01(51, row, pos) * 40)
        if pos + width > start + SIZE - 44:
            return sorted(ends)
        pos += width


STONE_ENDS = [stone_block_ends(row) for row in range(len(STONE_COURSES) - 1)]


def stone(x, y):
    """Coursed ashlar: rows of differing height, blocks of differing length."""
    row = max(i for i in range(len(STONE_COURSES) - 1) if STONE_COURSES[i] <= y)
    top, bottom = STONE_COURSES[row], STONE_COURSES[row + 1]
    ends = STONE_ENDS[row]
    if y - top < STONE_JOINT or any(0 <= (x - e) % SIZE < STONE_JOINT for e in ends):
        return shade((92, 88, 82), 1.0, 20 * grain(x, y, 4))
    # The pieces left of the first end and right of the last are one block across the seam.
    block = sum(1 for e in ends if e <= x) % len(ends)
    tone = hash01(52, row, block)
    base = mix((150, 146, 138), (186, 180, 166), tone)
    # Light catches the upper edge of each block; the lower edge is in shadow.
    dist_top, dist_bottom = y - top - STONE_JOINT, bottom - 1 - y
    relief = 1.0 + (0.12 if dist_top < 2 else 0.0) - (0.15 if dist_bottom < 2 else 0.0)
    surface = 0.8 + 0.4 * fractal_noise(x, y, 8, 53, 4)
    return shade(base, relief * surface, 22 * grain(x, y, 5))


def roof(x, y):
    """Clay tiles in 8 rows of 8, alternate rows shifted, each tile rounded at its lower edge."""
    row_h, tile_w = 32, 32
    row = y // row_h
    shift = (tile_w // 2) * (row % 2)
    tx = (x + shift) % SIZE
    index = tx // tile_w
    u = (tx % tile_w + 0.5) / tile_w  # 0..1 across the tile
    v = (y % row_h + 0.5) / row_h     # 0 at the top of the row, 1 at its lower edge
    # The visible lower edge of a tile is a round arc; beneath it lies the row below.
    arc = 1.0 - 0.22 * (1.0 - math.sqrt(max(0.0, 1.0 - (2 * u - 1) ** 2)))
    tone = hash01(60, row % (SIZE // row_h), index)
    base = mix((168, 72, 44), (196, 102, 58), tone)
    if v > arc:
        # Gap under the tile edge: the shadowed tile of the next row.
        return shade(base, 0.35, 8 * grain(x, y, 6))
    # Curved tile: darker at its sides, lighter along its ridge, shaded under the row above.
    curve = 0.78 + 0.22 * math.sin(math.pi * u)
    overlap = 0.75 + 0.25 * min(1.0, v * 4)
    surface = 0.9 + 0.2 * fractal_noise(x, y, 16, 61, 3)
    return shade(base, curve * overlap * surface, 16 * grain(x, y, 7))


def door(x, y):
    """Wooden plank door in a dark frame, two raised panels, a brass knob and hinges."""
    frame = 14
    wood = (122, 74, 40)
    if x < frame or x >= SIZE - frame or y < frame:
        bevel = 0.7 + 0.1 * (fractal_noise(x, y, 8, 70, 3))
        return shade((70, 44, 26), bevel, 10 * grain(x, y, 8))
    # Vertical planks with grain lines running along them.
    plank_w = 38
    px = x - frame
    plank = px // plank_w
    in_plank = px % plank_w
    grain_wave = math.sin((x * 0.9 + 6 * value_noise(x / 16, y / 64, 64, 71 + plank)) * 1.3)
    tone = 0.85 + 0.15 * hash01(72, plank)
    color = shade(wood, tone * (0.9 + 0.08 * grain_wave), 10 * grain(x, y, 9))
    if in_plank < 2:
        color = shade(color, 0.55)
    # Two panels with a bevelled rim.
    for top, bottom in ((40, 118), (138, 236)):
        left, right = 40, SIZE - 40
        if left <= x < right and top <= y < bottom:
            d = min(x - left, right - 1 - x, y - top, bottom - 1 - y)
            if d < 5:
                light = 1.25 if (x - left < 5 or y - top < 5) else 0.7
                color = shade(color, light)
            else:
                color = shade(color, 0.95)
    # Hinges on the left, a knob on the right.
    if frame + 4 <= x < frame + 40 and any(h <= y < h + 10 for h in (36, 220)):
        color = shade((58, 58, 62), 1.0, 12 * grain(x, y, 10))
    kx, ky, kr = SIZE - 52, 132, 9
    d = math.hypot(x - kx, y - ky)
    if d < kr:
        highlight = max(0.0, 1.0 - math.hypot(x - kx + 3, y - ky + 3) / kr)
        color = mix((150, 118, 40), (250, 226, 140), highlight)
    elif d < kr + 2:
        color = shade(color, 0.5)
    return color


def window(x, y):
    """Four-pane sash window: painted frame and cross, blue glass with a reflection, a stone sill."""
    sill = 22
    frame = 20
    bar = 8
    if y >= SIZE - sill:
        return shade((196, 190, 178), 0.9 if y < SIZE - sill + 4 else 1.0, 16 * grain(x, y, 11))
    paint = (232, 232, 226)
    mid = SIZE // 2
    in_frame = x < frame or x >= SIZE - frame or y < frame or y >= SIZE - sill - frame
    in_bar = abs(x - mid + 0.5) < bar / 2 or abs(y - (SIZE - sill) // 2 + 0.5) < bar / 2
    if in_frame or in_bar:
        # Thin shadow lines where frame meets glass give depth.
        return shade(paint, 0.96, 8 * grain(x, y, 12))
    # Glass: sky-blue, darker below, with a soft diagonal reflection band.
    t = y / (SIZE - sill)
    glass = mix((120, 160, 200), (40, 62, 92), t)
    band = (x + y) % 180
    glow = math.exp(-((band - 60) / 14.0) ** 2) + 0.5 * math.exp(-((band - 92) / 6.0) ** 2)
    glass = mix(glass, (220, 236, 250), 0.45 * glow)
    # Shadow cast by the frame onto the glass along its top and left.
    near_top = min(abs(y - frame), abs(y - ((SIZE - sill) // 2 + bar // 2)))
    near_left = min(abs(x - frame), abs(x - (mid + bar // 2)))
    if near_top < 4 or near_left < 4:
        glass = shade(glass, 0.75)
    return shade(glass, 1.0, 6 * grain(x, y, 13))


PAINTERS = {
    "brick.bmp": brick,
    "door.bmp": door,
    "window.bmp": window,
    "roof.bmp": roof,
    "plaster.bmp": plaster,
    "stone.bmp": stone,
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, painter in PAINTERS.items():
        image = Image()
        image.fill(painter)
        image.save_bmp(os.path.join(out_dir, name))
        print("Wrote", os.path.join(out_dir, name))


if __name__ == "__main__":
    main()
