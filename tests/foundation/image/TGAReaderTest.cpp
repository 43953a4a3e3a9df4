/*
 * Assembles TGA files in memory, loads them through the reader and checks the status, the pixels
 * and what gets logged. A test adjusts a TgaHeader, tga() serialises it with the pixel bytes, and
 * load() returns a Record that frees itself. Pixels are expected as RGB(A) or grey with the bottom
 * row first, whichever order the file used. Unusable buffers still yield a record, with an error
 * status and no image data, so the status has to be checked before pixelsOf reads anything.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/ImageDetail.h"
#include "bolt/foundation/image/TGAReader.h"

namespace bolt {
namespace tga_reader_test {

using Bytes = std::vector<unsigned char>;

// The defaults describe a valid uncompressed 2 x 2 image of 24 bits, matching the 12 bytes of
// kBgr, so a test sets only the fields it is about.
struct TgaHeader {
    uint8_t type = 2;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    std::string id;           // identification field
    uint16_t mapEntries = 0;  // a colour map of 24-bit entries when non-zero
};

// Lays out the 18-byte header, identification field, colour map and pixels in file order, with
// 16-bit values low byte first. The id length is a single byte, so `id` may hold at most 255
// characters.
Bytes tga(const TgaHeader& h, const Bytes& pixels) {
    Bytes out = {static_cast<unsigned char>(h.id.size()),
                 static_cast<unsigned char>(h.mapEntries ? 1 : 0),
                 h.type,
                 0,
                 0,
                 static_cast<unsigned char>(h.mapEntries & 0xFF),
                 static_cast<unsigned char>(h.mapEntries >> 8),
                 static_cast<unsigned char>(h.mapEntries ? 24 : 0),
                 0,
                 0,
                 0,
                 0,
                 static_cast<unsigned char>(h.width & 0xFF),
                 static_cast<unsigned char>(h.width >> 8),
                 static_cast<unsigned char>(h.height & 0xFF),
                 static_cast<unsigned char>(h.height >> 8),
                 h.depth,
                 h.descriptor};
    out.insert(out.end(), h.id.begin(), h.id.end());
    // Map bytes run from 0xC0 to 0xCF, well above the small values in kBgr, so a map that was not
    // skipped shows up in the pixels.
    for (int i = 0; i < h.mapEntries * 3; ++i) out.push_back(0xC0 + i % 16);  // never pixel values
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

using Record = std::unique_ptr<TGAImageRecord, void (*)(TGAImageRecord*)>;

Record load(const Bytes& bytes) {
    return Record(tgaLoadFromBuffer(bytes.data(), bytes.size()), tgaFree);
}

// Needs a record with image data: call it only after the status was found to be TGA_OK, as a
// failed load leaves imageData null.
Bytes pixelsOf(const Record& r) {
    const size_t n = static_cast<size_t>(r->width) * r->height * (r->pixelDepth / 8);
    return Bytes(r->imageData, r->imageData + n);
}

// Two rows of two BGR pixels, bottom row first as TGA stores them by default.
const Bytes kBgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const Bytes kRgb = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};

TEST(TGAReader, RawTruecolourSkipsIdentificationFieldAndColourMap) {
    struct {
        const char* name;
        std::string id;
        uint16_t mapEntries;
    } cases[] = {
        {"plain", "", 0}, {"id field", "made by hand", 0}, {"colour map", "", 3}, {"both", "x", 256}};
    // The 256-entry map has a zero low byte in its count, so its 768 bytes are skipped only if the
    // high byte is read too.
    for (const auto& c : cases) {
        TgaHeader h;
        h.id = c.id;
        h.mapEntries = c.mapEntries;
        Record r = load(tga(h, kBgr));
        ASSERT_EQ(r->status, TGA_OK) << c.name;
        EXPECT_EQ(r->width, 2);
        EXPECT_EQ(r->height, 2);
        EXPECT_EQ(r->pixelDepth, 24);
        EXPECT_EQ(pixelsOf(r), kRgb) << c.name;
    }
}

TEST(TGAReader, TopFirstImagesComeOutWithRowsReversed) {
    TgaHeader h;
    // Bit 0x20 marks the top row as stored first. The reader reorders the rows itself and then
    // reports `flipped` as 0.
    h.descriptor = 0x20;
    Record r = load(tga(h, kBgr));
    ASSERT_EQ(r->status, TGA_OK);
    EXPECT_EQ(r->flipped, 0);
    EXPECT_EQ(pixelsOf(r), Bytes({9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(TGAReader, OtherDepthsAndGreyscale) {
    // Only blue and red trade places; alpha stays in the fourth byte.
    TgaHeader bgra;
    bgra.width = 1;
    bgra.height = 2;
    bgra.depth = 32;
    Record r32 = load(tga(bgra, {10, 20, 30, 40, 50, 60, 70, 80}));
    ASSERT_EQ(r32->status, TGA_OK);
    EXPECT_EQ(pixelsOf(r32), Bytes({30, 20, 10, 40, 70, 60, 50, 80}));

    TgaHeader grey;
    grey.type = 3;
    grey.depth = 8;
    grey.id = "g";
    Record r8 = load(tga(grey, {1, 2, 3, 4}));
    ASSERT_EQ(r8->status, TGA_OK);
    EXPECT_EQ(pixelsOf(r8), Bytes({1, 2, 3, 4}));
}

TEST(TGAReader, RunLengthPackets) {
    TgaHeader h;
    h.type = 10;
    h.width = 3;
    h.height = 2;
    h.id = "rle";
    h.mapEntries = 2;
    // A run of 4 copies of one pixel, then 2 literal pixels.
    const Bytes packets = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    // The top bit of 0x83 marks a run and its low seven bits hold the count less one, 3 + 1 = 4.
    // With rows of 3 pixels, the run also crosses into the second row.
    Record r = load(tga(h, packets));
    ASSERT_EQ(r->status, TGA_OK);
    EXPECT_EQ(pixelsOf(r), Bytes({3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(TGAReader, RunLengthStopsAtTheImageAndAtTheEndOfInput) {
    TgaHeader h;
    h.type = 10;
    h.width = 2;
    h.height = 2;
    // Truncated run-length data still loads as TGA_OK, unlike truncated raw data. Only whole
    // pixels count: 0x03 announces four literals, but the 4 bytes after it hold one pixel and a
    // stray byte, which is dropped.
    struct {
        const char* name;
        Bytes packets;
        Bytes expected;
    } cases[] = {
        // A run of 128 into a 4-pixel image must not write past it.
        {"run longer than the image", {0xFF, 1, 2, 3}, {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"literal longer than the image",
         {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        // Ending early leaves the rest zero, not whatever the allocator returned.
        {"ends after one pixel", {0x03, 1, 2, 3, 4}, {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"run without its pixel", {0x01, 1, 2, 3, 4, 5, 6, 0x81, 9}, {3, 2, 1, 6, 5, 4, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Record r = load(tga(h, c.packets));
        ASSERT_EQ(r->status, TGA_OK) << c.name;
        EXPECT_EQ(pixelsOf(r), c.expected) << c.name;
    }
}

TEST(TGAReader, StatusForUnusableData) {
    TgaHeader base;
    // Each case gets its own copy of `base`, so changes do not add up from one row of the table to
    // the next.
    auto with = [&](auto change) {
        TgaHeader h = base;
        change(h);
        return h;
    };
    const Bytes full = tga(base, kBgr);
    // The last two rows bracket the size limit: 20000 x 20000 x 3 is 1.2 billion bytes and is
    // refused from the header alone, while 8000 x 8000 x 3 is 192 million, passes that check and
    // fails for lack of data.
    struct {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"one byte", {2}, TGA_ERROR_HEADER},
        {"17 header bytes", Bytes(full.begin(), full.begin() + 17), TGA_ERROR_HEADER},
        {"colour-mapped", tga(with([](TgaHeader& h) { h.type = 1; }), kBgr), TGA_ERROR_INDEXED_COLOR},
        {"RLE greyscale", tga(with([](TgaHeader& h) { h.type = 11; }), kBgr), TGA_ERROR_UNSUPPORTED},
        {"type 0", tga(with([](TgaHeader& h) { h.type = 0; }), kBgr), TGA_ERROR_UNSUPPORTED},
        {"pixels cut short", Bytes(full.begin(), full.end() - 1), TGA_ERROR_SHORT_DATA},
        {"colour map past the end", tga(with([](TgaHeader& h) { h.mapEntries = 1000; }), {}),
         TGA_ERROR_SHORT_DATA},
        {"negative width", tga(with([](TgaHeader& h) { h.width = 0x8002; }), kBgr), TGA_ERROR_HEADER},
        {"zero height", tga(with([](TgaHeader& h) { h.height = 0; }), kBgr), TGA_ERROR_HEADER},
        {"zero depth", tga(with([](TgaHeader& h) { h.depth = 0; }), kBgr), TGA_ERROR_HEADER},
        {"8-bit true colour", tga(with([](TgaHeader& h) { h.depth = 8; }), kBgr), TGA_ERROR_HEADER},
        {"15-bit true colour", tga(with([](TgaHeader& h) { h.depth = 15; }), kBgr), TGA_ERROR_HEADER},
        {"24-bit grey", tga(with([](TgaHeader& h) { h.type = 3; }), kBgr), TGA_ERROR_HEADER},
        {"159-bit RLE", tga(with([](TgaHeader& h) { h.type = 10, h.depth = 159; }), Bytes(64, 0x81)),
         TGA_ERROR_HEADER},
        {"RLE without packets", tga(with([](TgaHeader& h) { h.type = 10; }), {}), TGA_ERROR_SHORT_DATA},
        // Sizes a few bytes claim must not turn into gigabytes of memory.
        {"huge RLE image",
         tga(with([](TgaHeader& h) { h.type = 10, h.width = h.height = 32767, h.depth = 32; }), {}),
         TGA_ERROR_HEADER},
        {"huge raw image", tga(with([](TgaHeader& h) { h.width = h.height = 20000; }), kBgr),
         TGA_ERROR_HEADER},
        {"large raw image, short data", tga(with([](TgaHeader& h) { h.width = h.height = 8000; }), kBgr),
         TGA_ERROR_SHORT_DATA},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // Discards a problem left by an earlier load, so the text checked below comes from this
        // one.
        image_detail::takeProblem();
        Record r = load(c.bytes);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name;
        EXPECT_EQ(r->imageData, nullptr) << c.name;
        // The cause is the caller's to report, with the file's name.
        EXPECT_EQ(image_detail::takeProblem().rfind("TGA: ", 0), 0u) << c.name;
        EXPECT_EQ(log.text(), "") << c.name;
    }
    // A null buffer is the exception: it gives no record at all, so there is no status to read.
    EXPECT_EQ(tgaLoadFromBuffer(nullptr, 10), nullptr);
}

// A run-length header may not claim more pixels than its packets could give (128 per packet of a
// byte and a pixel): 21 bytes once asked for a quarter of a gigabyte, zeroed and flipped.
TEST(TGAReader, RunLengthImagesNoLargerThanTheirDataCanFill) {
    TgaHeader h;
    h.type = 10;
    h.depth = 32;
    h.width = 128;
    h.descriptor = 0x20;
    // Each packet takes 5 bytes, a header and a 32-bit pixel, so these 10 bytes can fill at most 2
    // x 128 = 256 pixels. At width 128 that covers heights 1 and 2; height 3 needs 384 and is
    // refused.
    const Bytes twoRuns = {0xFF, 1, 2, 3, 4, 0xFF, 5, 6, 7, 8};
    struct {
        uint16_t height;
        int status;
    } cases[] = {{1, TGA_OK}, {2, TGA_OK}, {3, TGA_ERROR_SHORT_DATA}, {32767, TGA_ERROR_SHORT_DATA}};
    for (const auto& c : cases) {
        h.height = c.height;
        LogCapture log;
        Record r = load(tga(h, twoRuns));
        EXPECT_EQ(r->status, c.status) << c.height;
        EXPECT_EQ(r->imageData != nullptr, c.status == TGA_OK) << c.height;
    }
    h.height = 2;
    Record r = load(tga(h, twoRuns));
    ASSERT_EQ(r->status, TGA_OK);
    // Top row first in the file: the second run comes out as the first row.
    EXPECT_EQ(pixelsOf(r)[0], 7);
    // Byte 128 x 4 starts the second output row, which holds the file's first run: 1, 2, 3 in BGR
    // order, so red 3 comes first.
    EXPECT_EQ(pixelsOf(r)[128 * 4], 3);
}

TEST(TGAReader, LoadsFromAFile) {
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + "tga_reader_test_" + std::to_string(::getpid()) + ".tga";
    const Bytes bytes = tga(TgaHeader{}, kBgr);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    Record r(tgaLoadFromFile(path), tgaFree);
    // Removed before the assertions, since a failing ASSERT returns at once and would leave the
    // file behind. The first pass of the loop below also relies on it being gone.
    std::remove(path.c_str());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->status, TGA_OK);
    EXPECT_EQ(pixelsOf(r), kRgb);

    // A missing file is reported by the file utilities alone; an empty one by the reader.
    for (const bool empty : {false, true}) {
        // The order of passes matters: the first needs the path missing, and the second then
        // creates it with no content. Both return null and must log exactly one warning.
        if (empty) {
            std::FILE* emptied = std::fopen(path.c_str(), "wb");
            ASSERT_NE(emptied, nullptr);
            std::fclose(emptied);
        }
        LogCapture log;
        EXPECT_EQ(tgaLoadFromFile(path), nullptr);
        EXPECT_EQ(log.text(),
                  "warning: " + std::string(empty ? "TGA: cannot read" : "FileUtils: cannot find") + " \"" +
                      path + "\"\n");
    }
    std::remove(path.c_str());
}

}  // namespace tga_reader_test
}  // namespace bolt
