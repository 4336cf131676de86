#!/usr/bin/env python3
"""Writes assets/textures/ui_atlas.png, the UI's small atlas (32x16 pixels, RGBA):

  x 0..15   "Panel": a nine-slice frame, 4 pixels of dark blue border round a pale blue middle
  x 16..31  "IconCoin": a gold coin with a darker rim on a transparent ground

Run it from the source tree after changing the drawing: tools/make_ui_atlas.py
"""
import os
import pngfile

WIDTH, HEIGHT = 32, 16
BORDER = (30, 40, 90, 255)
MIDDLE = (200, 210, 240, 255)
GOLD = (250, 200, 40, 255)
RIM = (170, 120, 20, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    if x < 16:
        inside = 4 <= x < 12 and 4 <= y < 12
        return MIDDLE if inside else BORDER
    dx, dy = x - 23.5, y - 7.5
    d2 = dx * dx + dy * dy
    if d2 <= 5.0 ** 2:
        return GOLD
    if d2 <= 7.0 ** 2:
        return RIM
    return CLEAR


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures", "ui_atlas.png")
    pngfile.write_rgba(out, WIDTH, HEIGHT, pixel)


if __name__ == "__main__":
    main()
