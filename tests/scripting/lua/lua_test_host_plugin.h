#pragma once

struct lua_State;

namespace lua_test_host_plugin {

// The native plug-in classes test scripts load: "UserFacebook" over the social SDK stand-in and
// "ScriptTestShare", a share plug-in that answers with what it was given.
void registerClasses();
// Adds to the table on top of the stack: socialLogin(kind[, text]) ends the oldest open login
// ("ok" with the token, "cancel", "fail" with the error) and answers whether one was open;
// socialLogOuts() -> count; pluginLog() -> the plug-in layer's log lines of this script;
// shareTwice() -> makes the test share plug-in report its last result a second time.
void open(lua_State* L);
// Forgets what the last script left: the SDK's state and the log lines.
void reset();

}  // namespace lua_test_host_plugin
