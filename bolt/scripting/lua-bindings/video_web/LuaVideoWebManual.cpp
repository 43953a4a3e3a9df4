// The video player's event listener and the web view's page-loading callbacks for scripts.

#include "bolt/scripting/lua-bindings/video_web/LuaVideoWebManual.h"

#include <string>

#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "bolt/ui/platform/VideoPlayer.h"
#include "bolt/ui/platform/WebView.h"

namespace bolt {
namespace video_web_manual {

using core_manual::argumentCount;
using core_manual::invalidArguments;
using core_manual::receiver;
using experimental::ui::VideoPlayer;
using experimental::ui::WebView;

// The script function is expected at stack index 2, behind the receiver at index 1, which is why
// an argument count of 1 goes with index 2 below. Both checks come before the function is stored,
// so a bad call leaves no handler id behind.
int VideoPlayer_addEventListener(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(L, lua_binding::kCountErrorNewlineBlank, "btexp.VideoPlayer:addEventListener", argc,
                          1);
    }
    VideoPlayer* player = receiver<VideoPlayer>(L, "btexp.VideoPlayer");
    if (!player) return invalidArguments(L, "lua_bolt_experimental_video_VideoPlayer_addEventListener");
    // A Lua function cannot be held by C++ code directly, so it is swapped for an integer id that
    // the callback can capture and later hand to callHandler.
    const int handler = toluafix_store_function(L, 2, 0);
    // The callback may run long after this call has returned, so it captures the origin and the id
    // and asks for the stack anew at each event. Without a live stack the event is dropped.
    player->addEventListener(
        [origin = LuaCallbackOrigin(L), handler](Ref* sender, VideoPlayer::EventType type) {
            LuaStack* stack = origin.liveStack();
            if (!stack) return;
            stack->pushRefObject(sender, "bt.Ref");
            // The event type reaches the script as the enum's plain integer value, so renumbering
            // EventType changes what scripts compare against.
            stack->pushInteger(static_cast<int>(type));
            // The 2 must match the number of values pushed just above: the sender and the event
            // type.
            stack->callHandler(handler, 2);
        });
    return 0;
}

// Calls the handler with (web view, URL); its first result as an integer (0 when it failed). The
// stack is left as it was: loadURL asks from inside a script call.
int callPageHandler(const LuaCallbackOrigin& origin, int handler, WebView* webView, const std::string& url) {
    // Without a live stack the answer is 0, the same as for a failed handler, and the should-start
    // callback turns that into false.
    LuaStack* stack = origin.liveStack();
    if (!stack) return 0;
    stack->pushRefObject(webView, "btexp.WebView");
    // The length is passed along, so the stack need not search for the end of the URL.
    stack->pushString(url.c_str(), static_cast<int>(url.size()));
    return stack->callHandler(handler, 2);
}

// The enumerators index the two name arrays in WebView_setPageCallback (ShouldStart is 0, DidFail
// is 2), so their order and the arrays' order must change together.
enum class PageCallback { ShouldStart, DidFinish, DidFail };

// A registered Lua function gets nothing but the state, so the kind is fixed at compile time and
// each instantiation becomes a separate function with its own entry in the table of
// lua_bolt_open_webview_manual.
template <PageCallback kind>
int WebView_setPageCallback(lua_State* L) {
    static const char* const scriptNames[] = {"btexp.WebView:setOnShouldStartLoading",
                                              "btexp.WebView:setOnDidFinishLoading",
                                              "btexp.WebView:setOnDidFailLoading"};
    static const char* const nativeNames[] = {"lua_bolt_experimental_webview_WebView_setOnShouldStartLoading",
                                              "lua_bolt_experimental_webview_WebView_setOnDidFinishLoading",
                                              "lua_bolt_experimental_webview_WebView_setOnDidFailLoading"};
    const int argc = argumentCount(L);
    if (argc != 1) {
        return luaL_error(L, lua_binding::kCountErrorNewlineBlank, scriptNames[static_cast<int>(kind)], argc,
                          1);
    }
    WebView* webView = receiver<WebView>(L, "btexp.WebView");
    if (!webView) return invalidArguments(L, nativeNames[static_cast<int>(kind)]);
    const int handler = toluafix_store_function(L, 2, 0);
    // The id lives as long as the web view; a later setter replaces the callback, not the id.
    ScriptHandlerMgr::getInstance()->registerCustomHandler(webView, handler);
    if (kind == PageCallback::ShouldStart) {
        // This is the one kind whose handler result matters: 1 becomes true, 0 becomes false. A
        // handler that fails therefore answers false as well.
        webView->setOnShouldStartLoading(
            [origin = LuaCallbackOrigin(L), handler](WebView* sender, const std::string& url) {
                return callPageHandler(origin, handler, sender, url) != 0;
            });
    } else {
        // The two remaining events share one callback type and ignore what the handler returns.
        WebView::WebViewCallback callback = [origin = LuaCallbackOrigin(L), handler](WebView* sender,
                                                                                     const std::string& url) {
            callPageHandler(origin, handler, sender, url);
        };
        // This is an ordinary if on a constant, so both branches are compiled in every
        // instantiation and must stay valid for each kind.
        if (kind == PageCallback::DidFinish) {
            webView->setOnDidFinishLoading(callback);
        } else {
            webView->setOnDidFailLoading(callback);
        }
    }
    return 0;
}

}  // namespace video_web_manual
}  // namespace bolt

int lua_bolt_open_video_manual(lua_State* L) {
    if (!L) return 0;
    // The table has no closing null entry, so it cannot be passed as it is to Lua functions that
    // look for one.
    static const luaL_Reg functions[] = {
        {"addEventListener", bolt::video_web_manual::VideoPlayer_addEventListener},
    };
    bolt::lua_binding::installClassFunctions(L, "btexp.VideoPlayer", functions);
    return 0;
}

int lua_bolt_open_webview_manual(lua_State* L) {
    if (!L) return 0;
    using bolt::video_web_manual::PageCallback;
    using bolt::video_web_manual::WebView_setPageCallback;
    static const luaL_Reg functions[] = {
        {"setOnShouldStartLoading", WebView_setPageCallback<PageCallback::ShouldStart>},
        {"setOnDidFinishLoading", WebView_setPageCallback<PageCallback::DidFinish>},
        {"setOnDidFailLoading", WebView_setPageCallback<PageCallback::DidFail>},
    };
    bolt::lua_binding::installClassFunctions(L, "btexp.WebView", functions);
    return 0;
}
