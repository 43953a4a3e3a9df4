/*
 * Drives an edit box from Lua scripts run in the engine's own Lua state and checks which editing
 * events reach the script's handler, and in what order. The fixture installs the Lua engine and
 * opens the UI module, then each test passes chunks to run() and reads results back as strings
 * through text(). Lua globals such as heard are the state shared between the script's handler and
 * the C++ checks, so they must outlive the chunk that made them. Taps and key presses come from
 * the simulated platform, and the handler runs while those calls are in progress.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/ui/LuaUiManual.h"
#include "tests/ui/platform/EditBoxTestSupport.h"

namespace bolt {
namespace edit_box_test {

// The same boxes, made and watched by a script through the real Lua host.
class EditBoxLuaTest : public EditBoxTest {
protected:
    void SetUp() override {
        EditBoxTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would carry on over a half-built fixture.
        if (HasFatalFailure()) return;
        engine = nullptr;  // replaced (and deleted) below
        lua = LuaEngine::getInstance();
        ASSERT_NE(lua, nullptr);
        ScriptEngineRegistry::getInstance()->setEngine(lua);
        L = lua->getLuaStack()->getLuaState();
        lua_bolt_open_ui_module(L);
        // Drops whatever opening the module left behind, so that scripts start on an empty stack.
        lua_settop(L, 0);
    }

    // A script error is recorded without ending the test. The message sits on top of the stack, so
    // it has to be read before lua_settop removes it.
    void run(const std::string& code) {
        const int top = lua_gettop(L);
        if (luaL_dostring(L, code.c_str()) != 0) ADD_FAILURE() << "script error: " << lua_tostring(L, -1);
        lua_settop(L, top);
    }
    // The code must be a single expression, since it becomes the right side of an assignment.
    // Values that lua_tostring cannot turn into text, such as nil, booleans and tables, come back
    // as "<nil>". The text is copied before the pop because Lua owns the original.
    std::string text(const char* code) {
        run(std::string("result = ") + code);
        lua_getglobal(L, "result");
        const char* value = lua_tostring(L, -1);
        std::string out = value ? value : "<nil>";
        lua_pop(L, 1);
        return out;
    }

    LuaEngine* lua = nullptr;
    lua_State* L = nullptr;
};

TEST_F(EditBoxLuaTest, EditingEventsReachTheScriptHandlerWithTheBox) {
    run(R"(
        heard = {}
        box = btui.EditBox:create({width = 200, height = 40}, btui.Scale9Sprite:create())
        box:setAnchorPoint({x = 0, y = 0})
        box:setPosition({x = 100, y = 300})
        box:setPlaceHolder('your name')
        box:registerScriptEditBoxHandler(function(name, sender)
            heard[#heard + 1] = name .. ' ' .. box:getText() .. ' ' .. tostring(sender ~= nil)
        end)
        bt.Director:getInstance():getRunningScene():addChild(box)
    )");
    ASSERT_EQ(text("box:getDescription()"), "EditBox");

    nativeTap(150, 320);
    sim::Keyboard::shared().typeText("o");
    sim::Keyboard::shared().typeText("k");
    sim::Keyboard::shared().typeText("\n");
    // The two spaces after the first "began" surround the still empty text of the box.
    EXPECT_EQ(text("table.concat(heard, '|')"),
              "began  true|changed o true|changed ok true|ended ok true|return ok true");

    // Leaving the scene while editing ends the editing too.
    run("box:autoOpenKeyboard(); heard = {}; box:removeFromParent()");
    EXPECT_EQ(text("table.concat(heard, '|')"), "ended ok true|return ok true");
    run("box = nil; collectgarbage()");
}

TEST_F(EditBoxLuaTest, AScriptThatClosesItsDialogOnReturnHearsTheEndOnce) {
    run(R"(
        heard = {}
        local box = btui.EditBox:create({width = 200, height = 40}, btui.Scale9Sprite:create())
        box:setAnchorPoint({x = 0, y = 0})
        box:setPosition({x = 100, y = 300})
        box:registerScriptEditBoxHandler(function(name, sender)
            heard[#heard + 1] = name
            if name == 'return' then sender:removeFromParent() end
        end)
        bt.Director:getInstance():getRunningScene():addChild(box)
    )");
    // The scene holds the only reference, as in a game: the removal may free the box.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    nativeTap(150, 320);
    ASSERT_TRUE(sim::Keyboard::shared().isShown());
    sim::Keyboard::shared().typeText("\n");
    // Removing a box that is being edited sends its own ended and return, as the test above shows.
    // Here the removal happens inside the return event, and no second pair may follow.
    EXPECT_EQ(text("table.concat(heard, '|')"), "began|ended|return");
    EXPECT_FALSE(sim::Keyboard::shared().isShown());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    run("collectgarbage()");
}

}  // namespace edit_box_test
}  // namespace bolt
