"""The page's icons, drawn at build time in the game's own look: a solved
3 x 3 board (yellow numbers on blue in their frames) on the playfield's
light blue, in the console font's 40-column glyphs and the VGA colours.
  usage: make_icons.py FONT PALETTE_HEADER OUT_DIR SIZE...
writes OUT_DIR/icon-SIZE.png for each size.
"""
import gzip
import os
import re
import struct
import sys
import zlib

BOARD = ["┌──┬──┬──┐",
         "│ 1│ 2│ 3│",
         "├──┼──┼──┤",
         "│ 4│ 5│ 6│",
         "├──┼──┼──┤",
         "│ 7│ 8│  │",
         "└──┴──┴──┘"]
FIELD, BOARD_BACK, NUMBERS = 9, 1, 14  # light blue, blue, yellow


def font_rows(path):
    with gzip.open(path) as f:
        data = f.read()
    if data[:2] != b"\x36\x04" or data[3] != 16:
        raise SystemExit(path + ": not an 8x16 PSF1 font")
    return lambda byte: data[4 + 16 * byte: 4 + 16 * byte + 16]


def palette(header):
    with open(header) as f:
        table = f.read().split("{", 1)[-1]  # the array, after the comments
        colours = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{6})", table)]
    if len(colours) != 16:
        raise SystemExit(header + ": not 16 colours")
    return colours


def board_pixels(glyph, colours):
    """The board as rows of 0xRRGGBB: 16 x 16 pixels a cell, each glyph pixel
    twice as wide, as the 40-column playfield draws it."""
    rows = []
    for line in BOARD:
        codes = line.encode("cp437")
        for y in range(16):
            row = []
            for byte in codes:
                bits = glyph(byte)[y]
                fg = colours[NUMBERS]
                for x in range(8):
                    row += [fg if bits & (0x80 >> x) else colours[BOARD_BACK]] * 2
            rows.append(row)
    return rows


def png(size, pixels):
    raw = b"".join(b"\0" + b"".join(struct.pack(">I", p)[1:] for p in row) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(size, board, colours):
    height, width = len(board), len(board[0])
    scale = max(1, int(size * 0.94) // width)
    left, top = (size - width * scale) // 2, (size - height * scale) // 2
    out = []
    for y in range(size):
        by = (y - top) // scale
        row = []
        for x in range(size):
            bx = (x - left) // scale
            inside = 0 <= by < height and 0 <= bx < width and y >= top and x >= left
            row.append(board[by][bx] if inside else colours[FIELD])
        out.append(row)
    return png(size, out)


def main():
    font, header, folder = sys.argv[1:4]
    colours = palette(header)
    board = board_pixels(font_rows(font), colours)
    os.makedirs(folder, exist_ok=True)
    for size in map(int, sys.argv[4:]):
        with open(os.path.join(folder, "icon-%d.png" % size), "wb") as f:
            f.write(icon(size, board, colours))


if __name__ == "__main__":
    main()
