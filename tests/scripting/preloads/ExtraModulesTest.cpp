/*
 * Takes the extension modules, pb and the bt additions out of a running engine interpreter, then
 * calls the application's opener once and uses each to show that it came back. It shares that
 * interpreter through the fixture's L and run(), so the removal must come first.
 */
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

// The application's opener works on the engine's own interpreter.
class ExtraModulesTest : public script_test::ScriptTest {};

// What the second script finds can only come from the opener, since the first cleared it.
TEST_F(ExtraModulesTest, OpensThePreloadsOnTheEngineInterpreter) {
    run(R"(
        for _, name in ipairs{"cjson", "zlib", "pack", "lfs", "lsqlite3"} do package.preload[name] = nil end
        pb = nil
        if bt then bt.LuaLoadChunksFromZIP = nil end
        debug.getregistry()["protobuf.IOString"] = nil
        assert(rawget(bt.Node, "setTouchEnabled") == nil)
    )");
    // The opener takes no state and must find this L itself.
    const int top = lua_gettop(L);
    lua_bolt_open_extra_modules();
    EXPECT_EQ(lua_gettop(L), top);
    // 300 is 2 * 128 + 44, so its varint is 44 + 128 = 172, then 2.
    run(R"(
        for _, name in ipairs{"cjson", "zlib", "pack", "lfs", "lsqlite3"} do
            assert(type(package.preload[name]) == "function", name)
        end
        assert(require("cjson").encode({1}) == "[1]")
        local out
        pb.varint_encoder(function(bytes) out = bytes end, 300)
        assert(out == "\172\002")
        assert(#pb.new_iostring() == 0)
        assert(require("pb") == pb)
        assert(type(bt.LuaLoadChunksFromZIP) == "function", "the node touch functions are opened")
        assert(type(rawget(bt.Node, "setTouchEnabled")) == "function")
        assert(bt.Sprite:create():getTouchMode() == 1)
        ok = "yes"
    )");
    EXPECT_EQ(text("ok"), "yes");
}

}  // namespace
}  // namespace bolt
