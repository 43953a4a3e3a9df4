// The binding-area frame: module openers, hand-written functions and constants installed into
// registered classes, and the errors of type-tested bindings.

#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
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

class BindingFrameTest : public ScriptTest {};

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
