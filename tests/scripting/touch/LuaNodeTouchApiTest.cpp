/*
 * Exercises the touch functions that scripts call on nodes, without sending a finger. Lua snippets
 * call the setters and getters and assert on the answers; a failed assert raises a script error,
 * which run() turns into a test failure. The C++ side then looks at the record registry through
 * peekInstance(), which is null while no record exists. The tests count on starting with no
 * records, which the fixture's TearDown provides by dropping leftovers.
 */
#include <gtest/gtest.h>

#include "tests/scripting/touch/TouchTestSupport.h"

namespace bolt {
namespace script_touch_test {

using NodeTouchApi = ScriptTouchTest;

TEST_F(NodeTouchApi, GettersAnswerForNodesWithoutARecordAndSettersMakeOne) {
    addNode(1, Rect(0, 0, 10, 10));
    run(R"(
        assert(n1:isTouchEnabled() == false)
        assert(n1:isTouchSwallowEnabled() == false)
        assert(n1:isTouchCaptureEnabled() == false)
        assert(n1:getTouchMode() == 1)
        n1:setTouchEnabled(false)  -- makes no record
        n1:removeTouchEvent()      -- nothing to remove
        assert(n1:isTouchSwallowEnabled() == false)
    )");
    // Neither reading nor disabling may create the registry as a side effect.
    EXPECT_EQ(LuaNodeManager::peekInstance(), nullptr);

    run(R"(
        n1:setTouchEnabled(true)
        assert(n1:isTouchEnabled() and n1:isTouchSwallowEnabled() and n1:isTouchCaptureEnabled())
        assert(n1:getTouchMode() == 1)
        n1:setTouchSwallowEnabled(false)
        n1:setTouchCaptureEnabled(nil)  -- a missing flag reads as false
        assert(not n1:isTouchSwallowEnabled() and not n1:isTouchCaptureEnabled())
        n1:setTouchMode()  -- a missing mode reads as 0
        assert(n1:getTouchMode() == 0)
        n1:setTouchMode(1.9)
        assert(n1:getTouchMode() == 1)
        n1:setTouchEnabled(false)  -- keeps the record and its settings
        assert(not n1:isTouchEnabled() and not n1:isTouchSwallowEnabled())
        n1:removeTouchEvent()      -- forgets them
        assert(not n1:isTouchEnabled() and n1:getTouchMode() == 1)
        n1:setTouchCaptureEnabled(true)  -- a fresh record with the defaults
        assert(n1:isTouchSwallowEnabled() and not n1:isTouchEnabled())
    )");
    ASSERT_NE(LuaNodeManager::peekInstance(), nullptr);
    // The record made after removeTouchEvent() replaces the old one, so the count is one, not two.
    EXPECT_EQ(LuaNodeManager::peekInstance()->getEventNodes().size(), 1);
}

// Setting a mode is enough to make a record, so n1 counts although its touch was never enabled.
// The registry must outlive the first removal and go with the second.
TEST_F(NodeTouchApi, RemovingTheLastRecordEndsTheRegistry) {
    addNode(1, Rect(0, 0, 10, 10));
    addNode(2, Rect(0, 0, 10, 10));
    run("n1:setTouchMode(0); n2:setTouchEnabled(true)");
    ASSERT_NE(LuaNodeManager::peekInstance(), nullptr);
    EXPECT_EQ(LuaNodeManager::peekInstance()->getEventNodes().size(), 2);
    run("n1:removeTouchEvent()");
    EXPECT_EQ(LuaNodeManager::peekInstance()->getEventNodes().size(), 1);
    run("n2:removeTouchEvent()");
    EXPECT_EQ(LuaNodeManager::peekInstance(), nullptr);
    EXPECT_EQ(LuaTouchEventManager::peekInstance(), nullptr);
}

// The parent covers x 10 to 40 and y 20 to 60. The child's origin (25, 35) is in parent space, so
// it covers x 35 to 45 and y 55 to 65 in the world. The union starts at (10, 20) and measures 35
// by 45. A surplus argument or a missing receiver yields no return value at all, which select('#')
// tells apart from nil.
TEST_F(NodeTouchApi, CascadeBoundingBoxIsInWorldCoordinates) {
    Node* parent = addNode(1, Rect(10, 20, 30, 40));
    addNode(2, Rect(25, 35, 10, 10), parent);
    run(R"(
        local box = n1:getCascadeBoundingBox()
        assert(box.x == 10 and box.y == 20 and box.width == 35 and box.height == 45,
               box.x .. ',' .. box.y .. ',' .. box.width .. ',' .. box.height)
        assert(select('#', n1:getCascadeBoundingBox(1)) == 0)
        assert(select('#', bt.Node.getCascadeBoundingBox()) == 0)
    )");
}

// The last receiver is a genuine bound object of another class, so being userdata is not enough to
// pass as a node.
TEST_F(NodeTouchApi, WrongReceiversAreAnsweredLikeNodesWithoutARecord) {
    run(R"(
        local f = bt.Node.isTouchEnabled
        assert(f(42) == false and f(nil) == false)
        assert(bt.Node.getTouchMode('x') == 1)
        bt.Node.setTouchEnabled({}, true)
        bt.Node.removeTouchEvent(io.stdout)
        local action = bt.CallFunc:create(function() end)
        bt.Node.setTouchEnabled(action, true)
        assert(bt.Node.isTouchEnabled(action) == false)
    )");
    EXPECT_EQ(LuaNodeManager::peekInstance(), nullptr);
}

TEST_F(NodeTouchApi, RegistrationAddsTheZipLoaderAndReachesSubclasses) {
    run(R"(
        assert(type(bt.LuaLoadChunksFromZIP) == 'function')
        local sprite = bt.Sprite:create()
        assert(sprite.setTouchEnabled == bt.Node.setTouchEnabled)
        assert(sprite:getTouchMode() == 1)
    )");
    // The fixture has already opened the functions on L; this covers the null state alone.
    EXPECT_EQ(lua_bolt_open_node_touch_api(nullptr), 0);
}

}  // namespace script_touch_test
}  // namespace bolt
