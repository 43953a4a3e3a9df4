#include "bolt/scripting/lua-bindings/host/LuaInterpreterCache.h"

#include <atomic>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

namespace bolt::lua_binding {
namespace interpreter_cache {

constexpr const char* kFieldNames[] = {"x", "y", "z", "w", "width", "height", "r", "g", "b", "a", "src", "dst"};
constexpr int kFieldCount = static_cast<int>(FieldKey::count);
static_assert(sizeof(kFieldNames) / sizeof(kFieldNames[0]) == kFieldCount, "one name per field key");

// The registry entry of an interpreter's anchor: a userdata holding the key strings' references,
// collected only when the interpreter closes.
char anchorKey;

struct Anchor {
    bool closed;
    int fieldRefs[kFieldCount];
};

// Bumped whenever an interpreter closes: every thread's cache then checks its interpreter again.
std::atomic<unsigned> closings{0};

// Accepted (metatable, type name) pairs, probed linearly; when a run is full the table starts over.
constexpr std::size_t kSlots = 512;
constexpr std::size_t kProbes = 8;

struct Accepted {
    const void* metatable;
    const char* type;
};

struct ThreadCache {
    const void* registry = nullptr;  // the interpreter the cache follows (its registry table)
    unsigned closings = 0;
    Anchor* anchor = nullptr;
    Accepted accepted[kSlots] = {};

    std::size_t slotOf(const void* metatable, const char* type) const {
        const auto a = reinterpret_cast<std::uintptr_t>(metatable) >> 4;
        const auto b = reinterpret_cast<std::uintptr_t>(type);
        return static_cast<std::size_t>((a ^ (b * 0x9E3779B97F4A7C15ull)) * 0x9E3779B97F4A7C15ull >> 40) %
               kSlots;
    }

    bool accepts(const void* metatable, const char* type) const {
        std::size_t slot = slotOf(metatable, type);
        for (std::size_t i = 0; i < kProbes; ++i, slot = (slot + 1) % kSlots) {
            const Accepted& entry = accepted[slot];
            if (entry.metatable == metatable && entry.type == type) return true;
            if (entry.metatable == nullptr) return false;
        }
        return false;
    }

    void remember(const void* metatable, const char* type) {
        std::size_t slot = slotOf(metatable, type);
        for (std::size_t i = 0; i < kProbes; ++i, slot = (slot + 1) % kSlots) {
            if (accepted[slot].metatable == nullptr) {
                accepted[slot] = Accepted{metatable, type};
                return;
            }
        }
        std::memset(accepted, 0, sizeof(accepted));
        accepted[slotOf(metatable, type)] = Accepted{metatable, type};
    }
};

thread_local ThreadCache threadCache;

int closeAnchor(lua_State* L) {
    auto* anchor = static_cast<Anchor*>(lua_touserdata(L, 1));
    if (anchor != nullptr) anchor->closed = true;
    closings.fetch_add(1, std::memory_order_release);
    return 0;
}

// Makes the cache follow this interpreter, its anchor made on first use. Null while the
// interpreter closes (its finalizers may still call bindings) or when the anchor cannot be made.
ThreadCache* bind(lua_State* L, const void* registry) {
    const unsigned seen = closings.load(std::memory_order_acquire);
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4)) return nullptr;
    lua_pushlightuserdata(L, &anchorKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* anchor = static_cast<Anchor*>(lua_touserdata(L, -1));
    if (anchor == nullptr) {
        anchor = static_cast<Anchor*>(lua_newuserdata(L, sizeof(Anchor)));
        anchor->closed = false;
        for (int i = 0; i < kFieldCount; ++i) {
            lua_pushstring(L, kFieldNames[i]);
            anchor->fieldRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_newtable(L);
        lua_pushcfunction(L, closeAnchor);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &anchorKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
    if (anchor->closed) return nullptr;
    ThreadCache& cache = threadCache;
    cache.registry = registry;
    cache.closings = seen;
    cache.anchor = anchor;
    std::memset(cache.accepted, 0, sizeof(cache.accepted));
    return &cache;
}

inline ThreadCache* cacheOf(lua_State* L) {
    const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
    ThreadCache& cache = threadCache;
    if (cache.registry == registry && cache.closings == closings.load(std::memory_order_acquire))
        return &cache;
    return bind(L, registry);
}

}  // namespace interpreter_cache

const int* fieldKeyRefs(lua_State* L) {
    interpreter_cache::ThreadCache* cache = interpreter_cache::cacheOf(L);
    return cache != nullptr ? cache->anchor->fieldRefs : nullptr;
}

void pushFieldKey(lua_State* L, FieldKey key) {
    const int index = static_cast<int>(key);
    if (const int* refs = fieldKeyRefs(L)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, refs[index]);
    } else {
        lua_pushstring(L, interpreter_cache::kFieldNames[index]);
    }
}

bool userdataIsType(lua_State* L, int lo, const char* type) {
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    if (!lua_getmetatable(L, lo)) return false;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    interpreter_cache::ThreadCache* cache = interpreter_cache::cacheOf(L);
    if (cache != nullptr && cache->accepts(metatable, type)) return true;
    tolua_Error err;
    // tolua++ lets nil through as well; lo holds a userdata here.
    if (!tolua_isusertype(L, lo, type, 0, &err)) return false;
    // A class metatable stays in the registry while the interpreter runs, and class registration
    // only ever adds base classes: a yes stays true.
    if (cache != nullptr) cache->remember(metatable, type);
    return true;
}

}  // namespace bolt::lua_binding
