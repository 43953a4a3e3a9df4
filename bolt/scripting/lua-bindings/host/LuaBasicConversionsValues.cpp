/*
 * Moves loosely typed data between the Lua stack and the engine's variant type in both directions,
 * and reads GL context attributes from a table. Toward C++, entry points that take an index make
 * it absolute first, then hand over to readers that recurse through readValue; a TablePath passed
 * along stops cycles and runaway depth. Toward Lua, Value_to_luaval and the container writers call
 * each other, and a variant without a Lua form pushes nothing, so the containers compare stack
 * tops before storing. Variant walks read tables raw, while the attribute reader goes through
 * pushField, whose failures show only in readFailed.
 */
#include <cstdlib>

#include "bolt/platform/ios/GLView.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversionsDetail.h"

namespace bolt::detail::conversions {

// Deeper script tables than this are left out of variant conversions: the native recursion and the
// interpreter stack both grow with the depth.
constexpr int kMaxValueDepth = 128;

// The key of a table walk as text without converting the key in place, which would confuse
// lua_next. False for keys that are neither strings nor numbers.
bool keyText(lua_State* L, int keyIndex, std::string* out) {
    const int type = lua_type(L, keyIndex);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
    // lua_tolstring rewrites a number in its stack slot as a string, so it works on a copy here
    // and the key that lua_next needs next stays a number. The key 1 gives the text "1".
    lua_pushvalue(L, keyIndex);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out->assign(text, length);
    lua_pop(L, 1);
    return true;
}

// Tables being converted, outermost first; a table met again inside itself is a cycle.
using TablePath = std::vector<const void*>;

// Declared ahead because readValue and these two readers call each other.
bool readValueVector(lua_State* L, int lo, bolt::ValueVector* out, TablePath& path);
bool readValueMap(lua_State* L, int lo, bolt::ValueMap* out, TablePath& path);

// The variant of the script value at lo; false when the value has no variant form (left out).
bool readValue(lua_State* L, int lo, bolt::Value* out, TablePath& path) {
    switch (lua_type(L, lo)) {
        case LUA_TSTRING: {
            // The explicit length keeps zero bytes inside the string, which a plain C string copy
            // would cut off.
            size_t length = 0;
            const char* text = lua_tolstring(L, lo, &length);
            *out = bolt::Value(std::string(text, length));
            return true;
        }
        case LUA_TBOOLEAN:
            *out = bolt::Value(lua_toboolean(L, lo) != 0);
            return true;
        // Lua numbers become doubles here even when they hold a whole value, so 3 is stored as 3.0
        // and not as an integer variant.
        case LUA_TNUMBER:
            *out = bolt::Value(static_cast<double>(lua_tonumber(L, lo)));
            return true;
        case LUA_TTABLE: {
            const void* table = lua_topointer(L, lo);
            // The path holds the enclosing tables only, so the outermost table sees size 0, the
            // 128th nested one sees 127 and is converted, and the 129th is left out.
            if (static_cast<int>(path.size()) >= kMaxValueDepth) return false;
            // Only ancestors are compared. A table that appears twice side by side is converted
            // twice, as two separate copies; one that contains itself is dropped at the inner
            // occurrence.
            for (const void* seen : path)
                if (seen == table) return false;
            // A map walk needs three slots at its deepest: the key, the value and the copy that
            // keyText makes. Every level asks again because the outer levels still hold their own
            // slots.
            if (!lua_checkstack(L, 4)) return false;
            // A non-nil element 1 decides for an array, and then only the sequence part is read:
            // {5, name = "n"} gives a vector holding 5. An empty table, or one starting at 2,
            // becomes a map.
            lua_rawgeti(L, lo, 1);
            const bool isArray = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (isArray) {
                bolt::ValueVector vector;
                readValueVector(L, lo, &vector, path);
                *out = bolt::Value(std::move(vector));
            } else {
                bolt::ValueMap map;
                readValueMap(L, lo, &map, path);
                *out = bolt::Value(std::move(map));
            }
            return true;
        }
        default:
            return false;
    }
}

bool readValueVector(lua_State* L, int lo, bolt::ValueVector* out, TablePath& path) {
    path.push_back(lua_topointer(L, lo));
    // lua_objlen takes the raw length, so a __len metamethod has no say in it.
    const int length = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, lo, i);
        bolt::Value value;
        // Elements without a variant form leave no gap: {10, f, 30}, with f a function, gives a
        // vector of 10 and 30. The value's absolute index is passed because nested reads push
        // above it.
        if (readValue(L, lua_gettop(L), &value, path)) out->push_back(std::move(value));
        lua_pop(L, 1);
    }
    path.pop_back();
    return true;
}

