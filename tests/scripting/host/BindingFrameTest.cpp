// The binding-area frame: module openers, hand-written functions and constants installed into
// registered classes, and the errors of type-tested bindings.

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/3d/Lua3DManual.h"
#include "bolt/scripting/lua-bindings/builder/LuaBuilderManual.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedTyped.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/scripting/lua-bindings/network/LuaNetworkModule.h"
#include "bolt/scripting/lua-bindings/studio/LuaCustomGUIReader.h"
#include "bolt/scripting/lua-bindings/touch/LuaNodeTouchApi.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

using script_test::ScriptTest;

int opened = 0;
int markOpened(lua_State* L) {
    // Steps run with the globals on top; what a step leaves behind is dropped.
    ++opened;
    lua_pushliteral(L, "left over");
    return 1;
}
int setGlobalFromTop(lua_State* L) {
    lua_pushliteral(L, "yes");
    lua_setfield(L, -2, "openedInto");
    return 1;
}
int answer(lua_State* L) {
    lua_pushinteger(L, 42);
    return 1;
}
int typeTested(lua_State* L) {
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err)) return lua_binding::raiseArgumentError(L, "glBindBuffer", &err);
    if (tolua_tousertype(L, 1, nullptr) == nullptr)
        return lua_binding::raiseInvalidSelf(L, "setShaderProgram");
    return 0;
}

// A node that counts its own destruction.
class CountedNode : public Node {
public:
    static CountedNode* create(int* deaths) {
        auto* node = new (std::nothrow) CountedNode(deaths);
        if (node) node->autorelease();
        return node;
    }
    ~CountedNode() override { ++*_deaths; }

private:
    explicit CountedNode(int* deaths) : _deaths(deaths) {}
    int* _deaths;
};

int* deathsSeen = nullptr;

// What a method that lets go of the last reference to its own object does (a button's
// removeFromParent, whose panel kept it): the release, then more work on the object. Answers the
// deaths counted by then and the object's tag.
int dropAndRead(lua_State* L, Node* node) {
    node->release();
    lua_pushinteger(L, *deathsSeen);
    lua_pushinteger(L, node->getTag());
    return 2;
}
int dropReceiver(lua_State* L) {
    auto* node = lua_binding::receiver<Node>(L, "bt.Node");
    if (!node) return lua_binding::raiseInvalidSelf(L, "dropReceiver");
    return dropAndRead(L, node);
}
int dropReceiverAndFail(lua_State* L) {
    auto* node = lua_binding::receiver<Node>(L, "bt.Node");
    if (!node) return lua_binding::raiseInvalidSelf(L, "dropReceiverAndFail");
    node->release();
    return luaL_error(L, "failed after letting go");
}
int dropBody(lua_State* L, void* self, int, int*) {
    return dropAndRead(L, static_cast<Node*>(self));
}
// As the generator writes the wrapper of an operation that is not const.
int dropThroughWrapper(lua_State* L) {
    static const lua_binding::WrapperInfo info{"lua_test_dropThroughWrapper",
                                               "bt.Node:dropThroughWrapper",
                                               "bt.Node",
                                               lua_binding::kMemberCountError,
                                               lua_binding::WrapperStyle::Checked,
                                               [](void* self) -> Ref* { return static_cast<Node*>(self); }};
    return lua_binding::callWrapper(L, info, dropBody);
}

// An older-class function, declared as the deprecated bindings declare theirs.
int dropTypedBody(lua_State* L, const lua_deprecated::TypedArgs& args) {
    return dropAndRead(L, static_cast<Node*>(args.self));
}
const lua_deprecated::TypedClass kDroppingClass{"bt.Node", "bt.Node"};
const lua_deprecated::TypedFunction kDroppingFunctions[] = {{"dropTyped", "S", dropTypedBody}};

class BindingFrameTest : public ScriptTest {
protected:
    // A counted node with tag 7 as the global n, held by nothing but one reference that a method
    // call is to let go of.
    CountedNode* lastReferenceAsN(int* deaths) {
        deathsSeen = deaths;
        CountedNode* node = CountedNode::create(deaths);
        node->setTag(7);
        node->retain();
        drain();
        object_to_luaval(L, "bt.Node", static_cast<Node*>(node));
        lua_setglobal(L, "n");
        return node;
    }
};

