/*
 * Checks how native objects and ray-cast records become Lua values, and how userdata are read back
 * into typed pointers. The object test keeps its values at fixed stack positions, so its later
 * index arguments depend on the order of the earlier pushes. The record test hands its values to a
 * script through globals and lets Lua compare the fields, then inspects an empty hit directly on
 * the stack.
 */
#include <gtest/gtest.h>

#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace conversions_object_test {

using ObjectConversions = script_test::ScriptTest;

TEST_F(ObjectConversions, ObjectsArePushedUnderTheirMostDerivedClassAndReadBack) {
    Layer* layer = Layer::create();
    object_to_luaval(L, "bt.Node", layer);
    object_to_luaval(L, "bt.Node", layer);
    // The class is spelled out because nullptr gives the compiler nothing to deduce it from.
    object_to_luaval<Node>(L, "bt.Node", nullptr);
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_TRUE(lua_rawequal(L, 1, 2)) << "one userdata per object";
    EXPECT_TRUE(lua_isnil(L, 3));
    lua_getglobal(L, "tolua");
    lua_getfield(L, -1, "type");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "bt.Layer");
    // Drops the type name and the tolua table, so the number pushed further down lands at index 4.
    lua_pop(L, 2);

    Node* node = nullptr;
    EXPECT_TRUE(luaval_to_object<Node>(L, 1, "bt.Node", &node));
    EXPECT_EQ(node, layer);
    Layer* asLayer = nullptr;
    EXPECT_TRUE(luaval_to_object<Layer>(L, 1, "bt.Layer", &asLayer));
    EXPECT_EQ(asLayer, layer);
    Sprite* sprite = nullptr;
    EXPECT_FALSE(luaval_to_object<Sprite>(L, 1, "bt.Sprite", &sprite));
    EXPECT_EQ(sprite, nullptr);
    lua_pushnumber(L, 3);
    EXPECT_FALSE(luaval_to_object<Node>(L, 4, "bt.Node", &node));
    EXPECT_EQ(lua_gettop(L), 4);
}

// A record of the shape of the physics library's ray-cast result; a node stands in for the shape.
struct RayCastRecord {
    Node* shape;
    // The script reads end as hit.ended, because end is a reserved word in Lua.
    Vec2 start, end, contact, normal;
    float fraction;
    void* data;
};

TEST_F(ObjectConversions, RayCastResultsCarryTheShapeObject) {
    Node* shape = Node::create();
    RayCastRecord hit{shape, Vec2(1, 2), Vec2(3, 4), Vec2(2, 3), Vec2(0, 1), 0.5f, nullptr};
    PhysicsRayCastInfo_to_luaval(L, hit);
    object_to_luaval(L, "bt.Node", shape);
    ASSERT_EQ(lua_gettop(L), 2);
    // lua_setglobal takes the top value, so the object pushed last is named first.
    lua_setglobal(L, "shape");
    lua_setglobal(L, "hit");
    run(R"(
        assert(hit.shape == shape)
        assert(hit.start.x == 1 and hit.start.y == 2 and hit.ended.x == 3 and hit.ended.y == 4)
        assert(hit.contact.x == 2 and hit.contact.y == 3 and hit.normal.x == 0 and hit.normal.y == 1)
        assert(hit.fraction == 0.5)
    )");

    RayCastRecord miss{nullptr, Vec2(), Vec2(), Vec2(), Vec2(), 1.0f, nullptr};
    PhysicsRayCastInfo_to_luaval(L, miss);
    lua_getfield(L, -1, "shape");
    EXPECT_TRUE(lua_isnil(L, -1));
    // The nil shape now lies on top, which moves the record to -2.
    lua_getfield(L, -2, "fraction");
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
    EXPECT_EQ(lua_gettop(L), 3);
}

}  // namespace conversions_object_test
}  // namespace bolt