// Walks all pairs of the table at lo, which must be an absolute index since the stack grows during
// the walk. keyOf turns the key text into the map's key type, and if two keys end up equal, the
// one visited later wins.
template <class Map, class KeyOf>
void readPairs(lua_State* L, int lo, Map* out, TablePath& path, KeyOf keyOf) {
    path.push_back(lua_topointer(L, lo));
    std::string key;
    // A nil key starts the walk. When lua_next finds no more pairs it pops the last key and pushes
    // nothing, which leaves the stack as it was.
    lua_pushnil(L);
    while (lua_next(L, lo) != 0) {
        if (keyText(L, -2, &key)) {
            bolt::Value value;
            if (readValue(L, lua_gettop(L), &value, path)) (*out)[keyOf(key)] = std::move(value);
        }
        // Drops the value only; the key must remain on top for the next lua_next.
        lua_pop(L, 1);
    }
    path.pop_back();
}

bool readValueMap(lua_State* L, int lo, bolt::ValueMap* out, TablePath& path) {
    readPairs(L, lo, out, path, [](const std::string& key) { return key; });
    return true;
}

// Integer keys apply to the outermost table alone, since nested tables go through readValue and
// become text-keyed maps. atoi reads leading digits, so "12" gives 12, "1.5" gives 1 and "abc"
// gives 0.
bool readValueMapIntKey(lua_State* L, int lo, bolt::ValueMapIntKey* out, TablePath& path) {
    readPairs(L, lo, out, path, [](const std::string& key) { return std::atoi(key.c_str()); });
    return true;
}

}  // namespace bolt::detail::conversions

namespace luaconv = bolt::detail::conversions;

// --- Variants -----------------------------------------------------------------------------------

bool luaval_to_Value(lua_State* L, int lo, bolt::Value* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    luaconv::TablePath path;
    // The result is not passed on: with usable pointers the caller gets true even for nil or a
    // function, and outValue then keeps what it held before.
    luaconv::readValue(L, lo, outValue, path);
    return true;
}

bool luaval_to_ValueMap(lua_State* L, int lo, bolt::ValueMap* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    luaconv::TablePath path;
    // Entries are merged into outValue, which is not cleared first; existing keys are overwritten
    // and others stay.
    return luaconv::readValueMap(L, lo, outValue, path);
}

bool luaval_to_ValueMapIntKey(lua_State* L, int lo, bolt::ValueMapIntKey* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    luaconv::TablePath path;
    return luaconv::readValueMapIntKey(L, lo, outValue, path);
}

bool luaval_to_ValueVector(lua_State* L, int lo, bolt::ValueVector* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    luaconv::TablePath path;
    return luaconv::readValueVector(L, lo, outValue, path);
}

bool luaval_args_to_ValueVector(lua_State* L, int argc, bolt::ValueVector* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr || argc <= 0) return false;
    for (int i = 0; i < argc; ++i) {
        // Slot 1 is skipped, so an argc of 2 reads slots 2 and 3.
        const int lo = i + 2;
        switch (lua_type(L, lo)) {
            case LUA_TSTRING: {
                std::string text;
                if (luaval_to_String(L, lo, &text, funcName))
                    outValue->push_back(bolt::Value(std::move(text)));
                break;
            }
            case LUA_TBOOLEAN: {
                bool flag = false;
                if (luaval_to_Bool(L, lo, &flag, funcName)) outValue->push_back(bolt::Value(flag));
                break;
            }
            case LUA_TNUMBER:
                outValue->push_back(bolt::Value(static_cast<double>(lua_tonumber(L, lo))));
                break;
            case LUA_TTABLE: {
                bolt::Value value;
                luaconv::TablePath path;
                if (luaconv::readValue(L, lo, &value, path)) outValue->push_back(std::move(value));
                break;
            }
            // An argument of another type adds no placeholder, so later arguments move up and the
            // vector may be shorter than argc.
            default:
                break;
        }
    }
    return true;
}

