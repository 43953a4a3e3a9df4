/*
 * Checks the tables that tie native objects and Lua functions to integer ids, from the first push
 * to the object's death. Pushing an object creates one userdata and its table entries; the
 * object's death removes the entries and empties the userdata, so that later script calls raise an
 * error. Stored functions have ids of their own, and the handler registry maps an object and a
 * kind to such an id. Tests that need an object to die call drain() or release it from the script,
 * since a new object is first held by a pool.
 */
#include <string>

#include "bolt/foundation/Log.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

using script_test::ScriptTest;
using ObjectReferencesTest = ScriptTest;
using HT = ScriptHandlerMgr::HandlerType;

// Counts the entries of a table kept in the Lua registry and leaves the stack as it found it. The
// key must name an existing table, because lua_next cannot walk anything else.
int tableSize(lua_State* L, const char* registryKey) {
    lua_pushstring(L, registryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++count;
        // Drops the value but keeps the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
    // The last lua_next has already taken the key away, so the table alone is left to drop.
    lua_pop(L, 1);
    return count;
}

TEST_F(ObjectReferencesTest, SameObjectSameUserdataAsMostDerivedClass) {
    Node* node = Node::create();
    stack->pushRefObject(node, "bt.Node");
    int entries = tableSize(L, TOLUA_REFID_PTR_MAPPING);
    // The object's native id doubles as its key in the reference tables.
    EXPECT_EQ(node->_luaID, static_cast<int>(node->_ID));
    // Asking for a base class must find the existing userdata: the two values are identical, the
    // table does not grow and the type stays bt.Node.
    stack->pushRefObject(node, "bt.Ref");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(tableSize(L, TOLUA_REFID_PTR_MAPPING), entries);
    EXPECT_STREQ(tolua_typename(L, -1), "bt.Node");
    lua_settop(L, 0);

    Layer* layer = Layer::create();
    stack->pushRefObject(layer, "bt.Node");
    EXPECT_STREQ(tolua_typename(L, -1), "bt.Layer");
    lua_settop(L, 0);

    stack->pushRefObject(nullptr, "bt.Node");
    EXPECT_TRUE(lua_isnil(L, -1));
    int handle = 0;
    EXPECT_EQ(toluafix_push_object(L, 1, &handle, nullptr, "bt.Node"), -1);
    EXPECT_EQ(toluafix_push_object(L, 1, nullptr, layer, "bt.Node"), -1);
    // A refused push still puts one value on the stack, so the nil from above and the two refusals
    // make three.
    EXPECT_EQ(lua_gettop(L), 3);
}

TEST_F(ObjectReferencesTest, DeadObjectLeavesEmptyUserdataWithoutFields) {
    run("n = bt.Node:create(); n:retain(); n.custom = 5; n:setTag(3); tagBefore = n:getTag()");
    drain();  // the script's retain alone keeps it
    EXPECT_EQ(number("tagBefore"), 3);
    int entries = tableSize(L, TOLUA_REFID_PTR_MAPPING);
    int roots = tableSize(L, TOLUA_VALUE_ROOT);
    // The last reference goes here, while the script variable n still holds the userdata. Each of
    // the three tables must lose exactly one entry.
    run("n:release()");
    EXPECT_EQ(tableSize(L, TOLUA_REFID_PTR_MAPPING), entries - 1);
    EXPECT_EQ(tableSize(L, TOLUA_REFID_TYPE_MAPPING), entries - 1);
    EXPECT_EQ(tableSize(L, TOLUA_VALUE_ROOT), roots - 1);
    // The userdata outlives its object as an empty shell: a method call raises an error, the
    // custom field reads nil and type() still answers userdata.
    run("ok, err = pcall(n.getTag, n); custom = n.custom; still = type(n)");
    EXPECT_NE(text("err").find("bt.Node:getTag: the bt.Node it is called on was already released"), std::string::npos)
        << text("err");
    EXPECT_EQ(text("custom"), "<nil>");
    EXPECT_EQ(text("still"), "userdata");
}

// What an object costs the interpreter once a script holds it (its userdata and its entries in
// the reference tables): a few hundred bytes, with room over what it is, 230 on a 64-bit build.
TEST_F(ObjectReferencesTest, PushedObjectsCostTheInterpreterLittle) {
    constexpr int kObjects = 1000;
    // The table is filled with false beforehand so that its growth falls before the first
    // measurement. The parent is there to keep the nodes alive once they are added.
    run("held = {} for i = 1, 1000 do held[i] = false end parent = bt.Node:create() parent:retain()");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the remaining bytes, so 300 and 12 make
    // 300 * 1024 + 12 = 307212 bytes.
    const double before = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
    run("for i = 1, 1000 do local n = bt.Node:create() parent:addChild(n) held[i] = n end");
    lua_gc(L, LUA_GCCOLLECT, 0);
    const double after = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
    EXPECT_LT((after - before) / kObjects, 400.0);
    run("parent:removeAllChildren() parent:release() held = nil");
}

TEST_F(ObjectReferencesTest, ForgetAnswersWhatItFound) {
    // The answer is -1 for the id 0, -2 for an id that has no entry and 0 when the object was
    // found and removed.
    EXPECT_EQ(toluafix_forget_object(L, 0), -1);
    EXPECT_EQ(toluafix_forget_object(L, 987654), -2);
    Node* node = Node::create();
    stack->pushRefObject(node, "bt.Node");
    lua_settop(L, 0);
    EXPECT_EQ(toluafix_forget_object(L, node->_luaID), 0);
    // After a successful removal the same id is as unknown as one never used.
    EXPECT_EQ(toluafix_forget_object(L, node->_luaID), -2);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Reference tables that disagree with the object are an error on standard error; the object is
// left as it is.
TEST_F(ObjectReferencesTest, ForgetReportsBrokenReferencesAsErrors) {
    struct Case {
        const char* name;
        // Damages one part of the references of the object whose userdata lies at index 1. It may
        // leave values above that index.
        void (*breakReferences)(lua_State* L, int handle);
        const char* error;
    };
    const Case cases[] = {
        {"no type",
         [](lua_State* L, int handle) {
             // Removes the class name for this one id while the pointer entry stays, so the two
             // tables no longer agree.
             lua_pushstring(L, TOLUA_REFID_TYPE_MAPPING);
             lua_rawget(L, LUA_REGISTRYINDEX);
             lua_pushnil(L);
             lua_rawseti(L, -2, handle);
         },
         "error: remove BTObject with NULL type, refid: "},
        {"no pointer", [](lua_State* L, int) { *static_cast<void**>(lua_touserdata(L, 1)) = nullptr; },
         "error: remove BTObject with NULL userdata, refid: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        stack->pushRefObject(node, "bt.Node");  // the userdata stays at 1
        c.breakReferences(L, node->_luaID);
        // Cuts off what the damaging step left behind, so the height check below sees the userdata
        // alone.
        lua_settop(L, 1);
        LogCapture log;
        EXPECT_EQ(toluafix_forget_object(L, node->_luaID), -1);
        // The report must open the log and name the very id that was asked for.
        EXPECT_EQ(log.text().rfind(c.error + std::to_string(node->_luaID) + ", ptr: ", 0), 0u) << log.text();
        EXPECT_EQ(lua_gettop(L), 1);
        // Nothing is to reach the node through its userdata once it is gone.
        *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
        lua_settop(L, 0);
    }
}

TEST_F(ObjectReferencesTest, ObjectPushedInAnEarlierInterpreterIsEmptiedInTheNewOne) {
    Node* node = Node::create();
    // This reference keeps the node alive across the change of interpreter, so the same object can
    // be pushed into both.
    node->retain();
    stack->pushRefObject(node, "bt.Node");
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);  // closes the first interpreter
    // The fixture's engine, stack and L belonged to the closed interpreter. All three have to be
    // replaced before anything uses them, and the new state needs its bindings opened again.
    engine = LuaEngine::getInstance();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    stack = engine->getLuaStack();
    L = stack->getLuaState();
    script_test::openTestBindings(L);

    // The node was pushed before, but into tables that are gone. This push has to enter it in the
    // new ones, or its death would not reach the new userdata and the call below would touch a
    // dead object.
    stack->pushRefObject(node, "bt.Node");
    lua_setglobal(L, "n");
    node->release();
    drain();
    run("ok, err = pcall(n.getTag, n)");
    EXPECT_NE(text("err").find("bt.Node:getTag: the bt.Node it is called on was already released"), std::string::npos)
        << text("err");
}

TEST_F(ObjectReferencesTest, StoredFunctionsGetFreshIds) {
    lua_pushnumber(L, 1);
    // Something that is not a function gets no id, and 0 says so.
    EXPECT_EQ(toluafix_store_function(L, -1, 0), 0);
    run("f = function() return 1 end");
    lua_getglobal(L, "f");
    int a = toluafix_store_function(L, -1, 0);
    // Storing the same function again gives a second id, which has to be released separately.
    int b = toluafix_store_function(L, -1, 0);
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(lua_gettop(L), 2);
    toluafix_release_function(L, a);
    // A repeated release must have no effect on others: a now pushes nil, while b still pushes the
    // function.
    toluafix_release_function(L, a);
    toluafix_push_function(L, a);
    EXPECT_TRUE(lua_isnil(L, -1));
    toluafix_push_function(L, b);
    EXPECT_TRUE(lua_isfunction(L, -1));
    // From the bottom the stack holds the number, f, the nil for a and the function for b. The
    // checks below address these by position.
    EXPECT_EQ(lua_gettop(L), 4);

    tolua_Error err;
    EXPECT_TRUE(toluafix_check_function(L, 4, "LUA_FUNCTION", 0, &err));
    EXPECT_TRUE(toluafix_check_function(L, -1, "LUA_FUNCTION", 0, &err));
    // Index 5 lies past the top, so there is no function to find, and the error record must name
    // that index.
    EXPECT_FALSE(toluafix_check_function(L, 5, "LUA_FUNCTION", 0, &err));
    EXPECT_EQ(err.index, 5);
    EXPECT_STREQ(err.type, "[not function]");
    EXPECT_FALSE(toluafix_check_function(L, 1, "LUA_FUNCTION", 0, &err));
}

TEST_F(ObjectReferencesTest, RegistryReplacesAndReleasesIds) {
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    Node* node = Node::create();
    run("f = function() return 1 end; g = function() return 2 end");
    lua_getglobal(L, "f");
    int first = toluafix_store_function(L, -1, 0);
    lua_getglobal(L, "g");
    int second = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);

    mgr->registerScriptHandler(node, first, HT::NodeLifecycle);
    // A second handler of the same kind replaces the first and releases its id.
    mgr->registerScriptHandler(node, second, HT::NodeLifecycle);
    EXPECT_EQ(mgr->findObjectHandler(node, HT::NodeLifecycle), second);
    // pushHandlerFunction answers false once an id has no function, which makes it the proof of
    // release here and below.
    EXPECT_FALSE(stack->pushHandlerFunction(first));
    // A null object or a kind without a handler answers 0, the value that also stands for no
    // stored function.
    EXPECT_EQ(mgr->findObjectHandler(nullptr, HT::NodeLifecycle), 0);
    EXPECT_EQ(mgr->findObjectHandler(node, HT::LayerTouches), 0);

    mgr->unregisterScriptHandler(node, HT::NodeLifecycle);
    EXPECT_EQ(mgr->findObjectHandler(node, HT::NodeLifecycle), 0);
    EXPECT_FALSE(stack->pushHandlerFunction(second));
    ASSERT_EQ(mgr->handlers().count(node), 1u);  // the emptied list stays
    mgr->removeObjectAllHandlers(node);
    EXPECT_EQ(mgr->handlers().count(node), 0u);
}

TEST_F(ObjectReferencesTest, CustomKindsNeverCollideWithBuiltInKinds) {
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    Node* node = Node::create();
    // The ids 101 to 105 are plain numbers with no function stored for them, since this test looks
    // only at the kinds. The first custom kind of an object is 10000 and the next 10001; once both
    // are unregistered, numbering starts at 10000 again.
    EXPECT_EQ(mgr->registerCustomHandler(node, 101), HT(10000));
    EXPECT_EQ(mgr->registerCustomHandler(node, 102), HT(10001));
    mgr->unregisterScriptHandler(node, HT(10000));
    mgr->unregisterScriptHandler(node, HT(10001));
    EXPECT_EQ(mgr->registerCustomHandler(node, 103), HT(10000));

    Node* other = Node::create();
    mgr->registerScriptHandler(other, 104, HT::NodeLifecycle);
    // Numbering is separate for each object, and the built-in handler already on this one does not
    // shift it.
    EXPECT_EQ(mgr->registerCustomHandler(other, 105), HT(10000));
    EXPECT_EQ(mgr->findObjectHandler(other, HT::NodeLifecycle), 104);
    EXPECT_EQ(mgr->findObjectHandler(other, HT::MenuItemActivated), 0);
    mgr->removeObjectAllHandlers(node);
    mgr->removeObjectAllHandlers(other);
}

TEST_F(ObjectReferencesTest, ScriptTableBindsHandlersThatDieWithTheObject) {
    run("calls = 0; n = bt.Node:create(); n:retain(); mgr = ScriptHandlerMgr:getInstance();"
        "mgr:registerScriptHandler(n, function() calls = calls + 1 end, 0)");
    drain();
    lua_getglobal(L, "n");
    // Takes the native address out of the userdata, because the registry finds handlers by object
    // address.
    auto* node = static_cast<Node*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    int id = ScriptHandlerMgr::getInstance()->findObjectHandler(node, HT::NodeLifecycle);
    ASSERT_GT(id, 0);
    EXPECT_EQ(stack->callHandler(id, 0), 0);
    EXPECT_EQ(number("calls"), 1);

    run("n:release()");
    // The node is gone by now; its address serves as a lookup key and must not be dereferenced.
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->handlers().count(node), 0u);
    EXPECT_FALSE(stack->pushHandlerFunction(id));

    struct Case {
        const char* code;
        const char* message;
    };
    // Each call is wrong in one way: a number in place of the function, an argument too many, a
    // table in place of the object, no argument at all, or an argument where none is taken. The
    // error has to name the method concerned.
    const Case cases[] = {
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(bt.Node:create(), 5, 0)",
         "registerScriptHandler"},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(bt.Node:create(), print, 0, 1)",
         "registerScriptHandler"},
        {"ScriptHandlerMgr:getInstance():unregisterScriptHandler({}, 0)", "unregisterScriptHandler"},
        {"ScriptHandlerMgr:getInstance():removeObjectAllHandlers()", "removeObjectAllHandlers"},
        {"ScriptHandlerMgr.getInstance(5)", "getInstance"},
    };
    for (const Case& c : cases) {
        run(std::string("ok, err = pcall(function() ") + c.code + " end)");
        EXPECT_NE(text("err").find(std::string("error in function '") + c.message + "'"), std::string::npos)
            << c.code << " -> " << text("err");
    }
}

