#pragma once

// The script side of the video player and the web view: the player's event listener and the web
// view's three page-loading callbacks. The widget module's opener runs each right after the
// generated class it completes.

extern "C" {
#include <lua.h>
}

// Sets "addEventListener" into "btexp.VideoPlayer". Returns 0.
int lua_bolt_open_video_manual(lua_State* L);
// Sets "setOnShouldStartLoading", "setOnDidFinishLoading" and "setOnDidFailLoading" into
// "btexp.WebView". Returns 0.
int lua_bolt_open_webview_manual(lua_State* L);
