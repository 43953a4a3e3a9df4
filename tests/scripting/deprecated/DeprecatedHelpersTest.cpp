// The native side of the older script interface: the conversions from __Array to the containers of
// the current engine functions, the cast's reading of type names, and the opener of the array
// helpers on an interpreter where some core classes are missing.

#include <string>
#include <vector>

#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecated.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedDetail.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedValues.h"
#include "bolt/scripting/lua-bindings/host/LuaValueBoxes.h"
#include "tests/scripting/support/ScriptTestSupport.h"

extern "C" {
#include <lualib.h>
}

namespace bolt {
namespace {

using script_test::ScriptTest;

class DeprecatedHelpersTest : public ScriptTest {};

TEST_F(DeprecatedHelpersTest, ValueConversionKeepsTheBoxedValuesInOrder) {
    __Array* array = __Array::create();
    array->addObject(__Integer::create(3));
    array->addObject(Node::create());
    array->addObject(__Float::create(1.5f));
    array->addObject(__String::create("two"));
    array->addObject(__Double::create(0.25));
    array->addObject(__Bool::create(true));

    ValueVector values{Value(99)};
    ASSERT_TRUE(lua_deprecated::arrayToValues(array, &values));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].getType(), Value::Type::INTEGER);
    EXPECT_EQ(values[0].asInt(), 3);
    EXPECT_EQ(values[1].getType(), Value::Type::FLOAT);
    EXPECT_FLOAT_EQ(values[1].asFloat(), 1.5f);
    EXPECT_EQ(values[2].getType(), Value::Type::STRING);
    EXPECT_EQ(values[2].asString(), "two");
    EXPECT_EQ(values[3].getType(), Value::Type::DOUBLE);
    EXPECT_DOUBLE_EQ(values[3].asDouble(), 0.25);
    EXPECT_EQ(values[4].getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(values[4].asBool());
}

TEST_F(DeprecatedHelpersTest, EmptyOrMissingArrayLeavesTheContainerAsItIs) {
    ValueVector values{Value(7)};
    EXPECT_FALSE(lua_deprecated::arrayToValues(__Array::create(), &values));
    EXPECT_FALSE(lua_deprecated::arrayToValues(nullptr, &values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].asInt(), 7);

    // An array of other objects only gives an empty container.
    __Array* nodes = __Array::createWithObject(Node::create());
    std::vector<FiniteTimeAction*> actions{nullptr};
    EXPECT_TRUE(lua_deprecated::arrayToActions(nodes, &actions));
    EXPECT_TRUE(actions.empty());
}

TEST_F(DeprecatedHelpersTest, ObjectConversionsKeepObjectsOfTheClassAndItsSubclasses) {
    auto* move = MoveBy::create(1.0f, Vec2(1, 0));
    auto* layer = Layer::create();
    __Array* array = __Array::create();
    array->addObject(move);
    array->addObject(layer);
    array->addObject(__String::create("x"));

    std::vector<FiniteTimeAction*> actions;
    ASSERT_TRUE(lua_deprecated::arrayToActions(array, &actions));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], move);

    std::vector<Layer*> layers;
    ASSERT_TRUE(lua_deprecated::arrayToLayers(array, &layers));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0], layer);
}

TEST_F(DeprecatedHelpersTest, CastTypeNamesAreLookedUpBeforeAnyPrefixIsRemoved) {
    auto saved = scriptTypeNameByClassName;
    scriptTypeNameByClassName["BTBReader"] = "bt.BTBReader";
    scriptTypeNameByClassName["Sprite"] = "bt.Sprite";
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Sprite", "bt.Sprite"},
        {"BTSprite", "bt.Sprite"},
        {"bt.Sprite", "bt.Sprite"},
        {"BTBReader", "bt.BTBReader"},  // a class whose name begins with "BT"
        {"BTString", "BTString"},       // older names that are script types themselves
        {"BTArray", "BTArray"},
        {"BTBAnimationManagerX", "BTBAnimationManagerX"},
        {"BTNoSuchClass", "BTNoSuchClass"},  // nothing found: the name as given
        {"BT", "BT"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua_deprecated::resolveCastTypeName(c.name), c.expected) << c.name;
    }
    scriptTypeNameByClassName = saved;
}

// An interpreter with tolua++ and a single core class: the helpers complete that class, skip the
// missing ones and replace the cast.
TEST(DeprecatedArrayHelpersOpener, CompletesEachRegisteredClassBySelf) {
    EXPECT_EQ(lua_bolt_open_deprecated_array_helpers(nullptr), 0);

    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    tolua_open(state);
    tolua_module(state, nullptr, 0);
    tolua_beginmodule(state, nullptr);
    tolua_usertype(state, "bt.Sequence");
    tolua_module(state, "bt", 0);
    tolua_beginmodule(state, "bt");
    tolua_cclass(state, "Sequence", "bt.Sequence", "", nullptr);
    tolua_endmodule(state);
    tolua_endmodule(state);
    lua_getglobal(state, "tolua");
    lua_getfield(state, -1, "cast");
    const void* originalCast = lua_topointer(state, -1);
    lua_settop(state, 0);

    EXPECT_EQ(lua_bolt_open_deprecated_array_helpers(state), 0);
    EXPECT_EQ(lua_gettop(state), 0);

    ASSERT_EQ(luaL_dostring(state,
                            "return type(bt.Sequence.create), type(bt.Sequence.createWithTwoActions),"
                            " bt.Animation == nil, bt.Menu == nil"),
              0);
    EXPECT_STREQ(lua_tostring(state, 1), "function");
    EXPECT_STREQ(lua_tostring(state, 2), "function");
    EXPECT_TRUE(lua_toboolean(state, 3));
    EXPECT_TRUE(lua_toboolean(state, 4));
    lua_settop(state, 0);

    lua_getglobal(state, "tolua");
    lua_getfield(state, -1, "cast");
    EXPECT_NE(lua_topointer(state, -1), originalCast);
    lua_settop(state, 0);

    // With no earlier "create" to fall back to, a wrong call raises the function's own error.
    ASSERT_NE(luaL_dostring(state, "return bt.Sequence:create(1, 2)"), 0);
    EXPECT_NE(std::string(lua_tostring(state, -1)).find("error in function 'create'."), std::string::npos);
    lua_close(state);
}

}  // namespace
}  // namespace bolt
