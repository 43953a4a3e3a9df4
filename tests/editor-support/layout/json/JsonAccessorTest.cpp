/*
 * Checks how JsonAccessor reads members and array elements from RapidJSON values when they are
 * absent, null, of another type or out of range. The first test covers members read by key, the
 * second covers elements read by index, and both use the same constant document. The accessor is a
 * shared instance, so each test fetches it at the start and destroys it at the end, leaving none
 * behind for the next.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "bolt/editor-support/layout/json/JsonAccessor.h"

namespace studio {
namespace {

rapidjson::Document parse(const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// The values are picked to tempt a conversion: the number 1 and the string "true" must not count
// as true. "big" is above the largest 32-bit int, 2147483647, and "huge" is below the smallest.
// The list has four elements with a null at index 1.
const char* const kDocument = R"({
    "yes": true, "no": false, "one": 1, "word": "true", "nothing": null, "object": {"a": 1}, "list": [1, null, "b", 2.5],
    "three": 3, "minus": -3, "half": 3.5, "big": 3000000000, "huge": -9000000000, "realInt": 2.75, "text": "abc"
})";

TEST(JsonAccessor, AbsentAndNullMembersGiveTheDefaultAndOnlyTrueIsTrue) {
    JsonAccessor* json = JsonAccessor::getInstance();
    const rapidjson::Document doc = parse(kDocument);
    const struct {
        const char* key;
        bool withDefaultTrue, withDefaultFalse;
    } bools[] = {{"absent", true, false}, {"nothing", true, false}, {"no", false, false},
                 {"one", false, false},   {"word", false, false},   {"object", false, false},
                 {"list", false, false},  {"yes", true, true}};
    // Reading with both defaults separates a real answer from a fallback: "absent" and "nothing"
    // follow the default, while "one" gives false both times.
    for (const auto& c : bools) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(json->getBoolValue(doc, c.key, true), c.withDefaultTrue);
        EXPECT_EQ(json->getBoolValue(doc, c.key, false), c.withDefaultFalse);
    }

    const struct {
        const char* key;
        float value;
    } floats[] = {{"three", 3.0f},        {"minus", -3.0f},         {"half", 3.5f},
                  {"big", 3000000000.0f}, {"huge", -9000000000.0f}, {"absent", 7.0f},
                  {"nothing", 7.0f},      {"text", 7.0f},           {"object", 7.0f}};
    // The comparison allows a few units in the last place. That suits -9000000000, which a float
    // cannot hold exactly.
    for (const auto& c : floats) EXPECT_FLOAT_EQ(json->getFloatValue(doc, c.key, 7.0f), c.value) << c.key;

    // Integers: a real is truncated; a number outside the int range, or no number, keeps the default.
    const struct {
        const char* key;
        int value;
    } ints[] = {{"three", 3},  {"minus", -3},  {"realInt", 2}, {"big", 9}, {"huge", 9},
                {"absent", 9}, {"nothing", 9}, {"text", 9},    {"yes", 9}};
    // The default 9 is no valid result for these keys, so getting 9 proves a fallback. For "big"
    // it also rules out a wrapped value.
    for (const auto& c : ints) EXPECT_EQ(json->getIntValue(doc, c.key, 9), c.value) << c.key;

    // A number is not turned into text: "three" gives the default. With no default passed, an
    // absent member gives a null pointer.
    EXPECT_STREQ(json->getStringValue(doc, "text", "def"), "abc");
    for (const char* key : {"absent", "nothing", "three", "object"})
        EXPECT_STREQ(json->getStringValue(doc, key, "def"), "def") << key;
    EXPECT_EQ(json->getStringValue(doc, "absent"), nullptr);

    // Null elements count, hence 4. The default -1 cannot be mistaken for the size of an empty
    // list, which is 0.
    EXPECT_EQ(json->getArrayCount(doc, "list", -1), 4);
    for (const char* key : {"absent", "nothing", "object", "text"})
        EXPECT_EQ(json->getArrayCount(doc, key, -1), -1) << key;

    // A member holding null is there, but reads as absent.
    EXPECT_TRUE(json->hasMember(doc, "nothing"));
    EXPECT_FALSE(json->hasMember(doc, "absent"));
    EXPECT_EQ(json->getIntValue(doc, "nothing", 5), 5);
    EXPECT_FALSE(json->isValid(json->getSubValue(doc, "nothing")));
    EXPECT_FALSE(json->isValid(json->getSubValue(doc, "absent")));
    EXPECT_EQ(json->getIntValue(json->getSubValue(doc, "object"), "a", 0), 1);
    // Members of something that is not an object are absent.
    EXPECT_FALSE(json->hasMember(json->getSubValue(doc, "list"), "a"));
    EXPECT_EQ(json->getIntValue(json->getSubValue(doc, "text"), "a", 4), 4);

    // A document whose root is null behaves like an object without members: reads give the default
    // and no member is found.
    const rapidjson::Document nullRoot = parse("null");
    EXPECT_EQ(json->getIntValue(nullRoot, "three", 11), 11);
    EXPECT_FALSE(json->isValid(nullRoot));
    EXPECT_FALSE(json->hasMember(nullRoot, "three"));
    JsonAccessor::destroyInstance();
}

TEST(JsonAccessor, ArrayElementsAndIndexChecks) {
    JsonAccessor* json = JsonAccessor::getInstance();
    const rapidjson::Document doc = parse(kDocument);
    // The reference points into doc, so doc must outlive it. The address comparisons below rely on
    // this to show that the accessor returns the element itself and not a copy.
    const rapidjson::Value& list = json->getSubValue(doc, "list");

    EXPECT_FLOAT_EQ(json->getFloatValueFromArray(doc, "list", 0, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(json->getFloatValueFromArray(doc, "list", 3, -1.0f), 2.5f);
    // Index 1 is inside the list but holds null, so it reads as the default, just as a null member
    // does.
    EXPECT_FLOAT_EQ(json->getFloatValueFromArray(doc, "list", 1, -1.0f), -1.0f);
    EXPECT_STREQ(json->getStringValueFromArray(doc, "list", 2, "def"), "b");
    EXPECT_STREQ(json->getStringValueFromArray(doc, "list", 1, "def"), "def");
    EXPECT_STREQ(json->getStringValueFromArray(doc, "absent", 0, "def"), "def");
    EXPECT_EQ(json->getSubValueFromArray(doc, "list", 2).GetString(), std::string("b"));
    EXPECT_EQ(&json->getObjectFromArray(doc, "list", 3), &list[3]);
    EXPECT_EQ(&json->getArrayElement(list, 0), &list[0]);
    // The files arrive by hot update: an index past the end reads as null instead of past the array.
    EXPECT_FALSE(json->isValid(json->getArrayElement(list, 4)));
    EXPECT_FALSE(json->isValid(json->getSubValueFromArray(doc, "text", 0)));
    // Index 9 lies past the four elements, and the typed getter turns that into the default.
    EXPECT_FLOAT_EQ(json->getFloatValueFromArray(doc, "list", 9, -1.0f), -1.0f);

    // Valid indexes of the list run from 0 to 3. An object with one member and the string "abc"
    // have no valid index, although 0 and 2 would be character positions in the string.
    const struct {
        const char* key;
        int index;
        bool valid;
    } indexes[] = {{"list", 0, true},    {"list", 3, true},  {"list", 4, false}, {"list", -1, false},
                   {"object", 0, false}, {"text", 0, false}, {"text", 2, false}, {"absent", 0, false}};
    for (const auto& c : indexes) {
        EXPECT_EQ(json->isValidArrayIndex(json->getSubValue(doc, c.key), c.index), c.valid)
            << c.key << " " << c.index;
    }
    // After the instance is destroyed, getInstance must provide one again, and the last call
    // removes that one too.
    JsonAccessor::destroyInstance();
    EXPECT_NE(JsonAccessor::getInstance(), nullptr);
    JsonAccessor::destroyInstance();
}

}  // namespace
}  // namespace studio
