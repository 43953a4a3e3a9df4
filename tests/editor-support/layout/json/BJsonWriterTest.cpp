/*
 * Writes JSON documents with Writer, loads the resulting image with BJsonLoader and checks that
 * the same document comes back. A round trip runs from parse through Writer::write and
 * loadBinaryData to readBack, which rebuilds a RapidJSON value, and same then compares it with the
 * input. The remaining tests look at the image itself, at shared classes and texts, and at the
 * inputs that write must refuse with a reason and a place. The small string builders produce
 * documents that sit exactly at a limit or one step past it.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"

namespace studio {
namespace bjson_writer_test {

using Allocator = rapidjson::Document::AllocatorType;
// Qualified: the test writer of the loader's tests has the same name.
using Writer = ::studio::BJsonWriter;

// Full precision makes RapidJSON round each decimal to the nearest double. The default, faster
// conversion may be off in the last digit, which would make values such as 0.30000000000000004
// differ for reasons unrelated to the writer. A parse error fails the test without stopping it, so
// the document is returned either way.
rapidjson::Document parse(const std::string& json) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(json.c_str());
    EXPECT_FALSE(document.HasParseError()) << json;
    return document;
}

// Rebuilds the document from a loaded file through the accessors the readers use, and nothing else.
rapidjson::Value readBack(BJsonLoader& loader, stExpBJsonNode* node, Allocator& allocator) {
    // A fresh Value is null, so type 0 has nothing to set, and an unknown type also returns null
    // after reporting its failure.
    rapidjson::Value value;
    const char* text = node->getValueText(&loader);
    stExpBJsonNode* children = node->getChildren(&loader);
    // The type codes as read here: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
    // Both booleans share one branch because the value is in the code itself.
    switch (node->getValueType(&loader)) {
        case 0:
            EXPECT_STREQ(text, "null");
            break;
        case 1:
        case 2:
            value.SetBool(node->getValueType(&loader) == 2);
            break;
        case 3:
            value.SetObject();
            // Children are taken by index in stored order, and AddMember appends without looking
            // for an equal key. Both matter: same compares members by position, and a document
            // with the key "dup" twice must come back with two members.
            for (int i = 0; i < node->getChildCount(); ++i)
                value.AddMember(rapidjson::Value(children[i].getKeyName(&loader), allocator),
                                readBack(loader, &children[i], allocator), allocator);
            break;
        case 4:
            value.SetArray();
            for (int i = 0; i < node->getChildCount(); ++i) {
                EXPECT_STREQ(children[i].getKeyName(&loader), "") << "array elements have no key";
                value.PushBack(readBack(loader, &children[i], allocator), allocator);
            }
            break;
        case 5:
            // The length comes from the terminating NUL, so a text with a NUL inside would be cut
            // short here. That is why such strings belong to the refused inputs.
            value.SetString(text, allocator);
            break;
        case 6: {
            // The text must be a whole JSON number; RapidJSON picks integer or double as for the input.
            rapidjson::Document number = parse(text);
            // The parsed number is a document with an allocator of its own that ends with this
            // block, so the result is copied into the caller's allocator.
            value.CopyFrom(number, allocator);
            break;
        }
        default:
            ADD_FAILURE() << "unknown type " << node->getValueType(&loader);
    }
    return value;
}

// Members compared in order (RapidJSON's operator== ignores it); numbers compared as values.
::testing::AssertionResult same(const rapidjson::Value& expected, const rapidjson::Value& actual,
                                const std::string& path = "") {
    // Builds the failure with the path of the value being compared, for example '/a/0' for the
    // first element of member "a"; the root has an empty path.
    const auto differ = [&](const std::string& what) {
        return ::testing::AssertionFailure() << "at '" << path << "': " << what;
    };
    if (expected.IsNumber() && actual.IsNumber()) {
        // Integers are compared as integers first, because doubles cannot tell 9007199254740993
        // from 9007199254740992. The unsigned branch takes values above the signed range, such as
        // 12345678901234567890, and the rest is compared as doubles.
        if (expected.IsInt64() && actual.IsInt64()) {
            if (expected.GetInt64() != actual.GetInt64()) return differ("integers differ");
        } else if (expected.IsUint64() && actual.IsUint64()) {
            if (expected.GetUint64() != actual.GetUint64()) return differ("integers differ");
        } else if (!(expected.GetDouble() == actual.GetDouble())) {
            return differ("numbers differ");
        }
        return ::testing::AssertionSuccess();
    }
    // RapidJSON has separate types for true and false, so two unequal booleans already fail here
    // and need no branch below.
    if (expected.GetType() != actual.GetType()) return differ("types differ");
    // Uses the stored lengths instead of stopping at a NUL, so a text cut short at one would show
    // as different.
    if (expected.IsString() && std::string(expected.GetString(), expected.GetStringLength()) !=
                                   std::string(actual.GetString(), actual.GetStringLength()))
        return differ(std::string("'") + expected.GetString() + "' read back as '" + actual.GetString() +
                      "'");
    if (expected.IsArray()) {
        if (expected.Size() != actual.Size()) return differ("sizes differ");
        for (rapidjson::SizeType i = 0; i < expected.Size(); ++i) {
            auto result = same(expected[i], actual[i], path + "/" + std::to_string(i));
            if (!result) return result;
        }
    }
    if (expected.IsObject()) {
        if (expected.MemberCount() != actual.MemberCount()) return differ("member counts differ");
        for (rapidjson::SizeType i = 0; i < expected.MemberCount(); ++i) {
            // Pairs members by position. A lookup by name would find the first of two equal keys
            // both times and would miss a changed order.
            const auto& want = expected.MemberBegin()[i];
            const auto& got = actual.MemberBegin()[i];
            const std::string key = want.name.GetString();
            if (key != got.name.GetString())
                return differ("member " + key + " read back as " + got.name.GetString());
            auto result = same(want.value, got.value, path + "/" + key);
            if (!result) return result;
        }
    }
    return ::testing::AssertionSuccess();
}

// Joins copies with commas and adds no brackets: repeated("7", 3) gives 7,7,7.
std::string repeated(const std::string& item, size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + item;
    return list;
}

// nestedArrays(3) gives [[[]]]. With the outermost array at depth 0, the innermost of n levels is
// at depth n - 1.
std::string nestedArrays(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// The keys are distinct, so the member count equals the argument: members(2) gives
// {"m0":0,"m1":1}.
std::string members(size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return "{" + list + "}";
}

// Copies four bytes from a byte offset, in the machine's own byte order; memcpy avoids any demand
// on alignment. The caller must make sure that at + 4 does not exceed the image size.
uint32_t headerField(const std::vector<char>& image, size_t at) {
    uint32_t value;
    std::memcpy(&value, image.data() + at, sizeof(value));
    return value;
}

// Runs each document through the writer twice, plain and compressed. The lists of 255 items are
// the largest accepted; the refusal test below uses 256.
TEST(BJsonWriter, DocumentsReadBackEqualPlainAndCompressed) {
    const std::vector<std::string> documents = {
        "{}",
        "[]",
        R"({"s":"text","e":"","i":42,"neg":-7,"d":0.1,"small":1e-7,"t":true,"f":false,"n":null})",
        R"([1,"two",3.5,true,false,null,"",0,-0.0])",
        // Integers past 2^53 and at both 64-bit ends; doubles that need all 17 digits.
        R"([9007199254740993,12345678901234567890,18446744073709551615,-9223372036854775808])",
        R"([0.30000000000000004,1.7976931348623157e308,5e-324,2.2250738585072014e-308,123456.789,1e21])",
        R"({"a":{"b":{"c":[1,[2,[3,{}]],{"d":[]}]}},"e":[],"f":{}})",
        // Primitive members between nested ones keep their places.
        R"({"a":1,"b":[1,{"x":2}],"c":"two","d":{"e":3},"f":false})",
        R"([{"x":1,"y":"a"},{"x":2,"y":"b"},{"x":3},{"y":"c","x":4},{"x":true},{"x":false}])",
        R"({"名前":"ボタン","emoji":"\ud83d\ude00","esc":"tab\tquote\"back\\slash/"})",
        // Empty keys, on values and on nested objects and arrays.
        R"({"":1,"x":{"":{"":[]}},"y":[{"":""}]})",
        R"({"dup":1,"dup":"again"})",
        R"({"classname":"Panel","name":"root","options":{"width":480,"height":320.5,"visible":true,
            "backGroundImageData":{"path":"bg.png","resourceType":0}},
            "children":[{"classname":"Button","options":{"text":"OK","fontSize":20},"children":[]},
                        {"classname":"ImageView","options":{"fileNameData":null},"children":[]}]})",
        "[" + repeated("7", 255) + "]",
        members(255),
        // The deepest nesting the loader takes: records at depth kMaxDepth.
        nestedArrays(BJsonLoader::kMaxDepth + 1),
    };
    for (const std::string& json : documents) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(json.substr(0, 80) + (compressed ? " (compressed)" : ""));
            const rapidjson::Document input = parse(json);
            std::vector<char> image;
            std::string error;
            ASSERT_TRUE(Writer::write(input, &image, &error, compressed)) << error;
            // The field at offset 68 must be zero for a plain image and nonzero for a compressed
            // one, which shows that the flag really changed the output.
            EXPECT_EQ(headerField(image, 68) != 0, compressed);

            BJsonLoader loader;
            ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
            // The values are built with output's own allocator, so their memory lives as long as
            // the document that is compared.
            rapidjson::Document output;
            output.CopyFrom(readBack(loader, loader.getRootNode(), output.GetAllocator()),
                            output.GetAllocator());
            EXPECT_TRUE(same(input, output));
        }
    }
}

TEST(BJsonWriter, ObjectsOfOneShapeShareAClassAndTextsAreStoredOnce) {
    // Shapes: {x number, y string} twice (booleans of either value are one shape), {y, x} is another
    // order, {x} another member list; nested members are not part of a shape.
    const rapidjson::Document input = parse(R"([{"x":1,"y":"shared","k":[]},{"x":2,"y":"shared","z":[1]},
        {"y":"shared","x":3},{"x":4},{"b":true},{"b":false}])");
    std::vector<char> image;
    std::string error;
    ASSERT_TRUE(Writer::write(input, &image, &error)) << error;
    BJsonLoader loader;
    ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
    const stExpBJsonNode* elements = loader.getRootNode()->getChildren(&loader);
    // The members k and z hold arrays, so they drop out of the shape and leave both elements with
    // x and y.
    EXPECT_EQ(elements[0].classIndex, elements[1].classIndex);
    EXPECT_NE(elements[0].classIndex, elements[2].classIndex);
    EXPECT_NE(elements[0].classIndex, elements[3].classIndex);
    EXPECT_NE(elements[2].classIndex, elements[3].classIndex);
    // Elements 0 and 1, element 2, element 3, and elements 4 and 5 make four classes. At 12 bytes
    // each the table takes 48 bytes, the value expected in the header field at 76.
    EXPECT_EQ(elements[4].classIndex, elements[5].classIndex);
    // The class table runs from the body's start to the attribute area: four classes.
    EXPECT_EQ(headerField(image, 76), 4u * 12u);

    // The first and the last occurrence must be at the same position, so a second stored copy of
    // the text would fail the test.
    const std::string bytes(image.begin(), image.end());
    EXPECT_EQ(bytes.find("shared"), bytes.rfind("shared"));
}

TEST(BJsonWriter, RefusesWhatTheFormatCannotHold) {
    struct Case {
        std::string json;
        const char* reason;  // a part of the error text
        const char* place;
    };
    // Each place is matched as a part of the error text, so "/0/0/0" needs to be no more than a
    // piece of the long path. A NUL in the key of a plain value is reported at the object holding
    // it, "/0", while one in the key of a nested array is reported at that member, "/k".
    const Case cases[] = {
        {"[" + repeated("1", 256) + "]", "at most 255", "the root"},
        {R"({"list":[)" + repeated("{}", 256) + "]}", "at most 255", "/list"},
        {R"({"a":[)" + members(256) + "]}", "256 members", "/a/0"},
        {nestedArrays(BJsonLoader::kMaxDepth + 2), "nested deeper than 512", "/0/0/0"},
        {"5", "neither an object nor an array", "the root"},
        {R"("text")", "neither an object nor an array", "the root"},
        {R"({"a":{"b":"x\u0000y"}})", "NUL byte", "/a/b"},
        {R"([{"k\u0000":1}])", "NUL byte", "/0"},
        {R"({"k\u0000":[]})", "NUL byte", "/k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 80));
        const rapidjson::Document input = parse(c.json);
        // Starts with three bytes in the image, so the check for emptiness proves that a refused
        // write clears what the caller passed in.
        std::vector<char> image(3, 'x');
        std::string error;
        EXPECT_FALSE(Writer::write(input, &image, &error));
        EXPECT_TRUE(image.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
    }
}

// These values are set in memory, since standard JSON has no notation for NaN or infinity.
TEST(BJsonWriter, RefusesNumbersWithoutTextAndBodiesPastTheBound) {
    rapidjson::Document document;
    auto& allocator = document.GetAllocator();
    std::vector<char> image;
    std::string error;

    document.SetArray().PushBack(std::numeric_limits<double>::quiet_NaN(), allocator);
    EXPECT_FALSE(Writer::write(document, &image, &error));
    EXPECT_NE(error.find("not finite"), std::string::npos) << error;
    // SetObject replaces the array from the step before. The error string is reused too, so
    // finding "/inf" shows that the new message was stored.
    document.SetObject().AddMember("inf", std::numeric_limits<double>::infinity(), allocator);
    EXPECT_FALSE(Writer::write(document, &image, &error));
    EXPECT_NE(error.find("/inf"), std::string::npos) << error;

    // One text as long as the whole body may be: with the header, nodes and its NUL it is too long.
    const std::string huge(BJsonLoader::kMaxBodySize, 'a');
    // StringRef refers to the characters without copying them, so huge must stay alive while the
    // document is written.
    document.SetArray().PushBack(rapidjson::StringRef(huge.data(), huge.size()), allocator);
    EXPECT_FALSE(Writer::write(document, &image, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(image.empty());
}

}  // namespace bjson_writer_test
}  // namespace studio
