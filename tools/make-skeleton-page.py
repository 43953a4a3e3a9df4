#!/usr/bin/env python3
"""usage: make-skeleton-page.py OUT.png

Paints the demo walker's atlas page: a 64 x 64 RGBA PNG of four 32 x 32 cells (body, head, arm,
leg, in the order of bundle/skeletons/walker.atlas), each one colour with a darker 2-pixel edge.

    tools/make-skeleton-page.py bundle/skeletons/walker.png
"""
import struct
import zlib

import tool_usage

SIZE = 64
CELL = 32
COLOURS = [(52, 120, 220), (250, 210, 70), (240, 140, 50), (70, 190, 110)]


def page():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # no filter
        for x in range(SIZE):
            colour = COLOURS[x // CELL + 2 * (y // CELL)]
            cx, cy = x % CELL, y % CELL
            edge = min(cx, cy) < 2 or max(cx, cy) > CELL - 3
            row += bytes([int(c * 0.6) if edge else c for c in colour] + [255])
        rows.append(bytes(row))
    return b''.join(rows)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def main():
    (path,) = tool_usage.answer(__doc__, counts=(1,))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(page(), 9)) + chunk(b'IEND', b''))
    tool_usage.write_file(path, png)


if __name__ == '__main__':
    main()
