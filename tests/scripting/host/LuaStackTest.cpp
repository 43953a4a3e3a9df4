/*
 * Exercises the Lua stack wrapper from native code: calls and their results, handler ids, module
 * loading, cipher settings, logging, script errors and nested script values. Several tests put a
 * marker value below the arguments and check the stack height afterwards, because a call must
 * consume its function and arguments and nothing else. Handler tests store a function to get an
 * integer id, clear the stack and then call through that id. Scripts hand their findings back to
 * the native checks through globals.
 */
#include <stdexcept>
#include <string>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/LuaValueBoxes.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

using script_test::ScriptTest;
using LuaStackTest = ScriptTest;

TEST_F(LuaStackTest, FunctionResultsBecomeInts) {
    struct Case {
        const char* code;
        int expected;
    };
    // Fractions are cut toward zero, booleans count as 1 or 0, numeric strings are converted and
    // values without a number give 0. 2^31 + 5 is 2147483653, which does not fit an int and wraps
    // by 2^32 to -2147483643, while 1e300 and NaN give 0.
    const Case cases[] = {{"return 2.9", 2},   {"return -2.9", -2}, {"return true", 1},
                          {"return false", 0}, {"return '7'", 7},   {"return {}", 0},
                          {"return nil", 0},   {"return 'x'", 0},   {"return 2^31 + 5", -2147483643},
                          {"return 1e300", 0}, {"return 0/0", 0}};
    for (const Case& c : cases) {
        lua_pushliteral(L, "below");
        ASSERT_EQ(luaL_loadstring(L, c.code), 0);
        EXPECT_EQ(stack->callFunctionOnTop(0), c.expected) << c.code;
        EXPECT_EQ(lua_gettop(L), 1) << c.code;
        lua_settop(L, 0);
    }
}

