/*
 * Exercises the bridge through which Lua scripts call static methods of native classes and native
 * code calls script functions back. The fixture registers a simulated class whose methods write
 * into a record that the test reads afterwards. Calls start in Lua, either as whole scripts or
 * through the call helper, which turns both results into text. Script functions cross as integer
 * ids with a retain count, and many tests follow an id from retain to its last release. Since the
 * bridge works on the Lua stack, the tests also check its height and empty it between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"
#include "sim/NativeClasses.h"
#include "tests/scripting/support/ScriptTestSupport.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace bolt {
namespace bridge_test {

using sim::NativeClasses;
using sim::NativeDictionary;
using sim::NativeValue;

// The scripts spell this name out in their text, so the two must change together.
constexpr const char* kClass = "BridgeTestClass";

// What the test class saw, and the call-back it keeps; the methods are captureless-friendly statics.
struct Received {
    NativeDictionary arguments;
    // Only some methods count their calls, so a test has to know which of its methods add to this.
    int calls = 0;
    int laterCallbackId = 0;
    std::thread::id callbackThread;
    // The start value is one no test expects, so a call-back that never ran cannot pass for one
    // that answered.
    int callbackResult = -99;
};
// The native methods capture nothing and find the record of the running test through this pointer,
// so it must be set before any of them is called.
Received* received = nullptr;

// The script's view of one "callStaticMethod" call: both results as Lua would print them.
struct CallResult {
    std::string ok;
    std::string value;
};

class LuaObjcBridgeTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        received = &record;
        ScriptTest::SetUp();
        ASSERT_NE(L, nullptr);
        // Another test may have pointed the bridge at an interpreter of its own.
        LuaObjcBridge::openScriptTable(L);
        // Tests compare absolute stack heights, so each must begin with an empty stack.
        lua_settop(L, 0);
        registerTestClass();
    }
    void TearDown() override {
        // The class goes first: its methods write through the pointer that is cleared two lines
        // below.
        NativeClasses::unregisterClass(kClass);
        lua_settop(L, 0);
        received = nullptr;
        ScriptTest::TearDown();
    }

    static void registerTestClass() {
        auto cls = NativeClasses::registerClass(kClass);
        cls->addMethod("echo:", [](const NativeDictionary& args) {
            // The copy lets C++ check the types that arrived, while the returned dictionary shows
            // the script what comes back.
            received->arguments = args;
            received->calls++;
            return NativeValue::fromDictionary(args);
        });
        cls->addMethod("version", [] { return std::string("1.2.3"); });
        cls->addMethod("count", [] { return 3; });
        cls->addMethod("isReady", [] { return true; });
        cls->addMethod("isBusy", [] { return false; });
        cls->addMethod("ratio", [] { return 0.25f; });
        cls->addMethod("precise", [] { return 0.5; });
        cls->addMethod("nothing", [] { received->calls++; });
        cls->addMethod("nothingWith:", [](const NativeDictionary&) { received->calls++; });
        // A C++ bool as its own type code, which the bridge does not read.
        cls->addMethod("cxxBool", sim::NativeSignature{"B", {}}, [](const std::vector<NativeValue>&) {
            received->calls++;
            return NativeValue::fromBool(true);
        });
        cls->addMethod(
            "fail", []() -> int { throw sim::NativeException("NSRangeException", "index 3 beyond bounds"); });
        // The bridge hands over a dictionary for a table argument, so a call with a table cannot
        // fill this int and ends in an exception.
        cls->addMethod("needsInt:", [](int n) { return n; });
        cls->addMethod("info", [] {
            // One value of each kind the bridge may meet, nested containers and an empty value
            // included.
            return NativeValue::fromDictionary({
                {"name", NativeValue::fromString("bolt")},
                {"count", NativeValue::fromInt(3)},
                {"ratio", NativeValue::fromDouble(0.5)},
                {"ok", NativeValue::fromBool(true)},
                {"big", NativeValue::fromLongLong(123456789012LL)},
                {"inner", NativeValue::fromDictionary({{"x", NativeValue::fromFloat(1.5f)}})},
                {"list", NativeValue::fromArray({NativeValue::fromInt(1), NativeValue::fromInt(2)})},
                {"missing", NativeValue()},
            });
        });
        cls->addMethod("later:", [](const NativeDictionary& args) {
            // Without a call-back in the arguments the id is 0, the value the bridge uses for no
            // function.
            received->laterCallbackId = args.count("funCallback") ? args.at("funCallback").intValue() : 0;
            const int id = received->laterCallbackId;
            // The work finishes on another thread, which hands the answer to the main thread.
            std::thread([id] {
                // The join below waits only until this task is queued. The task itself runs when
                // the scheduler runs its next frame.
                Director::getInstance()->getScheduler()->queueMainThreadTask([id] {
                    received->callbackThread = std::this_thread::get_id();
                    LuaScriptValueMap results;
                    results["msg"] = LuaScriptValue::fromString("0 token");
                    results["count"] = LuaScriptValue::fromInt(2);
                    // The last argument lets the id go after the call; the result is what the
                    // script function returned.
                    received->callbackResult = LuaObjcBridge::callFunctionWithResults(id, results, true);
                });
            }).join();
        });
    }

    // Calls the bridge with a Lua argument list and gives back both results as text.
    CallResult call(const std::string& arguments) {
        // The conversion to text happens in Lua, so nil and booleans can be compared as strings. A
        // table is reduced to the word, since its printed address differs from run to run.
        const std::string code = "local ok, v = LuaObjcBridge.callStaticMethod(" + arguments +
                                 ") return tostring(ok), type(v) == 'table' and 'table' or tostring(v)";
        CallResult result;
        if (luaL_dostring(L, code.c_str()) != 0) {
            // A script error lands in the first result with a prefix, so it can never be taken for
            // true or false.
            result.ok = std::string("error: ") + lua_tostring(L, -1);
        } else {
            result.ok = lua_tostring(L, -2);
            result.value = lua_tostring(L, -1);
        }
        // Emptied only after both strings are copied, because Lua owns their text and may free it
        // once they leave the stack.
        lua_settop(L, 0);
        return result;
    }

    Received record;
};

TEST_F(LuaObjcBridgeTest, FailuresComeBackAsCodesNeverAsScriptErrors) {
    struct Case {
        const char* arguments;
        const char* code;
    };
    // -1 stands for a wrong number or type of arguments, where exactly three are wanted. -2 is an
    // unknown class, -3 a malformed method name such as one with a space, -5 a well-formed name
    // the class does not have, and -4 an exception during the call.
    const Case cases[] = {
        {"'BridgeTestClass', 'count'", "-1"},
        {"'BridgeTestClass', 'count', nil, 4", "-1"},
        {"", "-1"},
        {"{}, 'count', nil", "-1"},
        {"'BridgeTestClass', true, nil", "-1"},
        {"'NoSuchClass', 'count', nil", "-2"},
        {"12, 'count', nil", "-2"},  // a number counts as a name, and names no class
        {"'BridgeTestClass\\0junk', 'count', nil", "-2"},
        {"'BridgeTestClass', '', nil", "-3"},
        {"'BridgeTestClass', 'no such', {}", "-3"},
        {"'BridgeTestClass', 'missing', nil", "-5"},
        {"'BridgeTestClass', 'count', {}", "-5"},  // a table asks for "count:", which is not there
        {"'BridgeTestClass', 'echo', nil", "-5"},  // and no table asks for "echo"
        {"'BridgeTestClass', 'fail', nil", "-4"},
        {"'BridgeTestClass', 'needsInt', {}", "-4"},  // a dictionary where the method takes an int
    };
    for (const Case& c : cases) {
        const CallResult result = call(c.arguments);
        // The helper would put an error text here, so "false" also proves that the script itself
        // went on.
        EXPECT_EQ(result.ok, "false") << c.arguments;
        EXPECT_EQ(result.value, c.code) << c.arguments;
    }
}

TEST_F(LuaObjcBridgeTest, ExceptionsOfNativeMethodsAreLogged) {
    LogCapture log;
    EXPECT_EQ(call("'BridgeTestClass', 'fail', nil").value, "-4");
    EXPECT_TRUE(log.contains("EXCEPTION THROW: index 3 beyond bounds")) << log.text();
    // Cleared so that the second message has to come from the second call.
    log.clear();
    EXPECT_EQ(call("'BridgeTestClass', 'needsInt', {}").value, "-4");
    EXPECT_TRUE(log.contains("EXCEPTION THROW: argument is NSDictionary, was expecting a number"))
        << log.text();
}

TEST_F(LuaObjcBridgeTest, ReturnValuesFollowTheReturnTypeCode) {
    struct Case {
        const char* method;
        const char* value;
        const char* logged;
    };
    const Case cases[] = {
        {"version", "1.2.3", nullptr},
        {"count", "3", nullptr},
        {"isReady", "true", nullptr},
        {"isBusy", "false", nullptr},
        {"ratio", "0.25", nullptr},
        {"nothing", "nil", nullptr},
        {"info", "table", nullptr},
        {"cxxBool", "nil", "not support return type = B"},
        {"precise", "nil", "not support return type = d"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // The nil argument selects the method without a colon, which takes nothing.
        const CallResult result = call(std::string("'BridgeTestClass', '") + c.method + "', nil");
        // An unreadable return type is not a failed call: the first result is still true, only the
        // value is nil and the log names the type code.
        EXPECT_EQ(result.ok, "true") << c.method;
        EXPECT_EQ(result.value, c.value) << c.method;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.method << ": " << log.text();
        }
    }
    // A method with an unreadable result still ran.
    EXPECT_EQ(record.calls, 2);
}

TEST_F(LuaObjcBridgeTest, ObjectResultsBecomeScriptValues) {
    // Dictionaries become tables at every level tried here, an array becomes its description text,
    // and an empty value leaves its key out.
    run(R"lua(
        local ok, info = LuaObjcBridge.callStaticMethod("BridgeTestClass", "info", nil)
        assert(ok == true and type(info) == "table")
        assert(info.name == "bolt")
        assert(info.count == 3 and info.ratio == 0.5 and info.ok == true)
        assert(info.big == 123456789012, "64-bit numbers keep every digit a script number holds")
        assert(type(info.inner) == "table" and info.inner.x == 1.5)
        assert(info.list == "(\n    1,\n    2\n)", "other objects arrive as their description")
        assert(info.missing == nil)
    )lua");
}

TEST_F(LuaObjcBridgeTest, TableArgumentBecomesOneDictionary) {
    // The table argument makes the bridge look for "echo:", which records what it gets. The nested
    // table and the entry with a boolean key are dropped, while the number key 7 arrives as the
    // string "7".
    run(R"lua(
        local ok, echoed = LuaObjcBridge.callStaticMethod("BridgeTestClass", "echo",
            {a = 1.5, b = true, c = "x", nested = {1, 2}, id = 123456789, [7] = "seven",
             [true] = "skipped", f = function() end})
        assert(ok == true and echoed.c == "x" and echoed.b == true and echoed.a == 1.5)
        assert(echoed["7"] == "seven" and echoed.nested == nil)
    )lua");
    const NativeDictionary& args = record.arguments;
    // Eight entries went in; without the nested table and the boolean key, six are left.
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args.at("a").numberType(), NativeValue::kDouble);
    EXPECT_DOUBLE_EQ(args.at("a").doubleValue(), 1.5);
    EXPECT_EQ(args.at("b").numberType(), NativeValue::kBool);
    EXPECT_TRUE(args.at("b").boolValue());
    EXPECT_EQ(args.at("c").stringValue(), "x");
    // In single precision 123456789 would turn into 123456792.
    EXPECT_EQ(args.at("id").longLongValue(), 123456789);  // not rounded to single precision
    EXPECT_EQ(args.at("7").stringValue(), "seven");
    // A function crosses as an integer id and not as an object.
    EXPECT_EQ(args.at("f").numberType(), NativeValue::kInt);
    EXPECT_GT(args.at("f").intValue(), 0);
    EXPECT_EQ(args.count("nested"), 0u);
    // The id names a function the bridge keeps; a single release lets it go.
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(args.at("f").intValue()), 0);
}

TEST_F(LuaObjcBridgeTest, SameFunctionKeepsItsIdAndCountsItsRetains) {
    // The function is kept in a global so that later scripts pass the very same value; a new
    // function would get another id.
    run(R"lua(
        handler = function() end
        LuaObjcBridge.callStaticMethod("BridgeTestClass", "echo", {cb = handler})
    )lua");
    const int firstId = record.arguments.at("cb").intValue();
    run(R"lua(
        LuaObjcBridge.callStaticMethod("BridgeTestClass", "echo", {cb = handler})
        LuaObjcBridge.callStaticMethod("BridgeTestClass", "echo", {cb = function() end})
    )lua");
    const int otherId = record.arguments.at("cb").intValue();
    EXPECT_GT(otherId, firstId);

    lua_getglobal(L, "handler");
    int count = 0;
    // The two calls with this function retained it once each, so this direct retain is the third.
    EXPECT_EQ(LuaObjcBridge::retainFunctionId(L, -1, &count), firstId);
    EXPECT_EQ(count, 3);
    lua_pop(L, 1);

    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(firstId), 2);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(firstId), 1);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(firstId), 0);
    // The id is already gone; a release too many answers 0, just like the last valid one, and does
    // no harm to the other id.
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(firstId), 0);
    EXPECT_EQ(LuaObjcBridge::pushFunctionById(firstId), 0);
    // A push that finds nothing must leave nothing behind, not even nil.
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(otherId), 0);

    // A released function that comes back gets a fresh id.
    lua_getglobal(L, "handler");
    // Given as an absolute index this time, where the retain above used -1; both forms are
    // accepted.
    const int againId = LuaObjcBridge::retainFunctionId(L, lua_gettop(L), &count);
    // Ids go on rising and the old one is not handed out again, so a late call-back with a stale
    // id cannot reach this function.
    EXPECT_GT(againId, otherId);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(againId), 0);

    // Only functions get ids.
    lua_pushinteger(L, 5);
    EXPECT_EQ(LuaObjcBridge::retainFunctionId(L, -1, &count), 0);
    EXPECT_EQ(count, 0);
    // The function and the number pushed here are still there: retaining neither pops its argument
    // nor leaves anything extra.
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(LuaObjcBridgeTest, PushingByIdLeavesOnlyTheFunction) {
    // The script function returns a running total, so the three calls must give 10, 20 and 30.
    run("calls = 0  counter = function(t) calls = calls + t.n return calls end");
    lua_getglobal(L, "counter");
    const int id = LuaObjcBridge::retainFunctionId(L, -1, nullptr);
    lua_settop(L, 0);

    // The protocol the native classes follow, three times over: nothing may pile up on the stack.
    lua_pushstring(L, "unrelated");
    for (int i = 1; i <= 3; ++i) {
        // -1 is the stack index of the function just pushed, and 0 means that the id is unknown.
        ASSERT_EQ(LuaObjcBridge::pushFunctionById(id), -1);
        ASSERT_EQ(lua_gettop(L), 2);
        ASSERT_TRUE(lua_isfunction(L, -1));
        LuaScriptValueMap results;
        results["n"] = LuaScriptValue::fromInt(10);
        // The function is on top already, so the table lands above it as its single argument,
        // which is the layout the next call expects.
        LuaObjcBridge::getScriptStack()->pushScriptValueMap(results);
        EXPECT_EQ(LuaObjcBridge::getScriptStack()->callFunctionOnTop(1), 10 * i);
        // The call has taken the function and its argument away, and only the unrelated string is
        // left.
        EXPECT_EQ(lua_gettop(L), 1);
    }
    EXPECT_STREQ(lua_tostring(L, 1), "unrelated");

    EXPECT_EQ(LuaObjcBridge::pushFunctionById(id + 1000), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(id), 0);
}

TEST_F(LuaObjcBridgeTest, UnknownIdCallsNothingAndLeavesTheStackAlone) {
    // A function already on the stack must not be taken for the call-back of an unknown id.
    run("hit = false");
    // The chunk returns a function without calling it, which leaves it on top, exactly where a
    // call-back would be expected.
    luaL_dostring(L, "return function() hit = true end");
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(LuaObjcBridge::callFunctionWithResults(987654, {}, true), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    // The flag would be true if the bridge had called whatever happened to be on top.
    run("assert(hit == false)");
}

TEST_F(LuaObjcBridgeTest, NativeWorkCallsTheScriptBackOnTheMainThread) {
    run(R"lua(
        answer = nil
        local ok = LuaObjcBridge.callStaticMethod("BridgeTestClass", "later", {
            funCallback = function(result) answer = result return 5 end })
        assert(ok == true)
        assert(answer == nil, "nothing is called back before the main thread runs the queue")
    )lua");
    const int id = record.laterCallbackId;
    ASSERT_GT(id, 0);

    // The worker has ended by now and its task is waiting; this frame runs it on the test's own
    // thread.
    Director::getInstance()->getScheduler()->runFrame(0.0f);
    EXPECT_EQ(record.callbackThread, std::this_thread::get_id());
    // 5 is what the script's function returned, passed back through the bridge.
    EXPECT_EQ(record.callbackResult, 5);
    EXPECT_EQ(lua_gettop(L), 0);
    run(R"lua(assert(answer.msg == "0 token" and answer.count == 2))lua");
    // A one-shot call-back releases its id.
    EXPECT_EQ(LuaObjcBridge::pushFunctionById(id), 0);
}

TEST_F(LuaObjcBridgeTest, ClosedInterpreterIsForgotten) {
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    LuaObjcBridge::openScriptTable(other);
    ASSERT_EQ(luaL_dostring(other, "f = function() end"), 0);
    lua_getglobal(other, "f");
    const int id = LuaObjcBridge::retainFunctionId(other, -1, nullptr);
    // The push goes to the second interpreter's stack, since the bridge now works with that one.
    ASSERT_EQ(LuaObjcBridge::pushFunctionById(id), -1);
    lua_close(other);

    // A late call-back after the interpreter is gone finds nothing instead of touching freed memory.
    EXPECT_EQ(LuaObjcBridge::pushFunctionById(id), 0);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(id), 0);
    EXPECT_EQ(LuaObjcBridge::callFunctionWithResults(id, {}, false), 0);

    // Reopening the same interpreter twice keeps it the bridge state.
    LuaObjcBridge::openScriptTable(L);
    LuaObjcBridge::openScriptTable(L);
    // A full collection disposes of what an earlier opening may have left unreachable. The bridge
    // must still know this interpreter afterwards, as the push by id below shows.
    lua_gc(L, LUA_GCCOLLECT, 0);
    run("f2 = function() end");
    lua_getglobal(L, "f2");
    const int id2 = LuaObjcBridge::retainFunctionId(L, -1, nullptr);
    lua_settop(L, 0);
    EXPECT_EQ(LuaObjcBridge::pushFunctionById(id2), -1);
    lua_settop(L, 0);
    EXPECT_EQ(LuaObjcBridge::releaseFunctionId(id2), 0);
}

}  // namespace bridge_test
}  // namespace bolt
