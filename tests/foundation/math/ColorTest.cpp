/*
 * Checks colours held as three bytes, four bytes or four floats, along with their named constants
 * and the conversions between them. Each test is a list or table of expected values compared one
 * by one. Conversions that add an alpha make it opaque, and those from float to byte cut off the
 * fraction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bolt/foundation/math/Color.h"

namespace bolt {
namespace color_test {

TEST(ColorTest, NamedColours) {
    // Byte and float values are listed separately because neither can be worked out from the
    // other. Gray is 0.65 as a float, which truncates to 165 (0.65 * 255 = 165.75), yet its byte
    // constant is 166.
    const struct {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F f;
        Color3B bytes;
        float fr, fg, fb;
    } cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}, 1, 1, 1},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}, 1, 1, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}, 0, 1, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}, 0, 0, 1},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}, 1, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, {255, 0, 255}, 1, 0, 1},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}, 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, {255, 127, 0}, 1, 0.5f, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, {166, 166, 166}, 0.65f, 0.65f, 0.65f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, c.c3) << c.name;
        EXPECT_EQ(Color4B(c.bytes.r, c.bytes.g, c.bytes.b, 255), c.c4) << c.name;
        EXPECT_EQ(c.fr, c.f.r) << c.name;
        EXPECT_EQ(c.fg, c.f.g) << c.name;
        EXPECT_EQ(c.fb, c.f.b) << c.name;
        EXPECT_EQ(1.0f, c.f.a) << c.name;
    }
    EXPECT_TRUE(EMPTY_STRING.empty());
}

TEST(ColorTest, DefaultsAndConversions) {
    EXPECT_EQ(Color3B(0, 0, 0), Color3B());
    // The default four-part colours have alpha 0, so they are fully transparent and not opaque
    // black.
    EXPECT_EQ(Color4B(0, 0, 0, 0), Color4B());
    EXPECT_EQ(Color4F(0, 0, 0, 0), Color4F());

    EXPECT_EQ(Color3B(1, 2, 3), Color3B(Color4B(1, 2, 3, 4)));
    EXPECT_EQ(Color4B(1, 2, 3, 255), Color4B(Color3B(1, 2, 3)));
    EXPECT_EQ(Color4F(1.0f, 0.0f, 51 / 255.0f, 1.0f), Color4F(Color3B(255, 0, 51)));
    // An existing alpha is carried over, here 0, while a colour without one gets 1. The byte 51
    // becomes 51 / 255 = 0.2.
    EXPECT_EQ(Color4F(0.0f, 1.0f, 0.2f, 0.0f), Color4F(Color4B(0, 255, 51, 0)));
}

TEST(ColorTest, FloatToByteTruncatesAndHoldsOutOfRangeValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Color4F in;
        Color4B out;
    } cases[] = {
        {Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4B(127, 127, 127, 255)},
        {Color4F(0.999f, 0.004f, 0.0039f, 0.65f), Color4B(254, 1, 0, 165)},
        {Color4F(1.5f, -0.2f, 2.0f, -1.0f), Color4B(255, 0, 255, 0)},
        {Color4F(nan, 1.0f, 0.0f, nan), Color4B(0, 255, 0, 0)},
    };
    // Truncation at work: 0.5 * 255 = 127.5 gives 127, 0.004 * 255 = 1.02 gives 1, and 0.0039 *
    // 255 = 0.9945 gives 0. Values outside 0 to 1 are held at the ends and NaN becomes 0, which
    // has to happen before the cast because C++ leaves converting such floats to a byte undefined.
    for (const auto& c : cases) EXPECT_EQ(c.out, Color4B(c.in));
}

}  // namespace color_test
}  // namespace bolt