TEST_F(LuaStackTest, NonFunctionUnderArgumentsIsRemovedWithThem) {
    lua_pushliteral(L, "below");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    // With two arguments the function is expected third from the top, where the number 1 lies. The
    // call answers 0 and removes all three numbers, so the string alone remains.
    EXPECT_EQ(stack->callFunctionOnTop(2), 0);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaStackTest, ScriptErrorReachesScriptHandlerAndLogWithTraceback) {
    run("seen = nil; function __G__ERROR_TRACKBACK__(msg) seen = msg end");
    LogCapture log;
    lua_pushliteral(L, "below");
    EXPECT_EQ(stack->runString("local function inner() error('boom') end\ninner()"), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_NE(text("seen").find("boom"), std::string::npos);
    // One report, on standard error as an error: the message, then the traceback.
    const std::string reported = log.text();
    // rfind with position 0 can match at the start alone, which makes this a prefix test. A chunk
    // loaded from a string is named after its own text, hence the quoted source in the message.
    EXPECT_EQ(reported.rfind("error: [string \"local function inner()", 0), 0u) << reported;
    // Searching from position 1 skips the leading prefix; another hit would mean the error was
    // reported twice.
    EXPECT_EQ(reported.find("error: ", 1), std::string::npos) << reported;
    const std::size_t traceback = reported.find(":1: boom\nstack traceback:");
    ASSERT_NE(traceback, std::string::npos) << reported;
    // The search starts at the traceback because the chunk name earlier in the report also
    // contains the word inner.
    EXPECT_NE(reported.find("inner", traceback), std::string::npos) << reported;
}

TEST_F(LuaStackTest, ErrorWithoutScriptHandlerIsStillLogged) {
    LogCapture log;
    EXPECT_EQ(stack->runString("error('nobody listens')"), 0);
    EXPECT_TRUE(log.contains("nobody listens"));
    // Text that does not compile runs nothing and returns 0.
    EXPECT_EQ(stack->runString("this is not lua"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, CallHandlerKeepsWhatLiesBelowItsArguments) {
    run("got = nil; f = function(a, b) got = a .. b; return 5 end");
    lua_getglobal(L, "f");
    int id = toluafix_store_function(L, -1, 0);
    // The stored id keeps the function reachable, so the stack can be emptied before the call.
    lua_settop(L, 0);
    ASSERT_GT(id, 0);

    lua_pushliteral(L, "binding's own value");
    lua_pushliteral(L, "a");
    lua_pushliteral(L, "b");
    EXPECT_EQ(stack->callHandler(id, 2), 5);
    EXPECT_EQ(text("got"), "ab");
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "binding's own value");

    // An id without a function calls nothing and drops only its arguments.
    lua_pushliteral(L, "arg");
    // Ids are handed out in rising order, so one this much higher belongs to no function here.
    EXPECT_EQ(stack->callHandler(id + 1000, 1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaStackTest, CollectResultsAppendsLastResultFirst) {
    run("f = function() return true, 2, 'x' end; g = function() error('bad') end");
    lua_getglobal(L, "f");
    int f = toluafix_store_function(L, -1, 0);
    lua_getglobal(L, "g");
    int g = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);

    __Array* results = __Array::create();
    // The return value tells success and is not a count of results. The function returns true, 2,
    // 'x' with 'x' topmost on the stack, and the array holds them in reverse: 'x', 2, true.
    EXPECT_EQ(stack->callHandlerCollectResults(f, 0, 3, results), 1);
    ASSERT_EQ(results->count(), 3);
    auto* s = dynamic_cast<__String*>(results->objectAtIndex(0));
    auto* d = dynamic_cast<__Double*>(results->objectAtIndex(1));
    auto* b = dynamic_cast<__Bool*>(results->objectAtIndex(2));
    ASSERT_TRUE(s && d && b);
    EXPECT_EQ(s->getCString(), std::string("x"));
    EXPECT_EQ(d->getValue(), 2.0);
    EXPECT_TRUE(b->getValue());
    EXPECT_EQ(lua_gettop(L), 0);

    // Objects come back as themselves; other userdata and values with no native form are skipped.
    Node* node = Node::create();
    stack->pushRefObject(node, "bt.Node");
    lua_setglobal(L, "node");
    // io.stdout is a userdata that is no engine object, so being a userdata is not enough to be
    // collected. Of the four results the node alone reaches the array.
    run("h = function() return node, io.stdout, {}, nil end");
    lua_getglobal(L, "h");
    int h = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);
    __Array* objects = __Array::create();
    EXPECT_EQ(stack->callHandlerCollectResults(h, 0, 4, objects), 1);
    ASSERT_EQ(objects->count(), 1);
    EXPECT_EQ(objects->objectAtIndex(0), node);

    // A failed call, a missing function and no wanted results all answer failure.
    EXPECT_EQ(stack->callHandlerCollectResults(g, 0, 1, results), 0);
    EXPECT_EQ(stack->callHandlerCollectResults(999999, 0, 1, results), 0);
    EXPECT_EQ(stack->callHandlerCollectResults(f, 0, 0, results), 0);
    // The refused calls must leave the three values of the first call untouched.
    EXPECT_EQ(results->count(), 3);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, CallWithResultsHandsResultsToCallback) {
    run("f = function(a, b) return a + b, a * b end");
    lua_getglobal(L, "f");
    int f = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);

    lua_pushliteral(L, "below");
    lua_pushnumber(L, 3);
    lua_pushnumber(L, 4);
    double sum = 0, product = 0;
    // The callback finds its results on top of the stack in their usual order: for 3 and 4 the sum
    // 7 is at -2 and the product 12 at -1. It pops them itself, so the marker string is all that
    // remains afterwards.
    EXPECT_EQ(stack->callHandlerWithResults(f, 2, 2,
                                            [&](lua_State* state, int count) {
                                                EXPECT_EQ(count, 2);
                                                sum = lua_tonumber(state, -2);
                                                product = lua_tonumber(state, -1);
                                                lua_pop(state, 2);
                                            }),
              1);
    EXPECT_EQ(sum, 7);
    EXPECT_EQ(product, 12);
    EXPECT_EQ(lua_gettop(L), 1);

    bool called = false;
    // For an unknown id the callback must not run at all, since there are no results for it to
    // read.
    EXPECT_EQ(stack->callHandlerWithResults(424242, 0, 1, [&](lua_State*, int) { called = true; }), 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaStackTest, DuplicateHandlerGivesNewIdForSameFunction) {
    run("f = function() return 9 end");
    lua_getglobal(L, "f");
    int id = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);
    int copy = engine->duplicateScriptHandler(id);
    EXPECT_GT(copy, id);
    EXPECT_EQ(lua_gettop(L), 0);
    // Both ids stand for the same function, but each holds it separately, so releasing the first
    // must leave the copy callable.
    stack->releaseScriptHandler(id);
    EXPECT_EQ(stack->callHandler(copy, 0), 9);
    // The released id names no function any more, so there is nothing to duplicate and the answer
    // is -1.
    EXPECT_EQ(engine->duplicateScriptHandler(id), -1);
}

TEST_F(LuaStackTest, ReloadModuleRunsItAgain) {
    // The preloaded module raises the counter each time its body runs, so loads tells how often
    // that happened.
    run("loads = 0; package.preload['a.b'] = function() loads = loads + 1; return loads end; require 'a.b'");
    EXPECT_EQ(number("loads"), 1);
    // An empty or null name answers 1 and runs nothing, which the unchanged counter confirms.
    EXPECT_EQ(stack->reloadModule(""), 1);
    EXPECT_EQ(stack->reloadModule(nullptr), 1);
    EXPECT_EQ(number("loads"), 1);
    // A plain second require would answer from package.loaded without running the body. The
    // counter reaches 2 only if the module is really loaded afresh.
    stack->reloadModule("a.b");
    EXPECT_EQ(number("loads"), 2);
}

TEST_F(LuaStackTest, PackageLoaderGoesSecondAndSearchPathAppends) {
    run("f1, f2, f3, f4 = function() end, function() end, function() end, function() end;"
        "package.loaders = {f1, f2, f3, f4}; package.path = './?.lua'");
    // A null loader must leave the table alone: the four entries grow to five after both calls,
    // not to six.
    stack->installPackageLoader(nullptr);
    stack->installPackageLoader([](lua_State*) { return 0; });
    // The new loader takes position 2, so f1 keeps its place and f2 to f4 each move up by one.
    run("ok = #package.loaders == 5 and package.loaders[1] == f1 and type(package.loaders[2]) == 'function' "
        "and "
        "package.loaders[3] == f2 and package.loaders[4] == f3 and package.loaders[5] == f4");
    lua_getglobal(L, "ok");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);

    stack->appendScriptSearchPath("src");
    run("p = package.path");
    EXPECT_EQ(text("p"), "./?.lua;src/?.lua");
}

