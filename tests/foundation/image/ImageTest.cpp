#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/foundation/image/ImageFixtures.h"

namespace bolt {
namespace image_test {

using namespace image_fixtures;

struct ReleaseImage {
    void operator()(Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<Image, ReleaseImage>;

ImagePtr newImage() {
    return ImagePtr(new Image());
}

Bytes imageBytes(const Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

bool decodes(const Bytes& bytes) {
    return newImage()->initWithImageData(bytes.data(), ssize_t(bytes.size()));
}

void expectEmpty(const Image& image) {
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::NONE);
}

struct PngCase {
    const char* name;
    PngSpec spec;
    PixelFormat format;
    bool premultiplied;
    Bytes expected;
};

TEST(ImagePng, EachColourTypeDecodesToItsPixelFormat) {
    PngSpec palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{200, 100, 50}, {10, 20, 30}};
    palette.transparency = {128, 255};
    palette.pixels = {0, 1};

    PngSpec greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 1;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.pixels = {60, 128, 200, 0};

    PngSpec rgb16;
    rgb16.width = 2;
    rgb16.height = 1;
    rgb16.colorType = PNG_COLOR_TYPE_RGB;
    rgb16.bitDepth = 16;
    rgb16.pixels = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

    PngSpec grey2;
    grey2.width = 4;
    grey2.height = 1;
    grey2.colorType = PNG_COLOR_TYPE_GRAY;
    grey2.bitDepth = 2;
    grey2.pixels = {0x1B};  // samples 0, 1, 2, 3

    PngSpec interlaced;
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.colorType = PNG_COLOR_TYPE_RGB;
    interlaced.interlaced = true;
    for (int i = 0; i < 27; ++i) interlaced.pixels.push_back(static_cast<unsigned char>(i * 9));

    const PngCase cases[] = {
        // (200, 100, 50) at alpha 128 premultiplies with (c x (a + 1)) >> 8.
        {"palette with transparency",
         palette,
         PixelFormat::RGBA8888,
         true,
         {100, 50, 25, 128, 10, 20, 30, 255}},
        {"grey and alpha", greyAlpha, PixelFormat::AI88, false, {60, 128, 200, 0}},
        {"16-bit RGB", rgb16, PixelFormat::RGB888, false, {0x12, 0xAB, 0xFF, 0x01, 0x03, 0x05}},
        {"2-bit grey", grey2, PixelFormat::I8, false, {0, 85, 170, 255}},
        {"interlaced RGB", interlaced, PixelFormat::RGB888, false, interlaced.pixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = encodePng(c.spec);
        ASSERT_FALSE(file.empty());
        ImagePtr image = newImage();
        ASSERT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size())));
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getWidth(), c.spec.width);
        EXPECT_EQ(image->getHeight(), c.spec.height);
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(imageBytes(*image), c.expected);
    }
}

