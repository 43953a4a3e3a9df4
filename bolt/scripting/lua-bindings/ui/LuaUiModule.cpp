/*
 * Opens the widget, video player and web view bindings as one module by handing an ordered list of
 * openers to the shared openModule helper, whose result is passed on as Lua's return count.
 */
#include "bolt/scripting/lua-bindings/auto/lua_bolt_experimental_video_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_experimental_webview_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_ui_auto.hpp"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/ui/LuaUiManual.h"
#include "bolt/scripting/lua-bindings/video_web/LuaVideoWebManual.h"

// An opener added here must come after the one that registers its class.
int lua_bolt_open_ui_module(lua_State* L) {
    // Each hand-written area follows the generated classes it completes.
    return bolt::lua_binding::openModule(
        L, {lua_bolt_bind_ui, lua_bolt_open_ui_manual, lua_bolt_bind_experimental_video,
            lua_bolt_open_video_manual, lua_bolt_bind_experimental_webview, lua_bolt_open_webview_manual,
            lua_bolt_open_focus_listener_manual});
}
