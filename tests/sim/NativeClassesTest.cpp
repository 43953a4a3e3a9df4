/*
 * Checks a registry of named native classes whose methods are C++ callables found by selector and
 * invoked with dynamically typed values. A test registers a class, adds lambdas to it and looks
 * them up again; addMethod derives the type signature from the lambda, and invoke converts the
 * arguments, calls it and converts the result. Failures come back as false with a message instead
 * of as exceptions. The value type that carries arguments and results has its own tests for number
 * codes, conversions, descriptions and equality. The registry is shared by the whole process, so
 * the fixture removes the test class after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sim/NativeClasses.h"

namespace sim_test {

using sim::NativeClass;
using sim::NativeClasses;
using sim::NativeDictionary;
using sim::NativeValue;

class NativeClassesTest : public ::testing::Test {
protected:
    // Runs after failed tests too, so a leftover class cannot reach the next test. Unregistering a
    // name that is already gone just returns false, which lets a test remove the class itself.
    void TearDown() override { NativeClasses::unregisterClass("TestNativeThing"); }
};

TEST_F(NativeClassesTest, RegisteredClassIsFoundByNameOnlyWhileRegistered) {
    EXPECT_EQ(NativeClasses::classNamed("TestNativeThing"), nullptr);
    auto cls = NativeClasses::registerClass("TestNativeThing");
    ASSERT_NE(cls, nullptr);
    // Registering a name again returns the existing class rather than replacing it, so methods
    // added earlier stay reachable.
    EXPECT_EQ(NativeClasses::registerClass("TestNativeThing"), cls);
    EXPECT_EQ(NativeClasses::classNamed("TestNativeThing"), cls);
    EXPECT_EQ(NativeClasses::classNamed("testnativething"), nullptr);
    EXPECT_TRUE(NativeClasses::unregisterClass("TestNativeThing"));
    EXPECT_FALSE(NativeClasses::unregisterClass("TestNativeThing"));
    EXPECT_EQ(NativeClasses::classNamed("TestNativeThing"), nullptr);
}

// The two functions are independent: the argument count is the number of colons, even for a name
// that is not valid, so ":" counts one argument. Names may start with an underscore but not with a
// digit, and the bytes of a non-ASCII letter are refused.
TEST(NativeSelectors, ValidNamesAndArgumentCounts) {
    struct Case {
        const char* name;
        bool valid;
        size_t arguments;
    };
    const Case cases[] = {
        {"getVersion", true, 0},
        {"login:", true, 1},
        {"call:extStr:", true, 2},
        {"_private", true, 0},
        {"", false, 0},
        {":", false, 1},
        {"9lives", false, 0},
        {"get Version", false, 0},
        {"a.b", false, 0},
        {"na\xc3\xafve", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::isValidSelectorName(c.name), c.valid) << c.name;
        EXPECT_EQ(sim::selectorArgumentCount(c.name), c.arguments) << c.name;
    }
}

TEST_F(NativeClassesTest, TypedMethodsGetTheRuntimeTypeCodes) {
    auto cls = NativeClasses::registerClass("TestNativeThing");
    ASSERT_TRUE(cls->addMethod("nothing", [] {}));
    ASSERT_TRUE(cls->addMethod("name", [] { return std::string("x"); }));
    ASSERT_TRUE(cls->addMethod("flag", [] { return true; }));
    ASSERT_TRUE(cls->addMethod("count", [] { return 3; }));
    ASSERT_TRUE(cls->addMethod("ratio", [] { return 0.5f; }));
    ASSERT_TRUE(cls->addMethod("precise", [] { return 0.5; }));
    ASSERT_TRUE(cls->addMethod("big", [] { return 1LL << 40; }));
    ASSERT_TRUE(cls->addMethod("take:", [](const NativeDictionary&) {}));
    // Arguments taken by const reference get the code of the plain type, so the string here is "@"
    // just as a returned one is.
    ASSERT_TRUE(cls->addMethod("pair:with:", [](int, const std::string&) { return NativeValue(); }));

    struct Case {
        const char* selector;
        const char* returnType;
        size_t returnLength;
        std::vector<std::string> arguments;
    };
    // A returned bool has the code "c" and takes one byte. Strings, dictionaries and generic
    // values all share the object code "@", whose length of 8 is that of a pointer.
    const Case cases[] = {
        {"nothing", "v", 0, {}}, {"name", "@", 8, {}},     {"flag", "c", 1, {}},
        {"count", "i", 4, {}},   {"ratio", "f", 4, {}},    {"precise", "d", 8, {}},
        {"big", "q", 8, {}},     {"take:", "v", 0, {"@"}}, {"pair:with:", "@", 8, {"i", "@"}},
    };
    for (const Case& c : cases) {
        auto method = cls->methodForSelector(c.selector);
        ASSERT_NE(method, nullptr) << c.selector;
        EXPECT_EQ(method->signature.returnType, c.returnType) << c.selector;
        EXPECT_EQ(method->signature.returnLength(), c.returnLength) << c.selector;
        EXPECT_EQ(method->signature.argumentTypes, c.arguments) << c.selector;
    }
    // Selectors are exact: the colon is part of the name.
    EXPECT_EQ(cls->methodForSelector("take"), nullptr);
    EXPECT_EQ(cls->methodForSelector("name:"), nullptr);
}

// The number of colons must equal the number of parameters: "take" has none for one parameter, and
// "name:" has one for none. An empty name and a null implementation are refused as well, and no
// refused method may remain in the class.
TEST_F(NativeClassesTest, RegistrationRejectsSelectorsThatDoNotMatchTheArguments) {
    auto cls = NativeClasses::registerClass("TestNativeThing");
    EXPECT_FALSE(cls->addMethod("take", [](const NativeDictionary&) {}));
    EXPECT_FALSE(cls->addMethod("name:", [] { return 1; }));
    EXPECT_FALSE(cls->addMethod("", [] {}));
    EXPECT_FALSE(cls->addMethod("ok", sim::NativeSignature{"v", {}}, nullptr));
    EXPECT_TRUE(cls->selectors().empty());
}

TEST_F(NativeClassesTest, InvocationConvertsArgumentsAndResults) {
    auto cls = NativeClasses::registerClass("TestNativeThing");
    NativeDictionary seen;
    // The lambda refers to the local variable seen, but the class stays registered until TearDown,
    // when that variable is gone. The method may therefore be invoked only within this test body.
    cls->addMethod("store:", [&seen](const NativeDictionary& args) { seen = args; });
    cls->addMethod("twice:", [](int n) { return 2 * n; });
    cls->addMethod("greet:", [](const std::string& who) { return "hi " + who; });
    cls->addMethod("isOn:", [](bool on) { return !on; });

    NativeValue result;
    std::string error;
    const NativeValue args = NativeValue::fromDictionary({{"a", NativeValue::fromFloat(1.5f)}});
    ASSERT_TRUE(cls->methodForSelector("store:")->invoke({args}, &result, &error));
    EXPECT_TRUE(result.isNil());
    EXPECT_FLOAT_EQ(seen["a"].floatValue(), 1.5f);

    // The argument is cut to 21 before the call, giving 42; rounding it to 22 would give 44.
    ASSERT_TRUE(cls->methodForSelector("twice:")->invoke({NativeValue::fromDouble(21.9)}, &result, &error));
    EXPECT_EQ(result.numberType(), 'i');
    EXPECT_EQ(result.intValue(), 42);

    ASSERT_TRUE(cls->methodForSelector("greet:")->invoke({NativeValue::fromString("bo")}, &result, &error));
    EXPECT_EQ(result.stringValue(), "hi bo");
    // Messages to nil answer nothing: a nil text argument reads as empty.
    ASSERT_TRUE(cls->methodForSelector("greet:")->invoke({NativeValue()}, &result, &error));
    EXPECT_EQ(result.stringValue(), "hi ");

    ASSERT_TRUE(cls->methodForSelector("isOn:")->invoke({NativeValue::fromBool(false)}, &result, &error));
    // A bool returned by a method arrives with the code 'c', while a value made directly by
    // fromBool carries 'B'.
    EXPECT_EQ(result.numberType(), 'c');
    EXPECT_TRUE(result.boolValue());
}

TEST_F(NativeClassesTest, WrongArgumentsAndThrowingMethodsRaiseInsteadOfCrashing) {
    auto cls = NativeClasses::registerClass("TestNativeThing");
    cls->addMethod("twice:", [](int n) { return 2 * n; });
    cls->addMethod("greet:", [](const std::string& who) { return who; });
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void.
    cls->addMethod("fail",
                   []() -> int { throw sim::NativeException("NSRangeException", "index 3 beyond bounds"); });
    cls->addMethod("std", []() -> int { throw std::runtime_error("plain failure"); });

    struct Case {
        const char* selector;
        std::vector<NativeValue> arguments;
        const char* description;
    };
    // Invoking is stricter than the value's own conversions: the text "2" is refused as a number
    // here, although intValue would read it as 2. Errors raised by the method itself pass on only
    // the text of the exception, whether it is the native kind or a standard one.
    const Case cases[] = {
        {"twice:", {NativeValue::fromDictionary({})}, "argument is NSDictionary, was expecting a number"},
        {"twice:", {NativeValue::fromString("2")}, "argument is NSString, was expecting a number"},
        {"twice:", {}, "wrong number of arguments: 0, was expecting 1"},
        {"greet:", {NativeValue::fromInt(1)}, "argument is NSNumber, was expecting a string"},
        {"fail", {}, "index 3 beyond bounds"},
        {"std", {}, "plain failure"},
    };
    for (const Case& c : cases) {
        // Seeded with 7 so that any write to the result by a failed call would show up.
        NativeValue result = NativeValue::fromInt(7);
        std::string error;
        EXPECT_FALSE(cls->methodForSelector(c.selector)->invoke(c.arguments, &result, &error)) << c.selector;
        EXPECT_EQ(error, c.description) << c.selector;
        EXPECT_EQ(result.intValue(), 7) << "the result is untouched when the method raised";
    }
}

TEST(NativeValueTest, NumbersKeepTheirTypeCodeAndConvert) {
    EXPECT_EQ(NativeValue::fromBool(true).numberType(), 'B');
    EXPECT_EQ(NativeValue::fromInt(-3).numberType(), 'i');
    EXPECT_EQ(NativeValue::fromFloat(1.5f).numberType(), 'f');
    EXPECT_EQ(NativeValue::fromDouble(0.1).numberType(), 'd');
    // Zero is the code for a value that is not a number.
    EXPECT_EQ(NativeValue::fromString("1").numberType(), '\0');

    // Conversion drops the fraction towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(NativeValue::fromDouble(-2.9).intValue(), -2);
    EXPECT_EQ(NativeValue::fromDouble(1e300).intValue(), 2147483647);  // saturates, no undefined cast
    EXPECT_EQ(NativeValue::fromLongLong(1LL << 40).longLongValue(), 1LL << 40);
    EXPECT_EQ(NativeValue::fromUnsignedLongLong(~0ULL).unsignedLongLongValue(), ~0ULL);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so a detour through float
    // would return 16777216.
    EXPECT_DOUBLE_EQ(NativeValue::fromDouble(16777217.0).doubleValue(), 16777217.0);
    EXPECT_FLOAT_EQ(NativeValue::fromFloat(0.1f).floatValue(), 0.1f);
}

// Numbers are read from the start of the text after any spaces, and reading stops at the first
// character that does not fit: "12abc" gives 12. The flag follows rules of its own, so "YES" and
// "true" are true although their number is 0. "00 9" is false, because the digit after the space
// is not reached. "inf" has to give 0, not infinity.
TEST(NativeValueTest, TextsReadTheirLeadingNumberLikeThePlatform) {
    struct Case {
        const char* text;
        int integer;
        double real;
        bool flag;
    };
    const Case cases[] = {
        {"12abc", 12, 12, true}, {"  -7", -7, -7, true}, {"2.75", 2, 2.75, true}, {"YES", 0, 0, true},
        {"true", 0, 0, true},    {"no", 0, 0, false},    {"", 0, 0, false},       {"00 9", 0, 0, false},
        {"inf", 0, 0, false},    {"+0", 0, 0, false},
    };
    for (const Case& c : cases) {
        const NativeValue v = NativeValue::fromString(c.text);
        EXPECT_EQ(v.intValue(), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(v.doubleValue(), c.real) << c.text;
        EXPECT_EQ(v.boolValue(), c.flag) << c.text;
    }
}

TEST(NativeValueTest, DescriptionsAndLookups) {
    const NativeValue nested = NativeValue::fromDictionary({
        {"name", NativeValue::fromString("bo")},
        {"list", NativeValue::fromArray({NativeValue::fromInt(1), NativeValue::fromFloat(0.5f)})},
    });
    // Keys are listed in sorted order, so list comes before name although it was added second, and
    // each level is indented by four spaces.
    EXPECT_EQ(nested.description(), "{\n    list = (\n        1,\n        0.5\n    );\n    name = bo;\n}");
    EXPECT_EQ(nested["name"].stringValue(), "bo");
    EXPECT_TRUE(nested["missing"].isNil());
    // Looking up a key in something that is not a dictionary gives nil, just like a missing key,
    // so lookups can be chained without checking each step.
    EXPECT_TRUE(NativeValue::fromInt(1)["name"].isNil());
    // Bytes are printed in groups of four, so the fifth one starts a new group.
    EXPECT_EQ(NativeValue::fromData({0x0a, 0x0b, 0x0c, 0x0d, 0x0e}).description(), "<0a0b0c0d 0e>");
    EXPECT_EQ(NativeValue::fromObject("NSDate", "2026-01-01 00:00:00 +0000").description(),
              "2026-01-01 00:00:00 +0000");
    EXPECT_EQ(NativeValue().description(), "(null)");
    EXPECT_EQ(NativeValue().stringValue(), "");
    // The float must print as 0.1, not with the extra digits that widening it to double would
    // reveal.
    EXPECT_EQ(NativeValue::fromFloat(0.1f).description(), "0.1");
    EXPECT_EQ(NativeValue::fromBool(true).description(), "1");
    // Numbers are equal by value whatever their type codes, but a number never equals its text
    // here.
    EXPECT_EQ(NativeValue::fromInt(3), NativeValue::fromDouble(3.0));
    EXPECT_NE(NativeValue::fromInt(3), NativeValue::fromString("3"));
}

TEST_F(NativeClassesTest, RegistryIsSafeFromSeveralThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                auto cls = NativeClasses::registerClass("TestNativeThing");
                cls->addMethod("m" + std::to_string(t) + "_" + std::to_string(i % 5), [i] { return i; });
                // No thread unregisters the class, so the lookup must succeed from the first
                // registration on. A failed ASSERT inside the lambda ends only that thread's loop.
                ASSERT_NE(NativeClasses::classNamed("TestNativeThing"), nullptr);
                ASSERT_NE(cls->methodForSelector("m" + std::to_string(t) + "_" + std::to_string(i % 5)),
                          nullptr);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads use five names each, since i % 5 repeats, so 200 rounds per thread must leave 4
    // * 5 = 20 selectors. Adding a name again must not create a second entry.
    EXPECT_EQ(NativeClasses::classNamed("TestNativeThing")->selectors().size(), 20u);
}

}  // namespace sim_test