TEST(ImageJpeg, ColourAndGreyFiles) {
    Bytes rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    Bytes grey(16 * 16, 77);
    struct Case {
        const char* name;
        Bytes file;
        PixelFormat format;
        Bytes pixel;
    } cases[] = {
        {"colour", encodeJpeg(16, 16, 3, rgb), PixelFormat::RGB888, {200, 100, 50}},
        {"grey", encodeJpeg(16, 16, 1, grey), PixelFormat::I8, {77}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = newImage();
        ASSERT_TRUE(image->initWithImageData(c.file.data(), ssize_t(c.file.size())));
        EXPECT_EQ(image->getFileType(), Image::Format::JPG);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        ASSERT_EQ(image->getDataLen(), ssize_t(16 * 16 * c.pixel.size()));
        // Lossy: a flat colour comes back within a few steps, in every pixel.
        for (ssize_t i = 0; i < image->getDataLen(); ++i) {
            ASSERT_NEAR(image->getData()[i], c.pixel[size_t(i) % c.pixel.size()], 3) << "byte " << i;
        }
    }
}

TEST(ImageTiff, RgbaTiffDecodesTopRowFirst) {
    Bytes pixels = patternRgba(3, 2);
    Bytes file = encodeRgbaTiff(3, 2, pixels);
    ImagePtr image = newImage();
    ASSERT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(imageBytes(*image), pixels);  // opaque pixels: premultiplying changes nothing
}

// libtiff's memory source behaves like a file descriptor: seeks from the end count back from the
// size, and no seek leaves the buffer.
TEST(ImageTiff, MemorySourceSeeksLikeAFile) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        int64_t start;
        int64_t distance;
        int whence;
        int64_t result;
    } cases[] = {
        {3, 0, SEEK_SET, 0},          {3, 10, SEEK_SET, 10}, {3, 11, SEEK_SET, -1}, {3, -1, SEEK_SET, -1},
        {3, 0, SEEK_END, 10},         {3, -4, SEEK_END, 6},  {3, 1, SEEK_END, -1},  {3, -11, SEEK_END, -1},
        {6, -1, SEEK_CUR, 5},         {6, 4, SEEK_CUR, 10},  {6, -7, SEEK_CUR, -1}, {6, 5, SEEK_CUR, -1},
        {3, INT64_MIN, SEEK_CUR, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.start << " by " << c.distance << " whence " << c.whence);
        image_detail::MemoryReader reader{bytes, 10, c.start};
        EXPECT_EQ(reader.seek(c.distance, c.whence), c.result);
        EXPECT_EQ(reader.offset, c.result < 0 ? c.start : c.result);
    }
    image_detail::MemoryReader reader{bytes, 10, 8};
    unsigned char out[4] = {};
    EXPECT_EQ(reader.read(out, 4), 2);  // stops at the end
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(reader.read(out, 4), 0);
}

// Points the one strip of a little-endian TIFF past the end of the file.
Bytes withStripPastTheEnd(Bytes file) {
    auto le16 = [&](size_t at) { return unsigned(file[at] | file[at + 1] << 8); };
    size_t ifd = image_detail::readLE32(&file[4]);
    unsigned entries = le16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        size_t entry = ifd + 2 + i * 12;
        if (le16(entry) == TIFFTAG_STRIPOFFSETS) {
            file[entry + 8] = 0xF0;
            file[entry + 9] = 0xFF;
            file[entry + 10] = 0xFF;
            file[entry + 11] = 0x00;
        }
    }
    return file;
}

TEST(ImageTiff, FailedPixelReadIsAFailure) {
    Bytes file = withStripPastTheEnd(encodeRgbaTiff(4, 4, patternRgba(4, 4)));
    ImagePtr image = newImage();
    EXPECT_FALSE(image->initWithImageData(file.data(), ssize_t(file.size())));
    expectEmpty(*image);
    EXPECT_EQ(image->getDecodeError().rfind("TIFF", 0), 0u) << image->getDecodeError();
}

// A file whose strips hold only its first rows (found by the image fuzzer, at 64 x 64 here rather
// than the 12802 x 16130 it declared): the library filled such an image strip by strip, for
// seconds, and then passed it off as read.
TEST(ImageTiff, MissingStripsAreAFailure) {
    const Bytes file = {
        0x49, 0x49, 0x2A, 0x00, 0x18, 0x00, 0x00, 0x00, 0x0B, 0x30, 0x55, 0xFF, 0x9F, 0xC4, 0xE9, 0xFF, 0x33,
        0x58, 0x7D, 0xFF, 0xC7, 0xEC, 0x11, 0xFF, 0x0C, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x40, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x02,
        0x01, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0xAE, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
        0x00, 0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x12, 0x01, 0x03, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04,
        0x00, 0x00, 0x00, 0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x17, 0x01,
        0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x1C, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x52, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00};
    ImagePtr image = newImage();
    EXPECT_FALSE(image->initWithImageData(file.data(), ssize_t(file.size())));
    expectEmpty(*image);
    EXPECT_EQ(image->getDecodeError().rfind("TIFF", 0), 0u) << image->getDecodeError();
}

