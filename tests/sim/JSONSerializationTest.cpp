/*
 * Checks how native values are written as JSON text and read back, including number types, escapes
 * and the exact error messages for values that cannot be written. Writing and reading both return
 * an optional that is empty on failure, with the reason placed in a string the caller passes in.
 * The tests compare whole texts, so key order, spacing and escaping are all part of what is fixed
 * here.
 */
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
    // The pretty form indents by two spaces and puts a space on both sides of the colon, but an
    // empty dictionary stays on one line as {}.
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(object, true),
              "{\n  \"a\" : \"q\\\"\\\\\\/\\n\\u0001é\",\n  \"b\" : [\n    1,\n    2.5,\n    null\n  ],\n"
              "  \"big\" : 18446744073709551615,\n  \"e\" : {},\n  \"t\" : true\n}");
}

// A nil is refused only at the top level; inside an array it is written as null, as the test above
// shows.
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

TEST(JSONSerialization, ReadsNumbersWithTheirTypesAndWritesThemBack) {
    const std::string text =
        R"({"b":[true,null,-3,1.5e-07,"\u00e9\ud83d\ude00"],"big":18446744073709551615,"k":2,"k":9,)"
        R"("n":9223372036854775807})";
    const auto value = JSONSerialization::JSONObjectWithData(text, false);
    ASSERT_TRUE(value.has_value());
    const NativeValue& list = (*value)["b"];
    EXPECT_EQ(list.array()[0].numberType(), NativeValue::kBool);
    EXPECT_TRUE(list.array()[1].isNil());
    // Even a small whole number is read as a 64-bit one; only those beyond the signed range become
    // unsigned.
    EXPECT_EQ(list.array()[2].numberType(), NativeValue::kLongLong);
    EXPECT_EQ(list.array()[3].numberType(), NativeValue::kDouble);
    EXPECT_EQ(list.array()[4].stringValue(), "\u00e9\U0001F600");
    EXPECT_EQ((*value)["big"].numberType(), NativeValue::kUnsignedLongLong);
    EXPECT_EQ((*value)["n"].longLongValue(), 9223372036854775807LL);
    EXPECT_EQ((*value)["k"].intValue(), 9);  // the last of repeated keys
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(*value, false),
              "{\"b\":[true,null,-3,1.5e-07,\"\u00e9\U0001F600\"],\"big\":18446744073709551615,\"k\":9,"
              "\"n\":9223372036854775807}");
}

TEST(JSONSerialization, RefusesTextItCannotRead) {
    // Nested exactly to the limit, so it must still be read. The case below that wraps it in one
    // more pair of brackets goes one level too deep.
    const std::string deepest = std::string(JSONSerialization::kMaxReadDepth, '[') +
                                std::string(JSONSerialization::kMaxReadDepth, ']');
    EXPECT_TRUE(JSONSerialization::JSONObjectWithData(deepest, false).has_value());
    struct Case {
        std::string text;
        bool allowFragments;
    };
    // Apart from the first two, the cases allow fragments, so their refusal must come from the
    // text itself. 1e400 is beyond the range of a double. The last case passes its length
    // explicitly, because otherwise the string would end before the zero byte and be the valid
    // text [1].
    const Case cases[] = {
        {"\"text\"", false},  // a fragment where only containers are allowed
        {"3", false},
        {"[" + deepest + "]", true},
        {"[1e400]", true},
        {"[\"\\ud800\"]", true},  // half a surrogate pair
        {"[\"a\nb\"]", true},      // a raw control character in a string
        {"{\"a\":1}x", true},
        {std::string("[1]\0", 4), true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(JSONSerialization::JSONObjectWithData(c.text, c.allowFragments, &error).has_value()) << c.text;
        EXPECT_FALSE(error.empty()) << c.text;
    }
}

}  // namespace sim_test
