/*
 * Checks that JsonText refuses input nested beyond a bound, measures depth from structure alone
 * and reports where malformed text breaks. The tests build texts at the bound and one level past
 * it, then compare the return value, the error string and the state of the document.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/JsonText.h"

namespace bolt {
namespace {

std::string nested(int depth, const std::string& inner = "1") {
    // The innermost value adds no level: nested(2) gives "[[1]]", which is two deep.
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonTextTest, NestingIsBoundedWhereverItIs) {
    const int limit = JsonText::kMaxNesting;
    const struct {
        std::string text;
        bool parsed;
    } cases[] = {
        {nested(limit), true},
        {nested(limit + 1), false},
        {"{\"a\": " + nested(limit - 1) + "}", true},
        {"{\"a\": " + nested(limit) + "}", false},
        // Brackets inside strings, escaped quotes included, are text and do not count.
        {"{\"a\": \"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", true},
        // A crafted text far deeper than the stack could take is refused, not parsed.
        {std::string(1000000, '['), false},
        {std::string(500000, '{') + std::string(500000, '}'), false},
        {"{\"version\": ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        rapidjson::Document document;
        // A new document is already null, so it starts as an object to show that a failed parse
        // resets it.
        document.SetObject();
        std::string error;
        EXPECT_EQ(JsonText::parse(&document, c.text, &error), c.parsed);
        EXPECT_EQ(error.empty(), c.parsed);
        if (!c.parsed) EXPECT_TRUE(document.IsNull());
    }
}

TEST(JsonTextTest, AReaderMayGiveItsOwnBound) {
    rapidjson::Document document;
    // The default bound lies below 200; the fourth argument replaces it and is inclusive, so 200
    // levels pass and 201 fail.
    EXPECT_FALSE(JsonText::parse(&document, nested(200)));
    EXPECT_TRUE(JsonText::parse(&document, nested(200), nullptr, 200));
    std::string error;
    EXPECT_FALSE(JsonText::parse(&document, nested(201), &error, 200));
    EXPECT_EQ(error, "nested deeper than 200 levels");
}

TEST(JsonTextTest, DepthCountsOnlyStructure) {
    // Array, object, array and the empty object make 4; counting the quoted brackets would close
    // three levels early and give 3.
    const std::string text = "[{\"x\": [\"]]]\", {}]}]";
    EXPECT_EQ(JsonText::nestingDepth(text.data(), text.size()), 4);
    rapidjson::Document document;
    ASSERT_TRUE(JsonText::parse(&document, text));
    EXPECT_STREQ(document[0]["x"][0].GetString(), "]]]");
}

// Hand-written files are mended in an editor: the error says where, by line and column.
TEST(JsonTextTest, AnErrorSaysWhereTheTextBreaks) {
    // Lines and columns start at 1: in the last case column 10 is the brace standing where the "e"
    // of "true" was due.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{\n  \"a\": 1\n  \"b\": 2\n}", "line 3, column 3: Missing a comma or '}' after an object member."},
        {"[1, 2,\n]", "line 2, column 1: Invalid value."},
        {"{\"a\": tru}", "line 1, column 10: Invalid value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        rapidjson::Document document;
        std::string error;
        EXPECT_FALSE(JsonText::parse(&document, c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace bolt
