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
    if (x, y) in PAPER_DIGITS:  # the first half of the chest's combination
        return (120, 10, 10, 255)
    return (225, 215, 180, 255)


def light(x, y):
    # The corridor's light and the key's glint: warm white, brightest in the middle.
    d = min(1.0, math.hypot((x - 7.5) / 8.0, (y - 7.5) / 8.0))
    g = int(255 - 60 * d)
    return (g, int(g * 0.94), int(g * 0.8), 255)


def exit_strip(x, y):
    # The maze's way out: a pale green light with chevrons pointing out of the maze.
    v = (y + x) % 16
    if 4 <= v <= 7:
        return (240, 255, 240, 255)
    return (60, 220, 110, 255)


def exit_arrow(x, y):
    # An arrow pointing right, to the exit.
    u, v = x - 3, abs(y - 15.5)
    if (0 <= u <= 14 and v <= 3.5) or (14 <= u <= 26 and v <= 26 - u):
        return (90, 240, 130, 230)
    return (0, 0, 0, 0)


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


PAPER_DIGITS = lettering("41", 10, 10, 4)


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


def smooth(shape, n=3):
    """Averages n x n samples per pixel of shape(u, v) (pixel units, fractional): soft edges."""
    def f(x, y):
        acc = [0.0, 0.0, 0.0, 0.0]
        for j in range(n):
            for i in range(n):
                c = shape(x + (i + 0.5) / n, y + (j + 0.5) / n)
                a = c[3] / 255.0
                for k in range(3):
                    acc[k] += c[k] * a
                acc[3] += a
        if acc[3] == 0:
            return (0, 0, 0, 0)
        return tuple(int(round(acc[k] / acc[3])) for k in range(3)) + (int(round(255 * acc[3] / (n * n))),)
    return f


def inside_polygon(x, y, pts):
    hit = False
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[i - 1]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def shade(c, k):
    return tuple(max(0, min(255, int(v * k))) for v in c[:3]) + (c[3],)


def bear(x, y):
    # A worn teddy bear sitting up: a round head with ears, a lighter muzzle, one
    # button eye and one stitched shut, a stitched grin, a seam with a red tear.
    fur, light, dark = (120, 80, 50, 255), (180, 140, 100, 255), (25, 15, 10, 255)
    def ell(cx, cy, rx, ry):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    # The eyes and mouth on top of the head.
    if ell(36, 30, 4.5, 4.5) <= 1:
        return (235, 235, 230, 255) if ell(35, 29, 1.3, 1.3) <= 1 else dark  # the button's shine
    if abs(abs(x - 60) - abs(y - 30)) < 1.2 and abs(x - 60) < 5:
        return (150, 10, 10, 255)  # the eye sewn shut: a red cross
    if ell(48, 42, 4, 3) <= 1:
        return dark  # nose
    if 40 <= x <= 56 and abs(y - (50 + 0.06 * (x - 48) ** 2)) < 1.0:
        return dark  # the grin
    if 40 <= x <= 56 and abs(y - (50 + 0.06 * (x - 48) ** 2)) < 3.5 and int(x) % 4 == 0:
        return dark  # its stitches
    if ell(48, 45, 11, 8) <= 1:
        return shade(light, 1.0 - 0.15 * ell(48, 45, 11, 8))
    for ex in (24, 72):
        if ell(ex, 16, 10, 10) <= 1:
            return light if ell(ex, 16, 5.5, 5.5) <= 1 else fur
    if ell(48, 36, 24, 22) <= 1:
        return shade(fur, 1.1 - 0.3 * ell(48, 36, 24, 22))
    # The body, arms and feet.
    if abs(x - 48) < 0.8 and 60 <= y <= 86:
        return (60, 35, 20, 255)  # the seam
    if 64 <= y <= 74 and abs(x - 48 - (y - 64) * 0.4) < 2.5:
        return (150, 10, 10, 255)  # torn open
    for fx in (30, 66):
        if ell(fx, 86, 10, 8) <= 1:
            return light if ell(fx, 87, 6, 5) <= 1 else fur
    for ax in (22, 74):
        if ell(ax, 68, 8, 13) <= 1:
            return shade(fur, 0.85)
    if ell(48, 72, 20, 20) <= 1:
        return shade(fur, 1.05 - 0.3 * ell(48, 72, 20, 20))
    return (0, 0, 0, 0)


