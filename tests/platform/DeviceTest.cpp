/*
 * Checks text drawing, device facts and the accelerometer behind Device, run on the sim platform.
 * Text tests draw through render(), which copies the returned data into a Bitmap, and then judge
 * placement with inkBox() by looking for pixels with alpha, so most position checks allow a few
 * pixels for glyph shape and rounding. Accelerometer tests share a fixture that records samples
 * from the Director's event dispatcher; a sample arrives only when the main run loop is run on the
 * virtual clock or one is delivered by hand. Some tests change process-wide state such as the
 * screen scale or the text renderer and put it back before they end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTAccelerometerDispatcher.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "sim/Accelerometer.h"
#include "sim/Clock.h"
#include "sim/Device.h"
#include "sim/GLSurface.h"
#include "sim/RunLoop.h"

namespace bolt {
namespace device_tests {

// ---- text bitmaps ----

struct Bitmap {
    // False when the device returned null data. Width and height then keep their -1, because a
    // failed call leaves its out parameters alone.
    bool ok = false;
    int width = -1;
    int height = -1;
    bool premultiplied = false;
    // Rows run from the top down without padding, four bytes to a pixel with alpha last.
    std::vector<uint8_t> pixels;

    // No bounds check: x and y must lie inside a bitmap that has pixels. The cast makes the whole
    // index size_t arithmetic. With width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Where the drawn pixels are: the smallest rectangle holding every pixel with some alpha.
struct InkBox {
    // The defaults describe an empty box: right is less than left, and width() gives -1 - 0 + 1 =
    // 0.
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Scans rows fromRow to toRow, both inclusive; a negative toRow means the last row. The result is
// in coordinates of the whole bitmap, not relative to fromRow. A failed bitmap has height -1, so
// the loop never runs and the box stays empty.
InkBox inkBox(const Bitmap& bitmap, int fromRow = 0, int toRow = -1) {
    InkBox box;
    bool any = false;
    const int lastRow = toRow < 0 ? bitmap.height - 1 : toRow;
    for (int y = fromRow; y <= lastRow; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.at(x, y)[3] == 0) continue;
            if (!any) {
                // The first inked pixel seeds the box. Starting from the defaults instead would
                // pin left and top to 0, as std::min could never raise them.
                box = InkBox{x, y, x, y};
                any = true;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// A dimension of 0 leaves that axis unbounded, so the bitmap takes its size from the text there.
FontDefinition font(int size = 20, Size dimensions = Size(0, 0)) {
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = size;
    definition.dimensions = dimensions;
    return definition;
}

// In the alignment code the low hex digit is horizontal (1 left, 2 right, 3 centre) and the high
// one vertical (1 top, 2 bottom, 3 centre), so the default 0x11 is top left. The call writes the
// sizes straight into the Bitmap.
Bitmap render(const char* text, const FontDefinition& definition, int align = 0x11) {
    Bitmap bitmap;
    Data data = Device::getTextureDataForText(text, definition, align, bitmap.width, bitmap.height,
                                              bitmap.premultiplied);
    bitmap.ok = !data.isNull();
    // The bytes are copied so that the Bitmap stays usable after data goes out of scope.
    if (bitmap.ok) bitmap.pixels.assign(data.getBytes(), data.getBytes() + data.getSize());
    return bitmap;
}

// Height of one line at the default size of font(). Tests split bitmaps into lines with it, which
// holds only for text drawn at that same size.
int lineHeight() {
    return static_cast<int>(Device::measureText("X", font(), Size(0, 0)).height);
}

TEST(DeviceTextTest, UnboundedTextGetsExactlyItsMeasuredSizeWithInkInside) {
    const Size measured = Device::measureText("Hello", font(), Size(0, 0));
    // Lower bounds guard the equality checks below: a measurement of zero would otherwise match an
    // equally useless bitmap.
    ASSERT_GT(measured.width, 20.0f);
    ASSERT_GT(measured.height, 15.0f);

    const Bitmap bitmap = render("Hello", font());
    ASSERT_TRUE(bitmap.ok);
    EXPECT_EQ(bitmap.width, static_cast<int>(measured.width));
    EXPECT_EQ(bitmap.height, static_cast<int>(measured.height));
    EXPECT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(bitmap.width) * bitmap.height * 4);
    EXPECT_TRUE(bitmap.premultiplied);
    const InkBox ink = inkBox(bitmap);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.left, 3);
    // The last column is width - 1, so this allows up to three blank columns on the right, the
    // same slack as on the left.
    EXPECT_GE(ink.right, bitmap.width - 4);
    // Capitals stand on the baseline with room for descenders below them.
    EXPECT_LT(ink.bottom, bitmap.height - 2);
    EXPECT_GT(ink.height(), bitmap.height / 2);

    // A larger font makes a larger bitmap.
    const Bitmap larger = render("Hello", font(40));
    ASSERT_TRUE(larger.ok);
    // Doubling the font size should nearly double the bitmap. Asking for only 1.5 times leaves
    // room for metrics that are rounded to whole pixels.
    EXPECT_GT(larger.width, bitmap.width * 3 / 2);
    EXPECT_GT(larger.height, bitmap.height * 3 / 2);
}

TEST(DeviceTextTest, TextSitsWhereTheAlignmentCodePutsItInsideTheDimensions) {
    const int boxWidth = 200;
    const int boxHeight = 100;
    const Size measured = Device::measureText("Hi", font(), Size(0, 0));
    const int textWidth = static_cast<int>(measured.width);
    const int textHeight = static_cast<int>(measured.height);

    struct Case {
        int code;
        int textLeft;  // where the measured text box starts
        int textTop;
    };
    // Expected origins follow from the measured size. A text 24 pixels wide in the 200 pixel box
    // would start at 88 when centred and at 176 when right aligned.
    const int centreX = (boxWidth - textWidth) / 2;
    const int centreY = (boxHeight - textHeight) / 2;
    const int rightX = boxWidth - textWidth;
    const int bottomY = boxHeight - textHeight;
    const Case cases[] = {
        {0x11, 0, 0},       {0x12, rightX, 0},       {0x13, centreX, 0},
        {0x21, 0, bottomY}, {0x22, rightX, bottomY}, {0x23, centreX, bottomY},
        {0x31, 0, centreY}, {0x32, rightX, centreY}, {0x33, centreX, centreY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alignment 0x" << std::hex << c.code);
        const Bitmap bitmap = render("Hi", font(20, Size(boxWidth, boxHeight)), c.code);
        ASSERT_TRUE(bitmap.ok);
        EXPECT_EQ(bitmap.width, boxWidth);
        EXPECT_EQ(bitmap.height, boxHeight);
        // Ink is a little smaller than the measured text box, since glyphs have blank space around
        // them. The checks therefore bound the ink by the box rather than asking for equal edges,
        // and leave the vertical slack open.
        const InkBox ink = inkBox(bitmap);
        ASSERT_FALSE(ink.empty());
        // The glyphs lie inside the text box, close to its left and right edges.
        EXPECT_GE(ink.left, c.textLeft);
        EXPECT_LE(ink.left, c.textLeft + 3);
        EXPECT_LE(ink.right, c.textLeft + textWidth);
        EXPECT_GE(ink.right, c.textLeft + textWidth - 4);
        EXPECT_GE(ink.top, c.textTop);
        EXPECT_LE(ink.bottom, c.textTop + textHeight);
    }
}

TEST(DeviceTextTest, EachLineIsAlignedOnItsOwn) {
    const int height = lineHeight();
    struct Case {
        int code;
        const char* name;
    };
    for (const Case& c : {Case{0x13, "centre"}, Case{0x12, "right"}, Case{0x11, "left"}}) {
        SCOPED_TRACE(c.name);
        const Bitmap bitmap = render("H\nHHHHHH", font(), c.code);
        ASSERT_TRUE(bitmap.ok);
        // Must hold before the rows are split: the second scan reads up to row 2 * height - 1, and
        // at() does not check its range.
        ASSERT_EQ(bitmap.height, 2 * height);
        const InkBox shortLine = inkBox(bitmap, 0, height - 1);
        const InkBox longLine = inkBox(bitmap, height, 2 * height - 1);
        ASSERT_FALSE(shortLine.empty());
        ASSERT_FALSE(longLine.empty());
        // One H against six. If the split caught part of the long line in the short one's rows,
        // this would fail before the alignment checks could mislead.
        EXPECT_LT(shortLine.width(), longLine.width() / 3);
        if (c.code == 0x13) {
            // left + right is twice the centre, so the centres are compared without dividing. A
            // difference of 3 here is 1.5 pixels.
            EXPECT_NEAR(shortLine.left + shortLine.right, longLine.left + longLine.right, 3);
        } else if (c.code == 0x12) {
            EXPECT_NEAR(shortLine.right, longLine.right, 2);
        } else {
            EXPECT_NEAR(shortLine.left, longLine.left, 1);
        }
    }
}

TEST(DeviceTextTest, LongTextWrapsByWordsWithinTheWidth) {
    const int height = lineHeight();
    struct Case {
        const char* text;
        int width;
        int minimumLines;
    };
    // The last case has width 0, so only its own line breaks count. Together with the check that
    // no line is blank, it shows that "\r\n" is one break and that a trailing newline adds no
    // extra line.
    const Case cases[] = {
        {"one two three four five six", 100, 3},
        {"WWWWWWWWWWWWWWWWWWWW", 60, 3},  // one word wider than the line breaks between characters
        {"first\nsecond\r\nthird\n", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Bitmap bitmap = render(c.text, font(20, Size(c.width, 0)));
        ASSERT_TRUE(bitmap.ok);
        // The height must be a whole number of lines, or the row ranges used for the single lines
        // below would drift.
        EXPECT_EQ(bitmap.height % height, 0);
        EXPECT_GE(bitmap.height / height, c.minimumLines);
        // With width 0 the bitmap chooses its own width, so there is nothing to compare with.
        if (c.width > 0) {
            EXPECT_EQ(bitmap.width, c.width);
        }
        const InkBox ink = inkBox(bitmap);
        ASSERT_FALSE(ink.empty());
        EXPECT_LT(ink.right, bitmap.width);
        // Every line holds something.
        for (int line = 0; line < bitmap.height / height; ++line) {
            EXPECT_FALSE(inkBox(bitmap, line * height, (line + 1) * height - 1).empty()) << "line " << line;
        }
    }
    // Words are kept whole: the second "abc" moves down as one, it is not split as "a" and "bc".
    const Bitmap words =
        render("abc abc", font(20, Size(Device::measureText("abc ab", font(), Size(0, 0)).width, 0)));
    ASSERT_TRUE(words.ok);
    EXPECT_EQ(words.height, 2 * height);
    // The line has room for "abc ab" but not for "abc abc". Equal ink widths on both lines show
    // the same whole word on each; a split would leave "abc ab" above and "c" below.
    EXPECT_EQ(inkBox(words, 0, height - 1).width(), inkBox(words, height, 2 * height - 1).width());
}

TEST(DeviceTextTest, StrokeAddsItsMarginOnEverySideAndIsDrawnUnderTheFill) {
    FontDefinition plain = font(30);
    // Copied before the stroke is set, so both share font and size. The differing fill colour does
    // not matter, as the two bitmaps are compared only by size and alpha.
    FontDefinition stroked = plain;
    stroked.strokeEnabled = true;
    stroked.strokeSize = 1.5f;
    stroked.strokeColor = Color3B(255, 0, 0);
    stroked.fillColor = Color3B(0, 0, 255);

    for (int code : {0x11, 0x12, 0x13}) {
        SCOPED_TRACE(code);
        const Bitmap without = render("IH", plain, code);
        const Bitmap with = render("IH", stroked, code);
        ASSERT_TRUE(without.ok);
        ASSERT_TRUE(with.ok);
        // A stroke of 1.5 takes a margin of 2 whole pixels on each side, hence 4 more in both
        // directions.
        EXPECT_EQ(with.width, without.width + 4);
        EXPECT_EQ(with.height, without.height + 4);
        // The text moves in by the margin and the outline grows it by under a pixel on each side,
        // whatever the alignment: nothing of the outline is cut off.
        const InkBox plainInk = inkBox(without);
        const InkBox ink = inkBox(with);
        ASSERT_FALSE(ink.empty());
        // The margin moves the ink in by 2 and the outline reaches back out by about 1. Plain ink
        // starting at column 3 should start near column 4 here.
        EXPECT_NEAR(ink.left, plainInk.left + 2 - 1, 1);
        EXPECT_NEAR(ink.right, plainInk.right + 2 + 1, 1);
        EXPECT_NEAR(ink.top, plainInk.top + 2 - 1, 1);
        EXPECT_NEAR(ink.bottom, plainInk.bottom + 2 + 1, 1);

        // Outline colour at the rim, fill colour in the middle of the I's stem.
        const int middleRow = (ink.top + ink.bottom) / 2;
        // Stroke is pure red and fill pure blue, so comparing channel 0 with channel 2 tells which
        // dominates, even where smoothed edges blend the two.
        const uint8_t* rim = with.at(ink.left, middleRow);
        EXPECT_GT(rim[0], rim[2]);
        // Walks right from the rim to the first clear pixel, which is just past the I, the
        // leftmost letter. Halfway between the two lies the middle of its stem, away from the
        // outline on either side.
        int stemLeft = ink.left;
        while (stemLeft < with.width && with.at(stemLeft, middleRow)[3] > 0) ++stemLeft;
        const uint8_t* inside = with.at((ink.left + stemLeft) / 2, middleRow);
        EXPECT_GT(inside[2], inside[0]);
    }
}

TEST(DeviceTextTest, PixelsArePremultipliedByTheFontAlpha) {
    FontDefinition definition = font(30);
    definition.fillColor = Color3B(255, 128, 0);
    definition.fontAlpha = 128;
    const Bitmap bitmap = render("M", definition);
    ASSERT_TRUE(bitmap.ok);
    int maxAlpha = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t* p = bitmap.at(x, y);
            // Premultiplied channels cannot exceed their share of alpha. A fully covered pixel has
            // alpha 128, red 128, green 128 * 128 / 255 = 64 and blue 0; the added 1 absorbs
            // rounding.
            ASSERT_LE(p[0], p[3] + 1);
            ASSERT_LE(p[1], p[3] / 2 + 1);
            ASSERT_EQ(p[2], 0);
            maxAlpha = std::max(maxAlpha, int(p[3]));
        }
    }
    // Some pixel inside the M must be fully covered and so carry the font alpha itself. If alpha
    // were applied twice the maximum would be about 64.
    EXPECT_NEAR(maxAlpha, 128, 1);
}

TEST(DeviceTextTest, FontsAreFoundByBareNameAndUnknownOnesFallBackToTheSystemFont) {
    FontDefinition system = font(24);
    system.fontName = "";
    FontDefinition unknown = font(24);
    unknown.fontName = "NoSuchFontAnywhere";
    FontDefinition bold = font(24);
    bold.fontName = "DejaVuSans-Bold";
    FontDefinition boldAsPath = font(24);
    boldAsPath.fontName = "fonts/DejaVuSans-Bold.ttf";

    const char* text = "Mirbolt";
    const Bitmap systemBitmap = render(text, system);
    const Bitmap unknownBitmap = render(text, unknown);
    const Bitmap boldBitmap = render(text, bold);
    const Bitmap pathBitmap = render(text, boldAsPath);
    ASSERT_TRUE(systemBitmap.ok && unknownBitmap.ok && boldBitmap.ok && pathBitmap.ok);
    // Byte-equal pixels are the evidence that both names led to the same face.
    EXPECT_EQ(unknownBitmap.pixels, systemBitmap.pixels);
    EXPECT_EQ(pathBitmap.pixels, boldBitmap.pixels);
    // Without this, the path check above would also pass if both bold names had fallen back to the
    // system font.
    EXPECT_GT(boldBitmap.width, systemBitmap.width);
}

TEST(DeviceTextTest, AFontFileShippedWithTheApplicationIsUsedByItsName) {
    // A writable array, not a literal pointer, because mkdtemp replaces the XXXXXX in place with
    // the name it made.
    char folder[] = "/tmp/bolt-device-fontsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string shipped = std::string(folder) + "/GameFont.ttf";
    {
        // The inner scope closes both streams, which flushes the copy to disk before the font is
        // opened.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        ASSERT_TRUE(in.good()) << "fonts-dejavu-core is not installed";
        std::ofstream out(shipped, std::ios::binary);
        out << in.rdbuf();
    }
    FontDefinition game = font(24);
    game.fontName = shipped;
    // Every character of a monospaced font advances the same.
    const Size narrow = Device::measureText("iiii", game, Size(0, 0));
    const Size wide = Device::measureText("MMMM", game, Size(0, 0));
    EXPECT_GT(narrow.width, 0.0f);
    // In a proportional font "iiii" would be narrower than "MMMM", so equal widths show that the
    // shipped file was used and not a fallback.
    EXPECT_EQ(narrow.width, wide.width);
    // The file goes first, since rmdir removes only empty folders.
    std::remove(shipped.c_str());
    rmdir(folder);
}

TEST(DeviceTextTest, UnusableInputGivesEmptyDataAndLeavesTheOutsAlone) {
    FontDefinition zeroSize = font(0);
    struct Case {
        const char* name;
        const char* text;
        FontDefinition definition;
    };
    // In the malformed text, 0xC3 opens a two-byte UTF-8 sequence, but "(" is not a continuation
    // byte.
    const Case cases[] = {
        {"null text", nullptr, font()},
        {"malformed UTF-8", "ab\xC3(", font()},
        {"font size 0", "abc", zeroSize},
        {"nothing to draw in no space", "", font()},
        {"wider than a bitmap can be", "abc", font(20, Size(40000, 10))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that is neither a usable size nor the -1 of Bitmap, so any write to the outs
        // would show.
        int width = -7;
        int height = -7;
        bool premultiplied = false;
        Data data = Device::getTextureDataForText(c.text, c.definition, 0x11, width, height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
        EXPECT_FALSE(premultiplied);
    }
    // Empty text in a given box is a blank bitmap of that box.
    const Bitmap blank = render("", font(20, Size(30, 10)));
    ASSERT_TRUE(blank.ok);
    EXPECT_EQ(blank.width, 30);
    EXPECT_EQ(blank.height, 10);
    EXPECT_TRUE(inkBox(blank).empty());
}

TEST(DeviceTextTest, TextTexturesAreRenderedByTheDeviceOnceInstalled) {
    // Remembers the current surface, because this test makes its own for the texture to be created
    // on and has to hand the old one back.
    sim::GLSurface* previous = sim::GLSurface::current();
    std::string error;
    sim::GLSurfaceConfig config;
    config.width = 64;
    config.height = 64;
    std::unique_ptr<sim::GLSurface> surface = sim::GLSurface::create(config, &error);
    ASSERT_NE(surface, nullptr) << error;

    Device::installTextRenderer();
    ASSERT_TRUE(Texture2D::hasTextRenderer());
    const Bitmap expected = render("Text", font(), 0x11);
    ASSERT_TRUE(expected.ok);
    Texture2D* texture = new Texture2D();
    FontDefinition definition = font();
    definition.horizontalAlignment = 0;
    definition.verticalAlignment = 0;
    ASSERT_TRUE(texture->initWithString("Text", definition));
    // The expected bitmap was drawn at the plain font size while the texture follows the content
    // scale. Its size is scaled up here, with slack because glyph metrics do not grow in exact
    // proportion.
    const float scale = Director::getInstance()->getContentScaleFactor();
    EXPECT_NEAR(texture->getPixelsWide(), expected.width * scale, 2 * scale);
    EXPECT_NEAR(texture->getPixelsHigh(), expected.height * scale, 2 * scale);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // Released before the surface is reset, so the texture goes while the surface it was made on
    // still exists.
    texture->release();
    // The renderer is static state of Texture2D, so it is cleared for the tests that follow.
    Texture2D::setTextRenderer(nullptr);
    surface.reset();
    if (previous) previous->makeCurrent();
}

// ---- device facts ----

TEST(DeviceFactsTest, DensityFollowsTheScreenScaleAndKind) {
    struct Case {
        float scale;
        int idiom;
        int dpi;
    };
    // Each density is a base for the idiom times the scale: 163 for idiom 0, 132 for idiom 1 and
    // 160 for idiom 2. So scale 3 with idiom 0 gives 3 * 163 = 489.
    const Case cases[] = {{2.0f, 0, 326}, {3.0f, 0, 489}, {2.0f, 1, 264}, {1.0f, 1, 132}, {1.0f, 2, 160}};
    for (const Case& c : cases) {
        EXPECT_EQ(device_detail::densityFor(c.scale, c.idiom), c.dpi) << c.scale << " " << c.idiom;
    }
    // getDPI() keeps its first answer: the scale is changed below and the value must stay the
    // same.
    const int first = Device::getDPI();
    EXPECT_GT(first, 0);
    sim::DeviceConfig other = sim::Device::config();
    other.scale = other.scale + 1.0f;
    sim::Device::configure(other);
    EXPECT_EQ(Device::getDPI(), first);
    sim::Device::reset();
}

TEST(DeviceFactsTest, SystemVersionsCompareByTheirNumbers) {
    struct Case {
        const char* version;
        bool modern;
    };
    // Compared as text, "10.3" would sort before "7.0" and "07.0" would differ from it; as numbers
    // both count as modern. A bare "7" ranks below "7.0".
    const Case cases[] = {{"7.0", true}, {"7.0.4", true}, {"10.3", true}, {"11.0", true}, {"6.1.3", false},
                          {"6", false},  {"07.0", true},  {"7", false},   {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(device_detail::isModernPlatformVersion(c.version), c.modern) << c.version;
    }
}

TEST(DeviceFactsTest, KeepScreenOnSwitchesTheIdleTimer) {
    Device::setKeepScreenOn(true);
    EXPECT_TRUE(sim::isIdleTimerDisabled());
    // Switching it off again is half of the test and also leaves the idle timer running for later
    // tests.
    Device::setKeepScreenOn(false);
    EXPECT_FALSE(sim::isIdleTimerDisabled());
}

// ---- accelerometer ----

class AccelerometerTest : public ::testing::Test {
protected:
    // The dispatcher belongs to the Director and outlives the test, so its enabled flag is saved
    // before being forced on, and TearDown restores it.
    void SetUp() override {
        dispatcher = Director::getInstance()->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        // Stores a copy of each sample, so the vector does not depend on how long the delivered
        // object lives.
        listener = EventListenerAcceleration::create(
            [this](Acceleration* sample, Event*) { samples.push_back(*sample); });
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    // Sampling stops before the listener is removed, because the listener's callback captures this
    // fixture.
    void TearDown() override {
        Device::setAccelerometerEnabled(false);
        BTAccelerometerDispatcher::destroySharedInstance();
        dispatcher->removeEventListener(listener);
        dispatcher->setEnabled(wasEnabled);
        sim::Accelerometer::resetDeviceAcceleration();
        sim::setStatusBarOrientation(sim::InterfaceOrientation::Portrait);
    }

    // A fixture member, so virtual time covers SetUp and TearDown as well. Expected timestamps
    // count from 100.0.
    sim::ScopedVirtualClock clock{100.0};
    EventDispatcher* dispatcher = nullptr;
    EventListenerAcceleration* listener = nullptr;
    bool wasEnabled = false;
    std::vector<Acceleration> samples;
};

TEST_F(AccelerometerTest, SamplesArriveAtTheIntervalWhileEnabled) {
    sim::Accelerometer::setDeviceAcceleration(0.25, -0.5, -0.75);
    Device::setAccelerometerEnabled(true);
    // 0.105 / 0.02 is 5.25, so five samples fall due, at 100.02 up to 100.10. The spare 0.005
    // keeps the last one clear of rounding.
    sim::RunLoop::main().runFor(0.105);
    ASSERT_EQ(samples.size(), 5u);  // every 0.02 s
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i].timestamp, 100.0 + 0.02 * double(i + 1), 1e-9);
        EXPECT_DOUBLE_EQ(samples[i].x, 0.25);
        EXPECT_DOUBLE_EQ(samples[i].y, -0.5);
        EXPECT_DOUBLE_EQ(samples[i].z, -0.75);
    }

    samples.clear();
    // Changed while sampling is on, without enabling again. 0.22 / 0.05 is 4.4, which gives four
    // samples.
    Device::setAccelerometerInterval(0.05f);
    sim::RunLoop::main().runFor(0.22);
    EXPECT_EQ(samples.size(), 4u);

    samples.clear();
    Device::setAccelerometerEnabled(false);
    sim::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(samples.empty());
}

TEST_F(AccelerometerTest, AxesTurnWithTheInterfaceOrientation) {
    struct Case {
        // With device reading (x0, y0) the expected pairs are (x0, y0) in portrait, (-y0, -x0)
        // upside down, (-y0, x0) in landscape right and (y0, -x0) in landscape left. z and the
        // timestamp pass through unchanged.
        sim::InterfaceOrientation orientation;
        double x;
        double y;
    };
    // The device reads x0 = 0.1, y0 = 0.2.
    const Case cases[] = {
        {sim::InterfaceOrientation::Portrait, 0.1, 0.2},
        {sim::InterfaceOrientation::PortraitUpsideDown, -0.2, -0.1},
        {sim::InterfaceOrientation::LandscapeRight, -0.2, 0.1},
        {sim::InterfaceOrientation::LandscapeLeft, 0.2, -0.1},
    };
    Device::setAccelerometerEnabled(true);
    sim::AccelerometerData data;
    data.x = 0.1;
    data.y = 0.2;
    data.z = 0.3;
    data.timestamp = 7.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        samples.clear();
        sim::setStatusBarOrientation(c.orientation);
        // Delivered by hand without running the loop, so the timer adds nothing and each case sees
        // exactly one sample.
        sim::Accelerometer::deliverSample(&data);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_DOUBLE_EQ(samples[0].x, c.x);
        EXPECT_DOUBLE_EQ(samples[0].y, c.y);
        EXPECT_DOUBLE_EQ(samples[0].z, 0.3);
        EXPECT_DOUBLE_EQ(samples[0].timestamp, 7.0);
    }

    // No orientation to turn to: the sample is dropped with a log line.
    samples.clear();
    sim::setStatusBarOrientation(sim::InterfaceOrientation::Unknown);
    LogCapture log;
    sim::Accelerometer::deliverSample(&data);
    EXPECT_TRUE(samples.empty());
    EXPECT_TRUE(log.contains("unknow orientation"));
}

TEST_F(AccelerometerTest, AMissingSampleReadsAsZeros) {
    Device::setAccelerometerEnabled(true);
    // A nonzero sample comes first, so the zeros expected after the null one cannot pass for a
    // default, nor can the previous values be repeated unnoticed.
    sim::Accelerometer::setDeviceAcceleration(0.5, 0.5, 0.5);
    sim::RunLoop::main().runFor(0.02);
    ASSERT_EQ(samples.size(), 1u);
    sim::Accelerometer::deliverSample(nullptr);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].x, 0.0);
    EXPECT_EQ(samples[1].y, 0.0);
    EXPECT_EQ(samples[1].z, 0.0);
    EXPECT_EQ(samples[1].timestamp, 0.0);
}

TEST_F(AccelerometerTest, AListenerMayEndTheDispatcherWhileASampleIsDelivered) {
    dispatcher->removeEventListener(listener);
    int heard = 0;
    // Replaces the fixture's listener through the same member, so TearDown still removes the one
    // that is registered. The callback destroys the shared dispatcher while that dispatcher is
    // still delivering to it.
    listener = EventListenerAcceleration::create([&heard](Acceleration*, Event*) {
        ++heard;
        BTAccelerometerDispatcher::destroySharedInstance();
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    Device::setAccelerometerEnabled(true);
    // Long enough for about five samples at 0.02 s, so a timer that survived the destruction would
    // raise the count.
    sim::RunLoop::main().runFor(0.1);
    EXPECT_EQ(heard, 1);  // its updates ended with it
}

}  // namespace device_tests
}  // namespace bolt