TEST_F(LuaStackTest, CipherNeedsKeyAndSignature) {
    const unsigned char key[] = "key";
    const unsigned char sig[] = "sig";
    stack->setScriptCipher(key, 3, sig, 3);
    EXPECT_TRUE(stack->isCipherEnabled());
    // A key length of 0 counts as no key. It switches the cipher off and also drops the key and
    // signature set just before.
    stack->setScriptCipher(key, 0, sig, 3);
    EXPECT_FALSE(stack->isCipherEnabled());
    EXPECT_EQ(stack->cipherKey(), nullptr);
    EXPECT_EQ(stack->signature(), nullptr);
    // A null signature counts as none, whatever length comes with it.
    stack->setScriptCipher(key, 3, nullptr, 3);
    EXPECT_FALSE(stack->isCipherEnabled());

    // The shipped key and signature are the defaults of the configuration settings.
    stack->setScriptCipherFromConfiguration();
    ASSERT_TRUE(stack->isCipherEnabled());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stack->cipherKey()), stack->cipherKeyLength()),
              "trumovasal");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stack->signature()), stack->signatureLength()),
              "mirbolt");
    stack->clearScriptCipher();
    EXPECT_FALSE(stack->isCipherEnabled());
}

TEST_F(LuaStackTest, PrintIsSilentAndReleasePrintLogs) {
    LogCapture log;
    run("print(nil, 1, false)");
    EXPECT_FALSE(log.contains("nil"));
    run("release_print(nil, 1, false, {}, print)");
    // Values are joined by tabs. Tables and functions appear as their type name without an
    // address, which keeps the expected text fixed.
    EXPECT_TRUE(log.contains("[LUA-print] nil\t1\tfalse\ttable\tfunction"));
}

