#!/usr/bin/env python3
"""Draws the pictures and sounds of the title, roulette, ending and operator scenes
into scenes/assets/{title,roulette,ending}/ (standard library only: zlib + struct).
Run from the repository root: python3 tools/make_scene_assets_title.py"""
import math
import os
import struct

from scene_png import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "assets")


def png(path, w, h, pixel):
    write_png(path, w, h, pixel)


def disc(cx, cy, r, x, y):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def logo(x, y):
    # A pale moon behind a dripping red eye on black.
    if disc(32, 26, 12, x, y) and not disc(36, 24, 10, x, y):
        return (220, 210, 190, 255)
    if abs(y - 44) <= 5 - abs(x - 32) / 5 and abs(x - 32) < 24:
        if disc(32, 44, 4, x, y):
            return (20, 0, 0, 255)
        return (170, 10, 10, 255)
    if x in (20, 27, 38, 45) and 49 <= y <= 49 + (x % 7) + 3:
        return (140, 0, 0, 255)
    return (8, 4, 6, 255)


def moon(x, y):
    # A pale full moon, its edge softened, with three grey craters; clear around it.
    d = math.hypot(x + 0.5 - 32, y + 0.5 - 32)
    if d > 30:
        return (0, 0, 0, 0)
    alpha = int(255 * min(1.0, 30 - d))
    shade = 1.0 - 0.25 * (x + y) / 128.0
    for cx, cy, r in ((24, 22, 6), (40, 36, 8), (27, 44, 4)):
        if disc(cx, cy, r, x, y):
            shade *= 0.82
    return (int(232 * shade), int(224 * shade), int(204 * shade), alpha)


def heart(on):
    def p(x, y):
        u, v = (x - 16) / 13.0, (14 - y) / 13.0
        inside = (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
        if inside:
            return (200, 20, 30, 255) if on else (60, 60, 60, 255)
        return (0, 0, 0, 0)
    return p


def item(n, ground=(25, 15, 20), frame=(120, 100, 90)):
    # n skulls' worth of lives: n red drops on a dark tile.
    def p(x, y):
        if x < 3 or y < 3 or x > 44 or y > 44:
            return frame + (255,)
        for k in range(n):
            cx = 12 + k * 12 if n > 1 else 24
            if disc(cx, 28, 5, x, y) or (abs(x - cx) <= (y - 14) / 3 and 14 <= y < 28):
                return (190, 15, 20, 255)
        return ground + (255,)
    return p


def arrow(x, y):
    # Points down at the slot under it.
    return (230, 230, 230, 255) if abs(x - 12) <= (23 - y) / 2 else (0, 0, 0, 0)


def ending(x, y):
    # A door left ajar: a thin band of light on black.
    if 26 <= x <= 30 and 8 <= y <= 56:
        return (240, 220, 160, 255)
    if 31 <= x <= 44 and 8 <= y <= 56:
        return (30, 20, 18, 255)
    return (6, 6, 8, 255)


def gif(path):
    # Two 16 x 16 frames (a blinking eye), global palette of 4 colours, LZW minimum code size 2.
    pal = bytes([8, 4, 6, 170, 10, 10, 220, 210, 190, 20, 0, 0])

    def frame(open_eye):
        px = []
        for y in range(16):
            for x in range(16):
                if open_eye and (x - 8) ** 2 + (y - 8) ** 2 <= 36:
                    px.append(3 if (x - 8) ** 2 + (y - 8) ** 2 <= 4 else 1)
                elif not open_eye and y == 8 and 2 <= x <= 13:
                    px.append(1)
                else:
                    px.append(0)
        return lzw(px)

    out = b"GIF89a" + struct.pack("<HHBBB", 16, 16, 0x81, 0, 0) + pal
    out += b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for open_eye in (True, False):
        out += b"!\xf9\x04\x00" + struct.pack("<H", 50) + b"\x00\x00"
        out += b"," + struct.pack("<HHHHB", 0, 0, 16, 16, 0)
        data = frame(open_eye)
        out += b"\x02"
        for i in range(0, len(data), 255):
            blk = data[i:i + 255]
            out += bytes([len(blk)]) + blk
        out += b"\x00"
    out += b";"
    with open(path, "wb") as f:
        f.write(out)


def lzw(px):
    # Uncompressed-style LZW: a clear code before every code-table growth keeps the code size at 3 bits.
    clear, end = 4, 5
    bits, acc, nbits = bytearray(), 0, 0

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += 3
        while nbits >= 8:
            bits.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    for i, p in enumerate(px):
        if i % 2 == 0:
            put(clear)
        put(p)
    put(end)
    if nbits:
        bits.append(acc & 0xFF)
    return bytes(bits)


def wav(path, seconds, freq):
    rate = 8000
    n = int(rate * seconds)
    samples = bytearray()
    for i in range(n):
        t = i / rate
        env = math.exp(-3 * t)
        v = env * (math.sin(2 * math.pi * freq * t) + 0.5 * math.sin(2 * math.pi * freq * 1.06 * t))
        samples.append(int(128 + 40 * v) & 0xFF)
    hdr = b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8)
    with open(path, "wb") as f:
        f.write(hdr + b"data" + struct.pack("<I", n) + samples)


def main():
    t = os.path.join(ROOT, "title")
    r = os.path.join(ROOT, "roulette")
    e = os.path.join(ROOT, "ending")
    png(os.path.join(t, "logo.png"), 64, 64, logo)
    png(os.path.join(t, "moon.png"), 64, 64, moon)
    os.makedirs(t, exist_ok=True)
    gif(os.path.join(t, "logo.gif"))
    wav(os.path.join(t, "title.wav"), 0.6, 110)
    png(os.path.join(r, "heart.png"), 32, 28, heart(True))
    png(os.path.join(r, "heart_empty.png"), 32, 28, heart(False))
    # Items of the same worth differ by their tile and frame, so every picture on the wheel is
    # told apart at a glance (and the result, found by picture, is never ambiguous).
    grounds = [(25, 15, 20), (20, 25, 45), (45, 35, 10), (10, 40, 30), (45, 15, 45), (60, 60, 60)]
    frames = [(120, 100, 90), (90, 110, 170), (200, 170, 60), (70, 160, 110), (170, 80, 170), (220, 220, 220)]
    for i, n in enumerate([1, 2, 3, 1, 2, 3]):
        png(os.path.join(r, "item%d.png" % i), 48, 48, item(n, grounds[i], frames[i]))
    png(os.path.join(r, "arrow.png"), 24, 24, arrow)
    png(os.path.join(e, "door.png"), 64, 64, ending)


if __name__ == "__main__":
    main()
