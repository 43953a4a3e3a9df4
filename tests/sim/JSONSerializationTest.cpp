#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sim/JSONSerialization.h"

namespace sim_test {

using sim::JSONSerialization;
using sim::NativeValue;

TEST(JSONSerialization, WritesContainersCompactAndPretty) {
    const NativeValue object = NativeValue::fromDictionary({
        {"b", NativeValue::fromArray({NativeValue::fromInt(1), NativeValue::fromDouble(2.5), NativeValue()})},
        {"a", NativeValue::fromString("q\"\\/\n\x01é")},
        {"t", NativeValue::fromBool(true)},
        {"e", NativeValue::fromDictionary({})},
        {"big", NativeValue::fromUnsignedLongLong(18446744073709551615ULL)},
    });
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(object, false),
              "{\"a\":\"q\\\"\\\\\\/\\n\\u0001é\",\"b\":[1,2.5,null],\"big\":18446744073709551615,\"e\":{},"
              "\"t\":true}");
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(object, true),
              "{\n  \"a\" : \"q\\\"\\\\\\/\\n\\u0001é\",\n  \"b\" : [\n    1,\n    2.5,\n    null\n  ],\n"
              "  \"big\" : 18446744073709551615,\n  \"e\" : {},\n  \"t\" : true\n}");
}

TEST(JSONSerialization, RefusesWhatJSONCannotHold) {
    struct Case {
        NativeValue value;
        const char* error;
    };
    const Case cases[] = {
        {NativeValue::fromString("top"), "Invalid top-level type in JSON write"},
        {NativeValue(), "Invalid top-level type in JSON write"},
        {NativeValue::fromArray({NativeValue::fromData({1})}), "Invalid type in JSON write (NSData)"},
        {NativeValue::fromArray({NativeValue::fromObject("UIImage", "<UIImage>")}),
         "Invalid type in JSON write (UIImage)"},
        {NativeValue::fromArray({NativeValue::fromDouble(std::nan(""))}),
         "Invalid number value (NaN) in JSON write"},
        {NativeValue::fromDictionary({{"x", NativeValue::fromFloat(std::numeric_limits<float>::infinity())}}),
         "Invalid number value (infinite) in JSON write"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(JSONSerialization::dataWithJSONObject(c.value, true, &error).has_value()) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace sim_test
