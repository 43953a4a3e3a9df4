/*
 * Checks two number helpers: reading a double from text, with the fraction cut after seven
 * decimals, and rounding up to a power of two.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/Utils.h"

namespace bolt {
namespace utils_test {

TEST(Utils, StringToDoubleKeepsSevenDecimals) {
    // The extra digits are cut, not rounded: 3.14159265 would round to 3.1415927, but 3.1415926 is
    // expected. Null and text without a number give 0.
    struct {
        const char* text;
        double expected;
    } cases[] = {{"3.14159265358979", 3.1415926},
                 {"12", 12.0},
                 {nullptr, 0.0},
                 {"-0.5", -0.5},
                 {"abc", 0.0},
                 {"1.00000009", 1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(utils::stringToDouble(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST(Utils, StringToDoubleStaysTerminatedOnLongText) {
    std::string longText(400, '7');
    // A value of 400 digits is beyond the range of a double, so only a lower bound is checked.
    EXPECT_GT(utils::stringToDouble(longText.c_str()), 1e250);
    std::string longFraction = "2." + std::string(300, '5');
    EXPECT_DOUBLE_EQ(utils::stringToDouble(longFraction.c_str()), 2.5555555);
}

TEST(Utils, NextPowerOfTwo) {
    // A power of two stays as it is, while one more goes to the next: 1024 gives 1024, 1025 gives
    // 2048.
    const unsigned cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases) EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
}

}  // namespace utils_test
}  // namespace bolt
