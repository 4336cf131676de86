#!/usr/bin/env python3
"""Writes assets/textures/hud_atlas.png, the HUD's atlas (320x96 pixels, RGBA, white shapes on a
transparent ground, tinted by each Image's colour), one 64-pixel column per sprite:

  x   0..63   "HudFinger": a pointing finger over a fist (64x96), the tutorial hand
  x  64..127  "HudPause": two rounded bars (64x64, top of the column)
  x 128..191  "HudRounded": a rounded square for nine-slice panels and buttons (64x64, border 20)
  x 192..255  "HudDisc": a filled circle (64x64)
  x 256..319  "HudRing": a circle's outline, 5 pixels wide (64x64)

assets/sprites/hud.json gives the regions (counted from the bottom-left). Run it from the source
tree after changing the drawing: tools/make_hud_atlas.py
"""
import math
import os
import pngfile

WIDTH, HEIGHT = 320, 96
OUTLINE = (40, 44, 60)


def capsule(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


def rounded_box(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def cover(d):
    return max(0.0, min(1.0, 0.5 - d))


def finger(x, y):
    """Distance to the hand's outline, and to its inside (white with a dark rim)."""
    shapes = [capsule(x, y, 30, 14, 30, 52, 9.5),    # the pointing finger
              rounded_box(x, y, 13, 44, 53, 90, 13),   # the fist
              capsule(x, y, 14, 60, 6, 48, 7)]         # the thumb
    d = min(shapes)
    return d


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    column, lx = divmod(x, 64)
    lx += 0.5
    if column == 0:
        d = finger(lx, py)
        rim = cover(d)
        inside = cover(d + 3.5)
        if rim <= 0:
            return (0, 0, 0, 0)
        r, g, b = (round(OUTLINE[i] + (255 - OUTLINE[i]) * inside) for i in range(3))
        return (r, g, b, round(255 * rim))
    if py > 64:
        return (0, 0, 0, 0)
    if column == 1:
        d = min(rounded_box(lx, py, 14, 10, 27, 54, 4), rounded_box(lx, py, 37, 10, 50, 54, 4))
    elif column == 2:
        d = rounded_box(lx, py, 2, 2, 62, 62, 20)
    elif column == 3:
        d = math.hypot(lx - 32, py - 32) - 30
    else:
        d = abs(math.hypot(lx - 32, py - 32) - 27) - 2.5
    return (255, 255, 255, round(255 * cover(d)))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures", "hud_atlas.png")
    pngfile.write_rgba(out, WIDTH, HEIGHT, pixel)


if __name__ == "__main__":
    main()
