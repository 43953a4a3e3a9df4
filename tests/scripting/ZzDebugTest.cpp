/*
 * Prints the Lua stack height after pushing one node twice as a user type and then, from an
 * emptied stack, a second node through toluafix, for reading by eye.
 */
#include "tests/scripting/support/ScriptTestSupport.h"
namespace bolt {
using ZzDebugFixture = script_test::ScriptTest;
TEST_F(ZzDebugFixture, ZzDebug) {
    Node* node = Node::create();
    printf("top0=%d\n", lua_gettop(L));
    tolua_pushusertype(L, node, "bt.Node");
    printf("top1=%d t1=%s\n", lua_gettop(L), luaL_typename(L, 1));
    tolua_pushusertype(L, node, "bt.Node");
    printf("top2=%d\n", lua_gettop(L));
    lua_settop(L, 0);
    Node* n2 = Node::create();
    toluafix_push_object(L, n2->_ID, &n2->_luaID, n2, "bt.Node");
    printf("top3=%d\n", lua_gettop(L));
}
}
