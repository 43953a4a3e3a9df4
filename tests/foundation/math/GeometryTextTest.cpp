/*
 * Checks the parsing of points, sizes and rectangles written as braced text, such as "{1,2}" and
 * "{{0,0},{10,20}}". The first test covers the splitter that breaks a pair into two strings, and
 * the others cover the parsers that return numbers. Malformed text yields zeros, so callers of
 * those parsers can't tell it from a genuine zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/math/GeometryText.h"

namespace bolt {
namespace geometry_text_test {

TEST(GeometryTextTest, SplitBracedPair) {
    // The pair must have exactly two non-empty parts and no nested braces. Blanks inside a part
    // are kept, so the second half of "{a, b}" is " b".
    const struct {
        const char* text;
        bool ok;
        const char* first;
        const char* second;
    } cases[] = {
        {"{1,2}", true, "1", "2"},
        {"  {a, b} trailing", true, "a", " b"},  // text outside the braces is ignored
        {"{1,2}{3,4}", true, "1", "2"},
        {"", false, "", ""},
        {"1,2", false, "", ""},
        {"{1,2", false, "", ""},
        {"}1,2{", false, "", ""},
        {"{}", false, "", ""},
        {"{1}", false, "", ""},
        {"{1,2,3}", false, "", ""},
        {"{,2}", false, "", ""},
        {"{1,}", false, "", ""},
        {"{{1,2}}", false, "", ""},
    };
    for (const auto& c : cases) {
        // The leftover entry shows that the output is replaced on success, not added to, and
        // emptied on failure.
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(c.ok, splitBracedPair(c.text, out)) << c.text;
        if (c.ok) {
            // Stops the test here on a wrong size, since the lines below index both entries.
            ASSERT_EQ(2u, out.size()) << c.text;
            EXPECT_EQ(c.first, out[0]);
            EXPECT_EQ(c.second, out[1]);
        } else {
            EXPECT_TRUE(out.empty()) << c.text;
        }
    }
}

TEST(GeometryTextTest, PointsAndSizes) {
    const struct {
        const char* text;
        float x, y;
    } cases[] = {
        {"{1,2}", 1, 2},
        {"{ -3.5 , 1e2 }", -3.5f, 100},
        {"{a,b}", 0, 0},  // not numbers, but a well-formed pair
        {"{1}", 0, 0},
        {"{1,2,3}", 0, 0},
        {"{1,}", 0, 0},
        {"1,2", 0, 0},
        {"{{1,2}}", 0, 0},
        {"", 0, 0},
        // Digits past the seventh after the point are dropped.
        {"{0.123456789,2.00000009}", 0.1234567f, 2.0f},
    };
    // Points and sizes share the rows, so both parsers must accept and reject the same text.
    // Comparison is exact: 0.123456789 has to come out as 0.1234567, not merely close to it.
    for (const auto& c : cases) {
        const Vec2 p = parseVec2String(c.text);
        EXPECT_EQ(c.x, p.x) << c.text;
        EXPECT_EQ(c.y, p.y) << c.text;
        const Size s = parseSizeString(c.text);
        EXPECT_EQ(c.x, s.width) << c.text;
        EXPECT_EQ(c.y, s.height) << c.text;
    }
}

TEST(GeometryTextTest, Rects) {
    // A rectangle is all or nothing: in "{{0,0},{10}}" the origin is well formed, but the bad size
    // makes the whole result zero. The limit of seven digits after the point applies here too, so
    // 0.000000015 becomes exactly 0.
    const struct {
        const char* text;
        Rect expected;
    } cases[] = {
        {"{{0,0},{10,20}}", Rect(0, 0, 10, 20)},
        {"{{-1.5, 2}, {3,4.25}}", Rect(-1.5f, 2, 3, 4.25f)},
        {"{{1,2},{3,4}} ignored", Rect(1, 2, 3, 4)},
        {"{{0.000000015,1},{2,3}}", Rect(0, 1, 2, 3)},
        {"{{0,0},{10,20}", Rect::ZERO},  // only two closing braces
        {"{{0,0}{10,20}}", Rect::ZERO},  // no comma between the pairs
        {"{{0,0,1},{10,20}}", Rect::ZERO},
        {"{{0,0},{10}}", Rect::ZERO},
        {"{0,0},{10,20}}", Rect::ZERO},
        {"}}}{", Rect::ZERO},
        {"", Rect::ZERO},
        {"nonsense", Rect::ZERO},
    };
    for (const auto& c : cases) {
        const Rect r = parseRectString(c.text);
        EXPECT_EQ(c.expected.origin.x, r.origin.x) << c.text;
        EXPECT_EQ(c.expected.origin.y, r.origin.y) << c.text;
        EXPECT_EQ(c.expected.size.width, r.size.width) << c.text;
        EXPECT_EQ(c.expected.size.height, r.size.height) << c.text;
    }
}

}  // namespace geometry_text_test
}  // namespace bolt
