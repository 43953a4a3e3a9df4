/*
 * Builds small PVR, PKM, DDS and KTX files in memory and checks what Image makes of them. Builder
 * functions write a header and append level bytes from noise(), and a test then decodes the file
 * under a chosen set of GPU capabilities. With support for a format the blocks should come through
 * unchanged; without it they should match what the software decoder gives for the same blocks. The
 * capabilities have to be in place before decoding, because they decide which formats are kept,
 * decoded or refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/GpuCapabilities.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/TextureDecoders.h"

namespace bolt {
namespace texture_container_test {

using Bytes = std::vector<unsigned char>;

// Lets unique_ptr give up its reference through release() instead of calling delete on a
// reference-counted object.
struct ReleaseImage {
    void operator()(Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<Image, ReleaseImage>;

// Gives null when the image is refused. The Image goes away with its error text then, so tests
// that read getDecodeError() create the Image themselves.
ImagePtr decode(const Bytes& file) {
    ImagePtr image(new Image());
    if (!image->initWithImageData(file.data(), ssize_t(file.size()))) return nullptr;
    return image;
}

// The tests count on a default-constructed GpuCapabilities having no optional support, not even
// for sides that are not powers of two.
GpuCapabilities noGpu() {
    return GpuCapabilities();
}

// Turns on the six capabilities that these tests depend on. A capability added to the decoders
// needs adding here too, or the "capable GPU" runs will not cover it.
GpuCapabilities fullGpu() {
    GpuCapabilities gpu;
    gpu.supportsNPOT = gpu.hasPVRTC = gpu.hasETC1 = gpu.hasS3TC = gpu.hasATITC = gpu.hasBGRA8888 = true;
    return gpu;
}

// Bytes that differ from level to level, so a level read from the wrong offset shows.
Bytes noise(size_t n, unsigned seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        // The unsigned arithmetic wraps by definition, so a seed gives the same bytes on every
        // platform.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very few
        // steps.
        b[i] = static_cast<unsigned char>(seed >> 16);
    }
    return b;
}

// Writes the lowest byte first whatever the host's byte order: 52 becomes 34 00 00 00 in hex. The
// four bytes must already exist in b, as nothing here grows it or checks at.
void putLE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Takes dataLength apart from the levels so that a test can promise more bytes than it appends. No
// level count is written either: offset 12 stays 0, and the tests expect the loader to find the
// count by dividing up the data length.
Bytes pvr2(uint32_t width, uint32_t height, uint8_t pixelType, uint32_t dataLength, const Bytes& levels) {
    Bytes file(52, 0);
    putLE32(file, 0, 52);
    putLE32(file, 4, height);
    putLE32(file, 8, width);
    // The pixel type fills the low byte of this field and leaves the other flag bits at 0.
    putLE32(file, 16, pixelType);
    putLE32(file, 20, dataLength);
    std::memcpy(&file[44], "PVR!", 4);
    file.insert(file.end(), levels.begin(), levels.end());
    return file;
}

// The honest form, whose data length is the size of the levels really appended.
Bytes pvr2(uint32_t width, uint32_t height, uint8_t pixelType, const Bytes& levels) {
    return pvr2(width, height, pixelType, uint32_t(levels.size()), levels);
}

Bytes pvr3(uint64_t key, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t flags,
           const Bytes& levels, const Bytes& metadata = Bytes()) {
    Bytes file(52, 0);
    // In little-endian order these are the bytes 'P', 'V', 'R' and 3.
    putLE32(file, 0, 0x03525650);
    putLE32(file, 4, flags);
    // The 64-bit key is stored low word first. For 0x0808080861626772 that gives the letters
    // "rgba" followed by four bytes of 8, one bit count per channel; a small key such as 2 leaves
    // the high word at 0.
    putLE32(file, 8, uint32_t(key));
    putLE32(file, 12, uint32_t(key >> 32));
    putLE32(file, 24, height);
    putLE32(file, 28, width);
    putLE32(file, 32, 1);
    putLE32(file, 36, 1);
    putLE32(file, 40, 1);
    putLE32(file, 44, levelCount);
    // The metadata sits between the fixed 52 bytes and the first level, so a loader that ignores
    // this size would read metadata as pixels.
    putLE32(file, 48, uint32_t(metadata.size()));
    file.insert(file.end(), metadata.begin(), metadata.end());
    file.insert(file.end(), levels.begin(), levels.end());
    return file;
}

Bytes pkm(uint16_t width, uint16_t height, const Bytes& blocks) {
    Bytes file = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    // The sides rounded up to whole blocks come first, then the real ones: 6 gives (6 + 3) & ~3 =
    // 8. The casts give the list a single element type, which the deduction needs because the
    // arithmetic yields int.
    for (uint16_t v : {uint16_t((width + 3) & ~3), uint16_t((height + 3) & ~3), width, height}) {
        // PKM stores its numbers high byte first, so putLE32 cannot be used here.
        file.push_back(uint8_t(v >> 8));
        file.push_back(uint8_t(v));
    }
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

Bytes dds(uint32_t width, uint32_t height, uint32_t levelCount, const char* fourCC, const Bytes& levels) {
    // The 128 bytes are the 4-byte magic and the 124-byte header whose size is written at offset
    // 4.
    Bytes file(128, 0);
    std::memcpy(&file[0], "DDS ", 4);
    putLE32(file, 4, 124);
    putLE32(file, 12, height);
    putLE32(file, 16, width);
    putLE32(file, 28, levelCount);
    // Copies exactly four characters without a terminator, so fourCC must point to at least four.
    std::memcpy(&file[84], fourCC, 4);
    file.insert(file.end(), levels.begin(), levels.end());
    return file;
}

// Every level is preceded by its 4-byte size.
Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t levelCount,
          const std::vector<Bytes>& levels, uint32_t keyValueBytes = 0) {
    static const unsigned char kIdentifier[12] = {0xAB, 'K',  'T',  'X',  ' ',  '1',
                                                  '1',  0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes file(64, 0);
    std::memcpy(&file[0], kIdentifier, 12);
    // The byte-order mark, stored here as 01 02 03 04 to say that the other fields are
    // little-endian.
    putLE32(file, 12, 0x04030201);
    putLE32(file, 28, internalFormat);
    putLE32(file, 36, width);
    putLE32(file, 40, height);
    putLE32(file, 56, levelCount);
    putLE32(file, 60, keyValueBytes);
    // The key-value block is just zeros, enough to move the first level's size field. With 12
    // bytes that field starts at 64 + 12 = 76.
    file.resize(file.size() + keyValueBytes, 0);
    for (const Bytes& level : levels) {
        file.resize(file.size() + 4);
        // The size field is written into the four bytes just added. No padding follows a level,
        // and none is needed while level sizes are multiples of 4.
        putLE32(file, file.size() - 4, uint32_t(level.size()));
        file.insert(file.end(), level.begin(), level.end());
    }
    return file;
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Works on its own copy of the file. It overwrites one header field after a builder has filled it
// in correctly, which makes the header contradict the contents.
Bytes patched(Bytes bytes, size_t at, uint32_t value) {
    putLE32(bytes, at, value);
    return bytes;
}

// length must not exceed the size of bytes, or the end iterator would lie outside the vector.
Bytes cut(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + length);
}

// Copies a level through its own address and length, so a wrong offset or a wrong size both show
// up in a comparison. level is not checked here and has to be below getNumberOfMipmaps().
Bytes levelBytes(const Image& image, int level) {
    const Image::MipmapInfo& info = image.getMipmaps()[level];
    return Bytes(info.address, info.address + info.len);
}

// Expected pixels come from calling the decoder directly. A comparison therefore checks the bytes,
// sides and mode that Image used, and says nothing about whether the decoder's own output is
// right.
Bytes pvrtcDecoded(const Bytes& blocks, int width, int height, int mode) {
    Bytes out(size_t(width) * height * 4);
    pvrtcDecompress(blocks.data(), width, height, reinterpret_cast<uint32_t*>(out.data()), mode);
    return out;
}

Bytes etcDecoded(const Bytes& blocks, int width, int height) {
    // Three bytes per pixel with rows packed tightly: 6 x 6 pixels take 108 bytes at a stride of
    // 18.
    Bytes out(size_t(width) * height * 3);
    etc1DecodeImage(blocks.data(), out.data(), width, height, 3, width * 3);
    return out;
}

class TextureContainers : public ::testing::Test {
protected:
    // The setting is static, so without this reset it would carry over into later tests. TearDown
    // also runs after a failed ASSERT has left the test body early.
    void TearDown() override { Image::setPVRImagesHavePremultipliedAlpha(false); }
};

TEST_F(TextureContainers, PvrPremultipliedFlag) {
    ScopedGpuCapabilities gpu(noGpu());
    // 64 bytes are one 4 x 4 level at 4 bytes per pixel.
    Bytes v2 = pvr2(4, 4, 0x12, noise(64, 1));
    ASSERT_NE(decode(v2), nullptr);
    EXPECT_FALSE(decode(v2)->hasPremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(true);
    // The same bytes are decoded again because the setting is applied while decoding.
    EXPECT_TRUE(decode(v2)->hasPremultipliedAlpha());

    // Version 3 says so in its flags, and without the flag an image keeps its default (true).
    Image::setPVRImagesHavePremultipliedAlpha(false);
    ImagePtr v3 = decode(pvr3(0x0808080861626772ULL, 4, 4, 1, 0, noise(64, 2)));
    ASSERT_NE(v3, nullptr);
    EXPECT_TRUE(v3->hasPremultipliedAlpha());
}

// PVRTC levels never go below 2 x 2 blocks of 8 bytes.
TEST_F(TextureContainers, PvrtcLevelsStayCompressedOrAreDecoded) {
    struct Case {
        const char* name;
        uint8_t pixelType;
        int mode;  // of the software decoder
        PixelFormat gpuFormat;
        // The first size is side * side * bpp / 8, so 64 x 64 at 4 bpp takes 2048 bytes. Each
        // level needs a quarter of the one before until the minimum of 2 * 2 * 8 = 32 bytes holds.
        // At 2 bpp the 8 x 8 level would need 16 bytes and is raised to 32.
        std::vector<size_t> sizes;
    } cases[] = {
        {"4 bpp, 64 x 64", 0x19, 0, PixelFormat::PVRTC4A, {2048, 512, 128, 32, 32, 32, 32}},
        {"2 bpp, 32 x 32", 0x18, 1, PixelFormat::PVRTC2A, {256, 64, 32, 32, 32, 32}},
    };
    for (const auto& c : cases) {
        int side = c.pixelType == 0x19 ? 64 : 32;
        std::vector<Bytes> levels;
        // A different seed per level keeps the equally long 32-byte levels apart; otherwise
        // reading the same one twice would go unnoticed.
        for (size_t i = 0; i < c.sizes.size(); ++i) levels.push_back(noise(c.sizes[i], unsigned(i + 10)));
        Bytes file = pvr2(side, side, c.pixelType, concat(levels));
        for (bool hasPvrtc : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (hasPvrtc ? " on a PVRTC GPU" : " decoded"));
            GpuCapabilities caps = noGpu();
            caps.hasPVRTC = hasPvrtc;
            ScopedGpuCapabilities gpu(caps);
            ImagePtr image = decode(file);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->getFileType(), Image::Format::PVR);
            ASSERT_EQ(image->getNumberOfMipmaps(), int(c.sizes.size()));
            EXPECT_EQ(image->getWidth(), side);
            EXPECT_EQ(image->isUnpacked(), !hasPvrtc);
            EXPECT_EQ(image->getRenderFormat(), hasPvrtc ? c.gpuFormat : PixelFormat::RGBA8888);
            // Level 0 has to be the very buffer that getData() returns, not a copy of it.
            EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
            int w = side;
            // Both chains are square, so one side is enough. It stops at 1, as the last level is 1
            // x 1.
            for (size_t i = 0; i < c.sizes.size(); ++i, w = std::max(w / 2, 1)) {
                SCOPED_TRACE(testing::Message() << "level " << i);
                EXPECT_EQ(levelBytes(*image, int(i)),
                          hasPvrtc ? levels[i] : pvrtcDecoded(levels[i], w, w, c.mode));
            }
            // A compressed image counts the whole chain, 2816 bytes for the 64 x 64 case. An
            // unpacked one counts level 0 alone, 64 * 64 * 4 = 16384, although the other levels
            // are there as well.
            EXPECT_EQ(image->getDataLen(), hasPvrtc ? ssize_t(file.size() - 52) : ssize_t(side * side * 4));
        }
    }
}

TEST_F(TextureContainers, PvrPlainLevelsHaveNoBlockMinimum) {
    ScopedGpuCapabilities gpu(noGpu());
    // A 4 x 1 RGBA8888 chain: 16, 8 and 4 bytes.
    Bytes levels = noise(28, 3);
    ImagePtr image = decode(pvr2(4, 1, 0x12, levels));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    // The offsets are running sums of the lengths. If the PVRTC minimum of 32 bytes were applied
    // here, the first level would already ask for more than the 28 bytes present.
    const int offsets[] = {0, 16, 24}, lengths[] = {16, 8, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + offsets[i]);
        EXPECT_EQ(image->getMipmaps()[i].len, lengths[i]);
    }
}

TEST_F(TextureContainers, PvrSidesThatAreNotPowersOfTwo) {
    Bytes plain = pvr2(100, 64, 0x12, noise(100 * 64 * 4, 4));
    // 96 x 64 pixels at 4 bpp are 24 x 16 blocks of 8 bytes, so the data is complete and the sides
    // are what gets this file refused.
    Bytes pvrtc = pvr2(96, 64, 0x19, noise(24 * 16 * 8, 5));
    GpuCapabilities npot = noGpu();
    npot.supportsNPOT = true;
    {
        // The inner block ends this object before the next capabilities are set up, so the two
        // never overlap.
        ScopedGpuCapabilities gpu(noGpu());
        EXPECT_EQ(decode(plain), nullptr);
    }
    ScopedGpuCapabilities gpu(npot);
    ImagePtr image = decode(plain);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 100);
    // Even where the GPU takes such sides, PVRTC blocks of them cannot be decoded in software.
    ImagePtr refused(new Image());
    // Does not go through decode(), which would drop the image together with the error text
    // checked next.
    EXPECT_FALSE(refused->initWithImageData(pvrtc.data(), ssize_t(pvrtc.size())));
    EXPECT_NE(refused->getDecodeError().find("cannot be decoded"), std::string::npos)
        << refused->getDecodeError();
}

TEST_F(TextureContainers, Pvr3PixelFormats) {
    struct Case {
        const char* name;
        uint64_t key;
        GpuCapabilities caps;
        // RGBA-sized formats need 4 * 4 * 4 = 64 bytes and 16-bit ones 32. PVRTC also needs 32,
        // because of its minimum of 2 x 2 blocks, while DXT1 and ETC1 fit one 8-byte block.
        size_t bytes;        // of the one 4 x 4 level
        PixelFormat format;  // NONE: refused
    } cases[] = {
        {"DXT1 on an S3TC GPU", 7, fullGpu(), 8, PixelFormat::NONE},
        {"BGRA8888 without the GPU for it", 0x0808080861726762ULL, noGpu(), 64, PixelFormat::NONE},
        {"BGRA8888", 0x0808080861726762ULL, fullGpu(), 64, PixelFormat::BGRA8888},
        {"RGB565", 0x0005060500626772ULL, noGpu(), 32, PixelFormat::RGB565},
        {"AI88", 0x000008080000616CULL, noGpu(), 32, PixelFormat::AI88},
        {"PVRTC4 on a PVRTC GPU", 2, fullGpu(), 32, PixelFormat::PVRTC4},
        {"ETC1 where the GPU takes it (no upload row)", 6, fullGpu(), 8, PixelFormat::NONE},
        {"an unknown key", 0x0000000800000062ULL, fullGpu(), 16, PixelFormat::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGpuCapabilities gpu(c.caps);
        ImagePtr image = decode(pvr3(c.key, 4, 4, 1, 0, noise(c.bytes, 6)));
        // NONE marks the rows that must be refused. There is no image to look at then, so the loop
        // moves on.
        if (c.format == PixelFormat::NONE) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        ASSERT_EQ(image->getNumberOfMipmaps(), 1);
        EXPECT_EQ(image->getMipmaps()[0].len, int(c.bytes));
    }
}

// ETC1 levels hold one 8-byte block per started 4 x 4 pixels, down to 1 x 1.
TEST_F(TextureContainers, Pvr3Etc1IsDecodedLevelByLevel) {
    ScopedGpuCapabilities gpu(noGpu());
    // 8 x 8 pixels take four blocks, 32 bytes. The 4 x 4, 2 x 2 and 1 x 1 levels take one block
    // each.
    std::vector<Bytes> levels = {noise(32, 7), noise(8, 8), noise(8, 9), noise(8, 10)};
    ImagePtr image = decode(pvr3(6, 8, 8, 4, 0, concat(levels)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_TRUE(image->isUnpacked());
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    for (int i = 0, side = 8; i < 4; ++i, side /= 2) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        EXPECT_EQ(levelBytes(*image, i), etcDecoded(levels[i], side, side));
    }
    // As with unpacked PVRTC, the length covers the first level only: 192 bytes.
    EXPECT_EQ(image->getDataLen(), 8 * 8 * 3);
}

TEST_F(TextureContainers, PkmDecodesUnlessTheGpuTakesEtc1) {
    Bytes blocks = noise(2 * 2 * 8, 11);  // 6 x 6 pixels: 2 x 2 blocks
    Bytes file = pkm(6, 6, blocks);
    {
        ScopedGpuCapabilities gpu(noGpu());
        ImagePtr image = decode(file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getFileType(), Image::Format::ETC);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
        // The result has the real 6 x 6 size, 108 bytes, and not the 8 x 8 pixels that the four
        // blocks cover.
        EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), etcDecoded(blocks, 6, 6));
    }
    ScopedGpuCapabilities gpu(fullGpu());
    ImagePtr image = decode(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::ETC);
    // With ETC1 support the blocks are kept as they are, without the 16-byte header. The same
    // capability makes a PVR3 file with ETC1 fail in Pvr3PixelFormats.
    EXPECT_EQ(Bytes(image->getData(), image->getData() + image->getDataLen()), blocks);
}

TEST_F(TextureContainers, DdsLevels) {
    // 16 x 16 DXT5: 256, 64, 16, 16, 16 bytes (partial blocks round up).
    std::vector<Bytes> levels = {noise(256, 12), noise(64, 13), noise(16, 14), noise(16, 15), noise(16, 16)};
    Bytes file = dds(16, 16, 5, "DXT5", concat(levels));
    {
        ScopedGpuCapabilities gpu(fullGpu());
        ImagePtr image = decode(file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::S3TC_DXT5);
        ASSERT_EQ(image->getNumberOfMipmaps(), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(levelBytes(*image, i), levels[i]) << "level " << i;
    }
    ScopedGpuCapabilities gpu(noGpu());
    ImagePtr image = decode(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    // DDS levels do not count as unpacked even when they were decoded, unlike PVR levels.
    EXPECT_FALSE(image->isUnpacked());
    ASSERT_EQ(image->getNumberOfMipmaps(), 5);
    // The length is therefore the sum over the five decoded levels, 1364 bytes, and not the first
    // level alone.
    EXPECT_EQ(image->getDataLen(), 1024 + 256 + 64 + 16 + 4);
    for (int i = 0, side = 16; i < 5; ++i, side /= 2) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        Bytes expected(size_t(side) * side * 4, 0);
        // Levels of side 2 and 1 still come from a whole 16-byte block, but the output has room
        // for side * side pixels only.
        s3tcDecode(levels[i].data(), reinterpret_cast<uint32_t*>(expected.data()), side, side, S3TC_DXT5);
        EXPECT_EQ(levelBytes(*image, i), expected);
    }

    // A level count of 0 still means the one level present.
    ImagePtr single = decode(dds(4, 4, 0, "DXT1", noise(8, 17)));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getNumberOfMipmaps(), 1);
}

TEST_F(TextureContainers, KtxAtcLevels) {
    std::vector<Bytes> levels = {noise(32, 18), noise(8, 19)};  // 8 x 8 and 4 x 4, ATC RGB
    // The 12 key-value bytes make sure that the loader skips them before it reads the first level
    // size.
    Bytes file = ktx(0x8C92, 8, 8, 2, levels, 12);
    {
        ScopedGpuCapabilities gpu(fullGpu());
        ImagePtr image = decode(file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::ATC_RGB);
        ASSERT_EQ(image->getNumberOfMipmaps(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(levelBytes(*image, i), levels[i]) << "level " << i;
    }
    ScopedGpuCapabilities gpu(noGpu());
    ImagePtr image = decode(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    for (int i = 0, side = 8; i < 2; ++i, side /= 2) {
        Bytes expected(size_t(side) * side * 4, 0);
        atitcDecode(levels[i].data(), reinterpret_cast<uint32_t*>(expected.data()), side, side, ATC_RGB);
        EXPECT_EQ(levelBytes(*image, i), expected) << "level " << i;
    }

    // A level count of 0 is taken literally here: the image is accepted with no levels, where DDS
    // assumes one.
    ImagePtr empty = decode(ktx(0x87EE, 8, 8, 0, {}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNumberOfMipmaps(), 0);
}

// Headers that promise more than the file holds, or sizes out of all proportion: refused whether the
// levels would stay compressed or be decoded, with a log line and nothing kept.
TEST_F(TextureContainers, MalformedContainersAreRefused) {
    // Holds the 64 x 64 and 32 x 32 levels of a PVRTC chain, 2560 bytes. That is less than the
    // 4096 promised in one case and the 2816 that seven levels need in another.
    Bytes pvrtcLevels = noise(2048 + 512, 20);
    struct Case {
        const char* name;
        // Several files miss by a single byte, such as 64 * 64 * 4 - 1, to pin the exact bound.
        // The seventeen-level files do hold all 17 * 4 bytes, so the limit of 16 levels has to
        // refuse them and not a lack of data.
        Bytes file;
    } cases[] = {
        {"PVR2 data length past the end", pvr2(64, 64, 0x19, 4096, pvrtcLevels)},
        {"PVR2 level cut short", pvr2(64, 64, 0x12, noise(64 * 64 * 4 - 1, 21))},
        {"PVR2 header only", pvr2(64, 64, 0x12, 64, Bytes())},
        {"PVR2 more than 16 levels", pvr2(1, 1, 0x12, noise(4 * 17, 22))},
        {"PVR2 too large", pvr2(32768, 32768, 0x19, noise(64, 23))},
        {"PVR3 metadata past the end", patched(pvr3(2, 8, 8, 1, 0, noise(32, 24), noise(8, 25)), 48, 1000)},
        {"PVR3 more levels than bytes", pvr3(2, 64, 64, 7, 0, pvrtcLevels)},
        {"PVR3 seventeen levels", pvr3(0x0808080861626772ULL, 1, 1, 17, 0, noise(4 * 17, 26))},
        {"PVR3 too large", pvr3(0x0808080861626772ULL, 20000, 4, 1, 0, noise(64, 27))},
        {"PVR3 ETC1 level cut short", pvr3(6, 16, 16, 1, 0, noise(16 * 8 - 1, 28))},
        {"PKM cut short", pkm(8, 8, noise(31, 29))},
        {"DDS level cut short", dds(16, 16, 1, "DXT1", noise(127, 30))},
        {"DDS more levels than bytes", dds(16, 16, 5, "DXT5", noise(256 + 64, 31))},
        {"DDS not DXT", dds(4, 4, 1, "ATI2", noise(16, 32))},
        {"DDS without pixels", dds(0, 0, 1, "DXT1", noise(8, 33))},
        {"DDS too large", dds(32768, 32768, 1, "DXT1", noise(8, 34))},
        {"DDS header cut", cut(dds(4, 4, 1, "DXT1", {}), 100)},
        {"KTX key-value data past the end", patched(ktx(0x8C92, 4, 4, 1, {noise(8, 35)}), 60, 1000)},
        {"KTX level cut short", cut(ktx(0x8C93, 8, 8, 1, {noise(64, 36)}), 64 + 4 + 63)},
        {"KTX not ATC", ktx(0x8C00, 4, 4, 1, {noise(8, 37)})},
        {"KTX too large", ktx(0x8C92, 1, 65536, 1, {noise(8, 38)})},
    };
    for (const auto& c : cases) {
        // Both runs matter, since keeping a level and decoding it may reach the size checks by
        // different routes.
        for (bool gpuTakesIt : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (gpuTakesIt ? " on a capable GPU" : " decoded"));
            ScopedGpuCapabilities gpu(gpuTakesIt ? fullGpu() : noGpu());
            // Must exist before initWithImageData() is called, or messages logged during decoding
            // would be missed.
            LogCapture log;
            ImagePtr image(new Image());
            EXPECT_FALSE(image->initWithImageData(c.file.data(), ssize_t(c.file.size())));
            // A refusal must leave no half-built state: neither pixels nor levels that were
            // accepted before the bad one.
            EXPECT_EQ(image->getData(), nullptr);
            EXPECT_EQ(image->getNumberOfMipmaps(), 0);
            // Why is the caller's to report, with the file's name.
            EXPECT_FALSE(image->getDecodeError().empty());
            EXPECT_EQ(log.text(), "");
        }
    }
}

TEST_F(TextureContainers, DevicePixelFormat) {
    struct Case {
        PixelFormat in;
        // The format expected when the GPU lacks support. PVRTC turns into RGBA8888 and ETC into
        // RGB888, while S3TC_DXT1 and RGB565 come back unchanged.
        PixelFormat withoutSupport;
    } cases[] = {
        {PixelFormat::PVRTC4, PixelFormat::RGBA8888}, {PixelFormat::PVRTC4A, PixelFormat::RGBA8888},
        {PixelFormat::PVRTC2, PixelFormat::RGBA8888}, {PixelFormat::PVRTC2A, PixelFormat::RGBA8888},
        {PixelFormat::ETC, PixelFormat::RGB888},      {PixelFormat::S3TC_DXT1, PixelFormat::S3TC_DXT1},
        {PixelFormat::RGB565, PixelFormat::RGB565},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.in));
        {
            ScopedGpuCapabilities gpu(noGpu());
            EXPECT_EQ(Image::resolveDevicePixelFormat(c.in), c.withoutSupport);
        }
        ScopedGpuCapabilities gpu(fullGpu());
        // With full support each listed format maps to itself.
        EXPECT_EQ(Image::resolveDevicePixelFormat(c.in), c.in);
    }
}

}  // namespace texture_container_test
}  // namespace bolt
