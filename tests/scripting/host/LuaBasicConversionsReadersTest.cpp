/*
 * Checks how the luaval_to_* readers turn Lua values into C++ values, and what they do with wrong
 * types, missing arguments and null pointers. Most cases hand a Lua expression and a small lambda
 * to the fixture, which evaluates the expression in a fresh interpreter, calls the reader on
 * position 1 and verifies that the stack height is unchanged. The expected numbers are the
 * contract that scripts depend on: truncation, saturation or wrapping, defaults for missing keys,
 * and which failures leave the output alone. Errors raised by metamethods are kept in state
 * outside the interpreter's stack, so tests that provoke one must raise or forget it before the
 * next read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"

namespace bolt {
namespace conversions_readers_test {

// A bare interpreter with the standard libraries; each case evaluates a script expression to a value
// at stack position 1 and reads it from there.
class ConversionReaders : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest builds a new fixture object for each test, so globals, registered classes and
        // garbage from one test cannot reach the next.
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // Pushes the value of the expression (nothing for "absent").
    void push(const std::string& expression) {
        // With nothing pushed, position 1 lies above the top of the stack, which is how a binding
        // sees an argument the script left out. That differs from "nil", which occupies a slot,
        // and several readers answer differently for the two.
        if (expression == "absent") return;
        const std::string chunk = "return " + expression;
        // The ASSERT macros return from the enclosing function, so they can be used here only
        // because push returns void.
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << expression;
        // Asking for exactly one result makes Lua pad or trim what the expression returns, so
        // after a successful push the stack has grown by one slot.
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }

    // Runs the reader on the expression's value at position 1 and checks that it left the stack as it
    // found it.
    bool read(const std::string& expression, const std::function<bool(int)>& reader) {
        // The value from the previous read is still on the stack, because this function leaves it
        // there. Clearing first is what makes the new value land at position 1.
        lua_settop(L, 0);
        push(expression);
        // Taken after the push, so it is 1 for a value and 0 for "absent". The reader has to come
        // back to this height whether it succeeds or fails.
        const int before = lua_gettop(L);
        const bool ok = reader(1);
        EXPECT_EQ(lua_gettop(L), before) << "stack not balanced for " << expression;
        return ok;
    }

    lua_State* L = nullptr;
};

// One row for the integer readers. The expected result is a long long so that the same struct can
// hold UINT_MAX and the 64-bit limits as well as negative numbers; it is ignored when ok is false.
struct IntCase {
    const char* expression;
    bool ok;
    long long expected;
};

TEST_F(ConversionReaders, IntegerReadersTruncateSaturateAndRejectNonNumbers) {
    // Fractions are cut toward zero, so -1.9 gives -1 and not -2. Out-of-range numbers go to the
    // nearer limit, with one exception that is pinned here: 2147483648, one past INT_MAX, reads as
    // INT_MIN, and so does 2147483648.5 once its fraction is gone, while 3000000000 reads as
    // INT_MAX. NaN, written as 0/0, succeeds with 0. Numeric strings count as numbers; booleans
    // and tables do not.
    const IntCase intCases[] = {
        {"12.9", true, 12},
        {"-1.9", true, -1},
        {"'12'", true, 12},
        {"4294967295", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", true, INT_MIN},
        {"2147483648.5", true, INT_MIN},
        {"3000000000", true, INT_MAX},
        {"-1e20", true, INT_MIN},
        {"0/0", true, 0},
        {"nil", false, 0},
        {"absent", false, 0},
        {"'abc'", false, 0},
        {"{}", false, 0},
        {"true", false, 0},
    };
    for (const IntCase& c : intCases) {
        // 4242 is not the expected result of any row, so finding it afterwards proves that a
        // failed read did not write to the output.
        int value = 4242;
        const bool ok = read(c.expression, [&](int lo) { return luaval_to_Int(L, lo, &value); });
        EXPECT_EQ(ok, c.ok) << c.expression;
        EXPECT_EQ(value, c.ok ? c.expected : 4242) << c.expression;
    }

    // The unsigned reader clamps at both ends: -5 becomes 0 instead of wrapping to a huge number,
    // and 5e9 becomes UINT_MAX.
    const IntCase uintCases[] = {
        {"7.9", true, 7}, {"-5", true, 0}, {"5e9", true, UINT_MAX}, {"'300'", true, 300}, {"nil", false, 0},
    };
    for (const IntCase& c : uintCases) {
        unsigned int value = 4242;
        const bool ok = read(c.expression, [&](int lo) { return luaval_to_UInt(L, lo, &value); });
        EXPECT_EQ(ok, c.ok) << c.expression;
        EXPECT_EQ(value, c.ok ? static_cast<unsigned int>(c.expected) : 4242u) << c.expression;
    }

    // The 16-bit readers wrap where the wider ones clamp. 65537 - 65536 gives 1, -1 gives 65535,
    // and 70000.7 is first cut to 70000, which leaves 4464 after subtracting 65536.
    const IntCase ushortCases[] = {
        {"65537", true, 1}, {"-1", true, 65535}, {"70000.7", true, 4464}, {"{}", false, 0}};
    for (const IntCase& c : ushortCases) {
        unsigned short value = 4242;
        // luaval_to_UShort and luaval_to_UInt16 must agree on each row. Both outputs start from
        // the same number, so comparing them also covers the rows that fail.
        uint16_t value16 = 4242;
        const bool ok = read(c.expression, [&](int lo) { return luaval_to_UShort(L, lo, &value); });
        const bool ok16 = read(c.expression, [&](int lo) { return luaval_to_UInt16(L, lo, &value16); });
        EXPECT_EQ(ok, c.ok) << c.expression;
        EXPECT_EQ(ok16, c.ok) << c.expression;
        EXPECT_EQ(value, c.ok ? c.expected : 4242) << c.expression;
        EXPECT_EQ(value16, value) << c.expression;
    }

    // These rows assume a 64-bit long, as on 64-bit iOS and macOS: 4294967296 must pass through
    // whole, and only numbers such as 1e30 are clamped to the LLONG limits.
    const IntCase longCases[] = {
        {"7.9", true, 7},          {"-7.9", true, -7},         {"4294967296", true, 4294967296LL},
        {"1e30", true, LLONG_MAX}, {"-1e30", true, LLONG_MIN}, {"'x'", false, 0},
    };
    for (const IntCase& c : longCases) {
        long value = 4242;
        // luaval_to_SSize is held to the same results as luaval_to_Long, through its own output
        // variable.
        ssize_t size = 4242;
        EXPECT_EQ(read(c.expression, [&](int lo) { return luaval_to_Long(L, lo, &value); }), c.ok)
            << c.expression;
        EXPECT_EQ(read(c.expression, [&](int lo) { return luaval_to_SSize(L, lo, &size); }), c.ok)
            << c.expression;
        EXPECT_EQ(value, c.ok ? c.expected : 4242) << c.expression;
        EXPECT_EQ(size, value) << c.expression;
    }
}

TEST_F(ConversionReaders, DoubleBoolAndStringFollowTheBindingTypeTests) {
    double number = 1.5;
    EXPECT_TRUE(read("'2.25'", [&](int lo) { return luaval_to_Double(L, lo, &number); }));
    EXPECT_DOUBLE_EQ(number, 2.25);
    // The failed read of nil must keep the 2.25 stored by the successful read before it.
    EXPECT_FALSE(read("nil", [&](int lo) { return luaval_to_Double(L, lo, &number); }));
    EXPECT_DOUBLE_EQ(number, 2.25);

    struct BoolCase {
        const char* expression;
        bool ok;
        bool expected;
    };
    // A nil is a valid false, but an absent argument is a failure, and so are 1 and 'true', since
    // there is no truthiness conversion. The rows that fail expect true because the flag starts as
    // true and must not be touched.
    for (const BoolCase& c :
         {BoolCase{"true", true, true}, BoolCase{"false", true, false}, BoolCase{"nil", true, false},
          BoolCase{"absent", false, true}, BoolCase{"1", false, true}, BoolCase{"'true'", false, true}}) {
        bool flag = true;
        EXPECT_EQ(read(c.expression, [&](int lo) { return luaval_to_Bool(L, lo, &flag); }), c.ok)
            << c.expression;
        EXPECT_EQ(flag, c.expected) << c.expression;
    }

    struct StringCase {
        const char* expression;
        bool ok;
        const char* expected;
    };
    // Strings, numbers and nil are accepted, with nil giving an empty string; an absent value, a
    // table or a boolean fails and leaves "keep". In the row with the zero byte, C++ turns the
    // double backslash into one, and Lua then reads backslash-zero as a NUL between a and b.
    for (const StringCase& c :
         {StringCase{"'abc'", true, "abc"}, StringCase{"12", true, "12"}, StringCase{"nil", true, ""},
          StringCase{"'a\\0b'", true, nullptr}, StringCase{"absent", false, "keep"},
          StringCase{"{}", false, "keep"}, StringCase{"false", false, "keep"}}) {
        std::string text = "keep";
        EXPECT_EQ(read(c.expression, [&](int lo) { return luaval_to_String(L, lo, &text); }), c.ok)
            << c.expression;
        // A null expected text marks the embedded NUL row. A const char* comparison would stop
        // after "a", so that row is compared with a string built from an explicit length of 3.
        if (c.expected != nullptr)
            EXPECT_EQ(text, c.expected) << c.expression;
        else
            EXPECT_EQ(text, std::string("a\0b", 3));
    }

    // A number read as text stays a number on the caller's stack.
    lua_settop(L, 0);
    // lua_tolstring converts a number in its stack slot to a string. Doing that to the caller's
    // argument would change what later code sees there, so the reader has to work on a copy of the
    // value.
    lua_pushnumber(L, 12);
    std::string text;
    ASSERT_TRUE(luaval_to_String(L, 1, &text));
    EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER);
}

TEST_F(ConversionReaders, NullStateOrOutputFails) {
    int i = 0;
    std::string s;
    Vec2 v;
    ValueMap map;
    EXPECT_FALSE(luaval_to_Int(nullptr, 1, &i));
    EXPECT_FALSE(luaval_to_String(nullptr, 1, &s));
    EXPECT_FALSE(luaval_to_Vec2(nullptr, 1, &v));
    EXPECT_FALSE(luaval_to_ValueMap(nullptr, 1, &map));
    // An empty table is acceptable input for the Vec2, ValueMap and Vec2Array readers, so for them
    // the null output pointer is the only possible reason to fail.
    lua_newtable(L);
    EXPECT_FALSE(luaval_to_Int(L, 1, nullptr));
    EXPECT_FALSE(luaval_to_Vec2(L, 1, nullptr));
    EXPECT_FALSE(luaval_to_ValueMap(L, 1, nullptr));
    EXPECT_FALSE(luaval_to_Vec2Array(L, 1, nullptr, &i));
}

// Each named-field reader: the table, the fields it produced (in declaration order).
struct FieldCase {
    const char* name;
    const char* expression;
    std::vector<float> expected;  // empty: the reader must fail
    std::function<bool(lua_State*, int, std::vector<float>*)> reader;
};

// Adapts a typed reader and a function that lists the fields to one common signature, so that a
// single table of cases can cover many types. T must be given explicitly because it appears in
// neither parameter; Read and Fields are deduced.
template <class T, class Read, class Fields>
std::function<bool(lua_State*, int, std::vector<float>*)> fieldReader(Read read, Fields fields) {
    return [read, fields](lua_State* L, int lo, std::vector<float>* out) {
        T value;
        // The readers take a function name as fourth argument for their warnings. A call through a
        // function pointer cannot use a default argument, so it has to be passed here.
        if (!read(L, lo, &value, "")) return false;
        *out = fields(value);
        return true;
    };
}

TEST_F(ConversionReaders, NamedFieldTablesReadTheirKeysWithZeroForMissingOrNonNumbers) {
    auto vec2 = fieldReader<Vec2>(luaval_to_Vec2, [](const Vec2& v) { return std::vector<float>{v.x, v.y}; });
    auto vec3 = fieldReader<Vec3>(luaval_to_Vec3, [](const Vec3& v) {
        return std::vector<float>{v.x, v.y, v.z};
    });
    auto vec4 = fieldReader<Vec4>(luaval_to_Vec4, [](const Vec4& v) {
        return std::vector<float>{v.x, v.y, v.z, v.w};
    });
    auto quat = fieldReader<Quaternion>(luaval_to_Quaternion, [](const Quaternion& q) {
        return std::vector<float>{q.x, q.y, q.z, q.w};
    });
    auto size = fieldReader<Size>(luaval_to_Size, [](const Size& s) {
        return std::vector<float>{s.width, s.height};
    });
    auto rect = fieldReader<Rect>(luaval_to_Rect, [](const Rect& r) {
        return std::vector<float>{r.origin.x, r.origin.y, r.size.width, r.size.height};
    });
    auto c3b = fieldReader<Color3B>(luaval_to_Color3B, [](const Color3B& c) {
        return std::vector<float>{float(c.r), float(c.g), float(c.b)};
    });
    auto c4b = fieldReader<Color4B>(luaval_to_Color4B, [](const Color4B& c) {
        return std::vector<float>{float(c.r), float(c.g), float(c.b), float(c.a)};
    });
    auto c4f = fieldReader<Color4F>(luaval_to_Color4F, [](const Color4F& c) {
        return std::vector<float>{c.r, c.g, c.b, c.a};
    });
    auto blend = fieldReader<BlendFunc>(luaval_to_BlendFunc, [](const BlendFunc& b) {
        return std::vector<float>{float(b.src), float(b.dst)};
    });
    auto material =
        fieldReader<PhysicsShapeMaterial>(luaval_to_PhysicsMaterial, [](const PhysicsShapeMaterial& m) {
            return std::vector<float>{m.density, m.restitution, m.friction};
        });
    auto affine = fieldReader<AffineTransform>(luaval_to_AffineTransform, [](const AffineTransform& t) {
        return std::vector<float>{t.a, t.b, t.c, t.d, t.tx, t.ty};
    });

    // A missing or non-numeric field reads as 0, numeric strings are converted, and __index is
    // honoured, so y comes out as 9 in the metatable row. Colour bytes are truncated and then
    // wrapped: 256 becomes 0, -1 becomes 255 and 12.9 becomes 12. A negative blend factor becomes
    // 0 instead. Affine transforms are stricter about presence: a missing ty fails the whole read,
    // while ty = 'q' is present and reads as 0.
    const FieldCase cases[] = {
        {"Vec2", "{x = 1}", {1, 0}, vec2},
        {"Vec2", "{x = 'abc', y = 2}", {0, 2}, vec2},
        {"Vec2", "{x = '3', y = true}", {3, 0}, vec2},
        {"Vec2",
         "setmetatable({}, {__index = function(t, k) return k == 'y' and 9 or nil end})",
         {0, 9},
         vec2},
        {"Vec2", "nil", {}, vec2},
        {"Vec2", "'x'", {}, vec2},
        {"Vec3", "{x = 1, y = 2, z = 3}", {1, 2, 3}, vec3},
        {"Vec3", "absent", {}, vec3},
        {"Vec4", "{w = 4, x = 1}", {1, 0, 0, 4}, vec4},
        {"Quaternion", "{x = 0.5, y = 0.25, z = 1, w = 2}", {0.5f, 0.25f, 1, 2}, quat},
        {"Size", "{width = 10, height = 20, x = 3}", {10, 20}, size},
        {"Size", "{x = 1, y = 2}", {0, 0}, size},
        {"Rect", "{x = 1, y = 2, width = 3, height = 4}", {1, 2, 3, 4}, rect},
        {"Color3B", "{r = 256, g = -1, b = 12.9}", {0, 255, 12}, c3b},
        {"Color4B", "{r = 1, g = 2, b = 3}", {1, 2, 3, 0}, c4b},
        {"Color4F", "{r = 0.5, g = 0.25, b = 1, a = 0.75}", {0.5f, 0.25f, 1, 0.75f}, c4f},
        {"BlendFunc", "{src = 770, dst = 771}", {770, 771}, blend},
        {"BlendFunc", "{src = -1}", {0, 0}, blend},
        {"PhysicsMaterial",
         "{density = 0.1, restitution = 0.5, friction = 0.25}",
         {0.1f, 0.5f, 0.25f},
         material},
        {"AffineTransform", "{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}", {1, 2, 3, 4, 5, 6}, affine},
        {"AffineTransform", "{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 'q'}", {1, 2, 3, 4, 5, 0}, affine},
        {"AffineTransform", "{a = 1, b = 2, c = 3, d = 4, tx = 5}", {}, affine},
        {"AffineTransform", "{}", {}, affine},
    };
    for (const FieldCase& c : cases) {
        std::vector<float> got;
        const bool ok = read(c.expression, [&](int lo) { return c.reader(L, lo, &got); });
        // An empty expected list stands for failure, so a row that should succeed must list at
        // least one field.
        EXPECT_EQ(ok, !c.expected.empty()) << c.name << " " << c.expression;
        if (ok && !c.expected.empty()) {
            ASSERT_EQ(got.size(), c.expected.size()) << c.name;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.name << " " << c.expression << " [" << i << "]";
        }
    }
}

// A table's metamethods are script code, and may raise. A reader runs outside any protected call
// of its own here, as in a binding: an error that unwound through it would end the interpreter
// (and in a binding skip the destructors of what it converted). The reader answers false instead
// and keeps the error for the binding's frame to raise; until then no more metamethods run.
TEST_F(ConversionReaders, TableReadersNeverRaiseAndKeepAMetamethodsError) {
    // Each lambda reads into an output of its own, so nothing converted by one call is visible to
    // the next. The names only label failures through SCOPED_TRACE.
    const std::vector<std::pair<const char*, std::function<bool(int)>>> readers = {
        {"Vec2", [&](int lo) { Vec2 v; return luaval_to_Vec2(L, lo, &v); }},
        {"Color3B", [&](int lo) { Color3B c; return luaval_to_Color3B(L, lo, &c); }},
        {"Rect", [&](int lo) { Rect r; return luaval_to_Rect(L, lo, &r); }},
        {"PhysicsMaterial", [&](int lo) { PhysicsShapeMaterial m; return luaval_to_PhysicsMaterial(L, lo, &m); }},
        {"AffineTransform", [&](int lo) { AffineTransform t; return luaval_to_AffineTransform(L, lo, &t); }},
        {"Mat4", [&](int lo) { Mat4 m; return luaval_to_Mat4(L, lo, &m); }},
        {"TTFConfig", [&](int lo) { TTFConfig c; return luaval_to_TTFConfig(L, lo, &c); }},
        {"FontDefinition", [&](int lo) { FontDefinition d; return luaval_to_FontDefinition(L, lo, &d); }},
        {"GLContextAttrs", [&](int lo) { GLContextAttrs a; return luaval_to_GLContextAttrs(L, lo, &a); }},
    };
    // Mat4 asks for exactly 16 elements first (the length is a raw count): the eighth is missing.
    const char* raising =
        "setmetatable({1, 2, 3, 4, 5, 6, 7, nil, 9, 10, 11, 12, 13, 14, 15, 16}, "
        "{__index = function() reads = (reads or 0) + 1; error('no such field') end})";
    for (const auto& [name, reader] : readers) {
        SCOPED_TRACE(name);
        // The metamethod counts its calls in this global. It is reset for each reader so that the
        // count below belongs to one reader alone.
        luaL_dostring(L, "reads = 0");
        EXPECT_FALSE(read(raising, reader));
        EXPECT_TRUE(lua_binding::conversionErrorKept());
        // While an error is kept, nothing more of the script runs.
        EXPECT_FALSE(read(raising, reader));
        lua_getglobal(L, "reads");
        // Two reads were made but the count is 1: the first stopped at its first error, and the
        // second did not call the metamethod at all because an error was already kept.
        EXPECT_EQ(lua_tonumber(L, -1), 1);
        lua_pop(L, 1);
        // The frame raises the kept error: the script's own.
        lua_settop(L, 0);
        // Raising uses Lua's error jump, which needs a protected call around it, so the function
        // is pushed as a C function and run through lua_pcall. Raising also empties the kept slot;
        // otherwise the next reader in this loop would be refused before it started.
        lua_pushcfunction(L, lua_binding::raiseKeptConversionError);
        ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
        EXPECT_NE(std::string(lua_tostring(L, -1)).find("no such field"), std::string::npos) << lua_tostring(L, -1);
        EXPECT_FALSE(lua_binding::conversionErrorKept());
    }
    // Metamethods that answer are read as before, and a new call starts with no error kept.
    lua_binding::forgetConversionError();
    Vec2 v;
    EXPECT_TRUE(read("setmetatable({}, {__index = {x = 3, y = 4}})", [&](int lo) { return luaval_to_Vec2(L, lo, &v); }));
    EXPECT_EQ(v, Vec2(3, 4));
}

// Points, sizes and colours are read from named fields. One written as an array reads as zeros, as
// it always did, and says so, once for each place and function.
TEST_F(ConversionReaders, ArraysForNamedFieldTablesAreWarnedAbout) {
    // Collects the log text from here on, which lets the exact wording of the warnings be
    // compared.
    LogCapture log;
    Vec2 v;
    Color3B c;
    EXPECT_TRUE(read("{480, 320}", [&](int lo) { return luaval_to_Vec2(L, lo, &v, "bt.Node:setPosition"); }));
    EXPECT_EQ(v, Vec2(0, 0));
    EXPECT_TRUE(read("{255, 0, 0}", [&](int lo) { return luaval_to_Color3B(L, lo, &c, "bt.Node:setColor"); }));
    EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0);
    // Same function name and same place as the first read, so this one must stay silent. It still
    // succeeds, since the warning does not affect the result.
    EXPECT_TRUE(read("{480, 320}", [&](int lo) { return luaval_to_Vec2(L, lo, &v, "bt.Node:setPosition"); }));
    const std::string text = log.text();
    EXPECT_NE(text.find("warning: bt.Node:setPosition: a point needs named fields: {480, 320} has none of x, y "
                        "and reads as 0, 0; write {x = 480, y = 320}\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("warning: bt.Node:setColor: a colour needs named fields: {255, 0, 0} has none of r, g, b "
                        "and reads as 0, 0, 0; write {r = 255, g = 0, b = 0}\n"),
              std::string::npos)
        << text;
    // The first and the last occurrence being at the same offset means that the name appears
    // exactly once, although two reads were made under it.
    EXPECT_EQ(text.find("setPosition"), text.rfind("setPosition")) << "once: " << text;
    // Zeros given by name, an empty table and a table with some of its fields say nothing.
    log.clear();
    // "other" has not been warned about before, so silence here cannot come from the once-only
    // rule. In the third table a single named key, r, is enough to suppress the warning despite
    // the array elements.
    EXPECT_TRUE(read("{x = 0, y = 0}", [&](int lo) { return luaval_to_Vec2(L, lo, &v, "other"); }));
    EXPECT_TRUE(read("{}", [&](int lo) { return luaval_to_Vec2(L, lo, &v, "other"); }));
    EXPECT_TRUE(read("{0, 0, r = 0}", [&](int lo) { return luaval_to_Color3B(L, lo, &c, "other"); }));
    EXPECT_EQ(log.text(), "");
}

TEST_F(ConversionReaders, FailedReadsLeaveTheOutputAsItWas) {
    // The output starts with values that are neither zero nor a default, so a reader that cleared
    // it before checking the type would be noticed.
    Vec2 v(7, 8);
    EXPECT_FALSE(read("42", [&](int lo) { return luaval_to_Vec2(L, lo, &v); }));
    EXPECT_EQ(v, Vec2(7, 8));

    // An incomplete affine transform keeps the fields read before the missing key.
    AffineTransform t(9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(read("{a = 1, b = 2, c = 3, d = 4, tx = 5}",
                      [&](int lo) { return luaval_to_AffineTransform(L, lo, &t); }));
    // The exception to leaving the output alone: fields are stored as they are read, so a caller
    // must not use the transform after a false result. Here a and tx already hold 1 and 5, while
    // ty still has its starting 9.
    EXPECT_FLOAT_EQ(t.a, 1);
    EXPECT_FLOAT_EQ(t.tx, 5);
    EXPECT_FLOAT_EQ(t.ty, 9);
}

TEST_F(ConversionReaders, RelativePositionsAreReadAsTheSameValue) {
    lua_settop(L, 0);
    push("{x = 3, y = 4}");
    lua_pushnil(L);
    Vec2 v;
    // Position -2 is counted from the top, so anything pushed during the read would make it name
    // another slot. The reader has to fix the position before it pushes; otherwise the second
    // field would be looked up in the wrong value.
    ASSERT_TRUE(luaval_to_Vec2(L, -2, &v));
    EXPECT_EQ(v, Vec2(3, 4));
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(ConversionReaders, Mat4NeedsExactlySixteenElements) {
    Mat4 m;
    EXPECT_FALSE(
        read("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}", [&](int lo) { return luaval_to_Mat4(L, lo, &m); }));
    // A new Mat4 is the identity, so this shows that the table of 15 was refused before any
    // element was stored.
    EXPECT_TRUE(m.isIdentity());
    EXPECT_FALSE(read("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}",
                      [&](int lo) { return luaval_to_Mat4(L, lo, &m); }));
    ASSERT_TRUE(read("{1,2,3,4,5,'six',7,8,9,10,11,12,13,14,15,16}",
                     [&](int lo) { return luaval_to_Mat4(L, lo, &m); }));
    // Table element i + 1 goes to m[i], with no reordering. The sixth element is the text 'six',
    // so m[5] is 0; a non-number in the right place is a zero and not a failure.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], i == 5 ? 0.0f : float(i + 1)) << i;
}

TEST_F(ConversionReaders, Vec2ArrayAllocatesForTheCallerOrFailsWithoutLeaking) {
    // A deliberately invalid, non-null pointer that is never dereferenced. It shows that an empty
    // table actively sets the output to null, rather than leaving a pointer the caller might
    // delete.
    Vec2* points = reinterpret_cast<Vec2*>(0x1);
    int count = -1;
    ASSERT_TRUE(read("{}", [&](int lo) { return luaval_to_Vec2Array(L, lo, &points, &count); }));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points, nullptr);

    ASSERT_TRUE(read("{{x = 1, y = 2}, {x = 3}, {y = 4}}",
                     [&](int lo) { return luaval_to_Vec2Array(L, lo, &points, &count); }));
    ASSERT_EQ(count, 3);
    // Elements follow the rules of luaval_to_Vec2, so {x = 3} becomes (3, 0) and {y = 4} becomes
    // (0, 4).
    EXPECT_EQ(points[0], Vec2(1, 2));
    EXPECT_EQ(points[1], Vec2(3, 0));
    EXPECT_EQ(points[2], Vec2(0, 4));
    // On success the array belongs to the caller and was allocated with new[], so it must be
    // released with delete[].
    delete[] points;

    points = nullptr;
    count = -1;
    // A failure frees what was allocated (the sanitiser build reports a leak otherwise).
    EXPECT_FALSE(
        read("{{x = 1}, 5, {x = 2}}", [&](int lo) { return luaval_to_Vec2Array(L, lo, &points, &count); }));
    EXPECT_EQ(points, nullptr);
    // The second element is a number and not a table, which fails the whole array; elements are
    // not skipped as they are in the list readers. The count keeps its -1, so it carries no
    // meaning after a false result.
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(read("'points'", [&](int lo) { return luaval_to_Vec2Array(L, lo, &points, &count); }));
}

TEST_F(ConversionReaders, TTFConfigKeysAndDefaults) {
    // Starts with values that differ from most defaults, to show that an empty table resets the
    // fields instead of merging with what the config held.
    TTFConfig config("keep.ttf", 99, GlyphCollection::CUSTOM, "x", true, 0);
    ASSERT_TRUE(read("{}", [&](int lo) { return luaval_to_TTFConfig(L, lo, &config); }));
    EXPECT_EQ(config.fontFilePath, "");
    EXPECT_EQ(config.fontSize, 0);
    EXPECT_EQ(config.glyphs, GlyphCollection::NEHE);
    EXPECT_STREQ(config.customGlyphs, "");
    EXPECT_FALSE(config.distanceFieldEnabled);
    EXPECT_EQ(config.outlineSize, 0);

    ASSERT_TRUE(
        read("{fontFilePath = 'a.ttf', fontSize = 18.7, glyphs = 3, customGlyphs = 'abc',"
             " distanceFieldEnabled = 1, outlineSize = 2}",
             [&](int lo) { return luaval_to_TTFConfig(L, lo, &config); }));
    EXPECT_EQ(config.fontFilePath, "a.ttf");
    // Sizes are truncated, so 18.7 gives 18. The glyphs number maps straight to the enumeration,
    // where 3 is CUSTOM.
    EXPECT_EQ(config.fontSize, 18);
    EXPECT_EQ(config.glyphs, GlyphCollection::CUSTOM);
    EXPECT_STREQ(config.customGlyphs, "abc");
    EXPECT_FALSE(config.distanceFieldEnabled);  // only the boolean true counts
    EXPECT_EQ(config.outlineSize, 2);

    ASSERT_TRUE(read("{fontFilePath = 12, customGlyphs = 345, distanceFieldEnabled = true}",
                     [&](int lo) { return luaval_to_TTFConfig(L, lo, &config); }));
    EXPECT_EQ(config.fontFilePath, "12");
    EXPECT_TRUE(config.distanceFieldEnabled);
    // The custom glyph text outlives the script's table (and a number's converted text).
    lua_settop(L, 0);
    // The table was reachable only from the stack, so after settop a full collection can free it
    // and its strings. A config that kept a pointer into Lua memory would now be reading released
    // text.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_STREQ(config.customGlyphs, "345");

    EXPECT_FALSE(read("'a.ttf'", [&](int lo) { return luaval_to_TTFConfig(L, lo, &config); }));
}

TEST_F(ConversionReaders, FontDefinitionDefaultsShadowAndStroke) {
    FontDefinition def;
    ASSERT_TRUE(
        read("{strokeEnabled = true}", [&](int lo) { return luaval_to_FontDefinition(L, lo, &def); }));
    // Only strokeEnabled was given, so these are the reader's own defaults for missing keys.
    // Turning the stroke on without details gives a blue stroke of size 1.
    EXPECT_EQ(def.fontName, "Arial");
    EXPECT_EQ(def.fontSize, 32);
    EXPECT_EQ(def.horizontalAlignment, 0);
    EXPECT_EQ(def.verticalAlignment, 0);
    EXPECT_EQ(def.fillColor, Color3B(255, 255, 255));
    EXPECT_EQ(def.dimensions, Size(0, 0));
    EXPECT_FALSE(def.shadowEnabled);
    EXPECT_TRUE(def.strokeEnabled);
    EXPECT_EQ(def.strokeColor, Color3B(0, 0, 255));
    EXPECT_FLOAT_EQ(def.strokeSize, 1);

    // Reset between reads, so that a field the reader skips shows the default of a new definition
    // and not a value from the previous table.
    def = FontDefinition();
    ASSERT_TRUE(read("{shadowEnabled = false, shadowBlur = 3}",
                     [&](int lo) { return luaval_to_FontDefinition(L, lo, &def); }));
    // The shadow's details are read even when shadowEnabled is false, unlike the stroke's further
    // down.
    EXPECT_FALSE(def.shadowEnabled);
    EXPECT_FLOAT_EQ(def.shadowBlur, 3);

    def = FontDefinition();
    ASSERT_TRUE(
        read("{fontName = 'Mono', fontSize = 20.9, fontAlignmentH = 2, fontAlignmentV = 1,"
             " fontFillColor = {r = 1, g = 2, b = 3}, fontDimensions = {width = 100, height = 50},"
             " shadowEnabled = true, shadowOpacity = 0.5,"
             " strokeEnabled = false, strokeSize = 7, strokeColor = {r = 9}}",
             [&](int lo) { return luaval_to_FontDefinition(L, lo, &def); }));
    EXPECT_EQ(def.fontName, "Mono");
    EXPECT_EQ(def.fontSize, 20);
    EXPECT_EQ(def.horizontalAlignment, 2);
    EXPECT_EQ(def.verticalAlignment, 1);
    EXPECT_EQ(def.fillColor, Color3B(1, 2, 3));
    EXPECT_EQ(def.dimensions, Size(100, 50));
    EXPECT_TRUE(def.shadowEnabled);
    // The shadow is on but the table gives neither offset nor blur, so they fall back to (5, 5)
    // and 1.
    EXPECT_EQ(def.shadowOffset, Size(5, 5));
    EXPECT_FLOAT_EQ(def.shadowBlur, 1);
    EXPECT_FLOAT_EQ(def.shadowOpacity, 0.5f);
    // The stroke's details are read only when the stroke is on.
    EXPECT_FALSE(def.strokeEnabled);
    EXPECT_FLOAT_EQ(def.strokeSize, 0);
    EXPECT_EQ(def.strokeColor, Color3B(0, 0, 0));

    def.fontName = "keep";
    EXPECT_FALSE(read("'Arial'", [&](int lo) { return luaval_to_FontDefinition(L, lo, &def); }));
    EXPECT_EQ(def.fontName, "keep");
}

TEST_F(ConversionReaders, ListReadersTakeTheirElementTypesAndSkipTheRest) {
    std::vector<std::string> strings;
    ASSERT_TRUE(
        read("{'a', 2, true, {}, 'b'}", [&](int lo) { return luaval_to_StringVector(L, lo, &strings); }));
    // Numbers are taken as their text, while the boolean and the table are dropped. Later elements
    // close the gap, so an index in the result need not match the index in the script.
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "2", "b"}));

    std::vector<int> ints;
    ASSERT_TRUE(
        read("{1.9, '2', -3.5, false, 4}", [&](int lo) { return luaval_to_IntVector(L, lo, &ints); }));
    // Stricter than luaval_to_Int, which accepts '12': inside a list the string '2' is skipped.
    // Fractions are still cut toward zero, so -3.5 gives -3.
    EXPECT_EQ(ints, (std::vector<int>{1, -3, 4}));

    std::vector<float> floats;
    ASSERT_TRUE(read("{0.5, 'x', 2}", [&](int lo) { return luaval_to_FloatVector(L, lo, &floats); }));
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 2.0f}));

    EXPECT_FALSE(read("'abc'", [&](int lo) { return luaval_to_StringVector(L, lo, &strings); }));
    // The position must lie on the stack.
    lua_settop(L, 0);
    push("{1}");
    // The stack holds one value, so position 2 does not exist and must be refused rather than read
    // as an empty list.
    EXPECT_FALSE(luaval_to_IntVector(L, 2, &ints));
}

TEST_F(ConversionReaders, UsertypeOrNilAcceptsNilAbsentAndThatClass) {
    // tolua checks a value against the registered class names, so types and their inheritance have
    // to be set up before any object is pushed. Naming bt.Base as the parent of bt.Derived is what
    // lets a derived object pass as a base one.
    tolua_open(L);
    tolua_usertype(L, "bt.Base");
    tolua_usertype(L, "bt.Derived");
    tolua_usertype(L, "bt.Other");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Base", "bt.Base", "", nullptr);
    tolua_cclass(L, "Derived", "bt.Derived", "bt.Base", nullptr);
    tolua_cclass(L, "Other", "bt.Other", "", nullptr);
    tolua_endmodule(L);
    // The checks below use fixed positions 1 to 4, so whatever registration left behind has to go
    // first.
    lua_settop(L, 0);

    // Only the addresses of these integers are used as object pointers. The type names they are
    // pushed under decide how they are classified.
    int object = 0;
    int other = 0;
    tolua_pushusertype(L, &object, "bt.Derived");  // 1
    tolua_pushusertype(L, &other, "bt.Other");     // 2
    lua_pushnil(L);                                // 3
    lua_pushnumber(L, 1);                          // 4
    // The last argument says whether an absent value is acceptable. Position 5 is above the top,
    // so it passes with 1 and fails with 0, while the nil at position 3 passes with 0 as well. A
    // number or an unrelated class is refused.
    EXPECT_TRUE(luaval_is_usertype_or_nil(L, 1, "bt.Derived", 0));
    EXPECT_TRUE(luaval_is_usertype_or_nil(L, 1, "bt.Base", 0));
    EXPECT_FALSE(luaval_is_usertype_or_nil(L, 2, "bt.Base", 0));
    EXPECT_TRUE(luaval_is_usertype_or_nil(L, 3, "bt.Base", 0));
    EXPECT_FALSE(luaval_is_usertype_or_nil(L, 4, "bt.Base", 0));
    EXPECT_TRUE(luaval_is_usertype_or_nil(L, 5, "bt.Base", 1));
    EXPECT_FALSE(luaval_is_usertype_or_nil(L, 5, "bt.Base", 0));
    EXPECT_EQ(lua_gettop(L), 4);

    int* read = nullptr;
    EXPECT_TRUE(luaval_to_object<int>(L, 1, "bt.Base", &read));
    // The pointer comes back as it was pushed, even though it was pushed as bt.Derived and asked
    // for as bt.Base.
    EXPECT_EQ(read, &object);
    EXPECT_FALSE(luaval_to_object<int>(L, 2, "bt.Base", &read));
}

TEST(ConversionTypeNames, RegistrationFillsBothMaps) {
    // A local type has a typeid of its own, so its key cannot collide with a class registered
    // elsewhere in the program.
    struct ScriptedThing {};
    registerScriptTypeName<ScriptedThing>("ScriptedThing", "bt.ScriptedThing");
    EXPECT_EQ(scriptTypeNameByTypeId.at(typeid(ScriptedThing).name()), "bt.ScriptedThing");
    EXPECT_EQ(scriptTypeNameByClassName.at("ScriptedThing"), "bt.ScriptedThing");
    EXPECT_LE(scriptTypeNameByTypeId.max_load_factor(), 1.0f);
    // Both maps outlive the test and are shared with the rest of the process, so the entries are
    // taken out again to keep tests independent of their order.
    scriptTypeNameByTypeId.erase(typeid(ScriptedThing).name());
    scriptTypeNameByClassName.erase("ScriptedThing");
}

}  // namespace conversions_readers_test
}  // namespace bolt
