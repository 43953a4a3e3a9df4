#pragma once

// Helpers shared by the conversion units; private to them.

#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scripting/lua-bindings/host/LuaInterpreterCache.h"

namespace bolt::detail::conversions {

// Readers push keys above the value they read, so a relative position would move under them.
int absoluteIndex(lua_State* L, int lo);

// The binding library's type tests, with an absent value counting as an error.
bool isNumber(lua_State* L, int lo);
bool isString(lua_State* L, int lo);
bool isBoolean(lua_State* L, int lo);
bool isTable(lua_State* L, int lo);

// Conversions toward zero that saturate instead of overflowing; NaN gives 0.
int32_t toInt32(double v);
uint32_t toUInt32(double v);
int64_t toInt64(double v);

using bolt::lua_binding::FieldKey;

// Named fields of the table at lo (metamethods apply): 0 when missing, nil or not a number. A
// metamethod that raises gives nil, and readFailed() is true from then on for the call (see
// lua_binding::readTableField): a reader that read fields this way answers false then.
double numberField(lua_State* L, int lo, const char* key);
float floatField(lua_State* L, int lo, const char* key);
void pushField(lua_State* L, int lo, const char* key);
void pushIndex(lua_State* L, int lo, int index);
bool readFailed();
bool hasMetatable(lua_State* L, int lo);

// The same for the common field names of the table at lo (an absolute index), whose strings are
// taken from the interpreter cache once for all the fields of a conversion rather than hashed
// and looked up among the interpreter's strings on every read.
class TableFields {
public:
    TableFields(lua_State* L, int lo);
    double number(FieldKey key) const;
    float floating(FieldKey key) const { return static_cast<float>(number(key)); }
    // The low 8 bits of the truncated number.
    uint8_t byte(FieldKey key) const;
    // False when a metamethod raised while a field was read: the reader answers false.
    bool ok() const;

private:
    lua_State* L_;
    int lo_;
    const int* keys_;  // registry references of the key strings; null: pushed by pushFieldKey
    bool raw_;         // no metatable: read raw, which runs no script code
};

// Raw sets into the table on top.
void setNumberField(lua_State* L, const char* key, lua_Number value);
void setBooleanField(lua_State* L, const char* key, bool value);
void setStringField(lua_State* L, const char* key, const std::string& value);
void pushSizeTable(lua_State* L, const char* key, const Size& size);
void pushColor3BTable(lua_State* L, const char* key, const Color3B& color);
// Pushes {x, y}.
void pushVec2Table(lua_State* L, const Vec2& point);

// A pointer to the string at lo that stays valid for as long as the interpreter runs.
const char* anchoredString(lua_State* L, int lo);

}  // namespace bolt::detail::conversions
