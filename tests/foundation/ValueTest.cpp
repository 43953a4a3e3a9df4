/*
 * Checks a value type that holds nothing, a scalar, a string or one of three containers, with a
 * kind that says which one is present. The tests follow that kind through construction,
 * conversion, copying, moving, reset, comparison and the text dump. Conversions read without
 * changing the value, copies are deep, and a move leaves its source without content. Because
 * containers hold further values, a value can be assigned from a part of itself, which puts strict
 * demands on the order of steps in assignment.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "bolt/foundation/Value.h"

namespace bolt {
namespace value_test {

using Type = Value::Type;

TEST(Value, ConstructorsSetTheKind) {
    // A null C string makes an empty STRING, not NONE, so isNull answers false for it. The casts
    // and literal suffixes in the rows are what select the constructor.
    struct {
        const char* name;
        Value value;
        Type type;
    } cases[] = {
        {"default", Value(), Type::NONE},
        {"byte", Value(static_cast<unsigned char>(7)), Type::BYTE},
        {"int", Value(7), Type::INTEGER},
        {"float", Value(7.0f), Type::FLOAT},
        {"double", Value(7.0), Type::DOUBLE},
        {"bool", Value(true), Type::BOOLEAN},
        {"c string", Value("x"), Type::STRING},
        {"null c string", Value(static_cast<const char*>(nullptr)), Type::STRING},
        {"std string", Value(std::string("x")), Type::STRING},
        {"vector", Value(ValueVector{Value(1)}), Type::VECTOR},
        {"map", Value(ValueMap{{"k", Value(1)}}), Type::MAP},
        {"int key map", Value(ValueMapIntKey{{1, Value(1)}}), Type::INT_KEY_MAP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.getType(), c.type) << c.name;
        EXPECT_EQ(c.value.isNull(), c.type == Type::NONE) << c.name;
    }
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).asString(), "");
}

TEST(Value, ConversionsBetweenKinds) {
    struct {
        const char* name;
        Value value;
        // The number is first cut to an integer and then reduced to its low eight bits: 300 is 256
        // + 44 and gives 44, 258.9 gives 2, and -2.7 becomes -2 and gives 254.
        unsigned char asByte;
        int asInt;
        double asDouble;
        // For strings only the exact texts "0" and "false" are false here. "False", "0.0" and even
        // the empty string are true.
        bool asBool;
        // A byte becomes the character with that code, so 65 gives "A" and 0 gives a string of one
        // zero byte. Floats print seven decimals and doubles sixteen, which shows their inexact
        // storage: 2.9f gives 2.9000001. Containers give an empty text.
        std::string asString;
    } cases[] = {
        {"none", Value(), 0, 0, 0.0, false, ""},
        {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65.0, true, "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0.0, false, std::string(1, '\0')},
        {"int 300", Value(300), 44, 300, 300.0, true, "300"},
        {"int -1", Value(-1), 255, -1, -1.0, true, "-1"},
        {"int 0", Value(0), 0, 0, 0.0, false, "0"},
        {"float 2.9", Value(2.9f), 2, 2, static_cast<double>(2.9f), true, "2.9000001"},
        {"float -2.7", Value(-2.7f), 254, -2, static_cast<double>(-2.7f), true, "-2.7000000"},
        {"float 1.5", Value(1.5f), 1, 1, 1.5, true, "1.5000000"},
        {"double 0.25", Value(0.25), 0, 0, 0.25, true, "0.2500000000000000"},
        {"double 258.9", Value(258.9), 2, 258, 258.9, true, "258.8999999999999773"},
        {"bool true", Value(true), 1, 1, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0.0, false, "false"},
        {"string 12abc", Value("12abc"), 12, 12, 12.0, true, "12abc"},
        {"string abc", Value("abc"), 0, 0, 0.0, true, "abc"},
        {"string blank 7", Value(" 7"), 7, 7, 7.0, true, " 7"},
        {"string 300", Value("300"), 44, 300, 300.0, true, "300"},
        {"string empty", Value(""), 0, 0, 0.0, true, ""},
        {"string False", Value("False"), 0, 0, 0.0, true, "False"},
        {"string 0.0", Value("0.0"), 0, 0, 0.0, true, "0.0"},
        {"string 0", Value("0"), 0, 0, 0.0, false, "0"},
        {"string false", Value("false"), 0, 0, 0.0, false, "false"},
        {"vector", Value(ValueVector{Value(5)}), 0, 0, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(5)}}), 0, 0, 0.0, false, ""},
        {"int key map", Value(ValueMapIntKey{{1, Value(5)}}), 0, 0, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        // The copy is taken before the conversions, so that one which rewrote its own value would
        // show up in the last check.
        const Value before = c.value;
        EXPECT_EQ(c.value.asByte(), c.asByte) << c.name;
        EXPECT_EQ(c.value.asInt(), c.asInt) << c.name;
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble) << c.name;
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble)) << c.name;
        EXPECT_EQ(c.value.asBool(), c.asBool) << c.name;
        EXPECT_EQ(c.value.asString(), c.asString) << c.name;
        EXPECT_EQ(c.value, before) << c.name << " changed by a conversion";
    }
}

TEST(Value, TextNumbersKeepSevenDecimals) {
    // Numbers read from text lose everything after the seventh decimal without rounding, hence
    // 1.2345678 and not 1.2345679.
    EXPECT_EQ(Value("1.23456789").asFloat(), 1.2345678f);
    EXPECT_DOUBLE_EQ(Value("3.14159265358979").asDouble(), 3.1415926);
    EXPECT_EQ(Value(2.5f).asDouble(), 2.5);
}

// Casting a floating-point number outside the int range is undefined in C++, so asInt must limit
// it first; NaN becomes 0.
TEST(Value, FloatsOutsideTheIntRangeSaturate) {
    struct {
        const char* name;
        Value value;
        int asInt;
    } cases[] = {
        {"huge float", Value(1e20f), INT_MAX},
        {"huge negative double", Value(-1e300), INT_MIN},
        {"nan", Value(std::nan("")), 0},
        {"infinity", Value(HUGE_VALF), INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.asInt(), c.asInt) << c.name;
        // The byte comes from the limited int: INT_MAX gives 255 and INT_MIN gives 0.
        EXPECT_EQ(c.value.asByte(), static_cast<unsigned char>(c.asInt & 0xFF)) << c.name;
    }
}

TEST(Value, ContainerAccessorsOnOtherKindsAnswerEmpty) {
    // The containers in this list are filled on purpose: an empty result can then only mean that
    // the accessor was asked for the wrong kind.
    const Value others[] = {Value(),
                            Value(3),
                            Value(2.5),
                            Value("text"),
                            Value(ValueVector{Value(1)}),
                            Value(ValueMap{{"k", Value(1)}}),
                            Value(ValueMapIntKey{{1, Value(1)}})};
    for (const Value& source : others) {
        const auto type = static_cast<int>(source.getType());
        EXPECT_EQ(source.asValueVector().empty(), source.getType() != Type::VECTOR) << type;
        EXPECT_EQ(source.asValueMap().empty(), source.getType() != Type::MAP) << type;
        EXPECT_EQ(source.asIntKeyMap().empty(), source.getType() != Type::INT_KEY_MAP) << type;

        // The mutable forms: what is written there neither changes the value nor comes back later.
        Value value = source;
        if (value.getType() != Type::MAP) {
            // The reference returned for the wrong kind is good for scratch use only. The next
            // call must hand out an empty map again, so the entry written here may not survive.
            value.asValueMap()["written"] = Value(1);
            EXPECT_TRUE(value.asValueMap().empty()) << type;
        }
        if (value.getType() != Type::VECTOR) {
            value.asValueVector().push_back(Value(1));
            EXPECT_TRUE(value.asValueVector().empty()) << type;
        }
        if (value.getType() != Type::INT_KEY_MAP) {
            value.asIntKeyMap()[4] = Value(1);
            EXPECT_TRUE(value.asIntKeyMap().empty()) << type;
        }
        // Asking for the wrong container must not turn the value into that kind either.
        EXPECT_EQ(value, source) << type;
    }
    // The shared empty objects are checked after all the writes above, since an accessor that
    // handed one of them out as writable would have filled it.
    EXPECT_TRUE(Value::EMPTY.isNull());
    EXPECT_TRUE(EMPTY_VALUE_VECTOR.empty());
    EXPECT_TRUE(EMPTY_VALUE_MAP.empty());
    EXPECT_TRUE(EMPTY_VALUE_MAP_INT_KEY.empty());
}

TEST(Value, ContainerAccessorsReachTheHeldContainer) {
    Value map{ValueMap{}};
    map.asValueMap()["a"] = Value(1);
    Value vector{ValueVector{}};
    vector.asValueVector().push_back(Value("x"));
    Value intKeys{ValueMapIntKey{}};
    intKeys.asIntKeyMap()[9] = Value(true);

    // The const reference selects the read-only accessor, which must see what was written through
    // the mutable one.
    const Value& constMap = map;
    ASSERT_EQ(constMap.asValueMap().count("a"), 1u);
    EXPECT_EQ(constMap.asValueMap().at("a").asInt(), 1);
    ASSERT_EQ(vector.asValueVector().size(), 1u);
    EXPECT_EQ(vector.asValueVector()[0].asString(), "x");
    EXPECT_TRUE(intKeys.asIntKeyMap().at(9).asBool());
}

TEST(Value, CopiesAreDeep) {
    ValueMap inner{{"n", Value(1)}};
    Value map(inner);
    Value vector(ValueVector{Value("a"), Value(ValueMap{{"deep", Value(2)}})});

    vector = map;  // a different kind: the vector is freed, the map copied
    ASSERT_EQ(vector.getType(), Type::MAP);
    // Both sides are changed after the copy, so sharing in either direction would be noticed.
    map.asValueMap()["n"] = Value(2);
    vector.asValueMap()["other"] = Value(3);
    EXPECT_EQ(vector.asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(map.asValueMap().count("other"), 0u);
    // The constructor copied the map as well; the local one still holds 1 after the value built
    // from it was changed.
    EXPECT_EQ(inner.at("n").asInt(), 1);

    Value nested(ValueVector{Value(ValueVector{Value(1)})});
    Value copy(nested);
    // The change is made two levels down, where a copy of only the outer vector would still share
    // the inner one.
    copy.asValueVector()[0].asValueVector()[0] = Value(9);
    EXPECT_EQ(nested.asValueVector()[0].asValueVector()[0].asInt(), 1);

    Value self("same");
    // Going through a reference gives self-assignment without writing it openly, which compilers
    // may warn about. Freeing the old text before copying would destroy the source.
    const Value& alias = self;
    self = alias;
    EXPECT_EQ(self.asString(), "same");
}

TEST(Value, AssigningAnElementOfItselfKeepsTheElement) {
    // The source lives inside the destination, which lets go of its old payload on assignment.
    Value map(ValueMap{{"text", Value("kept")}, {"list", Value(ValueMap{{"x", Value(1)}})}});
    // The right side is a reference into the map's own content. Releasing that content before the
    // element is copied would leave the reference dangling.
    map = map.asValueMap()["list"];
    ASSERT_EQ(map.getType(), Type::MAP);
    EXPECT_EQ(map.asValueMap().at("x").asInt(), 1);

    Value vector(ValueVector{Value("kept"), Value(2)});
    vector = vector.asValueVector()[0];
    EXPECT_EQ(vector.asString(), "kept");

    Value moved(ValueVector{Value(ValueVector{Value(4)})});
    // The same holds for a move: the inner payload must be taken out before the outer vector that
    // contains it is released.
    moved = std::move(moved.asValueVector()[0]);
    ASSERT_EQ(moved.getType(), Type::VECTOR);
    EXPECT_EQ(moved.asValueVector().at(0).asInt(), 4);

    Value holder(ValueVector{Value(ValueVector{Value(5)})});
    // Here the source is a bare ValueVector one level down, not a Value.
    holder = holder.asValueVector()[0].asValueVector();
    EXPECT_EQ(holder.asValueVector().at(0).asInt(), 5);

    Value same(ValueVector{Value(6)});
    // The source is the very container being replaced, so clearing it before copying would lose
    // the 6.
    same = same.asValueVector();
    EXPECT_EQ(same.asValueVector().at(0).asInt(), 6);
}

TEST(Value, MoveLeavesSourceNone) {
    Value source(ValueMap{{"k", Value("v")}});
    Value target(std::move(source));
    // Reading a moved-from object is intended here: NONE is the state that a move has to leave
    // behind.
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(target.asValueMap().at("k").asString(), "v");

    Value other("old");
    other = std::move(target);
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(other.asValueMap().at("k").asString(), "v");

    Value& alias = other;
    // Moving a value onto itself must keep the content. Releasing first and taking over afterwards
    // would leave nothing.
    other = std::move(alias);
    EXPECT_EQ(other.asValueMap().at("k").asString(), "v");
}

TEST(Value, RvalueMapIsTakenOver) {
    ValueMap map{{"a", Value(1)}, {"b", Value(2)}};
    Value value(std::move(map));
    // The caller's map ends up empty and detached, so what is added to it later does not reach the
    // value.
    EXPECT_TRUE(map.empty());
    map["c"] = Value(3);  // still usable
    EXPECT_EQ(value.asValueMap().size(), 2u);
    EXPECT_EQ(value.asValueMap().count("c"), 0u);
}

TEST(Value, MapCopiesKeepTheLoadFactor) {
    ValueMap map;
    // The setting belongs to the container and not to its entries, so a copy made entry by entry
    // into a new map would lose it. 0.5 differs from the standard default of 1.0, which makes such
    // a loss visible.
    map.max_load_factor(0.5f);
    map["a"] = Value(1);
    EXPECT_FLOAT_EQ(Value(map).asValueMap().max_load_factor(), 0.5f);

    Value assigned(3);
    assigned = Value(map);
    EXPECT_FLOAT_EQ(assigned.asValueMap().max_load_factor(), 0.5f);

    Value fresh;
    // A map made by reset has no source to copy from, so it has the standard default.
    fresh.reset(Type::MAP);
    EXPECT_FLOAT_EQ(fresh.asValueMap().max_load_factor(), 1.0f);
}

TEST(Value, ResetAndClear) {
    Value value(ValueVector{Value(1)});
    value.reset(Type::VECTOR);  // same kind: kept as it is
    EXPECT_EQ(value.asValueVector().size(), 1u);

    // Each switch starts from an empty or zero payload of the new kind.
    struct {
        Type kind;
        const char* text;
    } kinds[] = {{Type::STRING, ""},      {Type::VECTOR, ""},   {Type::MAP, ""},
                 {Type::INT_KEY_MAP, ""}, {Type::INTEGER, "0"}, {Type::DOUBLE, "0.0000000000000000"},
                 {Type::NONE, ""}};
    // The same value passes through the kinds in this order, so each step also has to release what
    // the step before left, including the filled vector from above.
    for (const auto& k : kinds) {
        value.reset(k.kind);
        EXPECT_EQ(value.getType(), k.kind);
        EXPECT_EQ(value.asString(), k.text) << static_cast<int>(k.kind);
        EXPECT_EQ(value.asInt(), 0) << static_cast<int>(k.kind);
        // Whatever the kind, the three containers together must be empty, so no old entry can have
        // survived the switch.
        EXPECT_EQ(value.asValueVector().size() + value.asValueMap().size() + value.asIntKeyMap().size(), 0u);
    }

    value = "text";
    // The plain number is a different kind from the text held before, so the assignment has to
    // change the kind as well as the content.
    value = 4;  // scalar assignment over a string frees it
    EXPECT_EQ(value.getType(), Type::INTEGER);
    EXPECT_EQ(value.asInt(), 4);
    value = 2.5;
    EXPECT_EQ(value.getType(), Type::DOUBLE);
    value.clear();
    EXPECT_TRUE(value.isNull());
}

TEST(Value, EqualityIsDeep) {
    // The two sides are built separately, so they can be equal only by comparing nested content
    // and not by address.
    EXPECT_EQ(Value(ValueMap{{"a", Value(ValueVector{Value(1)})}}),
              Value(ValueMap{{"a", Value(ValueVector{Value(1)})}}));
    EXPECT_NE(Value(ValueMap{{"a", Value(ValueVector{Value(1)})}}),
              Value(ValueMap{{"a", Value(ValueVector{Value(2)})}}));
    // Values of different kinds are unequal even when they convert to the same number.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_EQ(Value(), Value::EMPTY);
}

TEST(Value, Description) {
    // The text starts and ends with a line break, and every nested container begins on a new line
    // one tab deeper. Vector entries are labelled with their index and map entries with their key.
    // The maps in these rows have at most one entry, because the order of entries in a hash map is
    // not fixed and an exact comparison would depend on it.
    struct {
        const char* name;
        Value value;
        std::string text;
    } cases[] = {
        {"none", Value(), "\n\n"},
        {"integer", Value(5), "\n5\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
        {"map of vector", Value(ValueMap{{"k", Value(ValueVector{Value(true)})}}),
         "\n{\n\tk: \n\t[\n\t\t0: true\n\t]\n}\n"},
        {"vector of map", Value(ValueVector{Value("a"), Value(ValueMap{{"x", Value(1.5f)}})}),
         "\n[\n\t0: a\n\t1: \n\t{\n\t\tx: 1.5000000\n\t}\n]\n"},
        {"int key map", Value(ValueMapIntKey{{-3, Value(ValueMapIntKey{})}}), "\n{\n\t-3: \n\t{\n\t}\n}\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.getDescription(), c.text) << c.name;
}

}  // namespace value_test
}  // namespace bolt