TEST(ImageWebp, LosslessRgbaKeepsStraightAlpha) {
    Bytes pixels = patternRgba(4, 3);
    pixels[3] = 0;
    pixels[7] = 128;
    Bytes file = encodeLosslessWebp(4, 3, pixels);
    ImagePtr image = newImage();
    ASSERT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    Bytes decoded = imageBytes(*image);
    // Lossless WebP may change the colour of fully transparent pixels; compare the others.
    EXPECT_EQ(Bytes(decoded.begin() + 4, decoded.end()), Bytes(pixels.begin() + 4, pixels.end()));
}

Bytes cut(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + length);
}

Bytes flipped(Bytes bytes, size_t at) {
    bytes[at] ^= 0xFF;
    return bytes;
}

// Broken files of every format: refused with the reason for the caller to report (the image has no
// file name to give it), nothing logged, nothing kept, no read past the input (the sanitizers watch
// every case).
TEST(ImageDecoders, BrokenFilesAreRefused) {
    Bytes png = encodeRgbaPng(16, 16, patternRgba(16, 16));
    Bytes jpeg = encodeJpeg(16, 16, 1, Bytes(256, 90));
    Bytes tiff = encodeRgbaTiff(16, 16, patternRgba(16, 16));
    Bytes webp = encodeLosslessWebp(16, 16, patternRgba(16, 16));
    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged;
    } cases[] = {
        {"PNG signature and header only", cut(png, 33), "PNG error: pngReaderCallback failed"},
        {"PNG cut inside its data", cut(png, png.size() - 20), "PNG error: pngReaderCallback failed"},
        {"PNG with a damaged header", flipped(png, 17), "PNG error"},
        {"JPEG cut in its header", cut(jpeg, 30), "JPEG error"},
        {"TIFF without its directory", cut(tiff, tiff.size() / 2), "TIFF"},
        {"TIFF header only", cut(tiff, 8), "TIFF"},
        {"WebP cut short", cut(webp, webp.size() - 8), "WebP"},
        {"WebP header only", cut(webp, 13), "WebP"},
        {"twenty zero bytes (TGA type 0)", Bytes(20, 0), "it is in an unknown image format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ImagePtr image = newImage();
        EXPECT_FALSE(image->initWithImageData(c.bytes.data(), ssize_t(c.bytes.size())));
        expectEmpty(*image);
        EXPECT_EQ(image->getDecodeError().rfind(c.logged, 0), 0u) << image->getDecodeError();
        EXPECT_EQ(log.text(), "");
    }
    ImagePtr decoded = newImage();
    ASSERT_TRUE(decoded->initWithImageData(png.data(), ssize_t(png.size())));
    EXPECT_EQ(decoded->getDecodeError(), "");
}

// Files of other kinds land where an image is expected (a sound or a font given to a sprite): the
// reason names the kind found, not a format whose signature happens to start alike (a WAV file
// starts as WebP images do).
TEST(ImageDecoders, FilesOfOtherKindsAreNamedByKind) {
    const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    Bytes wav = bytes(std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16) + std::string(40, '\0'));
    Bytes font = bytes(std::string("\x00\x01\x00\x00\x00\x0a\x00\x80", 8) + std::string(40, '\x01'));
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"WAV", wav, "it is a WAV sound, not an image"},
        {"Ogg", bytes("OggS" + std::string(40, '\x02')), "it is an Ogg sound, not an image"},
        {"MP3", bytes("ID3\x03" + std::string(40, '\x02')), "it is an MP3 sound, not an image"},
        {"font", font, "it is a font, not an image"},
        {"ZIP", bytes("PK\x03\x04" + std::string(40, '\x02')), "it is a ZIP archive, not an image"},
        {"JSON", bytes("{\"frames\": [1, 2, 3], \"more\": \"text here\"}"),
         "it is a JSON text, not an image"},
        {"plist", bytes("<?xml version=\"1.0\"?><plist><dict/></plist>"),
         "it is an XML or HTML text, not an image"},
        {"RIFF of another kind", bytes("RIFF\x24\x08\x00\x00WEBQ" + std::string(40, '\x02')),
         "it is not a valid WebP file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = newImage();
        EXPECT_FALSE(image->initWithImageData(c.bytes.data(), ssize_t(c.bytes.size())));
        EXPECT_EQ(image->getDecodeError().rfind(c.reason, 0), 0u) << image->getDecodeError();
    }
}