// A method keeps the object it is called on until it returns, through a hand-written function
// installed into the class and through a generated wrapper, and lets it go then.
TEST_F(BindingFrameTest, AMethodKeepsItsObjectUntilItReturns) {
    const luaL_Reg functions[] = {{"dropReceiver", dropReceiver}};
    lua_binding::installClassFunctions(L, "bt.Node", functions);
    lua_register(L, "dropThroughWrapper", dropThroughWrapper);
    lua_newtable(L);
    lua_deprecated::setTypedFunctions(L, kDroppingClass, kDroppingFunctions);
    lua_setglobal(L, "typed");
    for (const char* call : {"during, tag = n:dropReceiver()", "during, tag = dropThroughWrapper(n)",
                             "during, tag = typed.dropTyped(n)"}) {
        SCOPED_TRACE(call);
        int deaths = 0;
        lastReferenceAsN(&deaths);
        run(call);
        EXPECT_EQ(number("during"), 0) << "freed inside the call";
        EXPECT_EQ(number("tag"), 7);
        EXPECT_EQ(deaths, 1) << "let go once the call returned";
        run("n = nil");
    }
}

// Whether tolua++ knows the script type as a kind of bt.Ref (its table of base types says so).
bool isCountedType(lua_State* L, const char* scriptType) {
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    luaL_getmetatable(L, scriptType);
    lua_rawget(L, -2);
    bool counted = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, lua_binding::kCountedScriptType);
        counted = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return counted;
}

