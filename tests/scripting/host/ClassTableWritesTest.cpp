/*
 * Checks where a script's writes to tolua++ class tables land once toluafix_fix_class_writes has
 * run, and that reads after toluafix_speed_class_reads answer as they did before it. The fixture
 * opens a bare interpreter, registers a chain of three classes and ties a class variable on the
 * topmost one to a C++ int through a getter and a setter. Tests run script snippets full of
 * asserts, then look at that int to see whether a write reached the setter. Classes have to be
 * registered before the fixing call that is to cover them. The last test repeats the check on the
 * engine's interpreter, through the opener of the extra modules.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

// Lives outside the interpreter, so its value outlasts lua_close; SetUp resets it to keep one
// test's writes out of the next.
int counter = 0;
int getCounter(lua_State* L) {
    lua_pushinteger(L, counter);
    return 1;
}
int setCounter(lua_State* L) {
    // tolua++ calls a setter with the written table or object at index 1 and the new value at
    // index 2.
    counter = static_cast<int>(luaL_checkinteger(L, 2));
    return 0;
}

// A bare interpreter with three generations of classes, "bt.Base" holding a class variable "counter".
class ClassTableWrites : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        tolua_open(L);
        registerClasses(
            {{"Base", "bt.Base", ""}, {"Middle", "bt.Middle", "bt.Base"}, {"Leaf", "bt.Leaf", "bt.Middle"}});
        // Walks down from the globals to bt to Base: each tolua_beginmodule pushes a table and
        // tolua_variable registers into the one on top, so the three tolua_endmodule calls have to
        // match.
        tolua_beginmodule(L, nullptr);
        tolua_beginmodule(L, "bt");
        tolua_beginmodule(L, "Base");
        tolua_variable(L, "counter", getCounter, setCounter);
        tolua_endmodule(L);
        tolua_endmodule(L);
        tolua_endmodule(L);
        counter = 0;
    }
    void TearDown() override { lua_close(L); }

    struct Class {
        const char* name;
        const char* type;
        const char* base;
    };
    // Registers classes under the global table bt, listed parents first; an empty base makes a
    // root class. It can be called again later to lengthen the chain, as the module calls reuse
    // the existing bt table.
    void registerClasses(std::initializer_list<Class> classes) {
        // The metatables of the whole list are made first, because tolua_cclass links a class to
        // its base through them.
        for (const Class& c : classes) tolua_usertype(L, c.type);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "bt", 0);
        tolua_beginmodule(L, "bt");
        for (const Class& c : classes) tolua_cclass(L, c.name, c.type, c.base, nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
        lua_settop(L, 0);
    }

    // The script's error message, or empty when it ran.
    std::string run(const char* code) {
        std::string message;
        // lua_tostring gives null for an error value that is neither a string nor a number; "?"
        // keeps such a failure from reading as success or building a string from null.
        if (luaL_dostring(L, code) != 0) message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return message;
    }

    lua_State* L = nullptr;
};

TEST_F(ClassTableWrites, ClassFieldsAreStoredInTheirOwnTable) {
    toluafix_fix_class_writes(L);
    EXPECT_EQ(run(R"(
        local function f() return 'leaf' end
        bt.Leaf.f = f
        bt.Middle.g = 7
        bt.Base.h = 'base'
        assert(rawget(bt.Leaf, 'f') == f and bt.Leaf.f == f)
        assert(rawget(bt.Middle, 'f') == nil and rawget(bt.Base, 'f') == nil)
        assert(rawget(bt.Middle, 'g') == 7 and rawget(bt.Base, 'h') == 'base')
        bt.Leaf.f = nil
        assert(rawget(bt.Leaf, 'f') == nil)
        -- A table that takes a class as its metatable is written to alone.
        local t = setmetatable({}, bt.Leaf)
        t.x = 3
        assert(rawget(t, 'x') == 3 and rawget(bt.Leaf, 'x') == nil)
    )"),
              "");
}

TEST_F(ClassTableWrites, ClassVariablesGoThroughTheirSetterAndObjectsKeepTheirFields) {
    toluafix_fix_class_writes(L);
    EXPECT_EQ(run("bt.Base.counter = 5"), "");
    EXPECT_EQ(counter, 5);
    // Leaf is two generations below Base, so the write has to climb the chain to find the setter;
    // the rawget check below shows that no plain field was left in Leaf on the way.
    EXPECT_EQ(run("bt.Leaf.counter = 6"), "");
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(run("assert(rawget(bt.Leaf, 'counter') == nil)"), "");

    // Objects: tolua++'s own handling, fields kept per object.
    int a = 0, b = 0;
    // The ints serve as two distinct addresses for tolua++ to box, which gives two separate script
    // objects; their values are never used.
    tolua_pushusertype(L, &a, "bt.Leaf");
    lua_setglobal(L, "a");
    tolua_pushusertype(L, &b, "bt.Leaf");
    lua_setglobal(L, "b");
    EXPECT_EQ(run(R"(
        a.note = 'mine'
        assert(a.note == 'mine' and b.note == nil and rawget(bt.Leaf, 'note') == nil)
        a.counter = 9
    )"),
              "");
    EXPECT_EQ(counter, 9);
}

TEST_F(ClassTableWrites, ClassesRegisteredLaterAreFixedByTheNextCall) {
    toluafix_fix_class_writes(L);
    // A write to a class goes to its parent's handler, which goes to the grandparent's: two new
    // generations are needed for tolua++'s handler to be reached.
    registerClasses({{"LateA", "bt.LateA", "bt.Leaf"},
                     {"LateB", "bt.LateB", "bt.LateA"},
                     {"LateC", "bt.LateC", "bt.LateB"}});
    // The second call in a row shows that fixing classes already fixed changes nothing: the fields
    // stay in their own tables and LateC still reaches Base's setter, three classes further up
    // than Leaf does.
    toluafix_fix_class_writes(L);
    toluafix_fix_class_writes(L);
    EXPECT_EQ(run("bt.LateC.f = 1; bt.Leaf.f = 2; assert(rawget(bt.LateC, 'f') == 1 and rawget(bt.Leaf, 'f') "
                  "== 2)"),
              "");
    EXPECT_EQ(run("bt.LateC.counter = 4"), "");
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Object reads (every method call) through the faster handler answer as through tolua++'s: the
// object's own fields first, then each class up the chain with its variables' getters; numeric keys,
// class tables and absent names as before.
TEST_F(ClassTableWrites, ObjectReadsAnswerAsToluasHandlerDoes) {
    // Runs the same script with or without the faster reads and answers everything it read as one
    // string, so that the two runs can be compared whole.
    const auto scenario = [this](bool faster) {
        toluafix_fix_class_writes(L);
        if (faster) toluafix_speed_class_reads(L);
        // Static, so the addresses boxed in the script objects stay valid after the lambda returns
        // and are the same in both runs.
        static int a = 0, b = 0;
        tolua_pushusertype(L, &a, "bt.Leaf");
        lua_setglobal(L, "a");
        tolua_pushusertype(L, &b, "bt.Middle");
        lua_setglobal(L, "b");
        counter = 3;
        // Keys such as '1', ' 2' and '0x10' are strings that Lua also accepts as numbers, so they
        // probe the line between numeric keys and names. The shadowing of method comes after the
        // loop, which has to see the class's function first.
        if (luaL_dostring(L, R"(
            function bt.Middle:method() return 'middle' end
            function bt.Leaf:leafMethod() return 'leaf' end
            bt.Base.baseValue = 'base'
            a.note = 'mine'
            local function show(v) return type(v) == 'function' and 'fn:' .. tostring(v(a)) or tostring(v) end
            local r = {}
            for _, k in ipairs({'note', 'method', 'leafMethod', 'baseValue', 'counter', 'missing', '1', 'inf',
                                'nan', '_x', 'x', ' 2', '0x10', ''}) do
                r[#r + 1] = k .. '=' .. show(a[k])
            end
            r[#r + 1] = '[1]=' .. show(a[1]) .. ' [true]=' .. show(a[true])
            a.method = 'shadow'
            r[#r + 1] = 'shadowed=' .. show(a.method) .. ' other=' .. show(b.method) .. ' ' .. show(b.note)
            r[#r + 1] = 'class=' .. tostring(bt.Leaf.method == bt.Middle.method) .. ' ' .. show(bt.Leaf.counter)
            return table.concat(r, ' ')
        )") != 0) {
            return std::string("error: ") + lua_tostring(L, -1);
        }
        // Copied before the stack is cleared, since Lua may free the string once nothing refers to
        // it.
        std::string answer = lua_tostring(L, -1);
        lua_settop(L, 0);
        return answer;
    };
    const std::string tolua = scenario(false);
    // A fresh interpreter for the second run: fields such as a.method = 'shadow' would otherwise
    // already be there. The fixture's own TearDown closes this second one.
    TearDown();
    SetUp();
    const std::string faster = scenario(true);
    EXPECT_EQ(faster, tolua);
    // Equality alone would also hold if both runs failed with the same error, so the expected
    // values are spelled out: method is found one class above Leaf, and counter=3 comes from the
    // getter on Base.
    EXPECT_NE(faster.find("note=mine method=fn:middle leafMethod=fn:leaf baseValue=base counter=3 missing=nil"),
              std::string::npos)
        << faster;
    EXPECT_NE(faster.find("shadowed=shadow other=fn:middle nil"), std::string::npos) << faster;
}

// Every class table holds its handlers, so a script can call them itself, with any argument count:
// a missing key or value reads as nil and extra arguments are ignored.
TEST_F(ClassTableWrites, HandlersCalledByTheScriptTakeAnyArgumentCount) {
    toluafix_fix_class_writes(L);
    toluafix_speed_class_reads(L);
    static int a = 0;
    tolua_pushusertype(L, &a, "bt.Leaf");
    lua_setglobal(L, "a");
    counter = 5;
    // Explicit bounds for unpack pass exactly n arguments, none at all for n = 0. The loop rejects
    // a returned value other than the expected one, and a counter that no longer reads 5 after a
    // call, which would mean that a short write had reached the setter.
    EXPECT_EQ(run(R"(
        local read, write = bt.Leaf.__index, bt.Leaf.__newindex
        local cases = {
            {'read: object only', read, {a, n = 1}, nil},
            {'read: class only', read, {bt.Leaf, n = 1}, nil},
            {'read: nothing', read, {n = 0}, nil},
            {'read: an extra argument', read, {a, 'counter', 1, 2, n = 4}, 5},
            {'write: object only', write, {a, n = 1}, nil},
            {'write: class only', write, {bt.Leaf, n = 1}, nil},
            {'write: object and key', write, {a, 'note', n = 2}, nil},
        }
        for _, case in ipairs(cases) do
            local ok, value = pcall(case[2], unpack(case[3], 1, case[3].n))
            if ok and value ~= case[4] then error(case[1] .. ': ' .. tostring(value)) end
            if a.counter ~= 5 then error(case[1] .. ': the class variable reads ' .. tostring(a.counter)) end
        end
    )"),
              "");
}

TEST(ClassTableWritesSetUp, AStateWithoutToluaIsLeftAlone) {
    lua_State* L = luaL_newstate();
    // tolua_open was not called here, so the registry has none of tolua++'s tables; both functions
    // have to return with the stack as they found it.
    toluafix_fix_class_writes(L);
    toluafix_speed_class_reads(L);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
    // A null state has to be accepted too; returning without a crash is the whole check.
    toluafix_fix_class_writes(nullptr);
    toluafix_speed_class_reads(nullptr);
}

// The application's opener of the extra modules fixes classes that the engine modules registered.
using ClassTableWritesOnTheEngine = script_test::ScriptTest;

TEST_F(ClassTableWritesOnTheEngine, TheExtraModulesOpenerFixesClassesRegisteredBeforeIt) {
    // Three generations below bt.Node, so that a write to the last reaches tolua++'s handler.
    for (const char* type : {"bt.LateA", "bt.LateB", "bt.LateNode"}) tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    // Parents come first, because a class takes over its base's list of ancestors at the moment it
    // is registered.
    tolua_cclass(L, "LateA", "bt.LateA", "bt.Node", nullptr);
    tolua_cclass(L, "LateB", "bt.LateB", "bt.LateA", nullptr);
    tolua_cclass(L, "LateNode", "bt.LateNode", "bt.LateB", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, 0);
    // Takes no state, so it has to reach the interpreter that the fixture uses as L by itself.
    lua_bolt_open_extra_modules();
    // The subclass is written first: had its function landed in bt.Node, the second write would
    // replace it and rawget on LateNode would find nil. The global ok is set after the asserts, so
    // it shows that they passed.
    run(R"(
        bt.LateNode.EventDispatcher = function() return 'late' end
        bt.Node.EventDispatcher = function() return 'node' end
        assert(rawget(bt.LateNode, 'EventDispatcher')() == 'late')
        assert(rawget(bt.Node, 'EventDispatcher')() == 'node')
        ok = 'yes'
    )");
    EXPECT_EQ(text("ok"), "yes");
}

}  // namespace
}  // namespace bolt
