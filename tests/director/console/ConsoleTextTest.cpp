/*
 * Checks the console's text helpers: word splitting, white space trimming, number recognition, the
 * points between the two ends of a swipe, and secret comparison. The tests pass fixed input
 * straight to the helpers and compare the results, and they share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bolt/director/console/ConsoleText.h"

namespace bolt {
namespace console_test {

using Words = std::vector<std::string>;

TEST(ConsoleTextTest, SplitsAtEveryBlankAndTrimsWhiteSpace) {
    struct Case {
        std::string text;
        Words words;
    };
    // A single space is the separator: two in a row give an empty word between them and leading
    // ones give empty words in front, while a trailing space adds none and a tab stays inside its
    // word.
    const Case cases[] = {
        {"", {}},
        {"help", {"help"}},
        {"help  w", {"help", "", "w"}},
        {"touch tap 1 2 ", {"touch", "tap", "1", "2"}},
        {"  fps", {"", "", "fps"}},
        {"a\tb c", {"a\tb", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(console_text::splitWords(c.text), c.words) << c.text;

    EXPECT_EQ(console_text::trimWhitespace(" \t fps\r\n\v\f"), "fps");
    EXPECT_EQ(console_text::trimWhitespace("\r\n"), "");
}

TEST(ConsoleTextTest, FloatTextIsOneWholeNumber) {
    for (const char* text : {"12", "-3.5", "1e3", "0"}) EXPECT_TRUE(console_text::isFloatText(text)) << text;
    for (const char* text : {"", " 1", "12a", "a", "1 2"})
        EXPECT_FALSE(console_text::isFloatText(text)) << text;
}

TEST(ConsoleTextTest, SwipeMovesLieOnTheSegmentAndAreCapped) {
    // The longer axis spans 10 units, which gives 9 points one unit apart with both ends left out;
    // y then advances by 5/10 = 0.5 per point.
    const std::vector<Vec2> moves = console_text::swipeMoves(Vec2(0, 0), Vec2(10, 5));
    ASSERT_EQ(moves.size(), 9u);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_FLOAT_EQ(moves[i].x, float(i + 1));
        EXPECT_FLOAT_EQ(moves[i].y, 0.5f * float(i + 1));
    }
    // Down and to the left, the longer axis vertical.
    const std::vector<Vec2> back = console_text::swipeMoves(Vec2(4, 8), Vec2(2, 4));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_FLOAT_EQ(back[0].x, 3.5f);
    EXPECT_FLOAT_EQ(back[0].y, 7.0f);
    EXPECT_TRUE(console_text::swipeMoves(Vec2(5, 5), Vec2(5, 5)).empty());

    // One point per unit would mean about a billion of them here, so the count is capped and the
    // spacing grows instead.
    const std::vector<Vec2> huge = console_text::swipeMoves(Vec2(0, 0), Vec2(1e9f, 1e9f));
    EXPECT_LE(huge.size(), console_text::kMaxSwipeMoves);
    EXPECT_GE(huge.size(), console_text::kMaxSwipeMoves - 1);
    for (const Vec2& p : huge) EXPECT_FLOAT_EQ(p.x, p.y);
    EXPECT_LT(huge.back().x, 1e9f);
    EXPECT_TRUE(console_text::swipeMoves(Vec2(0, 0), Vec2(INFINITY, 0)).empty());
}

TEST(ConsoleTextTest, SecretsCompareWhole) {
    EXPECT_TRUE(console_text::sameSecret("abc", "abc"));
    EXPECT_FALSE(console_text::sameSecret("abc", "abd"));
    EXPECT_FALSE(console_text::sameSecret("abc", "ab"));
    EXPECT_FALSE(console_text::sameSecret("", "a"));
}

}  // namespace console_test
}  // namespace bolt