// A file that starts like a format is reported as a broken file of that format (never handed to
// the TGA reader, which takes any header), and the report names the file.
TEST(ImageDecoders, ErrorsNameTheFileAndTheFormatItsSignatureGives) {
    file_test_folders::TempFolders folders;
    Bytes png = encodeRgbaPng(16, 16, patternRgba(16, 16));
    Bytes pngWithNewlines = png;
    pngWithNewlines.erase(pngWithNewlines.begin() + 4);  // "\r\n" became "\n" in transfer
    Bytes jpeg = encodeJpeg(16, 16, 1, Bytes(256, 90));
    struct Case {
        const char* file;
        Bytes bytes;
        const char* format;
    } cases[] = {
        {"body.png", flipped(png, png.size() - 30), "PNG"},
        {"newlines.png", pngWithNewlines, "PNG"},
        {"six-bytes.png", cut(png, 6), "PNG"},
        {"short.jpg", cut(jpeg, 3), "JPEG"},
        {"cut.jpg", cut(jpeg, 30), "JPEG"},
        {"noise.bin", Bytes(64, 0x5A), "unknown image format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = file_test_folders::TempFolders::write(
            folders.bundle + c.file, std::string(c.bytes.begin(), c.bytes.end()));
        LogCapture log;
        ImagePtr image = newImage();
        EXPECT_FALSE(image->initWithImageFile(path));
        expectEmpty(*image);
        EXPECT_TRUE(log.contains("\"" + path + "\"")) << log.text();
        EXPECT_TRUE(log.contains(c.format)) << log.text();
        EXPECT_FALSE(log.contains("TGA")) << log.text();
    }
}

