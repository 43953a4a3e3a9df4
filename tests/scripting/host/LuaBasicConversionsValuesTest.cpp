/*
 * Checks conversion between Lua values and the Value variants, and the writers that push C++
 * records as Lua tables. Readers are tested by evaluating an expression and inspecting the
 * resulting Value; writers by passing what they pushed to a Lua helper, describe, and comparing
 * its text. Since describe sorts keys and shows types, one string covers a whole nested table
 * regardless of hash order. The positions used assume a stack that starts empty, so tests clear it
 * between steps, and a value without a script form is expected to push nothing at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"

namespace bolt {
namespace conversions_values_test {

// Variant readers and every writer. Writers are checked from the script side: the pushed value is
// handed to a small script function that returns a description or a verdict.
class ConversionValues : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        // describe(v): a canonical text of a script value with keys sorted, types visible.
        const char* helpers = R"(
            function describe(v)
                local t = type(v)
                if t == 'string' then return string.format('%q', v) end
                if t ~= 'table' then return tostring(v) end
                local keys = {}
                for k in pairs(v) do keys[#keys + 1] = k end
                table.sort(keys, function(a, b)
                    if type(a) ~= type(b) then return type(a) < type(b) end
                    return a < b
                end)
                local parts = {}
                for _, k in ipairs(keys) do
                    local key = type(k) == 'string' and k or ('[' .. tostring(k) .. ']')
                    parts[#parts + 1] = key .. '=' .. describe(v[k])
                end
                return '{' .. table.concat(parts, ',') .. '}'
            end)";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its helper.
        ASSERT_EQ(luaL_dostring(L, helpers), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    void TearDown() override { lua_close(L); }

    // Does not clear the stack first, so successive calls build up positions 1, 2, 3 and so on.
    // Tests that reuse position 1 must call lua_settop themselves.
    void push(const std::string& expression) {
        const std::string chunk = "return " + expression;
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }

    // The description of the value on top (which is popped).
    std::string describeTop() {
        lua_getglobal(L, "describe");
        // lua_pcall expects the function below its arguments, so describe is moved under the value
        // that was already on top.
        lua_insert(L, -2);
        EXPECT_EQ(lua_pcall(L, 1, 1, 0), 0);
        // Copied before the pop, because Lua may collect the string once it is off the stack.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_F(ConversionValues, ValueRuleMapsScriptTypesToVariants) {
    struct Case {
        const char* expression;
        Value::Type type;
    };
    // A table counts as a vector when it has list elements from 1 on, so {[2] = 'b'} alone becomes
    // a map. Numbers arrive as DOUBLE, even 12. Nil, functions and coroutines still succeed but
    // give NONE, so a caller has to look at the type and not only at the result.
    const Case cases[] = {
        {"'text'", Value::Type::STRING},
        {"true", Value::Type::BOOLEAN},
        {"12", Value::Type::DOUBLE},
        {"{10, 20}", Value::Type::VECTOR},
        {"{k = 1}", Value::Type::MAP},
        {"{[2] = 'b'}", Value::Type::MAP},
        {"nil", Value::Type::NONE},
        {"print", Value::Type::NONE},
        {"coroutine.create(function() end)", Value::Type::NONE},
    };
    for (const Case& c : cases) {
        lua_settop(L, 0);
        push(c.expression);
        Value value;
        EXPECT_TRUE(luaval_to_Value(L, 1, &value)) << c.expression;
        EXPECT_EQ(value.getType(), c.type) << c.expression;
        EXPECT_EQ(lua_gettop(L), 1) << c.expression;
    }
}

TEST_F(ConversionValues, ValueVectorSkipsNilsAndUnconvertibleElements) {
    push("{1, nil, 'two', print, false}");
    ValueVector vector;
    ASSERT_TRUE(luaval_to_ValueVector(L, 1, &vector));
    EXPECT_EQ(lua_gettop(L), 1);
    // The length operator may stop at the hole or not; either way nil and the function leave no gap.
    ASSERT_GE(vector.size(), 1u);
    EXPECT_EQ(vector[0].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(vector[0].asDouble(), 1.0);
    for (const Value& v : vector) EXPECT_NE(v.getType(), Value::Type::NONE);

    lua_settop(L, 0);
    // Built with raw sets at 1 and 3 to leave a hole at 2. For such a table Lua may report a
    // length of 1 or 3, so the exact check runs only when it is 3.
    lua_newtable(L);
    lua_pushnumber(L, 1);
    lua_rawseti(L, 1, 1);
    lua_pushstring(L, "s");
    lua_rawseti(L, 1, 3);
    // Length 3 by construction (array part of size 4 with a hole at 2).
    if (lua_objlen(L, 1) == 3) {
        ValueVector holes;
        ASSERT_TRUE(luaval_to_ValueVector(L, 1, &holes));
        // Three positions give two values: the nil at 2 is skipped and "s" moves from position 3
        // to index 1.
        ASSERT_EQ(holes.size(), 2u);
        EXPECT_EQ(holes[0].getType(), Value::Type::DOUBLE);
        EXPECT_EQ(holes[1].asString(), "s");
    }
    EXPECT_FALSE(luaval_to_ValueVector(L, 2, &vector));
}

TEST_F(ConversionValues, ValueMapNestsTablesAndTakesNumberKeysAsText) {
    push(
        "{list = {10, 20}, map = {k = 1}, flag = true, name = 'n', [3] = 'three', [2.5] = 'half',"
        " fn = print, [true] = 'bool key'}");
    ValueMap map;
    ASSERT_TRUE(luaval_to_ValueMap(L, 1, &map));
    EXPECT_EQ(lua_gettop(L), 1);
    // Of the eight entries, fn has a value that cannot be converted and [true] has a key that is
    // neither text nor number, which leaves six. The size is checked first because operator[] on a
    // map inserts a missing key.
    EXPECT_EQ(map.size(), 6u);
    ASSERT_EQ(map["list"].getType(), Value::Type::VECTOR);
    ASSERT_EQ(map["list"].asValueVector().size(), 2u);
    EXPECT_EQ(map["list"].asValueVector()[1].asDouble(), 20.0);
    ASSERT_EQ(map["map"].getType(), Value::Type::MAP);
    EXPECT_EQ(map["map"].asValueMap().at("k").asDouble(), 1.0);
    EXPECT_TRUE(map["flag"].asBool());
    EXPECT_EQ(map["name"].asString(), "n");
    EXPECT_EQ(map["3"].asString(), "three");
    EXPECT_EQ(map["2.5"].asString(), "half");
    // The walk is undisturbed by the number keys: nothing else went missing, and the table keeps
    // its number keys.
    lua_rawgeti(L, 1, 3);
    // Calling lua_tolstring directly on a number key changes the key in place and confuses
    // lua_next, so the reader must convert a copy.
    EXPECT_STREQ(lua_tostring(L, -1), "three");
    lua_pop(L, 1);

    ValueMapIntKey intMap;
    lua_settop(L, 0);
    push("{[7] = 'seven', ['12'] = {1}, word = 'zero'}");
    ASSERT_TRUE(luaval_to_ValueMapIntKey(L, 1, &intMap));
    // Integer keys are kept and numeric text is converted, so '12' becomes 12. Text that is not a
    // number becomes key 0, which means several such words in one table would compete for the same
    // entry.
    EXPECT_EQ(intMap.at(7).asString(), "seven");
    EXPECT_EQ(intMap.at(12).getType(), Value::Type::VECTOR);
    EXPECT_EQ(intMap.at(0).asString(), "zero");

    EXPECT_FALSE(luaval_to_ValueMap(L, 5, &map));
}

TEST_F(ConversionValues, CyclicTablesAreCutInsteadOfRecursingForever) {
    push("(function() local t = {name = 'root'}; t.self = t; t.list = {t, 'x'}; return t end)()");
    ValueMap map;
    ASSERT_TRUE(luaval_to_ValueMap(L, 1, &map));
    // A table already being converted is left out where it appears again, as a map entry and as a
    // list element alike. In the list, 'x' therefore moves to index 0. count is used here because
    // operator[] would create the missing key.
    EXPECT_EQ(map.count("self"), 0u);
    ASSERT_EQ(map["list"].getType(), Value::Type::VECTOR);
    ASSERT_EQ(map["list"].asValueVector().size(), 1u);
    EXPECT_EQ(map["list"].asValueVector()[0].asString(), "x");
    EXPECT_EQ(lua_gettop(L), 1);

    // Very deep nesting is cut too, without exhausting the native or the interpreter stack.
    lua_settop(L, 0);
    push("(function() local t = {} for i = 1, 5000 do t = {t} end return t end)()");
    Value deep;
    // Cutting at a depth limit is not reported as a failure: the read returns true and the outer
    // levels are intact.
    ASSERT_TRUE(luaval_to_Value(L, 1, &deep));
    EXPECT_EQ(deep.getType(), Value::Type::VECTOR);
}

TEST_F(ConversionValues, ArgumentsAfterTheReceiverBecomeValues) {
    push("'receiver'");
    push("'a'");
    push("3");
    push("true");
    push("{1, 2}");
    push("print");
    ValueVector args;
    // The count of 5 covers the arguments after the receiver at position 1, so positions 2 to 6
    // are read. print has no Value form and is dropped, leaving four; a dropped argument in the
    // middle would shift the ones after it.
    ASSERT_TRUE(luaval_args_to_ValueVector(L, 5, &args));
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0].asString(), "a");
    EXPECT_EQ(args[1].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(args[1].asDouble(), 3.0);
    EXPECT_TRUE(args[2].asBool());
    EXPECT_EQ(args[3].getType(), Value::Type::VECTOR);
    EXPECT_EQ(lua_gettop(L), 6);

    ValueVector none;
    // A count of zero is answered with false, so callers must not treat that result as a
    // conversion error in itself.
    EXPECT_FALSE(luaval_args_to_ValueVector(L, 0, &none));
}

TEST_F(ConversionValues, ValueWritersPushScriptFormsAndLeaveOutWhatHasNone) {
    // Entries of type none and byte have no script form and are left out. In the list they are
    // skipped without a hole: of five values, 1, "b" and false remain at positions 1, 2 and 3.
    ValueMap map;
    map["int"] = Value(7);
    map["float"] = Value(0.5f);
    map["double"] = Value(2.25);
    map["bool"] = Value(true);
    map["text"] = Value("t");
    map["none"] = Value();
    map["byte"] = Value(static_cast<unsigned char>(65));
    map["list"] =
        Value(ValueVector{Value(1), Value(), Value("b"), Value(static_cast<unsigned char>(1)), Value(false)});
    ValueMapIntKey intKeys;
    intKeys[7] = Value("seven");
    intKeys[-2] = Value(1.5);
    map["ints"] = Value(intKeys);
    ValueMap_to_luaval(L, map);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(
        describeTop(),
        "{bool=true,double=2.25,float=0.5,int=7,ints={-2=1.5,7=\"seven\"},list={[1]=1,[2]=\"b\",[3]=false},"
        "text=\"t\"}");

    // Integer keys become text keys.
    ValueMapIntKey_to_luaval(L, intKeys);
    // The text key "7" finds the entry and the number key 7 does not, so a script has to index
    // such a table with a string.
    lua_getfield(L, -1, "7");
    EXPECT_STREQ(lua_tostring(L, -1), "seven");
    lua_pop(L, 1);
    lua_rawgeti(L, -1, 7);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    Value_to_luaval(L, Value());
    Value_to_luaval(L, Value(static_cast<unsigned char>(3)));
    // Nothing is pushed for these two values, not even nil. Code that calls the writer must
    // compare the stack height before it assumes there is a value to set or return.
    EXPECT_EQ(lua_gettop(L), 0);
    Value_to_luaval(L, Value(42));
    EXPECT_EQ(describeTop(), "42");

    // A round trip through the script keeps the structure.
    push("{a = {1, 2, {b = 'c'}}, d = false}");
    // Numbers come back as DOUBLE variants but are written as plain Lua numbers, so 1 and 2 look
    // the same after the round trip.
    Value read;
    ASSERT_TRUE(luaval_to_Value(L, 1, &read));
    lua_settop(L, 0);
    Value_to_luaval(L, read);
    EXPECT_EQ(describeTop(), "{a={[1]=1,[2]=2,[3]={b=\"c\"}},d=false}");
}

TEST_F(ConversionValues, RecordWritersPushTheirKeys) {
    struct Case {
        std::function<void()> write;
        const char* expected;
    };
    // The fractions used in these records, such as 0.5 and 0.25, are exact in binary, so they
    // print unchanged after widening from float to Lua's double.
    FontDefinition font;
    font.fontName = "Mono";
    font.fontSize = 20;
    font.strokeEnabled = true;
    font.strokeColor = Color3B(1, 2, 3);
    font.strokeSize = 2;
    const Vec2 points[] = {Vec2(1, 2), Vec2(3, 4)};
    PhysicsContactPoints contact;
    contact.points[0] = Vec2(1, 1);
    contact.points[1] = Vec2(2, 2);
    contact.count = 2;
    contact.normal = Vec2(0, 1);
    Uniform uniform;
    uniform.location = 3;
    uniform.size = 1;
    uniform.type = GL_FLOAT_VEC4;
    uniform.name = "u_color";
    VertexAttrib attrib;
    attrib.index = 1;
    attrib.size = 4;
    attrib.type = GL_FLOAT_VEC4;
    attrib.name = "a_color";
    MeshVertexAttrib meshAttrib;
    meshAttrib.size = 3;
    meshAttrib.type = GL_FLOAT;
    meshAttrib.vertexAttrib = 0;
    meshAttrib.attribSizeBytes = 12;
    Mat4 matrix;
    // A new Mat4 is the identity, so index 12 shows up as element 13 of the pushed table, next to
    // the ones on the diagonal.
    matrix.m[12] = 5;

    // Contact points are written up to the count, so two appear although POINT_MAX is 4, and a
    // negative array count gives an empty table. Null custom glyphs become an empty string. The
    // shadow's fields are written even when the shadow is off. The OpenGL types appear as their
    // numeric constants: 35666 is GL_FLOAT_VEC4 and 5126 is GL_FLOAT.
    const Case cases[] = {
        {[&] { Vec2_to_luaval(L, Vec2(1, 2)); }, "{x=1,y=2}"},
        {[&] { Vec3_to_luaval(L, Vec3(1, 2, 3)); }, "{x=1,y=2,z=3}"},
        {[&] { Vec4_to_luaval(L, Vec4(1, 2, 3, 4)); }, "{w=4,x=1,y=2,z=3}"},
        {[&] { Quaternion_to_luaval(L, Quaternion()); }, "{w=1,x=0,y=0,z=0}"},
        {[&] { Size_to_luaval(L, Size(5, 6)); }, "{height=6,width=5}"},
        {[&] { Rect_to_luaval(L, Rect(1, 2, 3, 4)); }, "{height=4,width=3,x=1,y=2}"},
        {[&] { Color3B_to_luaval(L, Color3B(255, 0, 7)); }, "{b=7,g=0,r=255}"},
        {[&] { Color4B_to_luaval(L, Color4B(1, 2, 3, 4)); }, "{a=4,b=3,g=2,r=1}"},
        {[&] { Color4F_to_luaval(L, Color4F(0.5f, 0.25f, 1, 0)); }, "{a=0,b=1,g=0.25,r=0.5}"},
        {[&] { BlendFunc_to_luaval(L, BlendFunc::ALPHA_PREMULTIPLIED); }, "{dst=771,src=1}"},
        {[&] { PhysicsMaterial_to_luaval(L, PhysicsShapeMaterial(1, 0.5f, 0.25f)); },
         "{density=1,friction=0.25,restitution=0.5}"},
        {[&] { PhysicsContactData_to_luaval(L, &contact); },
         "{POINT_MAX=4,normal={x=0,y=1},points={[1]={x=1,y=1},[2]={x=2,y=2}}}"},
        {[&] { AffineTransform_to_luaval(L, AffineTransform(1, 2, 3, 4, 5, 6)); },
         "{a=1,b=2,c=3,d=4,tx=5,ty=6}"},
        {[&] { Mat4_to_luaval(L, matrix); },
         "{[1]=1,[2]=0,[3]=0,[4]=0,[5]=0,[6]=1,[7]=0,[8]=0,[9]=0,[10]=0,[11]=1,[12]=0,[13]=5,[14]=0,[15]=0,["
         "16]=1}"},
        {[&] { Vec2Array_to_luaval(L, points, 2); }, "{[1]={x=1,y=2},[2]={x=3,y=4}}"},
        {[&] { Vec2Array_to_luaval(L, points, -1); }, "{}"},
        {[&] { TTFConfig_to_luaval(L, TTFConfig("a.ttf", 18, GlyphCollection::ASCII, nullptr, true, 0)); },
         "{customGlyphs=\"\",distanceFieldEnabled=true,fontFilePath=\"a.ttf\",fontSize=18,glyphs=2,"
         "outlineSize=0}"},
        {[&] { FontDefinition_to_luaval(L, font); },
         "{fontAlignmentH=1,fontAlignmentV=0,fontDimensions={height=0,width=0},fontFillColor={b=255,g=255,r="
         "255},"
         "fontName=\"Mono\",fontSize=20,shadowBlur=0,shadowEnabled=false,shadowOffset={height=0,width=0},"
         "shadowOpacity=0,strokeColor={b=3,g=2,r=1},strokeEnabled=true,strokeSize=2}"},
        {[&] { Uniform_to_luaval(L, uniform); }, "{location=3,name=\"u_color\",size=1,type=35666}"},
        {[&] { VertexAttrib_to_luaval(L, attrib); }, "{index=1,name=\"a_color\",size=4,type=35666}"},
        {[&] { MeshVertexAttrib_to_luaval(L, meshAttrib); },
         "{attribSizeBytes=12,size=3,type=5126,vertexAttrib=0}"},
        {[&] {
             StringVector_to_luaval(L, {"a", "b"});
         },
         "{[1]=\"a\",[2]=\"b\"}"},
    };
    for (const Case& c : cases) {
        lua_settop(L, 0);
        c.write();
        // Each writer must leave exactly one value, however many nested tables it built on the
        // way.
        ASSERT_EQ(lua_gettop(L), 1) << c.expected;
        EXPECT_EQ(describeTop(), c.expected);
    }

    // With a null contact nothing is pushed, and with a null state the writer returns without
    // touching any stack.
    PhysicsContactData_to_luaval(L, nullptr);
    Vec2_to_luaval(nullptr, Vec2());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ConversionValues, FontDefinitionAndTTFConfigRoundTrip) {
    // Shadow and stroke are both enabled, since the reader ignores the stroke's size and colour
    // when the stroke is off. The other fields avoid the reader's defaults, so a key spelled
    // differently by the writer and the reader would show up as a mismatch.
    FontDefinition font;
    font.fontName = "Serif";
    font.fontSize = 14;
    font.horizontalAlignment = 2;
    font.verticalAlignment = 1;
    font.dimensions = Size(30, 40);
    font.fillColor = Color3B(9, 8, 7);
    font.shadowEnabled = true;
    font.shadowOffset = Size(2, -2);
    font.shadowBlur = 0.5f;
    font.shadowOpacity = 0.75f;
    font.strokeEnabled = true;
    font.strokeColor = Color3B(4, 5, 6);
    font.strokeSize = 3;
    FontDefinition_to_luaval(L, font);
    FontDefinition back;
    ASSERT_TRUE(luaval_to_FontDefinition(L, 1, &back));
    EXPECT_EQ(back.fontName, font.fontName);
    EXPECT_EQ(back.fontSize, font.fontSize);
    EXPECT_EQ(back.horizontalAlignment, font.horizontalAlignment);
    EXPECT_EQ(back.verticalAlignment, font.verticalAlignment);
    EXPECT_EQ(back.dimensions, font.dimensions);
    EXPECT_EQ(back.fillColor, font.fillColor);
    EXPECT_EQ(back.shadowEnabled, font.shadowEnabled);
    EXPECT_EQ(back.shadowOffset, font.shadowOffset);
    EXPECT_FLOAT_EQ(back.shadowBlur, font.shadowBlur);
    EXPECT_FLOAT_EQ(back.shadowOpacity, font.shadowOpacity);
    EXPECT_EQ(back.strokeEnabled, font.strokeEnabled);
    EXPECT_EQ(back.strokeColor, font.strokeColor);
    EXPECT_FLOAT_EQ(back.strokeSize, font.strokeSize);
    EXPECT_EQ(lua_gettop(L), 1);

    lua_settop(L, 0);
    // CUSTOM is used together with a glyph text so that both the enumeration number and the string
    // have to survive the trip through the table.
    TTFConfig_to_luaval(L, TTFConfig("b.ttf", 22, GlyphCollection::CUSTOM, "xyz", false, 1));
    TTFConfig config;
    ASSERT_TRUE(luaval_to_TTFConfig(L, 1, &config));
    EXPECT_EQ(config.fontFilePath, "b.ttf");
    EXPECT_EQ(config.fontSize, 22);
    EXPECT_EQ(config.glyphs, GlyphCollection::CUSTOM);
    EXPECT_STREQ(config.customGlyphs, "xyz");
    EXPECT_EQ(config.outlineSize, 1);
}

}  // namespace conversions_values_test
}  // namespace bolt
