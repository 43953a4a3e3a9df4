#pragma once

// A TrueType font written by the tests themselves: one glyph, "A", a triangle of the given size in
// font units, at the given units per em, with a Unicode map. Only the tables a reader needs are
// written (head, hhea, maxp, hmtx, cmap, loca, glyf, post).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bolt {
namespace font_test {

namespace tiny_true_type_detail {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& out, int value) {
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

inline void put32(Bytes& out, uint32_t value) {
    put16(out, static_cast<int>(value >> 16));
    put16(out, static_cast<int>(value & 0xFFFF));
}

}  // namespace tiny_true_type_detail

inline std::vector<unsigned char> tinyTrueTypeFont(int unitsPerEm, int width, int height) {
    using namespace tiny_true_type_detail;
    std::map<std::string, Bytes> tables;

    Bytes& glyf = tables["glyf"];
    // Glyph 1, "A": one contour of three on-curve points, coordinates as 16-bit deltas.
    put16(glyf, 1);
    for (int value : {0, 0, width, height}) put16(glyf, value);
    put16(glyf, 2);  // the last point of the contour
    put16(glyf, 0);  // no instructions
    for (int i = 0; i < 3; ++i) glyf.push_back(1);
    for (int delta : {0, width, -width / 2}) put16(glyf, delta);
    for (int delta : {0, 0, height}) put16(glyf, delta);
    if (glyf.size() % 2) glyf.push_back(0);  // short offsets count in pairs of bytes

    Bytes& loca = tables["loca"];  // short offsets, in half bytes: glyph 0 is empty
    for (size_t offset : {size_t(0), size_t(0), glyf.size()}) put16(loca, static_cast<int>(offset / 2));

    Bytes& head = tables["head"];
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);
    put32(head, 0x5F0F3CF5);
    put16(head, 0);
    put16(head, unitsPerEm);
    for (int i = 0; i < 4; ++i) put32(head, 0);  // created, modified
    for (int value : {0, 0, width, height, 0, 8, 2, 0, 0}) put16(head, value);

    Bytes& hhea = tables["hhea"];
    put32(hhea, 0x00010000);
    for (int value : {unitsPerEm, 0, 0, width, 0, 0, width, 1, 0, 0, 0, 0, 0, 0, 0, 2}) put16(hhea, value);

    Bytes& maxp = tables["maxp"];
    put32(maxp, 0x00010000);
    for (int value : {2, 3, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) put16(maxp, value);

    Bytes& hmtx = tables["hmtx"];
    for (int value : {unitsPerEm / 2, 0, width, 0}) put16(hmtx, value);

    Bytes& cmap = tables["cmap"];  // format 4, platform 3 encoding 1: "A" and the closing segment
    for (int value : {0, 1, 3, 1}) put16(cmap, value);
    put32(cmap, 12);
    for (int value : {4, 32, 0, 4, 4, 1, 0, 0x41, 0xFFFF, 0, 0x41, 0xFFFF, 1 - 0x41, 1, 0, 0})
        put16(cmap, value);

    Bytes& post = tables["post"];
    put32(post, 0x00030000);
    for (int i = 0; i < 7; ++i) put32(post, 0);

    Bytes font;
    put32(font, 0x00010000);
    put16(font, static_cast<int>(tables.size()));
    for (int value : {128, 3, 0}) put16(font, value);  // eight tables
    size_t offset = 12 + 16 * tables.size();
    Bytes data;
    for (const auto& table : tables) {  // in tag order, as readers search them
        font.insert(font.end(), table.first.begin(), table.first.end());
        put32(font, 0);  // checksums are not checked
        put32(font, static_cast<uint32_t>(offset + data.size()));
        put32(font, static_cast<uint32_t>(table.second.size()));
        data.insert(data.end(), table.second.begin(), table.second.end());
        while (data.size() % 4) data.push_back(0);
    }
    font.insert(font.end(), data.begin(), data.end());
    return font;
}

}  // namespace font_test
}  // namespace bolt
