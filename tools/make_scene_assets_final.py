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


# A 3 x 5 pixel font for the few digits and letters the room's pictures carry.
GLYPHS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "9": ["###", "#.#", "###", "..#", "###"], "C": ["###", "#..", "#..", "#..", "###"],
    "O": ["###", "#.#", "#.#", "#.#", "###"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"], "N": ["#.#", "###", "###", "#.#", "#.#"],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"], "M": ["#.#", "###", "#.#", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
}


def lettering(text, x0, y0, scale):
    """The set of pixels that spell `text` from (x0, y0), each font pixel `scale` wide."""
    on = set()
    for i, ch in enumerate(text):
        for row, line in enumerate(GLYPHS.get(ch, ["..."] * 5)):
            for col, c in enumerate(line):
                if c == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            on.add((x0 + (i * 4 + col) * scale + dx, y0 + row * scale + dy))
    return on


def door(x, y):
    # Dark planks in a frame, a brass keyhole plate on the right.
    if x < 3 or x > 60 or y < 3:
        return (40, 25, 18, 255)
    if 46 <= x <= 52 and 60 <= y <= 76:
        return (170, 140, 60, 255)
    seam = (x - 3) % 14 == 0
    n = ((x * 7 + y * 13) % 11) - 5
    return (60 + n, 38 + n, 26 + n, 255) if not seam else (30, 18, 12, 255)


def padlock(x, y):
    shackle = 10 <= x <= 21 and 3 <= y <= 14 and not (14 <= x <= 17 and y >= 7)
    if shackle:
        return (170, 170, 175, 255)
    if 6 <= x <= 25 and 13 <= y <= 29:
        if 14 <= x <= 17 and 18 <= y <= 24:
            return (30, 20, 10, 255)
        return (190, 150, 50, 255)
    return (0, 0, 0, 0)


def poster(title, mark):
    on = lettering(title, 4, 3, 2)

    def f(x, y):
        if (x, y) in on:
            return (20, 15, 15, 255)
        if mark(x, y):
            return (150, 10, 10, 255)
        edge = x < 1 or y < 1 or x > 62 or y > 46
        return (120, 110, 90, 255) if edge else (200, 190, 160, 255)
    return f


def maze_mark(x, y):
    # A maze of walls and the red way through it.
    if not (6 <= x <= 57 and 16 <= y <= 43):
        return False
    cx, cy = (x - 6) // 4, (y - 16) // 4
    path = {(0, 0), (1, 0), (2, 0), (2, 1), (2, 2), (3, 2), (4, 2), (4, 3), (4, 4), (5, 4), (6, 4), (7, 4),
            (8, 4), (8, 5), (9, 5), (10, 5), (11, 5), (12, 5)}
    return (cx, cy) in path and (x - 6) % 4 != 3 and (y - 16) % 4 != 3


def scratch_mark(x, y):
    # Scratches running down the wall.
    for k in range(5):
        x0 = 10 + k * 10
        if 18 <= y <= 44 and abs(x - (x0 + (y - 18) // 6)) <= 0:
            return True
    return False


def laptop_off(x, y):
    if x < 2 or y < 2 or x > 61 or y > 45:
        return (200, 200, 205, 255)
    g = 14 + (x + y) // 12  # a faint reflection
    return (g, g, g + 4, 255)


def laptop_on(x, y):
    # The photo: a girl in front of the chest, the numbers written in her palm.
    on = lettering("4179", 20, 30, 2)
    if x < 2 or y < 2 or x > 61 or y > 45:
        return (200, 200, 205, 255)
    if (x, y) in on:
        return (200, 20, 20, 255)
    if math.hypot(x - 32, y - 12) < 6:
        return (230, 220, 210, 255)
    if abs(x - 32) < 7 and 17 <= y <= 28:
        return (40, 40, 60, 255)
    if 44 <= x <= 58 and 26 <= y <= 40:
        return (90, 60, 30, 255)
    return (60, 70, 90, 255)


def chest(x, y):
    if y % 16 in (0, 1) or x < 2 or x > 61:
        return (120, 110, 90, 255)  # iron bands
    if 28 <= x <= 35 and 12 <= y <= 20:
        return (180, 150, 60, 255)  # the clasp
    n = ((x * 5 + y * 3) % 9) - 4
    return (100 + n, 62 + n, 30 + n, 255)


def floor_boards(x, y):
    seam = y % 8 == 0 or (x + (y // 8) * 11) % 32 == 0
    n = ((x * 3 + y * 7) % 7) - 3
    return (30, 22, 18, 255) if seam else (58 + n, 44 + n, 34 + n, 255)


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
    png(os.path.join(p, "door.png"), 64, 128, door)
    png(os.path.join(p, "lock.png"), 32, 32, padlock)
    png(os.path.join(p, "hint_left.png"), 64, 48, poster("CODE", maze_mark))
    png(os.path.join(p, "hint_right.png"), 64, 48, poster("NUMBER", scratch_mark))
    png(os.path.join(p, "laptop_off.png"), 64, 48, laptop_off)
    png(os.path.join(p, "laptop_on.png"), 64, 48, laptop_on)
    png(os.path.join(p, "chest.png"), 64, 48, chest)
    png(os.path.join(p, "floor.png"), 32, 32, floor_boards)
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
