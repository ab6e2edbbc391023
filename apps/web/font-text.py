#!/usr/bin/env python3
"""Writes the characters the page's font keeps besides its fixed ranges (HORROR_FONT_RANGES
in CMakeLists.txt), for pyftsubset's --text-file:

- every character of KS X 1001 except its Hanja: the 2,350 syllables, the jamo and the
  symbol rows (units, circled letters, Greek, box drawing, ...), which is what a Korean
  keyboard and its symbol menu type, so an operator's or a player's text shows;
- every character of the game's own texts: the files given (scenes, the sample course,
  the sources' strings), so that a new text's glyph cannot be cut away.

    font-text.py OUT FILE...
"""
import sys


def ks_x_1001():
    # Rows 0xA1-0xAC are the symbols and jamo, 0xB0-0xC8 the syllables; 0xCA on are Hanja.
    out = []
    for hi in list(range(0xA1, 0xAD)) + list(range(0xB0, 0xC9)):
        for lo in range(0xA1, 0xFF):
            try:
                out.append(bytes([hi, lo]).decode('euc_kr'))
            except UnicodeDecodeError:
                pass  # an empty cell of the table
    return out


def main():
    out, files = sys.argv[1], sys.argv[2:]
    chars = set(ks_x_1001())
    for name in files:
        with open(name, encoding='utf-8', errors='ignore') as f:
            chars.update(c for c in f.read() if ord(c) >= 0x80)
    with open(out, 'w', encoding='utf-8') as f:
        f.write(''.join(sorted(chars)) + '\n')


main()