void Value_to_luaval(lua_State* L, const bolt::Value& inValue) {
    if (L == nullptr) return;
    using Type = bolt::Value::Type;
    // Each nesting level keeps a table and a key on the stack.
    if (!lua_checkstack(L, 3)) return;
    // Pushes one value, or nothing for a type without a case below. Callers must compare the stack
    // top before and after instead of counting on a push.
    switch (inValue.getType()) {
        case Type::INTEGER:
            lua_pushinteger(L, inValue.asInt());
            break;
        case Type::FLOAT:
            lua_pushnumber(L, inValue.asFloat());
            break;
        case Type::DOUBLE:
            lua_pushnumber(L, inValue.asDouble());
            break;
        case Type::BOOLEAN:
            lua_pushboolean(L, inValue.asBool());
            break;
        case Type::STRING: {
            const std::string text = inValue.asString();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case Type::VECTOR:
            ValueVector_to_luaval(L, inValue.asValueVector());
            break;
        case Type::MAP:
            ValueMap_to_luaval(L, inValue.asValueMap());
            break;
        case Type::INT_KEY_MAP:
            ValueMapIntKey_to_luaval(L, inValue.asIntKeyMap());
            break;
        default:
            break;
    }
}

void ValueVector_to_luaval(lua_State* L, const bolt::ValueVector& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    int index = 1;
    for (const bolt::Value& value : inValue) {
        const int top = lua_gettop(L);
        Value_to_luaval(L, value);
        // Storing when nothing was pushed would pop the table itself as the value. The index grows
        // only on a store, so the Lua array has no holes.
        if (lua_gettop(L) > top) lua_rawseti(L, -2, index++);
    }
}

void ValueMap_to_luaval(lua_State* L, const bolt::ValueMap& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    for (const auto& entry : inValue) {
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        const int top = lua_gettop(L);
        Value_to_luaval(L, entry.second);
        // With no value pushed the key is still on top and must go, or the next entry would be
        // written one slot off.
        if (lua_gettop(L) > top)
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
}

void ValueMapIntKey_to_luaval(lua_State* L, const bolt::ValueMapIntKey& inValue) {
    if (L == nullptr) return;
    lua_newtable(L);
    // The longest 32-bit key, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char key[16];
    for (const auto& entry : inValue) {
        // Keys are written as text, so a script finds entry 7 under t["7"] and not t[7].
        std::snprintf(key, sizeof key, "%d", entry.first);
        lua_pushstring(L, key);
        const int top = lua_gettop(L);
        Value_to_luaval(L, entry.second);
        if (lua_gettop(L) > top)
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
}

// --- GL context attributes ----------------------------------------------------------------------

namespace bolt::detail::conversions {

// The bits of one attribute: a GL configuration asks for no more than 32 of any kind.
bool readBits(lua_State* L, int lo, const char* key, int* out) {
    pushField(L, lo, key);
    bool ok = true;
    // A missing field counts as success and leaves the caller's value in place. Only real numbers
    // pass, so the string "8" is refused, as are 33, -1 and NaN, while 8.9 is cut to 8.
    if (!lua_isnil(L, -1)) {
        const double bits = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : -1.0;
        ok = bits >= 0.0 && bits <= 32.0;
        if (ok) *out = static_cast<int>(bits);
    }
    lua_pop(L, 1);
    return ok;
}

}  // namespace bolt::detail::conversions

bool luaval_to_GLContextAttrs(lua_State* L, int lo, bolt::GLContextAttrs* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    // Filling a copy means a bad field halfway through leaves outValue untouched, and fields
    // missing from the table keep their current settings.
    bolt::GLContextAttrs attrs = *outValue;
    // readFailed comes last because a raising metamethod reads as nil, which readBits accepts as a
    // missing field.
    const bool ok = luaconv::readBits(L, lo, "redBits", &attrs.redBits) &&
                    luaconv::readBits(L, lo, "greenBits", &attrs.greenBits) &&
                    luaconv::readBits(L, lo, "blueBits", &attrs.blueBits) &&
                    luaconv::readBits(L, lo, "alphaBits", &attrs.alphaBits) &&
                    luaconv::readBits(L, lo, "depthBits", &attrs.depthBits) &&
                    luaconv::readBits(L, lo, "stencilBits", &attrs.stencilBits) && !luaconv::readFailed();
    if (ok) *outValue = attrs;
    return ok;
}