TEST(ImageDecoders, OversizedImagesAreRefusedBeforeAllocating) {
    PngSpec widePng;
    widePng.width = Image::MAX_DIMENSION + 1;
    widePng.height = 1;
    widePng.colorType = PNG_COLOR_TYPE_GRAY;
    widePng.pixels = Bytes(size_t(widePng.width), 0);
    const int wide = Image::MAX_DIMENSION + 1;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"PNG", encodePng(widePng)},
        {"JPEG", encodeJpeg(wide, 8, 1, Bytes(size_t(wide) * 8, 0))},
        {"TIFF", encodeRgbaTiff(wide, 1, Bytes(size_t(wide) * 4, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_FALSE(decodes(c.bytes));
    }
}

// A few bytes of WebP can declare a huge image that really decodes: the size is believed only as
// far as the file's bytes could carry it, and never past what the decoder's working copy allows.
TEST(ImageWebp, HugeImagesFromTinyFilesAreRefusedBeforeDecoding) {
    Bytes small = oneColourLosslessWebp(64, 48);
    ASSERT_EQ(small.size(), 28u);
    ImagePtr image = newImage();
    ASSERT_TRUE(image->initWithImageData(small.data(), ssize_t(small.size())));
    EXPECT_EQ(image->getWidth(), 64);
    EXPECT_EQ(image->getHeight(), 48);

    struct Case {
        int width, height;
        const char* logged;
    } cases[] = {
        {8192, 4096, "more pixels than such a file can carry"},  // 128 MiB from 28 bytes
        {16384, 16384, "WebP of 16384x16384 pixels refused"},      // 2 GiB with the working copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Bytes bomb = oneColourLosslessWebp(c.width, c.height);
        ImagePtr refused = newImage();
        EXPECT_FALSE(refused->initWithImageData(bomb.data(), ssize_t(bomb.size())));
        expectEmpty(*refused);
        EXPECT_NE(refused->getDecodeError().find(c.logged), std::string::npos) << refused->getDecodeError();
    }
}

TEST(ImageRawData, CopiesOnlyWhatTheBufferHolds) {
    Bytes pixels = patternRgba(3, 2);
    struct Case {
        const char* name;
        const unsigned char* data;
        ssize_t length;
        int width, height;
        bool ok;
    } cases[] = {
        {"exact length", pixels.data(), 24, 3, 2, true},
        {"longer buffer", pixels.data(), 24, 2, 2, true},
        {"one byte short", pixels.data(), 23, 3, 2, false},
        {"length that wraps", pixels.data(), -1, 3, 2, false},
        {"zero width", pixels.data(), 24, 0, 2, false},
        {"negative height", pixels.data(), 24, 3, -2, false},
        {"no data", nullptr, 24, 3, 2, false},
        {"beyond the size limit", pixels.data(), 24, Image::MAX_DIMENSION + 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = newImage();
        ASSERT_EQ(image->initWithRawData(c.data, c.length, c.width, c.height, 8, true), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        EXPECT_EQ(imageBytes(*image), Bytes(pixels.begin(), pixels.begin() + c.width * c.height * 4));
    }
}

Bytes tgaFile(uint8_t type, uint8_t depth, int width, int height, uint8_t descriptor, const Bytes& pixels) {
    Bytes file(18, 0);
    file[2] = type;
    file[12] = uint8_t(width);
    file[13] = uint8_t(width >> 8);
    file[14] = uint8_t(height);
    file[15] = uint8_t(height >> 8);
    file[16] = depth;
    file[17] = descriptor;
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

TEST(ImageTga, SupportedTypesAndDepths) {
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
        PixelFormat format;
        Bytes pixels;
    } cases[] = {
        {"24-bit true colour",
         tgaFile(2, 24, 2, 1, 0, {1, 2, 3, 4, 5, 6}),
         true,
         PixelFormat::RGB888,
         {3, 2, 1, 6, 5, 4}},
        {"32-bit true colour",
         tgaFile(2, 32, 1, 1, 0, {1, 2, 3, 4}),
         true,
         PixelFormat::RGBA8888,
         {3, 2, 1, 4}},
        {"16-bit true colour",
         tgaFile(2, 16, 1, 1, 0, {0x12, 0x34}),
         true,
         PixelFormat::RGB5A1,
         {0x12, 0x34}},
        {"8-bit grey", tgaFile(3, 8, 2, 1, 0, {9, 200}), true, PixelFormat::I8, {9, 200}},
        {"8-bit true colour", tgaFile(2, 8, 2, 1, 0, {9, 200}), false, PixelFormat::NONE, {}},
        {"16-bit grey", tgaFile(3, 16, 1, 1, 0, {9, 200}), false, PixelFormat::NONE, {}},
        {"pixels missing", tgaFile(2, 24, 2, 2, 0, {1, 2, 3}), false, PixelFormat::NONE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = newImage();
        ASSERT_EQ(image->initWithImageData(c.file.data(), ssize_t(c.file.size())), c.ok);
        if (!c.ok) {
            expectEmpty(*image);
            continue;
        }
        EXPECT_EQ(image->getFileType(), Image::Format::TGA);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        EXPECT_EQ(imageBytes(*image), c.pixels);
    }
}

TEST(ImageDetectFormat, SignaturesAndTheirMinimumLengths) {
    auto bytes = [](std::initializer_list<unsigned char> head, size_t length) {
        Bytes b(head);
        b.resize(length, 0);
        return b;
    };
    Bytes pvr2 = bytes({}, 52);
    std::memcpy(&pvr2[44], "PVR!", 4);
    Bytes pkm = bytes({'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 8, 0, 8, 0, 8}, 16);
    struct Case {
        const char* name;
        Bytes data;
        Image::Format format;
    } cases[] = {
        {"PNG", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 9), Image::Format::PNG},
        {"PNG signature alone", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 8),
         Image::Format::UNKNOWN},
        {"JPEG", bytes({0xFF, 0xD8}, 5), Image::Format::JPG},
        {"JPEG too short", bytes({0xFF, 0xD8}, 4), Image::Format::UNKNOWN},
        {"TIFF Intel", bytes({'I', 'I', 0x2A, 0}, 5), Image::Format::TIFF},
        {"TIFF Motorola", bytes({'M', 'M', 0, 0x2A}, 5), Image::Format::TIFF},
        {"WebP", bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13), Image::Format::WEBP},
        {"PVR version 2", pvr2, Image::Format::PVR},
        {"PVR version 3", bytes({'P', 'V', 'R', 3}, 52), Image::Format::PVR},
        {"PVR version 3 too short", bytes({'P', 'V', 'R', 3}, 51), Image::Format::UNKNOWN},
        {"PKM", pkm, Image::Format::ETC},
        {"DDS", bytes({'D', 'D', 'S', ' '}, 4), Image::Format::S3TC},
        {"KTX", bytes({0xAB, 'K', 'T', 'X'}, 4), Image::Format::ATITC},
        {"nothing known", bytes({1, 2, 3}, 20), Image::Format::UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::detectFormat(c.data.data(), ssize_t(c.data.size())), c.format);
    }
}

TEST(ImageWrapped, GzipAndBtzAreUnwrappedFirst) {
    Bytes png = encodeRgbaPng(2, 2, patternRgba(2, 2));
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    } cases[] = {
        {"gzip", gzip(png), true},
        {"plain BTZ", wrapBtz(png, "BTZ!"), true},
        {"gzip cut short", cut(gzip(png), 20), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = newImage();
        ASSERT_EQ(image->initWithImageData(c.bytes.data(), ssize_t(c.bytes.size())), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image->getWidth(), 2);
    }
}

TEST(ImageWrapped, EncipheredInputIsNotModified) {
    const Bytes input = wrapBtz(encodeRgbaPng(2, 2, patternRgba(2, 2)), "BTZp");
    Bytes bytes = input;
    decodes(bytes);  // the key is not set here, so it may well fail; the input must stay as given
    EXPECT_EQ(bytes, input);
}

TEST(ImageLifecycle, EmptyImageAndSingleFill) {
    ImagePtr image = newImage();
    expectEmpty(*image);
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getBitPerPixel(), 0);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_FALSE(image->isCompressed());
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));

    Bytes png = encodeRgbaPng(2, 2, patternRgba(2, 2));
    ASSERT_TRUE(image->initWithImageData(png.data(), ssize_t(png.size())));
    EXPECT_EQ(image->getBitPerPixel(), 32);
    EXPECT_TRUE(image->hasAlpha());
    // A second fill would drop the first image's pixels from under any texture made from them.
    EXPECT_FALSE(image->initWithImageData(png.data(), ssize_t(png.size())));
    EXPECT_EQ(image->getWidth(), 2);
}