TEST_F(ObjectReferencesTest, CallFuncClonesWithItsOwnIdForTheSameFunction) {
    auto* bare = LuaCallFunc::create(nullptr);
    ASSERT_NE(bare, nullptr);
    // Without a function there is nothing to give the clone, so the answer is null.
    EXPECT_EQ(bare->clone(), nullptr);

    // Each run stores the tag of the target it was given, so two entries of 7 show that both the
    // original and its clone called the function with the right node.
    run("hits = {}; action = bt.CallFunc:create(function(target) hits[#hits + 1] = target and "
        "target:getTag() end);"
        "copy = action:clone(); target = bt.Node:create():setTag(7); action:execute(target); "
        "copy:execute(target)");
    run("h1, h2, n = hits[1], hits[2], #hits");
    EXPECT_EQ(number("n"), 2);
    EXPECT_EQ(number("h1"), 7);
    EXPECT_EQ(number("h2"), 7);

    lua_getglobal(L, "action");
    void* action = tolua_tousertype(L, -1, nullptr);
    lua_getglobal(L, "copy");
    void* copy = tolua_tousertype(L, -1, nullptr);
    lua_settop(L, 0);
    int actionId = ScriptHandlerMgr::getInstance()->findObjectHandler(action, HT::CallFuncRun);
    int copyId = ScriptHandlerMgr::getInstance()->findObjectHandler(copy, HT::CallFuncRun);
    EXPECT_GT(actionId, 0);
    EXPECT_GT(copyId, 0);
    // Separate ids let either action die without taking the other's function with it.
    EXPECT_NE(actionId, copyId);

    // A copy made natively never met the scripts; its id still goes when it dies.
    auto* nativeCopy = static_cast<LuaCallFunc*>(action)->clone();
    ASSERT_NE(nativeCopy, nullptr);
    int nativeId = ScriptHandlerMgr::getInstance()->findObjectHandler(nativeCopy, HT::CallFuncRun);
    EXPECT_GT(nativeId, 0);
    // The pool alone holds nativeCopy, so it is destroyed here and the pointer must not be used
    // afterwards.
    drain();
    EXPECT_FALSE(stack->pushHandlerFunction(nativeId));
}

}  // namespace
}  // namespace bolt
