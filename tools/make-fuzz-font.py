#!/usr/bin/env python3
"""usage: make-fuzz-font.py OUT.ttf

Writes a small TrueType font of our own, the seed of the font file fuzzer.

Three glyphs besides .notdef: "A" (a triangle), "o" (a square with a square hole, quadratic
curves on its outer edge) and a space, with a Unicode map, kerning-free metrics and 1000 units
per em. Only the tables a reader needs are written: head, hhea, maxp, OS/2, hmtx, cmap, loca,
glyf, name and post.
"""
import struct

import tool_usage


def glyph(contours):
    """A simple glyph: contours of (x, y, on_curve) points."""
    xs = [p[0] for c in contours for p in c]
    ys = [p[1] for c in contours for p in c]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    points = [p for c in contours for p in c]
    out += bytes(1 if p[2] else 0 for p in points)  # flags: on-curve, 16-bit deltas
    x = y = 0
    for p in points:
        out += struct.pack(">h", p[0] - x)
        x = p[0]
    for p in points:
        out += struct.pack(">h", p[1] - y)
        y = p[1]
    if len(out) % 2:
        out += b"\0"
    return out


def cmap(mapping):
    """A format 4 subtable (platform 3, encoding 1) for the code points given, in order."""
    codes = sorted(mapping)
    segments = [(c, c, mapping[c] - c) for c in codes] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    search = 2 ** (n.bit_length() - 1)
    body = struct.pack(">HHHH", 2 * n, 2 * search, search.bit_length() - 1, 2 * n - 2 * search)
    body += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    body += b"".join(struct.pack(">H", s[0]) for s in segments)
    body += b"".join(struct.pack(">h", ((s[2] + 0x8000) % 0x10000) - 0x8000) for s in segments)
    body += b"".join(struct.pack(">H", 0) for _ in segments)
    sub = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def main(path):
    square = [(100, 0, True), (600, 0, True), (600, 700, True), (100, 700, True)]
    glyphs = [
        glyph([square]),  # .notdef
        glyph([[(0, 0, True), (700, 0, True), (350, 700, True)]]),  # A
        glyph([[(50, 0, True), (350, -60, False), (650, 0, True), (650, 500, True), (50, 500, True)],
               [(200, 150, True), (200, 350, True), (500, 350, True), (500, 150, True)]]),  # o
        b"",  # space
    ]
    advances = [700, 720, 700, 300]
    loca = [0]
    for g in glyphs:
        loca.append(loca[-1] + len(g))
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, -60, 720, 700, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 720, 0, 0, 720, 1, 0, 0,
                             0, 0, 0, 0, 0, len(glyphs)),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0,
                             0, 0),
        b"OS/2": struct.pack(">HhHHHhhhhhhhhhhh10sIIIIIHHHhhhHHII", 1, 500, 400, 5, 0, 100, 100, 0, 0,
                             100, 100, 0, 300, 50, 250, 0, b"\0" * 10, 1, 0, 0, 0, 0x20202020, 0x40, 32,
                             111, 800, -200, 0, 800, 200, 1, 0),
        b"hmtx": b"".join(struct.pack(">Hh", a, 0) for a in advances),
        b"cmap": cmap({0x20: 3, 0x41: 1, 0x6F: 2}),
        b"loca": b"".join(struct.pack(">H", o // 2) for o in loca),
        b"glyf": b"".join(glyphs),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    name = "Fuzz".encode("utf-16-be")
    records = [(3, 1, 0x409, 1, len(name), 0), (3, 1, 0x409, 4, len(name), 0)]
    tables[b"name"] = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records)) + b"".join(
        struct.pack(">HHHHHH", *r) for r in records) + name

    tags = sorted(tables)
    offset = 12 + 16 * len(tags)
    power = 2 ** (len(tags).bit_length() - 1)
    directory = struct.pack(">IHHHH", 0x00010000, len(tags), 16 * power, power.bit_length() - 1,
                            16 * (len(tags) - power))
    data = b""
    for tag in tags:
        body = tables[tag]
        checksum = sum(struct.unpack(">%dI" % ((len(body) + 3) // 4), body + b"\0" * (-len(body) % 4)))
        directory += struct.pack(">4sIII", tag, checksum & 0xFFFFFFFF, offset + len(data), len(body))
        data += body + b"\0" * (-len(body) % 4)
    tool_usage.write_file(path, directory + data)


if __name__ == "__main__":
    main(*tool_usage.answer(__doc__, counts=(1,)))
