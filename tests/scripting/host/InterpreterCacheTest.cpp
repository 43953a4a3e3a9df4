// The interpreter cache behind binding calls: remembered type tests answer as tolua++'s own test
// in every interpreter, also after one closed and the next took its addresses, and the field names
// of the table conversions are the interpreter's strings.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaInterpreterCache.h"

namespace bolt {
namespace {

// Type names with static storage, as the bindings pass them: the same addresses in every round.
constexpr const char* kBase = "bt.Base";
constexpr const char* kDerived = "bt.Derived";
constexpr const char* kOther = "bt.Other";

// An allocator that hands out memory from one arena and never reuses it until it is reset: an
// interpreter opened after a reset gets the addresses of the one before (its registry, its class
// metatables), as a real allocator may give them.
struct Arena {
    alignas(16) static inline unsigned char memory[8 << 20];
    static inline std::size_t used = 0;

    static void* allocate(void*, void* block, std::size_t oldSize, std::size_t newSize) {
        if (newSize == 0) return nullptr;
        const std::size_t size = (newSize + 15) & ~std::size_t{15};
        if (used + size > sizeof(memory)) return nullptr;
        void* made = memory + used;
        used += size;
        if (block != nullptr) std::memcpy(made, block, oldSize < newSize ? oldSize : newSize);
        return made;
    }
};

// An interpreter with three classes; `derivedFromBase` chooses which of Derived and Other is the
// subclass of Base (the other one stands alone), so that an interpreter made at the same addresses
// as the one before answers differently. With `arena`, it starts at the arena's beginning.
lua_State* openInterpreter(bool derivedFromBase, bool arena = false) {
    if (arena) Arena::used = 0;
    lua_State* L = arena ? lua_newstate(Arena::allocate, nullptr) : luaL_newstate();
    tolua_open(L);
    tolua_usertype(L, kBase);
    tolua_usertype(L, kDerived);
    tolua_usertype(L, kOther);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Base", kBase, "", nullptr);
    tolua_cclass(L, "Derived", kDerived, derivedFromBase ? kBase : "", nullptr);
    tolua_cclass(L, "Other", kOther, derivedFromBase ? "" : kBase, nullptr);
    tolua_endmodule(L);
    lua_settop(L, 0);
    return L;
}

TEST(InterpreterCache, ReceiverTestsAnswerForTheirOwnInterpreter) {
    int derived = 0, other = 0;
    for (int round = 0; round < 8; ++round) {
        const bool derivedFromBase = round % 2 == 0;
        // Every other pair of rounds in the arena: a closed interpreter's addresses come back.
        lua_State* L = openInterpreter(derivedFromBase, round >= 4);
        // Each test twice: the first answer comes from tolua++, the second may be remembered.
        for (int pass = 0; pass < 2; ++pass) {
            tolua_pushusertype(L, &derived, kDerived);
            EXPECT_EQ(lua_binding::receiverObject(L, kDerived), &derived) << round;
            EXPECT_EQ(lua_binding::receiverObject(L, kBase), derivedFromBase ? &derived : nullptr) << round;
            EXPECT_EQ(lua_binding::receiverObject(L, kOther), nullptr) << round;
            lua_settop(L, 0);
            tolua_pushusertype(L, &other, kOther);
            EXPECT_EQ(lua_binding::receiverObject(L, kBase), derivedFromBase ? nullptr : &other) << round;
            EXPECT_EQ(lua_binding::receiverObject(L, kDerived), nullptr) << round;
            lua_settop(L, 0);
        }
        // Not objects: nothing is read as one.
        lua_newtable(L);
        EXPECT_EQ(lua_binding::receiverObject(L, kBase), nullptr);
        lua_settop(L, 0);
        lua_pushlightuserdata(L, &derived);
        EXPECT_EQ(lua_binding::receiverObject(L, kBase), nullptr);
        lua_settop(L, 0);
        EXPECT_EQ(lua_binding::receiverObject(L, kBase), nullptr);
        // An emptied object (its engine object gone) passes the class test but holds nothing.
        tolua_pushusertype(L, &derived, kDerived);
        *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
        EXPECT_EQ(lua_binding::receiverObject(L, kDerived), nullptr);
        lua_close(L);
    }
}

TEST(InterpreterCache, InterpretersUsedInTurnKeepTheirOwnAnswers) {
    lua_State* a = openInterpreter(true);
    lua_State* b = openInterpreter(false);
    int object = 0;
    for (int pass = 0; pass < 3; ++pass) {
        tolua_pushusertype(a, &object, kDerived);
        tolua_pushusertype(b, &object, kDerived);
        EXPECT_EQ(lua_binding::receiverObject(a, kBase), &object);
        EXPECT_EQ(lua_binding::receiverObject(b, kBase), nullptr);
        lua_settop(a, 0);
        lua_settop(b, 0);
    }
    lua_close(a);
    lua_close(b);
}

TEST(InterpreterCache, FieldKeysAreTheInterpretersStrings) {
    for (int round = 0; round < 3; ++round) {
        lua_State* L = luaL_newstate();
        const struct {
            lua_binding::FieldKey key;
            const char* name;
        } keys[] = {{lua_binding::FieldKey::x, "x"},         {lua_binding::FieldKey::height, "height"},
                    {lua_binding::FieldKey::r, "r"},         {lua_binding::FieldKey::a, "a"},
                    {lua_binding::FieldKey::dst, "dst"}};
        for (const auto& k : keys) {
            lua_binding::pushFieldKey(L, k.key);
            ASSERT_EQ(lua_type(L, -1), LUA_TSTRING);
            EXPECT_EQ(std::string(lua_tostring(L, -1)), k.name);
            // Raw-equal to the script's own string: usable as a table key.
            lua_pushstring(L, k.name);
            EXPECT_TRUE(lua_rawequal(L, -1, -2));
            lua_pop(L, 2);
        }
        EXPECT_EQ(lua_gettop(L), 0);
        lua_close(L);
    }
}

// A script finalizer that runs while its interpreter closes may still call bindings: the answers
// then come from tolua++ without the cache, and the next interpreter starts afresh.
int testDuringClose(lua_State* L) {
    int* seen = static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1)));
    tolua_pushusertype(L, seen, kDerived);
    lua_replace(L, 1);
    *seen = lua_binding::receiverObject(L, kBase) == seen ? 1 : 2;
    lua_binding::pushFieldKey(L, lua_binding::FieldKey::width);
    if (std::string(lua_tostring(L, -1)) != "width") *seen = 3;
    return 0;
}

TEST(InterpreterCache, BindingsCalledWhileTheInterpreterClosesAnswerAsTolua) {
    int seen = 0;
    lua_State* L = openInterpreter(true);
    int object = 0;
    tolua_pushusertype(L, &object, kDerived);
    ASSERT_EQ(lua_binding::receiverObject(L, kBase), &object);
    lua_settop(L, 0);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &seen);
    lua_pushcclosure(L, testDuringClose, 1);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "finalized");
    lua_close(L);
    EXPECT_EQ(seen, 1);

    lua_State* next = openInterpreter(false);
    tolua_pushusertype(next, &object, kDerived);
    EXPECT_EQ(lua_binding::receiverObject(next, kBase), nullptr);
    lua_close(next);
}

}  // namespace
}  // namespace bolt
