#pragma once

struct lua_State;

namespace lua_test_host_plugin {

// The native plug-in classes test scripts load: "UserFacebook" over the social SDK stand-in and
// "ScriptTestShare", a share plug-in that answers with what it was given.
void registerClasses();
// Adds to the table on top of the stack: socialLogin(kind[, text]) ends the oldest open login
// ("ok" with the token, "cancel", "fail" with the error) and answers whether one was open;
// socialLogOuts() -> count; pluginLog() -> the plug-in layer's log lines of this script;
// shareTwice() -> makes the test share plug-in report its last result a second time;
// payResult / adsResult / socialResult(code, message) -> the last purchase, ads or social test
// plug-in reports a result (false when there is none); pluginCall() -> the last call those test
// plug-ins received, as JSON text {"arg": [selector, arguments...]}; graphResult(code, message,
// index) -> a graph request's result; endDialog("post", id | "cancel" | "url", url) -> the player
// ends the oldest open social-network dialog; socialEvents() -> the SDK's logged app events as
// JSON text {"arg": [[name, value or null, currency, parameters], ...]};
// socialLoginPermissions() -> the permissions the last login asked for.
void open(lua_State* L);
// Forgets what the last script left: the SDK's state and the log lines.
void reset();

}  // namespace lua_test_host_plugin
