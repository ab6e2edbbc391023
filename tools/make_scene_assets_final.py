#!/usr/bin/env python3
"""Draws the small pictures and the scream of the escape room and the final mission.

Standard library only (zlib + struct), so the assets can be rebuilt anywhere:
    python3 tools/make_scene_assets_final.py
writes scenes/assets/puzzle/*.png, scenes/assets/final/*.png and final/scream.wav.
"""
import math
import os
import random
import wave

from scene_png import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "assets")


def png(path, w, h, pixel):
    write_png(path, w, h, pixel)


def heart(x, y):
    u, v = (x - 15.5) / 13.0, (15.5 - y) / 13.0 + 0.2
    inside = (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return (200, 20, 30, 255) if inside else (0, 0, 0, 0)


def disc(color, size):
    c = (size - 1) / 2.0

    def f(x, y):
        return color if math.hypot(x - c, y - c) <= c else (0, 0, 0, 0)
    return f


def ghost(x, y):
    # A pale face with hollow eyes and an open mouth.
    c = 31.5
    d = math.hypot((x - c) / 26.0, (y - c) / 30.0)
    if d > 1:
        return (0, 0, 0, 0)
    for ex in (20, 43):
        if math.hypot(x - ex, y - 24) < 6:
            return (10, 0, 0, 255)
    if math.hypot((x - c) / 7.0, (y - 46) / 9.0) < 1:
        return (40, 0, 0, 255)
    g = int(235 - 40 * d)
    return (g, g, g + 10 if g < 245 else 255, 230)


def piano(x, y):
    if y < 10:
        return (30, 18, 12, 255)
    if (x // 8) % 2 == 0 and y < 40:
        return (20, 20, 20, 255)
    return (220, 210, 190, 255)


def noise_tile(base, seed):
    rnd = random.Random(seed)
    cells = [[rnd.randint(-25, 25) for _ in range(32)] for _ in range(32)]

    def f(x, y):
        n = cells[y][x]
        return (max(0, min(255, base[0] + n)), max(0, min(255, base[1] + n)), max(0, min(255, base[2] + n)), 255)
    return f


def key_button(x, y):
    edge = x < 3 or y < 3 or x > 60 or y > 60
    return (90, 20, 20, 255) if edge else (35, 30, 30, 255)


def paper(x, y):
    torn = y > 40 + 6 * math.sin(x / 3.0)
    if torn:
        return (0, 0, 0, 0)
    return (225, 215, 180, 255)


def scream(path):
    rate = 8000
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        rnd = random.Random(7)
        frames = bytearray()
        for i in range(rate // 2):
            t = i / rate
            s = 0.5 * math.sin(2 * math.pi * (900 + 600 * t) * t) + 0.3 * (rnd.random() - 0.5)
            s *= 1 - t * 2 if t < 0.5 else 0
            frames.append(int(128 + 100 * s))
        w.writeframes(bytes(frames))


def main():
    p = os.path.join(ROOT, "puzzle")
    png(os.path.join(p, "heart.png"), 32, 32, heart)
    png(os.path.join(p, "key.png"), 64, 64, key_button)
    png(os.path.join(p, "paper.png"), 48, 48, paper)
    png(os.path.join(p, "wall.png"), 32, 32, noise_tile((70, 60, 55), 1))
    f = os.path.join(ROOT, "final")
    png(os.path.join(f, "heart.png"), 32, 32, heart)
    png(os.path.join(f, "ghost.png"), 64, 64, ghost)
    png(os.path.join(f, "piano.png"), 64, 48, piano)
    png(os.path.join(f, "shard.png"), 16, 16, disc((60, 35, 20, 255), 16))
    png(os.path.join(f, "ball.png"), 16, 16, disc((230, 230, 240, 255), 16))
    png(os.path.join(f, "wall.png"), 32, 32, noise_tile((45, 40, 40), 3))
    png(os.path.join(f, "plank.png"), 32, 32, noise_tile((95, 65, 35), 4))
    png(os.path.join(f, "talisman.png"), 32, 48, lambda x, y: (200, 170, 40, 255) if 4 < x < 28 else (0, 0, 0, 0))
    png(os.path.join(f, "bear.png"), 32, 32, disc((120, 80, 50, 255), 32))
    scream(os.path.join(f, "scream.wav"))


if __name__ == "__main__":
    main()
