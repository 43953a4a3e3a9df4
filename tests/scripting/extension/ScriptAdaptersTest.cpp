#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bolt/scripting/lua-bindings/extension/LuaExtensionManual.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"

namespace bolt {
namespace {

using Kind = ScriptHandlerMgr::HandlerType;

// Scripts never receive an adapter, so nobody else drops what was registered for it: a later
// object at the same address would otherwise answer to the dead adapter's handlers.
TEST(ScriptAdapters, DropTheHandlersRegisteredForThemWhenTheyDie) {
    const std::vector<std::function<LuaScriptAdapter*()>> makers = {
        [] { return new LuaAssetsManagerDelegateProtocol(); },
        [] { return new LuaScrollViewDelegate(); },
        [] { return new LUA_TableViewDelegate(); },
        [] { return new LUA_TableViewDataSource(); },
    };
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    for (const auto& make : makers) {
        LuaScriptAdapter* adapter = make();
        void* key = adapter;
        // Ids no interpreter handed out: releasing them finds nothing to release.
        handlers->registerScriptHandler(key, 900001, Kind::AssetsUpdateProgress);
        handlers->registerScriptHandler(key, 900002, Kind::ScrollViewScrolled);
        ASSERT_EQ(handlers->findObjectHandler(key, Kind::ScrollViewScrolled), 900002);
        adapter->release();
        EXPECT_EQ(handlers->findObjectHandler(key, Kind::AssetsUpdateProgress), 0);
        EXPECT_EQ(handlers->findObjectHandler(key, Kind::ScrollViewScrolled), 0);
    }
}

}  // namespace
}  // namespace bolt
