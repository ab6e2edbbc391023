#!/usr/bin/env python3
"""Draws the pictures of the navigation and camera scenes (00.GPS, 00.AR, 00.QR)
into scenes/assets/nav/. Standard library only: each picture is a small RGBA PNG
drawn pixel by pixel. Run from the repository root: python3 tools/make_scene_assets_nav.py"""
import math
import os

from scene_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "assets", "nav")


def png(path, w, h, pixel):
    write_png(path, w, h, pixel)


def ghost(scale_eyes=1.0, tint=(235, 235, 240)):
    """A sheet ghost: round head, wavy hem, two dark eyes and an open mouth."""
    w, h = 96, 128

    def pixel(x, y):
        cx = w / 2
        head = (x - cx) ** 2 + (y - 44) ** 2 <= 36 ** 2
        body = abs(x - cx) <= 36 and 44 <= y <= 108 + 8 * math.sin(x / 6.0)
        if not (head or body):
            return (0, 0, 0, 0)
        for ex in (cx - 14, cx + 14):
            if ((x - ex) / (6 * scale_eyes)) ** 2 + ((y - 40) / (9 * scale_eyes)) ** 2 <= 1:
                return (10, 0, 0, 255)
        if ((x - cx) / 8) ** 2 + ((y - 66) / (12 * scale_eyes)) ** 2 <= 1:
            return (40, 0, 0, 255)
        shade = int(20 * (y / h))
        return (tint[0] - shade, tint[1] - shade, tint[2] - shade, 215)

    return w, h, pixel


def place_unknown():
    """The place picture before (or without) the download: a dark photo frame with a question mark."""
    w, h = 160, 120

    def pixel(x, y):
        if x < 4 or y < 4 or x >= w - 4 or y >= h - 4:
            return (120, 20, 20, 255)
        d = math.hypot(x - 80, y - 48)
        if 16 <= d <= 24 and not (y > 48 and x < 80):
            return (200, 200, 200, 255)
        if 76 <= x <= 84 and 60 <= y <= 78:
            return (200, 200, 200, 255)
        if math.hypot(x - 80, y - 92) <= 5:
            return (200, 200, 200, 255)
        n = (x * 7 + y * 13) % 17
        return (18 + n, 16 + n, 20 + n, 255)

    return w, h, pixel


def torch(on):
    """The torch button: a lamp head with rays when lit."""
    w = h = 64

    def pixel(x, y):
        d = math.hypot(x - 32, y - 26)
        if d <= 12:
            return (255, 230, 120, 255) if on else (90, 90, 90, 255)
        if 26 <= x <= 38 and 36 <= y <= 58:
            return (60, 60, 60, 255)
        if on and 16 <= d <= 24 and (int(math.degrees(math.atan2(y - 26, x - 32))) // 30) % 2 == 0 and y < 36:
            return (255, 240, 160, 200)
        return (0, 0, 0, 0)

    return w, h, pixel


def qr_frame():
    """The aiming frame of the QR camera: four red corners on a clear square."""
    w = h = 128

    def pixel(x, y):
        near_x = x < 24 or x >= w - 24
        near_y = y < 24 or y >= h - 24
        edge = x < 5 or y < 5 or x >= w - 5 or y >= h - 5
        if near_x and near_y and edge:
            return (200, 30, 30, 255)
        return (0, 0, 0, 0)

    return w, h, pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {
        "ghost.png": ghost(),
        "ghost_near.png": ghost(1.3, (225, 215, 215)),
        "ghost_close.png": ghost(1.7, (215, 190, 190)),
        "place_unknown.png": place_unknown(),
        "torch_off.png": torch(False),
        "torch_on.png": torch(True),
        "qr_frame.png": qr_frame(),
    }
    for name, (w, h, pixel) in pictures.items():
        png(os.path.join(OUT, name), w, h, pixel)


if __name__ == "__main__":
    main()