def talisman(x, y):
    # A yellow paper charm with red brush strokes: a seal at the top, strokes down the middle.
    paper_c, ink = (222, 186, 60, 255), (175, 20, 20, 255)
    if not (2 <= x < 46 and 1 <= y < 71):
        return (0, 0, 0, 0)
    if x < 4 or x >= 44 or y < 3 or y >= 69:
        return ink  # the border
    if math.hypot(x - 24, y - 13) < 7 and not math.hypot(x - 24, y - 13) < 5:
        return ink  # the seal's ring
    if abs(x - 24) < 1.2 and 8 <= y <= 18 or abs(y - 13) < 1.2 and 19 <= x <= 29:
        return ink  # its cross
    strokes = [((24, 23), (24, 62), 1.8), ((14, 28), (34, 28), 1.4), ((16, 36), (32, 34), 1.4),
               ((13, 44), (24, 50), 1.5), ((35, 44), (24, 50), 1.5), ((15, 56), (33, 56), 1.4),
               ((18, 62), (30, 66), 1.2)]
    for (ax, ay), (bx, by), w in strokes:
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
        if math.hypot(x - ax - t * dx, y - ay - t * dy) < w:
            return ink
    n = ((int(x) * 7 + int(y) * 3) % 5) - 2  # paper fibre
    return (paper_c[0] + n * 3, paper_c[1] + n * 3, paper_c[2] + n, 255)


def shard(x, y):
    # A splinter of the piano: the keys' ivory on one side, its lacquered wood on the
    # other, raw wood at the broken edges, so that it shows on the dark hall.
    pts = [(2, 9), (9, 1), (22, 4), (30, 14), (19, 30), (11, 21)]
    if not inside_polygon(x, y, pts):
        return (0, 0, 0, 0)
    if not all(inside_polygon(x + dx, y + dy, pts) for dx, dy in ((2, 0), (-2, 0), (0, 2), (0, -2))):
        return (200, 140, 80, 255)  # raw wood where it broke
    if x + y < 24:
        return (225, 215, 190, 255) if x % 6 else (60, 55, 50, 255)  # ivory keys
    g = 70 + int(40 * ((x + y) % 7 < 2))  # the lacquer's glint
    return (g, g - 10, g - 16, 255)


def ball(x, y):
    # A white ball lit from the top left.
    d = math.hypot(x - 16, y - 16)
    if d > 15:
        return (0, 0, 0, 0)
    lit = max(0.0, 1 - math.hypot(x - 11, y - 10) / 24)
    g = int(150 + 105 * lit)
    return (g, g, min(255, g + 10), 255)


def plank(x, y):
    # Two nailed boards with wavy grain.
    board = int(y // 32)
    v = y - board * 32
    if v < 1.5:
        return (30, 18, 10, 255)  # the gap between them
    for nx in (6, 58):
        if math.hypot(x - nx, v - 16) < 2.2:
            return (90, 90, 95, 255)  # nail heads
    grain = math.sin((v + 3 * math.sin(x / 9.0 + board * 2)) * 1.3)
    k = 0.85 + 0.15 * grain - (0.2 if (int(x) + board * 23) % 41 < 1 else 0)
    return shade((110, 75, 42, 255), k)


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
    png(os.path.join(p, "light.png"), 16, 16, light)
    f = os.path.join(ROOT, "final")
    png(os.path.join(f, "heart.png"), 32, 32, heart)
    png(os.path.join(f, "ghost.png"), 64, 64, ghost)
    png(os.path.join(f, "piano.png"), 64, 48, piano)
    png(os.path.join(f, "shard.png"), 32, 32, smooth(shard))
    png(os.path.join(f, "ball.png"), 32, 32, smooth(ball))
    png(os.path.join(f, "wall.png"), 32, 32, noise_tile((45, 40, 40), 3))
    png(os.path.join(f, "exit.png"), 16, 128, exit_strip)
    png(os.path.join(f, "exit_arrow.png"), 32, 32, smooth(exit_arrow))
    png(os.path.join(f, "plank.png"), 64, 64, smooth(plank, 2))
    png(os.path.join(f, "talisman.png"), 48, 72, smooth(talisman))
    png(os.path.join(f, "bear.png"), 96, 96, smooth(bear))
    scream(os.path.join(f, "scream.wav"))


if __name__ == "__main__":
    main()
