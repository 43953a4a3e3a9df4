/*
 * Checks Texture2D from raw pixel conversion up to the colours that reach the screen. The
 * conversion tests run on the CPU alone, while the fixture tests upload small hand-made images,
 * draw them without blending and read pixels back to compare with computed colours. Text tests
 * install a fake renderer through the static hook and look at what it was asked to draw. The
 * default alpha format, the text renderer and the director's content scale outlive a single
 * texture, so the fixture puts them back after each test. Textures and images are reference
 * counted, and a test that creates one with new must release it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "sim/GLSurface.h"
#include "tests/foundation/image/ImageFixtures.h"
#include "tests/renderer/RendererTestSupport.h"

namespace texture2d_test {

using bolt::Director;
using bolt::Image;
using bolt::PixelFormat;
using bolt::Texture2D;
using Bytes = std::vector<unsigned char>;

// Draws on the shared headless surface, whose director projects in pixels from the bottom left.
class Texture2DTest : public bolt::renderer_test::RenderingTest {
protected:
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // tested for here before GL is touched. Blending with GL_ONE, GL_ZERO makes a draw overwrite
    // the framebuffer, alpha included. A source pixel such as {255, 255, 255, 0} can then be read
    // back exactly instead of being mixed with the background.
    void SetUp() override {
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        bolt::glstate::applyBlendFunc(GL_ONE, GL_ZERO);
        savedDefault = Texture2D::getDefaultAlphaPixelFormat();
    }
    // Undoes the process-wide settings that tests change. The text hook captures a pointer to a
    // fake on the test's stack, so leaving it installed would let a later test call into a dead
    // object. The content scale is reset before the base TearDown, while the director is still in
    // use by the fixture.
    void TearDown() override {
        Texture2D::setDefaultAlphaPixelFormat(savedDefault);
        Texture2D::setTextRenderer(nullptr);
        director->setContentScaleFactor(1.0f);
        RenderingTest::TearDown();
    }

    // The pixel at GL coordinates (origin bottom left).
    static sim::RGBA pixel(int x, int y) {
        // Repacks the engine's colour type into sim::RGBA, so that near and sampled deal with a
        // single pixel type.
        const bolt::Color4B c = bolt::renderer_test::pixel(x, y);
        return {c.r, c.g, c.b, c.a};
    }

    // Holds the format found in SetUp, which TearDown writes back.
    PixelFormat savedDefault = PixelFormat::AUTO;
};

::testing::AssertionResult near(const sim::RGBA& got, const sim::RGBA& want, int tolerance) {
    const int d[4] = {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a};
    for (int v : d) {
        if (v > tolerance || v < -tolerance) {
            // The casts to int make the stream print numbers; an 8-bit channel would otherwise be
            // written as a character.
            return ::testing::AssertionFailure()
                   << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a)
                   << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
                   << int(want.a) << ") within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

// An RGBA8888 image of the given pixels, not premultiplied.
Image* rgbaImage(int width, int height, const Bytes& rgba) {
    // The caller owns the returned image and must release it. The check is an EXPECT because a
    // gtest ASSERT cannot be used in a function that returns a value, so a failed init is recorded
    // and the image is still handed back.
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(rgba.data(), ssize_t(rgba.size()), width, height, 8, false));
    return image;
}

// Builds an image by encoding the spec to PNG and decoding it again, so the pixel format comes
// from the decoder, which allows formats such as grey that rgbaImage does not produce. The caller
// releases the result.
Image* pngImage(const bolt::image_fixtures::PngSpec& spec) {
    const Bytes bytes = bolt::image_fixtures::encodePng(spec);
    auto* image = new Image();
    EXPECT_TRUE(image->initWithImageData(bytes.data(), ssize_t(bytes.size())));
    return image;
}

// ---- pixel conversion (CPU only) ----

struct ConversionCase {
    const char* name;
    PixelFormat source;
    PixelFormat wanted;
    Bytes input;
    // Equals wanted when a conversion took place, and source when the data was passed through.
    PixelFormat expectedFormat;
    Bytes expected;  // empty: the input itself comes back
};

// Lays 16-bit pixels out as bytes in the machine's own byte order, by memcpy. Expected values can
// then be written as packed numbers: red 255, green 128, blue 0, alpha 255 in RGBA4444 keeps the
// top four bits of each, which gives 0xF80F.
Bytes u16(std::initializer_list<uint16_t> values) {
    Bytes out(values.size() * 2);
    size_t i = 0;
    for (uint16_t v : values) std::memcpy(out.data() + 2 * i++, &v, 2);
    return out;
}

// Narrower channels keep their top bits: 128 becomes 128 >> 2 = 32 in the six green bits of
// RGB565. The one alpha bit of RGB5A1 is set from 128 upwards, so 127 gives 0. Grey is a weighted
// sum rounded to nearest: pure red 255 gives 76, and red values 1 and 2 (about 0.3 and 0.6) give 0
// and 1. Sources without alpha come out opaque. Six bytes of RGBA8888 hold one whole pixel, so the
// last two are dropped.
TEST(PixelConversion, ConvertsEachPairPixelByPixel) {
    const ConversionCase cases[] = {
        {"rgba->4444",
         PixelFormat::RGBA8888,
         PixelFormat::RGBA4444,
         {255, 128, 0, 255},
         PixelFormat::RGBA4444,
         u16({0xF80F})},
        {"rgba->565",
         PixelFormat::RGBA8888,
         PixelFormat::RGB565,
         {255, 128, 8, 1},
         PixelFormat::RGB565,
         u16({uint16_t((31 << 11) | (32 << 5) | 1)})},
        {"rgba->5551",
         PixelFormat::RGBA8888,
         PixelFormat::RGB5A1,
         {8, 16, 255, 128, 255, 255, 255, 127},
         PixelFormat::RGB5A1,
         u16({uint16_t((1 << 11) | (2 << 6) | (31 << 1) | 1), 0xFFFE})},
        {"rgba->a8",
         PixelFormat::RGBA8888,
         PixelFormat::A8,
         {1, 2, 3, 77, 4, 5, 6, 200},
         PixelFormat::A8,
         {77, 200}},
        {"rgba->ai88", PixelFormat::RGBA8888, PixelFormat::AI88, {255, 0, 0, 9}, PixelFormat::AI88, {76, 9}},
        {"rgba->rgb",
         PixelFormat::RGBA8888,
         PixelFormat::RGB888,
         {1, 2, 3, 4, 5, 6, 7, 8},
         PixelFormat::RGB888,
         {1, 2, 3, 5, 6, 7}},
        {"rgb->i8 rounds",
         PixelFormat::RGB888,
         PixelFormat::I8,
         {255, 255, 255, 1, 0, 0, 2, 0, 0},
         PixelFormat::I8,
         {255, 0, 1}},
        {"rgb->rgba",
         PixelFormat::RGB888,
         PixelFormat::RGBA8888,
         {10, 20, 30},
         PixelFormat::RGBA8888,
         {10, 20, 30, 255}},
        {"rgb->4444 opaque",
         PixelFormat::RGB888,
         PixelFormat::RGBA4444,
         {0, 0, 0},
         PixelFormat::RGBA4444,
         u16({0x000F})},
        {"rgb->ai88", PixelFormat::RGB888, PixelFormat::AI88, {0, 0, 255}, PixelFormat::AI88, {29, 255}},
        {"i8->rgba",
         PixelFormat::I8,
         PixelFormat::RGBA8888,
         {7, 250},
         PixelFormat::RGBA8888,
         {7, 7, 7, 255, 250, 250, 250, 255}},
        {"i8->565", PixelFormat::I8, PixelFormat::RGB565, {255}, PixelFormat::RGB565, u16({0xFFFF})},
        {"i8->5551 opaque", PixelFormat::I8, PixelFormat::RGB5A1, {0}, PixelFormat::RGB5A1, u16({0x0001})},
        {"ai88->rgba",
         PixelFormat::AI88,
         PixelFormat::RGBA8888,
         {100, 50},
         PixelFormat::RGBA8888,
         {100, 100, 100, 50}},
        {"ai88->i8", PixelFormat::AI88, PixelFormat::I8, {100, 50, 3, 4}, PixelFormat::I8, {100, 3}},
        {"ai88->4444",
         PixelFormat::AI88,
         PixelFormat::RGBA4444,
         {0xF0, 0x30},
         PixelFormat::RGBA4444,
         u16({0xFFF3})},
        {"trailing bytes ignored",
         PixelFormat::RGBA8888,
         PixelFormat::A8,
         {1, 2, 3, 4, 5, 6},
         PixelFormat::A8,
         {4}},
        // Pairs that are not converted come back as they are, in their own format.
        {"a8 source", PixelFormat::A8, PixelFormat::RGBA8888, {9, 8}, PixelFormat::A8, {}},
        {"rgb has no alpha", PixelFormat::RGB888, PixelFormat::A8, {1, 2, 3}, PixelFormat::RGB888, {}},
        {"i8 has no alpha", PixelFormat::I8, PixelFormat::A8, {1}, PixelFormat::I8, {}},
        {"auto", PixelFormat::RGBA8888, PixelFormat::AUTO, {1, 2, 3, 4}, PixelFormat::RGBA8888, {}},
        {"same", PixelFormat::RGB565, PixelFormat::RGB565, {1, 2}, PixelFormat::RGB565, {}},
        {"to bgra", PixelFormat::RGBA8888, PixelFormat::BGRA8888, {1, 2, 3, 4}, PixelFormat::RGBA8888, {}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table entry is const, so the call works on a copy. Its address also serves as the
        // mark of a pass-through.
        Bytes input = c.input;
        // The pass-through checks below fail if the call leaves either output at these starting
        // values.
        unsigned char* out = nullptr;
        ssize_t outLen = -1;
        const PixelFormat got = Texture2D::convertToFormat(input.data(), ssize_t(input.size()), c.source,
                                                           c.wanted, &out, &outLen);
        EXPECT_EQ(got, c.expectedFormat);
        if (c.expected.empty()) {
            EXPECT_EQ(out, input.data());
            EXPECT_EQ(outLen, ssize_t(input.size()));
        } else {
            // This has to stop the test rather than just record a failure: the free below is only
            // right for a separately allocated buffer, and input's memory belongs to the vector.
            ASSERT_NE(out, input.data());
            EXPECT_EQ(Bytes(out, out + outLen), c.expected);
            // A converted result is a new malloc buffer that the caller must free. A
            // passed-through result is the input itself and must not be freed.
            std::free(out);
        }
    }
}

// Formats that describe no pixel layout, such as NONE and AUTO, report 0 bits, and so do ETC and
// S3TC_DXT5 here. The table size is pinned, so adding or removing a row means updating this test
// as well.
TEST(PixelConversion, BitsPerPixelFollowTheTable) {
    struct Row {
        PixelFormat format;
        unsigned bits;
    } rows[] = {{PixelFormat::NONE, 0},      {PixelFormat::AUTO, 0},    {PixelFormat::RGBA8888, 32},
                {PixelFormat::BGRA8888, 32}, {PixelFormat::RGB888, 24}, {PixelFormat::RGB565, 16},
                {PixelFormat::A8, 8},        {PixelFormat::AI88, 16},   {PixelFormat::PVRTC2A, 2},
                {PixelFormat::PVRTC4, 4},    {PixelFormat::ETC, 0},     {PixelFormat::S3TC_DXT5, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(row.format), row.bits) << int(row.format);
    }
    EXPECT_EQ(Texture2D::getFormatInfoTable().size(), 13u);
    // A texture that holds nothing yet has no format name.
    auto* fresh = new Texture2D();
    EXPECT_EQ(fresh->getStringForFormat(), nullptr);
    EXPECT_EQ(fresh->getBitsPerPixelForFormat(), 0u);
    fresh->release();
}

// ---- uploads and draws ----

struct FormatCase {
    PixelFormat format;
    const char* name;
    // Largest error allowed per channel, wide enough for the bits the format drops. In RGB565 a
    // red of 136 is stored as 136 >> 3 = 17 and read back as 17 * 255 / 31, about 140, which is 4
    // away and within 5.
    int tolerance;
};

// Expected colour of a source pixel once stored in the format and sampled by the texture shader.
sim::RGBA sampled(PixelFormat format, sim::RGBA p, unsigned char luminance) {
    switch (format) {
        case PixelFormat::RGB888:
        case PixelFormat::RGB565:
            return {p.r, p.g, p.b, 255};
        case PixelFormat::RGB5A1:
            return {p.r, p.g, p.b, static_cast<uint8_t>(p.a >= 128 ? 255 : 0)};
        case PixelFormat::A8:
            return {0, 0, 0, p.a};
        case PixelFormat::I8:
            return {luminance, luminance, luminance, 255};
        case PixelFormat::AI88:
            return {luminance, luminance, luminance, p.a};
        default:
            return p;
    }
}

TEST_F(Texture2DTest, UploadsEachFormatAndDrawsItRightWayUp) {
    // 3 x 2 pixels: odd row lengths need the unpack alignment to follow the row size.
    const sim::RGBA source[6] = {{255, 0, 0, 255},   {0, 255, 0, 136}, {0, 0, 255, 255},
                                 {255, 255, 255, 0}, {0, 0, 0, 255},   {136, 136, 136, 136}};
    // The grey value of each source pixel, in the same order as source: red 76, green 150, blue
    // 29, and a grey of 136 stays 136.
    const unsigned char luminance[6] = {76, 150, 29, 255, 0, 136};
    Bytes rgba;
    for (const sim::RGBA& p : source) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});

    const FormatCase formats[] = {
        {PixelFormat::RGBA8888, "RGBA8888", 1},
        {PixelFormat::RGB888, "RGB888", 1},
        {PixelFormat::RGB565, "RGB565", 5},
        {PixelFormat::RGBA4444, "RGBA4444", 9},
        {PixelFormat::RGB5A1, "RGB5A1", 5},
        {PixelFormat::A8, "A8", 1},
        {PixelFormat::I8, "I8", 1},
        {PixelFormat::AI88, "AI88", 1},
    };
    Image* image = rgbaImage(3, 2, rgba);
    for (const FormatCase& f : formats) {
        SCOPED_TRACE(f.name);
        glClear(GL_COLOR_BUFFER_BIT);
        auto* texture = new Texture2D();
        // Nearest filtering keeps each enlarged texel a flat block. With linear filtering,
        // neighbouring colours would bleed towards the sampled points.
        texture->setAliasTexParameters();
        ASSERT_TRUE(texture->initWithImage(image, f.format));
        EXPECT_EQ(texture->getPixelFormat(), f.format);
        EXPECT_STREQ(texture->getStringForFormat(), f.name);
        EXPECT_EQ(texture->getPixelsWide(), 3);
        EXPECT_EQ(texture->getPixelsHigh(), 2);
        // Each source pixel becomes a 10 x 10 block; the first data row is drawn at the top.
        texture->drawInRect(bolt::Rect(0.0f, 0.0f, 30.0f, 20.0f));
        // Probes the centre of each block, turning the row round because data starts at the top
        // and GL's y at the bottom. Pixel 4 is column 1, row 1, so it is read at x = 15, y = 20 -
        // 15 = 5, and pixel 0 at (5, 15).
        for (int i = 0; i < 6; ++i) {
            const int x = (i % 3) * 10 + 5;
            const int y = 20 - ((i / 3) * 10 + 5);
            EXPECT_TRUE(near(pixel(x, y), sampled(f.format, source[i], luminance[i]), f.tolerance))
                << "pixel " << i;
        }
        texture->release();
    }
    image->release();
}

// The alignment expected is the largest of 1, 2, 4 and 8 that divides the row's byte count. Three
// RGB888 pixels take 9 bytes and need 1, two RGBA8888 pixels take 8 and allow 8. With too large an
// alignment GL would skip padding bytes that are not in the data, and rows after the first would
// be read shifted.
TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowSize) {
    struct Case {
        PixelFormat format;
        int width;
        int alignment;
    } cases[] = {{PixelFormat::RGB888, 3, 1},
                 {PixelFormat::RGBA8888, 2, 8},
                 {PixelFormat::RGBA8888, 1, 4},
                 {PixelFormat::AI88, 1, 2},
                 {PixelFormat::A8, 8, 8}};
    for (const Case& c : cases) {
        // Sized at four bytes a pixel for two rows, which is enough for the widest format in the
        // table. Narrower formats get more data than they need, and the upload must accept that.
        const Bytes pixels(size_t(c.width) * 4 * 2, 0x7F);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithRawData(pixels.data(), ssize_t(pixels.size()), c.format, c.width, 2,
                                             bolt::Size()));
        GLint alignment = 0;
        // Reads the pixel-store state the upload has just left behind, so no other upload may come
        // between the two.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << "width " << c.width << " format " << int(c.format);
        texture->release();
    }
}

TEST_F(Texture2DTest, ImageFormatIsKeptForAutoAndConvertedOnRequest) {
    bolt::image_fixtures::PngSpec grey;
    grey.width = 2;
    grey.height = 1;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.pixels = {10, 240};
    Image* greyImage = pngImage(grey);
    // The rest of the test relies on the decoder having produced I8, so a different format ends it
    // here.
    ASSERT_EQ(greyImage->getRenderFormat(), PixelFormat::I8);

    auto* kept = new Texture2D();
    ASSERT_TRUE(kept->initWithImage(greyImage, PixelFormat::AUTO));
    EXPECT_EQ(kept->getPixelFormat(), PixelFormat::I8);
    // I8 has no A8 conversion: the request falls back to the image's own format.
    auto* fallback = new Texture2D();
    ASSERT_TRUE(fallback->initWithImage(greyImage, PixelFormat::A8));
    EXPECT_EQ(fallback->getPixelFormat(), PixelFormat::I8);

    Image* colour = rgbaImage(1, 1, {255, 128, 0, 255});
    auto* converted = new Texture2D();
    ASSERT_TRUE(converted->initWithImage(colour, PixelFormat::RGBA4444));
    EXPECT_EQ(converted->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(converted->getBitsPerPixelForFormat(), 16u);

    // Without a format the process-wide default decides.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGB565);
    // The image is the same one that was converted to RGBA4444 above, so only the changed default
    // can explain the RGB565 result.
    auto* byDefault = new Texture2D();
    ASSERT_TRUE(byDefault->initWithImage(colour));
    EXPECT_EQ(byDefault->getPixelFormat(), PixelFormat::RGB565);

    for (Texture2D* t : {kept, fallback, converted, byDefault}) t->release();
    greyImage->release();
    colour->release();
}

// A refused upload must leave the texture as if it had never been initialised: format AUTO and
// width 0. The short-data case claims 2 x 2 RGBA8888 pixels, which is 16 bytes, but supplies 4.
TEST_F(Texture2DTest, FailedUploadsReportFalse) {
    const Bytes four(4, 0xFF);
    Texture2D::MipmapInfo level;
    // The address field is a pointer to non-const data, hence the cast on a constant buffer.
    level.address = const_cast<unsigned char*>(four.data());
    level.len = 4;
    struct Case {
        const char* name;
        int levels;
        PixelFormat format;
        int width;
        int height;
        int length;
    } cases[] = {
        {"no levels", 0, PixelFormat::RGBA8888, 1, 1, 4},
        {"no table row", 1, PixelFormat::ETC, 1, 1, 4},
        {"auto is no format", 1, PixelFormat::AUTO, 1, 1, 4},
        {"zero width", 1, PixelFormat::RGBA8888, 0, 1, 4},
        {"data shorter than the pixels", 1, PixelFormat::RGBA8888, 2, 2, 4},
        // Either no compressed family at all, or GL refuses a PVRTC upload it does not know.
        {"compressed", 1, PixelFormat::PVRTC4, 8, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level.len = c.length;
        auto* texture = new Texture2D();
        EXPECT_FALSE(texture->initWithMipLevels(&level, c.levels, c.format, c.width, c.height));
        EXPECT_EQ(texture->getPixelFormat(), PixelFormat::AUTO);
        EXPECT_EQ(texture->getPixelsWide(), 0);
        texture->release();
    }
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    // A fresh image has no pixels.
    Image* empty = new Image();
    EXPECT_FALSE(texture->initWithImage(empty));
    empty->release();
    texture->release();
}

TEST_F(Texture2DTest, ReinitReplacesTheGLTextureAndReleaseDropsIt) {
    const Bytes red = {255, 0, 0, 255};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithRawData(red.data(), 4, PixelFormat::RGBA8888, 1, 1, bolt::Size()));
    const GLuint first = texture->getName();
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_NE(texture->getGLProgram(), nullptr);
    ASSERT_TRUE(texture->initWithRawData(red.data(), 4, PixelFormat::RGBA8888, 1, 1, bolt::Size()));
    // GL may hand out the same name again once a texture is deleted, so comparing names alone
    // proves nothing. The check fails only when the old name is still alive and the texture has
    // moved to another, which would be a leak.
    EXPECT_FALSE(glIsTexture(first) && texture->getName() != first);

    texture->releaseGLTexture();
    EXPECT_EQ(texture->getName(), 0u);
    // With the GL texture gone there is nothing to update, so the call has to report false.
    EXPECT_FALSE(texture->replaceRegion(red.data(), 0, 0, 1, 1));
    texture->release();
}

// A 4 x 4 texture at (10, 20) fills x from 10 to 13 and y from 20 to 23. The probes sit on the
// first and last covered pixels and one step beyond each edge. Red alone tells them apart, because
// the texture is white and the background is expected to have no red.
TEST_F(Texture2DTest, DrawAtPointCoversThePixelSizeAtThePoint) {
    const Bytes white(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithRawData(white.data(), ssize_t(white.size()), PixelFormat::RGBA8888, 4, 4,
                                         bolt::Size()));
    texture->drawAtPoint(bolt::Vec2(10.0f, 20.0f));
    const struct {
        int x, y;
        bool inside;
    } probes[] = {{10, 20, true},  {13, 23, true},  {9, 21, false},
                  {14, 21, false}, {11, 19, false}, {11, 24, false}};
    for (const auto& p : probes) {
        EXPECT_EQ(pixel(p.x, p.y).r, p.inside ? 255 : 0) << p.x << "," << p.y;
    }
    EXPECT_EQ(texture->getContentSizeInPixels().width, 4.0f);
    texture->release();
}

TEST_F(Texture2DTest, ReplaceRegionChangesOnlyThatRegion) {
    Bytes red;
    for (int i = 0; i < 4; ++i) red.insert(red.end(), {255, 0, 0, 255});
    const Bytes blue = {0, 0, 255, 255};
    auto* texture = new Texture2D();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithRawData(red.data(), 16, PixelFormat::RGBA8888, 2, 2, bolt::Size()));
    // Column 1, row 1 of the data, one texel in size. Drawn at ten pixels per texel it lands
    // around (15, 5), and the other two probes are its left and upper neighbours.
    ASSERT_TRUE(texture->replaceRegion(blue.data(), 1, 1, 1, 1));
    texture->drawInRect(bolt::Rect(0.0f, 0.0f, 20.0f, 20.0f));
    // Data row 1 is the bottom row on screen.
    EXPECT_TRUE(near(pixel(15, 5), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(pixel(5, 5), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(near(pixel(15, 15), {255, 0, 0, 255}, 1));
    texture->release();
}

TEST_F(Texture2DTest, SamplingParametersShowInTheDrawnPixels) {
    // Red | blue, drawn with the texture coordinate running to 2 so the wrap mode shows.
    const Bytes pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    struct Case {
        const char* name;
        GLuint wrap;
        sim::RGBA third;
    } cases[] = {{"repeat", GL_REPEAT, {255, 0, 0, 255}}, {"clamp", GL_CLAMP_TO_EDGE, {0, 0, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithRawData(pixels.data(), 8, PixelFormat::RGBA8888, 2, 1, bolt::Size()));
        texture->setSamplingParams({GL_NEAREST, GL_NEAREST, c.wrap, c.wrap});
        texture->setMaxS(2.0f);
        texture->drawInRect(bolt::Rect(0.0f, 0.0f, 40.0f, 4.0f));
        EXPECT_TRUE(near(pixel(5, 2), {255, 0, 0, 255}, 1));
        EXPECT_TRUE(near(pixel(15, 2), {0, 0, 255, 255}, 1));
        EXPECT_TRUE(near(pixel(25, 2), c.third, 1));
        texture->release();
    }
}

// Two texels are stretched over 32 pixels, so the centre of pixel 15 is at 0.97 texels, between
// the texel centres 0.5 and 1.5. Linear filtering gives about 0.47 * 255 = 120 there, well inside
// the wide bounds, while nearest filtering must give pure black or white.
TEST_F(Texture2DTest, AntialiasingBlendsNeighboursAndAliasingDoesNot) {
    const Bytes pixels = {0, 0, 0, 255, 255, 255, 255, 255};
    for (bool antialiased : {true, false}) {
        SCOPED_TRACE(antialiased ? "antialiased" : "aliased");
        glClear(GL_COLOR_BUFFER_BIT);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithRawData(pixels.data(), 8, PixelFormat::RGBA8888, 2, 1, bolt::Size()));
        if (antialiased) {
            // Going through the aliased state first shows that the second call switches filtering
            // back, rather than passing on whatever the texture started with.
            texture->setAliasTexParameters();
            texture->setAntiAliasTexParameters();
        } else {
            texture->setAliasTexParameters();
        }
        EXPECT_EQ(texture->isAntialiased(), antialiased);
        texture->drawInRect(bolt::Rect(0.0f, 0.0f, 32.0f, 1.0f));
        const int middle = pixel(15, 0).r;
        if (antialiased) {
            EXPECT_GT(middle, 40);
            EXPECT_LT(middle, 215);
        } else {
            EXPECT_TRUE(middle == 0 || middle == 255) << middle;
        }
        texture->release();
    }
}

// The choice is made while no GL texture exists, so the object has to remember it and apply it
// during the upload. Other tests here depend on that when they call setAliasTexParameters before
// init.
TEST_F(Texture2DTest, AliasingChosenBeforeUploadGivesNearestFilters) {
    auto* texture = new Texture2D();
    texture->setAliasTexParameters();
    EXPECT_FALSE(texture->isAntialiased());
    EXPECT_EQ(texture->getName(), 0u);
    const Bytes pixels(16, 200);
    ASSERT_TRUE(texture->initWithRawData(pixels.data(), 16, PixelFormat::RGBA8888, 2, 2, bolt::Size()));
    GLint minFilter = 0;
    GLint magFilter = 0;
    // Binding goes through the state cache so that its record of the bound texture stays in step
    // with GL. The queries below read whichever texture is bound.
    bolt::glstate::bindTexture(texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);
    texture->release();
}

// Each level has its own colour, so the drawn colour names the level sampled. A 4 x 4 texture
// drawn 4, 2 and 1 pixels wide shrinks by 1, 2 and 4, which selects levels 0, 1 and 2: red, blue
// and green. Only the base size is passed, and the levels hold 64, 16 and 4 bytes to match the
// halving.
TEST_F(Texture2DTest, MipLevelsAreUploadedAtHalvedSizesAndSampledWhenMinified) {
    Bytes level0;
    for (int i = 0; i < 16; ++i) level0.insert(level0.end(), {255, 0, 0, 255});
    Bytes level1;
    for (int i = 0; i < 4; ++i) level1.insert(level1.end(), {0, 0, 255, 255});
    const Bytes level2 = {0, 255, 0, 255};
    Texture2D::MipmapInfo levels[3];
    levels[0].address = level0.data();
    levels[0].len = int(level0.size());
    levels[1].address = level1.data();
    levels[1].len = int(level1.size());
    levels[2].address = const_cast<unsigned char*>(level2.data());
    levels[2].len = 4;

    auto* texture = new Texture2D();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithMipLevels(levels, 3, PixelFormat::RGBA8888, 4, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    texture->drawInRect(bolt::Rect(0.0f, 0.0f, 4.0f, 4.0f));
    texture->drawInRect(bolt::Rect(10.0f, 0.0f, 2.0f, 2.0f));
    texture->drawInRect(bolt::Rect(20.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(near(pixel(1, 1), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(near(pixel(10, 0), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(pixel(20, 0), {0, 255, 0, 255}, 1));
    texture->release();
}

TEST_F(Texture2DTest, GeneratedMipmapsAverageTheTexture) {
    // Black and white columns: the 1 x 1 level is their average.
    Bytes pixels;
    for (int i = 0; i < 4; ++i) {
        // Odd indices are white, and with two texels to a row that makes the right column white.
        // The average is 127.5, hence the expected 128 with a small tolerance.
        const unsigned char v = (i % 2) ? 255 : 0;
        pixels.insert(pixels.end(), {v, v, v, 255});
    }
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithRawData(pixels.data(), 16, PixelFormat::RGBA8888, 2, 2, bolt::Size()));
    EXPECT_FALSE(texture->hasMipmaps());
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    // The minifying filter has to be a mipmap one, since a plain GL_NEAREST would read level 0 and
    // return black or white. Drawing 2 x 2 texels into one pixel halves the size, which selects
    // the 1 x 1 level.
    texture->setSamplingParams({GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    texture->drawInRect(bolt::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(near(pixel(0, 0), {128, 128, 128, 255}, 3));
    texture->release();
}

// Width and height differ so that swapping them would show. The GL name is known only at run time
// and is therefore spliced into the expected text.
TEST_F(Texture2DTest, DescriptionNamesSizeAndCoordinates) {
    const Bytes pixels(2 * 3 * 4, 1);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithRawData(pixels.data(), ssize_t(pixels.size()), PixelFormat::RGBA8888, 2, 3,
                                         bolt::Size()));
    const std::string want = "<Texture2D | Name = " + std::to_string(texture->getName()) +
                             " | Dimensions = 2 x 3 | Coordinates = (1.00, 1.00)>";
    EXPECT_EQ(texture->getDescription(), want);
    texture->release();
}

// ---- text textures ----

struct FakeTextRenderer {
    std::string text;
    bolt::FontDefinition definition;
    int alignment = -1;
    int calls = 0;
    int width = 4;
    int height = 2;
    bool premultiplied = true;
    // Bytes held back from the bitmap while width and height are still reported in full. At 4 x 2
    // the full size is 32 bytes, so a value of 1 returns 31.
    ssize_t shortBy = 0;

    // The returned function holds a pointer to this object, so the fake must stay alive and in
    // place for as long as text may be rendered through it.
    Texture2D::TextRenderer hook() {
        return [this](const char* t, const bolt::FontDefinition& d, int a, int* w, int* h, bool* pm) {
            ++calls;
            text = t;
            definition = d;
            alignment = a;
            bolt::Data data;
            const ssize_t size = ssize_t(width) * height * 4 - shortBy;
            auto* bytes = static_cast<unsigned char*>(std::malloc(size_t(size)));
            std::memset(bytes, 0xFF, size_t(size));
            // Hands the malloc buffer over to data, which is why it is not freed here.
            data.takeBuffer(bytes, size);
            *w = width;
            *h = height;
            *pm = premultiplied;
            return data;
        };
    }
};

// Works only while no hook is installed, which the fixture's TearDown sees to after tests that set
// one. The log capture must exist before the call in order to see its message.
TEST_F(Texture2DTest, TextNeedsAnInstalledRenderer) {
    bolt::LogCapture log;
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithString("hello", "Arial", 12.0f));
    EXPECT_TRUE(log.contains("no text renderer"));
    texture->release();
}

// Sizes reach the renderer multiplied by the content scale of 2: font 15 becomes 30, width 100
// becomes 200 and stroke 1.5 becomes 3. The shadow is asked for but must arrive switched off.
TEST_F(Texture2DTest, TextIsRenderedAtTheContentScaleWithTheAlignmentCode) {
    FakeTextRenderer fake;
    Texture2D::setTextRenderer(fake.hook());
    director->setContentScaleFactor(2.0f);

    bolt::FontDefinition definition;
    definition.fontName = "Marker Felt";
    definition.fontSize = 15;
    definition.dimensions = bolt::Size(100.0f, 20.0f);
    definition.strokeSize = 1.5f;
    definition.shadowEnabled = true;
    definition.horizontalAlignment = 0;
    definition.verticalAlignment = 1;
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("héllo", definition));

    EXPECT_EQ(fake.text, "héllo");
    EXPECT_EQ(fake.definition.fontName, "Marker Felt");
    EXPECT_EQ(fake.definition.fontSize, 30);
    EXPECT_FLOAT_EQ(fake.definition.dimensions.width, 200.0f);
    EXPECT_FLOAT_EQ(fake.definition.strokeSize, 3.0f);
    EXPECT_FALSE(fake.definition.shadowEnabled);
    // The high hex digit stands for the vertical alignment and the low one for the horizontal,
    // with 0, 1 and 2 coded as 1, 3 and 2. Horizontal 0 and vertical 1 therefore give 0x31.
    EXPECT_EQ(fake.alignment, 0x31);
    // The texture takes its size from the bitmap the renderer reports, not from the requested 100
    // x 20 or its scaled form.
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    texture->release();

    // Unequal pairs such as (1, 0) giving 0x13 would expose swapped digits, which the equal pairs
    // cannot.
    const struct {
        int horizontal, vertical, code;
    } codes[] = {{0, 0, 0x11}, {1, 1, 0x33}, {2, 2, 0x22}, {1, 0, 0x13}, {2, 1, 0x32}};
    for (const auto& c : codes) {
        auto* t = new Texture2D();
        ASSERT_TRUE(t->initWithString("x", "Arial", 10.0f, bolt::Size(), c.horizontal, c.vertical));
        EXPECT_EQ(fake.alignment, c.code);
        // The overload without a definition has no colour argument, so the text colour must come
        // out as white.
        EXPECT_EQ(fake.definition.fillColor, bolt::Color3B(255, 255, 255));
        t->release();
    }
}

// The renderer supplies 32-bit pixels, so ending up with RGBA4444 shows that text bitmaps pass
// through the default-format conversion. The default has to be set before the init call.
TEST_F(Texture2DTest, TextFollowsTheDefaultAlphaFormat) {
    FakeTextRenderer fake;
    Texture2D::setTextRenderer(fake.hook());
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("abc", "Arial", 12.0f));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    texture->release();
}

// Null text, empty text and a vertical alignment of 3, beyond the accepted 0 to 2, are turned down
// before the renderer is called, which the call count of 0 proves. The short bitmap can only be
// noticed after rendering, and it must still leave the texture without a GL name.
TEST_F(Texture2DTest, TextFailuresAreReportedWithoutUploading) {
    FakeTextRenderer fake;
    Texture2D::setTextRenderer(fake.hook());
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithString(nullptr, "Arial", 12.0f));
    EXPECT_FALSE(texture->initWithString("", "Arial", 12.0f));
    EXPECT_FALSE(texture->initWithString("x", "Arial", 12.0f, bolt::Size(), 1, 3));
    EXPECT_EQ(fake.calls, 0);
    // A bitmap shorter than the size it claims must not be read past its end.
    fake.shortBy = 1;
    EXPECT_FALSE(texture->initWithString("x", "Arial", 12.0f));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

}  // namespace texture2d_test