int assertingFunction(lua_State* L) {
    // A plain C function cannot reach the fixture's members, so it finds the wrapper through the
    // state it is given.
    LuaStack* stack = LuaStack::fromState(L);
    stack->reportScriptAssert(lua_tostring(L, 1));
    return 0;
}

TEST_F(LuaStackTest, ReportScriptAssertRaisesOnlyInsideACall) {
    // With no call running there is no script in which to raise an error, so the answer is false
    // and control returns here.
    EXPECT_FALSE(stack->reportScriptAssert("outside"));
    lua_register(L, "nativeAssert", assertingFunction);
    run("function __G__ERROR_TRACKBACK__(msg) seen = msg end");
    EXPECT_EQ(stack->runString("nativeAssert('cond'); after = true"), 0);
    EXPECT_NE(text("seen").find("ASSERT FAILED ON LUA EXECUTE: cond"), std::string::npos);
    // The assignment after the failed assert was never reached, which shows that the error ended
    // the chunk.
    EXPECT_EQ(text("after"), "<nil>");
    // The depth must return to 0 even though the call was left through an error; otherwise a later
    // assert outside a call would be taken for one inside.
    EXPECT_EQ(stack->callDepth(), 0);
}

int throwingFunction(lua_State* L) {
    // The exception is thrown inside the guard, which turns it into a Lua error. pcall then
    // receives its message, and the exception does not travel through the interpreter's own
    // frames.
    return luaCatchException(L, []() -> int { throw std::runtime_error("engine failure"); });
}

TEST_F(LuaStackTest, NativeExceptionBecomesScriptError) {
    lua_register(L, "throwing", throwingFunction);
    run("ok, message = pcall(throwing)");
    EXPECT_EQ(text("message").find("engine failure") != std::string::npos, true) << text("message");
    // The interpreter goes on working.
    EXPECT_EQ(stack->runString("return 3"), 3);
}

TEST_F(LuaStackTest, ScriptValuesCopyDeeplyAndPushAsTables) {
    Node* node = Node::create();
    LuaScriptValueMap inner{{"n", LuaScriptValue::fromInt(4)}};
    LuaScriptValueList list{LuaScriptValue::fromString("a"), LuaScriptValue::fromMap(inner),
                            LuaScriptValue::fromObject(node, "bt.Node")};
    LuaScriptValueMap map{{"list", LuaScriptValue::fromList(list)},
                          {"f", LuaScriptValue::fromFloat(1.5f)},
                          {"b", LuaScriptValue::fromBoolean(true)},
                          {"s", LuaScriptValue::fromString(nullptr)}};
    EXPECT_EQ(node->getReferenceCount(), 3u);  // the list and the map's copy of it
    LuaScriptValue value = LuaScriptValue::fromMap(map);
    LuaScriptValue copy = value;
    const LuaScriptValue& self = copy;
    // Assigning a value to itself must keep its contents; an assignment that released the old
    // contents first would lose the node.
    copy = self;
    map.clear();
    list.clear();
    // Clearing the list and the map gave back two references, while value and copy each hold one
    // of their own. With the node's own reference that is 1 + 2 = 3, so the copies do not share
    // storage with their source.
    EXPECT_EQ(node->getReferenceCount(), 3u);

    stack->pushScriptValue(copy);
    lua_setglobal(L, "v");
    // Lists become tables indexed from 1, and the string made from a null pointer arrives as ''.
    // Calling getTag on the third element shows that the object arrived as a usable node.
    run("ok = v.list[1] == 'a' and v.list[2].n == 4 and v.list[3]:getTag() == -1 and v.f == 1.5 and v.b == "
        "true "
        "and v.s == ''");
    lua_getglobal(L, "ok");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

}  // namespace
}  // namespace bolt
