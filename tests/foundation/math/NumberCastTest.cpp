#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "bolt/foundation/math/NumberCast.h"

namespace bolt {
namespace number_cast_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberCastTest, IntFromDouble) {
    const struct {
        double value;
        bool fits;
        int32_t clamped;
    } cases[] = {
        {0.0, true, 0},
        {-0.0, true, 0},
        {24.9, true, 24},
        {-24.9, true, -24},
        {-0.999, true, 0},
        {2147483647.0, true, INT32_MAX},
        {2147483647.9, true, INT32_MAX},  // truncated, it is still an int
        {2147483648.0, false, INT32_MAX},
        {-2147483648.0, true, INT32_MIN},
        {-2147483648.9, true, INT32_MIN},
        {-2147483649.0, false, INT32_MIN},
        {3e10, false, INT32_MAX},
        {-1e30, false, INT32_MIN},
        {kInf, false, INT32_MAX},
        {-kInf, false, INT32_MIN},
        {kNaN, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fitsInteger<int32_t>(c.value), c.fits);
        EXPECT_EQ(clampToInteger<int32_t>(c.value), c.clamped);
    }
}

TEST(NumberCastTest, OtherTypesAndFloats) {
    // Floats: 2^31 is the first float past an int; the float just below it is one.
    EXPECT_FALSE(fitsInteger<int>(2147483648.0f));
    EXPECT_TRUE(fitsInteger<int>(2147483520.0f));
    EXPECT_EQ(clampToInteger<int>(1e30f), INT32_MAX);
    EXPECT_EQ(clampToInteger<int>(std::numeric_limits<float>::quiet_NaN()), 0);

    // Unsigned: no negative whole number, but a fraction above -1 truncates to 0.
    EXPECT_TRUE(fitsInteger<unsigned>(-0.5));
    EXPECT_FALSE(fitsInteger<unsigned>(-1.0));
    EXPECT_EQ(clampToInteger<unsigned>(-5.0), 0u);
    EXPECT_EQ(clampToInteger<unsigned>(4294967295.0), UINT32_MAX);
    EXPECT_EQ(clampToInteger<unsigned>(4294967296.0), UINT32_MAX);

    // 64 bits: 2^63 is past the range (the largest int64 is not a double).
    EXPECT_FALSE(fitsInteger<int64_t>(9223372036854775808.0));
    EXPECT_TRUE(fitsInteger<int64_t>(-9223372036854775808.0));
    EXPECT_EQ(clampToInteger<int64_t>(1e19), INT64_MAX);
    EXPECT_EQ(clampToInteger<uint8_t>(300.0), 255);
    EXPECT_EQ(clampToInteger<int16_t>(-40000.0), INT16_MIN);
}

}  // namespace number_cast_test
}  // namespace bolt