// The classes whose functions are all written by hand, the hand-written methods of other classes,
// and the older classes' dispatchers call each function through the one frame that holds the
// receiver: none of them may let its object go in the middle of its own call.
TEST_F(BindingFrameTest, HandWrittenClassesCallEveryFunctionThroughTheHoldingFrame) {
    lua_bolt_open_network_module(L);
    lua_bolt_open_builder_module(L);
    lua_bolt_open_3d_module(L);
    lua_binding::openModule(L, {lua_bolt_open_custom_gui_reader, lua_bolt_open_node_touch_api});
    const luaL_Reg probe[] = {{"probe", answer}};
    lua_binding::installClassFunctions(L, "bt.Node", probe);
    run("frame = bt.Node.probe");
    lua_getglobal(L, "frame");
    const lua_CFunction holdingFrame = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(holdingFrame, nullptr);

    struct HandWritten {
        const char* scriptType;
        std::vector<const char*> functions;  // none listed: every function of the class
    };
    const std::vector<HandWritten> classes = {
        {"bt.GLNode", {}},
        {"BTArray", {}},
        {"BTString", {}},
        {"bt.LabelBMFont", {}},
        {"bt.LabelTTF", {}},
        {"bt.XMLHttpRequest", {}},
        {"bt.BTBProxy", {}},
        {"bts.CustomGUIReader", {}},
        // Values, no engine objects: the frame holds nothing of theirs, but raises what a metamethod
        // of a table argument raised.
        {"bt.AABB", {}},
        {"bt.OBB", {}},
        {"bt.Ray", {}},
        {"bt.Node",
         {"isTouchEnabled", "setTouchEnabled", "isTouchSwallowEnabled", "setTouchSwallowEnabled",
          "isTouchCaptureEnabled", "setTouchCaptureEnabled", "setTouchMode", "getTouchMode",
          "removeTouchEvent", "getCascadeBoundingBox"}},
    };
    for (const HandWritten& c : classes) {
        SCOPED_TRACE(c.scriptType);
        lua_getfield(L, LUA_REGISTRYINDEX, c.scriptType);
        ASSERT_TRUE(lua_istable(L, -1));
        if (c.functions.empty()) {
            int functions = 0;
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // The class's own functions; tolua++'s metamethods and entries start with "_" or ".".
                const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "_";
                if (lua_iscfunction(L, -1) && name[0] != '_' && name[0] != '.') {
                    ++functions;
                    EXPECT_EQ(lua_tocfunction(L, -1), holdingFrame) << name;
                }
                lua_pop(L, 1);
            }
            EXPECT_GT(functions, 0);
        }
        for (const char* name : c.functions) {
            lua_getfield(L, -1, name);
            EXPECT_EQ(lua_tocfunction(L, -1), holdingFrame) << name;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    for (const char* helper : {"bt.Menu.alignItemsInColumnsWithArray", "bt.Menu.alignItemsInRowsWithArray",
                               "bt.Sequence.create", "bt.LayerMultiplex.createWithArray"}) {
        SCOPED_TRACE(helper);
        run(std::string("helper = ") + helper);
        lua_getglobal(L, "helper");
        EXPECT_EQ(lua_tocfunction(L, -1), holdingFrame);
        lua_pop(L, 1);
    }

    // The hand-written classes whose objects no frame holds (outside it, or values) are none of the
    // engine's counted objects: a class that became one would need its objects held too.
    for (const char* scriptType : {"bt.WebSocket", "ScriptHandlerMgr", "bt.AABB", "bt.OBB", "bt.Ray"}) {
        SCOPED_TRACE(scriptType);
        luaL_getmetatable(L, scriptType);
        EXPECT_TRUE(lua_istable(L, -1));
        lua_pop(L, 1);
        EXPECT_FALSE(isCountedType(L, scriptType));
    }
    EXPECT_TRUE(isCountedType(L, "bt.XMLHttpRequest"));
}

// A protected call as native code other than the engine's makes it (a library's callback, the base
// library's pcall when a script restored it): it knows nothing of holds.
int nativeProtectedCall(lua_State* L) {
    lua_pushboolean(L, lua_pcall(L, lua_gettop(L) - 1, 0, 0) == 0);
    return 1;
}

// A call that raises a script error unwinds past its frame: the object it held is let go where the
// error is caught, by the scripts' protected calls and by the engine's calls into the script, which
// also let go of what failed under a protected call that native code made.
TEST_F(BindingFrameTest, AnObjectHeldByAFailedCallIsLetGoWhereTheErrorIsCaught) {
    const luaL_Reg functions[] = {{"dropReceiverAndFail", dropReceiverAndFail}};
    lua_binding::installClassFunctions(L, "bt.Node", functions);
    lua_register(L, "nativeProtectedCall", nativeProtectedCall);
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const std::vector<Case> cases = {
        {"pcall", [this] { run("ok, message = pcall(n.dropReceiverAndFail, n)"); }},
        {"xpcall", [this] { run("ok, message = xpcall(function() n:dropReceiverAndFail() end, tostring)"); }},
        {"coroutine.resume",
         [this] {
             run("ok, message = coroutine.resume(coroutine.create(function() n:dropReceiverAndFail() end))");
         }},
        // Its error goes on to the caller, here to native code that lets go of nothing itself.
        {"coroutine.wrap",
         [this] { run("nativeProtectedCall(coroutine.wrap(function() n:dropReceiverAndFail() end))"); }},
        {"the engine's call into the script", [this] { stack->runString("n:dropReceiverAndFail()"); }},
        {"the engine's call into the script, caught by native code",
         [this] { stack->runString("nativeProtectedCall(n.dropReceiverAndFail, n)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deaths = 0;
        lastReferenceAsN(&deaths);
        c.fail();
        EXPECT_EQ(deaths, 1);
        run("n = nil");
    }
}

TEST_F(BindingFrameTest, OpenerRunsItsStepsWithTheGlobalsOnTop) {
    opened = 0;
    const int top = lua_gettop(L);
    EXPECT_EQ(lua_binding::openModule(L, {markOpened, setGlobalFromTop}), 1);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(text("openedInto"), "yes");

    // When "_G" is not a table nothing is registered.
    run("_G = 5");
    EXPECT_EQ(lua_binding::openModule(L, {markOpened}), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(BindingFrameTest, HandWrittenFunctionsReplaceGeneratedOnesOfRegisteredClassesOnly) {
    const luaL_Reg functions[] = {{"getTag", answer}, {"extra", answer}};
    lua_binding::installClassFunctions(L, "bt.Node", functions);
    lua_binding::installClassFunctions(L, "bt.NoSuchClass", functions);
    const lua_binding::NamedConstant constants[] = {{"LIMIT", 7}};
    lua_binding::installClassConstants(L, "bt.Node", constants);
    EXPECT_EQ(lua_gettop(L), 0);
    run("n = bt.Node:create(); tag = n:getTag(); extra = bt.Sprite:create():extra(); limit = bt.Node.LIMIT;"
        "missing = bt.NoSuchClass");
    EXPECT_EQ(number("tag"), 42) << "replaced the generated getTag";
    EXPECT_EQ(number("extra"), 42) << "subclasses see it";
    EXPECT_EQ(number("limit"), 7);
    EXPECT_EQ(text("missing"), "<nil>");
}

TEST_F(BindingFrameTest, TypeTestedErrorsAndTheInvalidObjectLog) {
    lua_register(L, "typeTested", typeTested);
    run("ok, badArgument = pcall(typeTested, bt.Node:create(), 'x')");
    EXPECT_NE(text("badArgument").find("error in function 'glBindBuffer'."), std::string::npos)
        << text("badArgument");
    EXPECT_NE(text("badArgument").find("argument #2"), std::string::npos) << text("badArgument");
    run("ok, badSelf = pcall(typeTested, nil, 1)");
    EXPECT_NE(text("badSelf").find("invalid 'self' in function 'setShaderProgram'"), std::string::npos)
        << text("badSelf");

    LogCapture log;
    lua_binding::logInvalidNativeObject("LuaDrawing.cpp", 12, "drawPoly");
    EXPECT_NE(log.text().find(
                  "lua: ERROR: File LuaDrawing.cpp: Line: 12, Function: drawPoly\nInvalid Native Object"),
              std::string::npos)
        << log.text();
}

}  // namespace
}  // namespace bolt
