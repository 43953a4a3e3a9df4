// What the Lua suites cannot see of the menu, action, drawing and utility functions: that they
// replace the generated functions of the same names, and how long a call-function action keeps its
// extra value and its handler.

#include <string>
#include <vector>

extern "C" {
#include <lualib.h>
}

#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_core_auto.hpp"
#include "bolt/scripting/lua-bindings/utility/LuaUtilityManual.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "tests/scripting/core/CoreManualTestSupport.h"

namespace bolt {
namespace core_manual_test {
namespace {

using MenuActionFunctionsTest = CoreManualTest;

// The number of values waiting in the call-function actions' extra-value table.
int waitingExtraValues(lua_State* L) {
    // The table sits in the Lua registry under this string key. If it is absent the lookup gives
    // nil, and the function returns 0.
    lua_pushstring(L, "bolt.callfunc.extra");
    lua_rawget(L, LUA_REGISTRYINDEX);
    int count = 0;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            // Pops only the value: lua_next needs the key left on the stack to find the next
            // entry.
            lua_pop(L, 1);
        }
    }
    // Takes off the table, or the nil found in its place, so the stack ends as it began.
    lua_pop(L, 1);
    return count;
}

TEST_F(MenuActionFunctionsTest, HandWrittenFunctionsReplaceTheGeneratedOnes) {
    struct Row {
        const char* type;
        const char* name;
        lua_CFunction generated;  // null where the class has no generated function of that name
    };
    const std::vector<Row> rows = {
        {"bt.Sequence", "create", lua_bolt_Sequence_create},
        {"bt.Spawn", "create", lua_bolt_Spawn_create},
        {"bt.MenuItemImage", "create", lua_bolt_MenuItemImage_create},
        {"bt.MenuItemToggle", "create", lua_bolt_MenuItemToggle_create},
        {"bt.LayerMultiplex", "create", lua_bolt_LayerMultiplex_create},
        {"bt.DrawNode", "setBlendFunc", lua_bolt_DrawNode_setBlendFunc},
        {"bt.Sprite", "setBlendFunc", lua_bolt_Sprite_setBlendFunc},
        {"bt.Label", "createWithTTF", lua_bolt_Label_createWithTTF},
        {"bt.OrbitCamera", "sphericalRadius", nullptr},
        {"bt.Camera", "unproject", lua_bolt_Camera_unproject},
        {"bt.MenuItem", "registerScriptTapHandler", nullptr},
        {"bt.CallFunc", "create", nullptr},
        {"bt.GLProgram", "setUniformLocationWith2iv", nullptr},
        {"bt.TextureCache", "addImageAsync", nullptr},
        {"bt.Console", "addCommand", nullptr},
        {"bt.GLView", "getAllTouches", nullptr},
        {"bt.FileUtils", "getStringFromFile", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + ":" + row.name);
        // The class table is found in the registry by its type name; the assertion stops the test
        // if the class was not registered.
        luaL_getmetatable(L, row.type);
        ASSERT_TRUE(lua_istable(L, -1));
        lua_pushstring(L, row.name);
        // A raw read ignores inheritance, so a function that only a base class has does not count
        // as installed here.
        lua_rawget(L, -2);
        ASSERT_TRUE(lua_iscfunction(L, -1));
        // A different pointer shows that the generated function was replaced. Where the row has
        // null, the test shows only that a C function is present.
        if (row.generated) {
            EXPECT_NE(lua_tocfunction(L, -1), row.generated);
        }
        // Removes the function and the class table, so the stack does not grow with each row.
        lua_pop(L, 2);
    }
    // The global kinds starts as a list of seven type names and ends as their joined text, which
    // is what text() reads.
    run(R"(
        kinds = {}
        for _, name in ipairs({'mat4_getInversed', 'mat4_transformVector', 'mat4_decompose', 'mat4_multiply',
                               'vec3_cross'}) do
            kinds[#kinds + 1] = type(_G[name])
        end
        kinds[#kinds + 1] = type(bt.utils.captureScreen)
        kinds[#kinds + 1] = type(bt.utils.findChildren)
        kinds = table.concat(kinds, ',')
    )");
    EXPECT_EQ(text("kinds"), "function,function,function,function,function,function,function");
    // Without an interpreter the openers must return 0 and do nothing else.
    EXPECT_EQ(lua_bolt_open_utils(nullptr), 0);
    EXPECT_EQ(lua_bolt_open_math_manual(nullptr), 0);
}

TEST_F(MenuActionFunctionsTest, UtilsTableIsMadeWhereThereIsNoBtTable) {
    // A separate interpreter with only the standard Lua libraries, so the openers have to create
    // the bt table themselves.
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    EXPECT_EQ(lua_bolt_open_utils(bare), 0);
    EXPECT_EQ(lua_bolt_open_math_manual(bare), 0);
    // The cross product of (1,0,0) and (0,0,1) has y = 0*0 - 1*1 = -1, which also fixes the order
    // of the operands. An argument that is not a node must give nil, not an error. If an assert
    // fails, its message is on top of the stack and is printed.
    EXPECT_EQ(luaL_dostring(bare,
                            "assert(type(bt.utils.findChildren) == 'function');"
                            "assert(bt.utils:findChildren('no node') == nil);"
                            "assert(vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 1}).y == -1)"),
              0)
        << lua_tostring(bare, -1);
    lua_close(bare);
}

TEST_F(MenuActionFunctionsTest, ExtraValueIsHandedOverOnceAndThenLetGo) {
    // The function notes extra.k when it gets the extra value and 'none' when it does not, so the
    // list shows which run received it.
    run(R"(
        target = bt.Node:create()
        seen = {}
        action = bt.CallFunc:create(function(node, extra) seen[#seen + 1] = extra and extra.k or 'none' end, {k = 'v'})
    )");
    EXPECT_EQ(waitingExtraValues(L), 1);
    // The first run takes the value out of the table, so the second still calls the function but
    // has nothing to hand over: "v,none".
    run("action:execute(target); action:execute(target); result = table.concat(seen, ',')");
    EXPECT_EQ(text("result"), "v,none");
    EXPECT_EQ(waitingExtraValues(L), 0);
}

TEST_F(MenuActionFunctionsTest, ExtraValueOfAnActionThatNeverRanGoesWithTheAction) {
    // The action is kept in no global and is not run, so handing the value over cannot be what
    // clears the table.
    run("bt.CallFunc:create(function() end, {big = string.rep('x', 1000)})");
    EXPECT_EQ(waitingExtraValues(L), 1);
    // Draining the pool destroys the action, which must then remove its own entry; otherwise the
    // long string would stay in the registry as long as the interpreter lives.
    drain();
    EXPECT_EQ(waitingExtraValues(L), 0);
}

// A copy made by the engine (a repeated or reversed action) shares the one extra value: whichever
// runs first hears it, and it is let go exactly once.
TEST_F(MenuActionFunctionsTest, CopiesShareTheExtraValue) {
    run(R"(
        target = bt.Node:create()
        seen = {}
        action = bt.CallFunc:create(function(node, extra) seen[#seen + 1] = extra and extra.k or 'none' end, {k = 'v'})
    )");
    auto* action = scriptGlobal<LuaCallFunc>(L, "action");
    ASSERT_NE(action, nullptr);
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    // Holds the copy through the script call below, until the release at the end.
    copy->retain();
    Node* target = scriptGlobal<Node>(L, "target");
    // The target is what the script function receives as its node. It is set back to null after
    // the run, so the copy keeps no pointer to it.
    copy->setTarget(target);
    copy->execute();
    copy->setTarget(nullptr);
    // The copy ran first and took the value, so the original notes 'none' and the table is already
    // empty.
    run("action:execute(target); result = table.concat(seen, ',')");
    EXPECT_EQ(text("result"), "v,none");
    EXPECT_EQ(waitingExtraValues(L), 0);
    copy->release();
}

TEST_F(MenuActionFunctionsTest, HandlerOfTheActionIsReleasedWithTheAction) {
    run("action = bt.CallFunc:create(function() end)");
    auto* action = scriptGlobal<LuaCallFunc>(L, "action");
    ASSERT_NE(action, nullptr);
    // The id is kept as a plain number, so the store can still be asked about the function after
    // the action is gone.
    const int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        action, ScriptHandlerMgr::HandlerType::CallFuncRun);
    ASSERT_GT(handler, 0);
    EXPECT_TRUE(handlerStored(handler));
    // Clearing the global drops the script's hold, and draining the pool then lets the action go.
    run("action = nil");
    drain();
    EXPECT_FALSE(handlerStored(handler));
}

TEST_F(MenuActionFunctionsTest, ActionMadeByAnInterpreterThatIsGoneCallsNobody) {
    // The retain in the script keeps the action alive when the interpreter that made it is closed.
    run("ran = 0; action = bt.CallFunc:create(function() ran = ran + 1 end, {1}); action:retain()");
    auto* action = scriptGlobal<LuaCallFunc>(L, "action");
    ASSERT_NE(action, nullptr);
    // The engine goes (and with it the interpreter); the action outlives it.
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
    auto* target = Node::create();
    action->setTarget(target);
    // The handler and the extra value belonged to the closed interpreter, so running the action
    // must do nothing and must not reach into that state.
    action->execute();
    action->setTarget(nullptr);
    // Matches the retain made in the script. The action is destroyed here, again without touching
    // the closed interpreter.
    action->release();
    // A fresh engine for the fixture's tear-down.
    engine = LuaEngine::getInstance();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    // The new engine has a Lua state of its own, and the fixture's pointer still names the closed
    // one, so it is replaced before the tear-down uses it.
    L = engine->getLuaStack()->getLuaState();
}

}  // namespace
}  // namespace core_manual_test
}  // namespace bolt
