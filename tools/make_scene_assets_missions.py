#!/usr/bin/env python3
"""Draws the small pictures and sounds of the mission scenes (03.Nonsense, 03.Spell,
03.Mugoonghwa) into scenes/assets/missions/. Standard library only, so it runs anywhere;
re-running it rewrites the same files byte for byte."""
import math
import os
import random
import wave

from scene_png import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "assets", "missions")


def png(name, w, h, pixel):
    write_png(os.path.join(OUT, name), w, h, pixel)


def heart(x, y):
    u, v = (x - 15.5) / 13.0, (15.0 - y) / 13.0
    inside = (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return (200, 20, 30, 255) if inside else (0, 0, 0, 0)


def disc(cx, cy, r, x, y):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def eye(x, y):
    if disc(24, 24, 6, x, y):
        return (10, 0, 0, 255)
    if disc(24, 24, 11, x, y):
        return (150, 10, 10, 255)
    if ((x - 24) / 22.0) ** 2 + ((y - 24) / 12.0) ** 2 <= 1:
        return (230, 225, 210, 255)
    return (0, 0, 0, 0)


def key(x, y):
    if disc(12, 24, 9, x, y) and not disc(12, 24, 4, x, y):
        return (190, 160, 60, 255)
    if 20 <= x <= 44 and 21 <= y <= 26:
        return (190, 160, 60, 255)
    if (34 <= x <= 37 or 40 <= x <= 43) and 26 < y <= 33:
        return (190, 160, 60, 255)
    return (0, 0, 0, 0)


def bottle(x, y):
    if 12 <= x <= 19 and 2 <= y <= 12:
        return (60, 30, 20, 255)
    if 6 <= x <= 25 and 12 < y <= 60:
        return (90, 20, 15, 255) if y > 30 else (120, 40, 30, 255)
    return (0, 0, 0, 0)


def ghost(x, y):
    body = disc(32, 26, 20, x, y) or (12 <= x <= 52 and 26 <= y <= 56 and (y < 50 or (x // 7) % 2 == 0))
    if not body:
        return (0, 0, 0, 0)
    if disc(24, 24, 4, x, y) or disc(40, 24, 4, x, y) or ((x - 32) / 6.0) ** 2 + ((y - 40) / 4.0) ** 2 <= 1:
        return (0, 0, 0, 255)
    return (235, 235, 240, 255)


def flat(r, g, b, a=255):
    return lambda x, y: (r, g, b, a)


def tab_cleared(x, y):
    # A red cross over a dark tab: the stage is done.
    if abs(x - y) <= 2 or abs((31 - x) - y) <= 2:
        return (200, 30, 30, 255)
    return (40, 40, 40, 255)


def vignette(x, y):
    d = math.hypot(x - 31.5, y - 31.5) / 45.0
    return (120, 0, 0, int(max(0.0, min(1.0, d)) * 200))


def lantern(lit):
    # An iron lantern: a ring on top, a frame with four panes, a wick inside. Unlit it
    # is the picture itself; lit, it is the glow added over it (black adds nothing).
    def p(x, y):
        c = 15.5
        glass = 8 <= x <= 23 and 10 <= y <= 25
        bars = x in (8, 15, 16, 23) or y in (10, 25)
        if lit:
            if glass and not bars:
                d = math.hypot(x - c, y - 19) / 9.0
                k = max(0.0, 1 - d)
                return (int(20 + 90 * k), int(90 + 130 * k), int(160 + 95 * k), 255)  # a blue flame, as the story says
            return (0, 0, 0, 255)
        if math.hypot(x - c, y - 4) <= 3.5 and math.hypot(x - c, y - 4) >= 1.8:
            return (60, 55, 50, 255)  # the ring
        if 6 <= x <= 25 and 7 <= y <= 9 or 6 <= x <= 25 and 26 <= y <= 28:
            return (55, 50, 45, 255)  # cap and base
        if glass:
            if bars:
                return (45, 40, 36, 255)
            if 15 <= x <= 16 and 18 <= y <= 22:
                return (200, 190, 170, 255)  # the cold wick
            return (28, 34, 38, 255)
        return (0, 0, 0, 0)
    return p


def wav(name, seconds, sample):
    rate = 8000
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(max(0, min(255, int(128 + 100 * sample(i / rate)))) for i in range(int(seconds * rate))))


def main():
    os.makedirs(OUT, exist_ok=True)
    png("heart.png", 32, 32, heart)
    png("eye.png", 48, 48, eye)
    png("key.png", 48, 48, key)
    png("bottle.png", 32, 64, bottle)
    png("ghost.png", 64, 64, ghost)
    png("vignette.png", 64, 64, vignette)
    png("tab.png", 32, 32, flat(40, 40, 40))
    png("tab_cleared.png", 32, 32, tab_cleared)
    png("lantern.png", 32, 32, lantern(False))
    png("lantern_lit.png", 32, 32, lantern(True))
    png("spell_blank.png", 16, 16, flat(20, 20, 24))
    rnd = random.Random(37)
    wav("noise.wav", 0.3, lambda t: rnd.uniform(-0.4, 0.4))
    wav("crying.wav", 0.4, lambda t: 0.5 * math.sin(2 * math.pi * (420 + 60 * math.sin(12 * t)) * t))
    wav("tick.wav", 0.05, lambda t: math.sin(2 * math.pi * 1800 * t) * (1 - t / 0.05))


if __name__ == "__main__":
    main()