TEST(ImageFiles, ReadsByNameAndByFullPath) {
    file_test_folders::TempFolders folders;
    Bytes png = encodeRgbaPng(2, 3, patternRgba(2, 3));
    std::string path = file_test_folders::TempFolders::write(folders.bundle + "art/icon.png",
                                                             std::string(png.begin(), png.end()));
    ImagePtr byName = newImage();
    ASSERT_TRUE(byName->initWithImageFile("art/icon.png"));
    EXPECT_EQ(byName->getFilePath(), path);
    EXPECT_EQ(byName->getHeight(), 3);

    ImagePtr byPath = newImage();
    ASSERT_TRUE(byPath->initWithImageFileThreadSafe(path));
    EXPECT_EQ(byPath->getFilePath(), path);

    // A missing file is named once, as it was given, on standard error.
    const std::vector<std::pair<std::function<bool()>, std::string>> missing = {
        {[&] { return newImage()->initWithImageFile("art/missing.png"); },
         "warning: Image: cannot find \"art/missing.png\" in any search path\n"},
        {[&] { return newImage()->initWithImageFile(folders.bundle + "gone.png"); },
         "warning: Image: cannot find \"" + folders.bundle + "gone.png\"\n"},
        {[&] { return newImage()->initWithImageFileThreadSafe(folders.bundle + "missing.png"); },
         "warning: Image: cannot find \"" + folders.bundle + "missing.png\"\n"},
    };
    for (const auto& c : missing) {
        LogCapture log;
        EXPECT_FALSE(c.first());
        EXPECT_EQ(log.text(), c.second);
    }
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

TEST(ImageSave, FileKindAndChannelsFollowNameAndFlag) {
    file_test_folders::TempFolders folders;
    // Straight-alpha pixels as a file would hold them; the image keeps them premultiplied.
    Bytes straight = {200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0, 255, 255, 255, 255};
    Bytes png = encodeRgbaPng(2, 2, straight);
    ImagePtr image = newImage();
    ASSERT_TRUE(image->initWithImageData(png.data(), ssize_t(png.size())));

    struct Case {
        const char* name;
        bool toRGB;
        Image::Format kind;
        PixelFormat format;
    } cases[] = {
        {"shot.PNG", false, Image::Format::PNG, PixelFormat::RGBA8888},
        {"shot-rgb.png", true, Image::Format::PNG, PixelFormat::RGB888},
        {"shot.jpg", false, Image::Format::JPG, PixelFormat::RGB888},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folders.documents + c.name;
        ASSERT_TRUE(image->saveToFile(path, c.toRGB));
        Bytes written = readFileBytes(path);
        ImagePtr back = newImage();
        ASSERT_TRUE(back->initWithImageData(written.data(), ssize_t(written.size())));
        EXPECT_EQ(back->getFileType(), c.kind);
        EXPECT_EQ(back->getRenderFormat(), c.format);
        EXPECT_EQ(back->getWidth(), 2);
        if (c.format == PixelFormat::RGBA8888) {
            // Written with straight alpha, so reading it back premultiplies it exactly once.
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(back->getData()[i], image->getData()[i], 1) << "byte " << i;
        }
        if (c.kind == Image::Format::PNG && c.format == PixelFormat::RGB888) {
            EXPECT_EQ(back->getData()[0], image->getData()[0]);  // colour kept as stored, alpha dropped
            EXPECT_EQ(back->getData()[3], image->getData()[4]);
        }
    }
    EXPECT_EQ(filesIn(folders.documents).size(), 3u);  // no scratch file is left behind
}

TEST(ImageSave, RefusesWhatItCannotWrite) {
    file_test_folders::TempFolders folders;
    PngSpec grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.pixels = {1, 2, 3, 4};
    Bytes greyPng = encodePng(grey);
    ImagePtr greyImage = newImage();
    ASSERT_TRUE(greyImage->initWithImageData(greyPng.data(), ssize_t(greyPng.size())));
    ImagePtr rgba = newImage();
    Bytes pixels = patternRgba(2, 2);
    ASSERT_TRUE(rgba->initWithRawData(pixels.data(), ssize_t(pixels.size()), 2, 2, 8));

    LogCapture log;
    EXPECT_FALSE(greyImage->saveToFile(folders.documents + "grey.png"));  // one byte per pixel, not RGB
    EXPECT_FALSE(newImage()->saveToFile(folders.documents + "empty.png"));
    EXPECT_FALSE(rgba->saveToFile(folders.documents + "no/such/folder/x.png"));
    EXPECT_TRUE(filesIn(folders.documents).empty());
    EXPECT_TRUE(log.contains("Image:"));
}

}  // namespace image_test
}  // namespace bolt
