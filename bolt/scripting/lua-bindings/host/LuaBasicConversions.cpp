/*
 * Converts values on a Lua stack into engine and standard C++ types, and writes points, sizes and
 * colours back as Lua tables. The luaval_to_ readers check the type of the value, read its fields
 * or elements, and answer false when it cannot be used. Reads that may run metamethods go through
 * readTableField, which catches a script error, stores it in the registry and sets a per-thread
 * flag instead of letting the error jump across C++ frames. While the flag is set, further reads
 * through readTableField give nil, so the caller has to raise or forget the error before they work
 * again.
 */
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversionsDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"

extern "C" {
#include <lauxlib.h>
}

std::unordered_map<std::string, std::string> scriptTypeNameByTypeId;
std::unordered_map<std::string, std::string> scriptTypeNameByClassName;

namespace bolt::lua_binding {

namespace {

// The interpreter whose call has a script error kept by a table read, or null. Per thread: each
// thread runs its own interpreter's calls.
thread_local lua_State* keptErrorState = nullptr;
// The registry key of the kept error value.
const char kKeptErrorKey = 0;

// Runs inside lua_pcall with the table as argument 1 and the key as argument 2. lua_gettable swaps
// the key on top for the value, which is then the single result.
int gettableProtected(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

// True from the moment readTableField catches an error until raiseKeptConversionError or
// forgetConversionError clears the flag.
bool conversionErrorKept() {
    return keptErrorState != nullptr;
}

// Drops the error without raising it, which lets readTableField read tables again on this thread.
void forgetConversionError() {
    // The value stays in the registry until the next error replaces it: the interpreter that kept
    // it may be gone by now.
    keptErrorState = nullptr;
}

// Ends the call it is made from: lua_error jumps away and does not return, so C++ objects that
// need their destructors run must be gone from the frames it leaves.
int raiseKeptConversionError(lua_State* L) {
    // Cleared before the jump; were it left set, readTableField would answer nil to later
    // conversions on this thread.
    keptErrorState = nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&kKeptErrorKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The error value now lies on the stack, so its registry slot can be set to nil. That lets the
    // value be collected after the script is done with it, and leaves it on top for lua_error.
    lua_pushlightuserdata(L, const_cast<char*>(&kKeptErrorKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return lua_error(L);
}

// Expects the key on top of the stack and replaces it with the value, or with nil on failure, so
// the stack height is the same on each path. The table index must be absolute or a pseudo-index,
// because the key already lies above the table. True only means that nothing was raised: a missing
// field also gives true, with nil.
bool readTableField(lua_State* L, int table) {
    // The first error wins: no further script code runs after it, and the stored value is not
    // overwritten by an error that merely follows from it.
    if (keptErrorState != nullptr) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return false;
    }
    // A plain table cannot raise; anything else is indexed under protection (a value that is no
    // table raises the interpreter's own indexing error, kept like any other).
    if (lua_type(L, table) == LUA_TTABLE) {
        // Without a metatable there is no __index to run, so the raw read gives the same answer as
        // a normal one and avoids the cost of a protected call.
        if (!lua_getmetatable(L, table)) {
            lua_rawget(L, table);
            return true;
        }
        // lua_getmetatable pushed the metatable; it has to go so that the key is on top again.
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, gettableProtected);
    lua_pushvalue(L, table);
    // The stack is now key, function, table, so the key is at -3. The original stays below the
    // call, as lua_pcall consumes only the function and its two arguments.
    lua_pushvalue(L, -3);
    if (lua_pcall(L, 2, 1, 0) == 0) {
        // Moves the result into the slot of the original key, leaving one value where the key was.
        lua_replace(L, -2);
        return true;
    }
    // Stack: key, error.
    lua_pushlightuserdata(L, const_cast<char*>(&kKeptErrorKey));
    // Puts the registry key beneath the error, the key-then-value order that lua_rawset needs.
    // Afterwards only the original key is left, and nil takes its place.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    keptErrorState = L;
    lua_pop(L, 1);
    lua_pushnil(L);
    return false;
}

}  // namespace bolt::lua_binding

// A named namespace rather than an anonymous one: the library is built as a unity build.
namespace bolt::detail::conversions {

// Registry key of the strings that TTFConfig::customGlyphs points into.
const char kCustomGlyphsKey = 0;

// Readers push keys above the value they read, so a relative position would move under them.
int absoluteIndex(lua_State* L, int lo) {
    // With five values on the stack, -1 becomes 5 + (-1) + 1 = 5. Pseudo-indices such as the
    // registry lie at or below LUA_REGISTRYINDEX and do not depend on the stack height, so they
    // pass unchanged.
    if (lo < 0 && lo > LUA_REGISTRYINDEX) return lua_gettop(L) + lo + 1;
    return lo;
}

// The binding library's type tests, with an absent value counting as an error.
bool isNumber(lua_State* L, int lo) {
    // A string that reads as a number, such as "12", passes too, but nil does not, unlike in the
    // string and boolean tests below.
    return lua_isnumber(L, lo) != 0;
}
bool isString(lua_State* L, int lo) {
    return lua_isnil(L, lo) || lua_isstring(L, lo);
}
bool isBoolean(lua_State* L, int lo) {
    return lua_isnil(L, lo) || lua_isboolean(L, lo);
}
bool isTable(lua_State* L, int lo) {
    return lua_istable(L, lo);
}

// Conversions toward zero that saturate instead of overflowing; NaN gives 0.
int32_t toInt32(double v) {
    if (std::isnan(v)) return 0;
    // The bounds are tested before the cast because casting a double outside the integer's range
    // is undefined behaviour. So 3.9 gives 3, -3.9 gives -3 and 1e10 gives 2147483647.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t toUInt32(double v) {
    // Negative numbers become 0 and do not wrap: -5 gives 0, while 5e9 gives 4294967295.
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

int64_t toInt64(double v) {
    if (std::isnan(v)) return 0;
    // As a double this constant rounds up to 2^63, the first value that no longer fits. The next
    // lower double is 2^63 - 1024, which casts exactly.
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// The number on top of the stack, popped; 0 when it is nil or not a number.
double popNumber(lua_State* L) {
    // lua_tonumber answers 0 for nil and for what is not a number.
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// The number stored under a named field of the table at lo (metamethods apply); 0 when the field
// is missing, nil or not a number.
double numberField(lua_State* L, int lo, const char* key) {
    pushField(L, lo, key);
    return popNumber(L);
}

float floatField(lua_State* L, int lo, const char* key) {
    return static_cast<float>(numberField(L, lo, key));
}

// The metatable is looked for once, here, and decides how all later reads are made. The index must
// be absolute and must refer to a table, since raw reads accept nothing else, and the table must
// stay in its slot while this object is used.
TableFields::TableFields(lua_State* L, int lo)
    : L_(L), lo_(lo), keys_(bolt::lua_binding::fieldKeyRefs(L)), raw_(!hasMetatable(L, lo)) {}

double TableFields::number(FieldKey key) const {
    // With cached references the key string is fetched from the registry by number, so it need not
    // be built again for each read; without them the key is pushed afresh.
    if (keys_ != nullptr) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, keys_[static_cast<int>(key)]);
    } else {
        bolt::lua_binding::pushFieldKey(L_, key);
    }
    // Both branches take the key off the stack and leave the value in its place, which popNumber
    // then removes.
    if (raw_) {
        lua_rawget(L_, lo_);
    } else {
        bolt::lua_binding::readTableField(L_, lo_);
    }
    return popNumber(L_);
}

bool TableFields::ok() const {
    // Raw reads cannot raise, so an error kept by some earlier read does not count against a plain
    // table.
    return raw_ || !bolt::lua_binding::conversionErrorKept();
}

bool hasMetatable(lua_State* L, int lo) {
    // lua_getmetatable pushes nothing when it answers 0, so there is something to pop only on the
    // other path.
    if (!lua_getmetatable(L, lo)) return false;
    lua_pop(L, 1);
    return true;
}

// Looks at the thread's flag and not at one table, so an error kept before the current conversion
// began also makes this true.
bool readFailed() {
    return bolt::lua_binding::conversionErrorKept();
}

uint8_t TableFields::byte(FieldKey key) const {
    // Keeps the low eight bits of the truncated number: 255 stays 255, 256 gives 0, 300 gives 44
    // and -1 gives 255. Numbers beyond 32 bits saturate first, so 1e12 also ends as 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(toInt32(number(key))) & 0xffu);
}

// Pushes the value of a named field (metamethods apply; nil when one raised).
void pushField(lua_State* L, int lo, const char* key) {
    // One value is left on the stack in all cases, and the caller pops it. The index must not be
    // relative to the top, as the key pushed here would shift it.
    lua_pushstring(L, key);
    bolt::lua_binding::readTableField(L, lo);
}

void pushIndex(lua_State* L, int lo, int index) {
    lua_pushinteger(L, index);
    bolt::lua_binding::readTableField(L, lo);
}

// Expects the target table on top of the stack. Once key and value are pushed it is at -3, and
// lua_rawset pops both, so the table is on top again for the next field.
void setNumberField(lua_State* L, const char* key, lua_Number value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setBooleanField(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

void setStringField(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    // The length is passed along, so text with embedded zero bytes arrives whole.
    lua_pushlstring(L, value.data(), value.size());
    lua_rawset(L, -3);
}

// Keeps a string alive for the interpreter's lifetime, so that a pointer into it stays valid after
// the script drops its table; answers that pointer. Keys of one registry table: each distinct text
// is stored once.
const char* anchoredString(lua_State* L, int lo) {
    // The value must be a string or a number; for other types lua_tostring gives null.
    lua_pushvalue(L, lo);
    const char* text = lua_tostring(L, -1);  // converts the copy, not the script's value
    lua_pushlightuserdata(L, const_cast<char*>(&kCustomGlyphsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The first call makes the table and stores it in the registry; the extra copy pushed for that
    // is consumed by lua_rawset, so the table is on top on both paths.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kCustomGlyphsKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // The string itself is the key, which is what keeps it from being collected. When the text is
    // there already, the interpreter's interning makes the copy the same string object, so the
    // returned pointer is covered by the existing key.
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return text;
}

// Leaves the new table on top of the stack for the caller.
void pushVec2Table(lua_State* L, const bolt::Vec2& point) {
    lua_newtable(L);
    setNumberField(L, "x", point.x);
    setNumberField(L, "y", point.y);
}

// Adds a nested table to the table on top of the stack. The key goes below the inner table, so
// that after the inner fields are set the final lua_rawset finds key and value in order and the
// outer table at -3.
void pushSizeTable(lua_State* L, const char* key, const bolt::Size& size) {
    lua_pushstring(L, key);
    lua_newtable(L);
    setNumberField(L, "width", size.width);
    setNumberField(L, "height", size.height);
    lua_rawset(L, -3);
}

void pushColor3BTable(lua_State* L, const char* key, const bolt::Color3B& color) {
    lua_pushstring(L, key);
    lua_newtable(L);
    setNumberField(L, "r", color.r);
    setNumberField(L, "g", color.g);
    setNumberField(L, "b", color.b);
    lua_rawset(L, -3);
}

// A point, size or colour table is read from its named fields, a missing one reading 0. A script
// that writes one as an array ({480, 320}, {255, 0, 0}) gets zeros without a word; when every field
// read 0, this says so (once per place in the script and function) if the table is such an array.
void warnIfArrayOfNamedFields(lua_State* L, int lo, const char* funcName, const char* what,
                              std::initializer_list<const char*> names) {
    // A table with a metatable may answer its fields in ways of its own: it is not looked into.
    if (hasMetatable(L, lo)) return;
    // An element at index 1 is what marks the table as an array, so an empty table, or one with
    // other keys only, draws no warning.
    lua_rawgeti(L, lo, 1);
    const bool array = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!array) return;
    for (const char* name : names) {
        lua_pushstring(L, name);
        lua_rawget(L, lo);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // One named field is enough to show that the script means named fields and that their
        // zeros are genuine.
        if (present) return;
    }
    // Level 1 is the function that called the running C function, so the text names the script's
    // own line. It is copied into a std::string before the pop, after which the interpreter may
    // free it.
    luaL_where(L, 1);
    std::string where = lua_tostring(L, -1);
    lua_pop(L, 1);
    const std::string function = funcName != nullptr ? funcName : "";
    thread_local bolt::WarnedNames warned{256};
    // The strings below are built only for the first warning at this place, which keeps a call
    // made in a loop cheap.
    if (!warned.firstTime(where + function)) return;
    std::string given = "{";
    std::string fix = "{";
    std::string missing;
    std::string zeros;
    int i = 1;
    // For a size written as {480, 320} this gives the parts "{480, 320}", "width, height", "0, 0"
    // and "{width = 480, height = 320}". A missing or non-numeric element is shown as 0 in the
    // suggestion: the colour {255} leads to "{r = 255, g = 0, b = 0}".
    for (const char* name : names) {
        lua_rawgeti(L, lo, i);
        char number[32] = "0";
        if (lua_type(L, -1) == LUA_TNUMBER) std::snprintf(number, sizeof number, "%.14g", lua_tonumber(L, -1));
        const bool element = !lua_isnil(L, -1);
        lua_pop(L, 1);
        const char* separator = i == 1 ? "" : ", ";
        if (element) given += std::string(separator) + number;
        fix += std::string(separator) + name + " = " + number;
        missing += std::string(separator) + name;
        zeros += std::string(separator) + "0";
        ++i;
    }
    given += "}";
    fix += "}";
    bolt::printLogAt(bolt::LogLevel::Warning, "%s%s%s%s needs named fields: %s has none of %s and reads as %s; write %s",
                     where.c_str(), function.c_str(), function.empty() ? "" : ": ", what, given.c_str(),
                     missing.c_str(), zeros.c_str(), fix.c_str());
}

}  // namespace bolt::detail::conversions

namespace luaconv = bolt::detail::conversions;

// --- Scalars -------------------------------------------------------------------------------------

bool luaval_to_Int(lua_State* L, int lo, int* outValue, const char*) {
    // The output is written only after these checks, so a refused value leaves the caller's
    // variable as it was.
    if (L == nullptr || outValue == nullptr || !luaconv::isNumber(L, lo)) return false;
    const double number = lua_tonumber(L, lo);
    // 2^31 (and anything that truncates to it) wraps to INT_MIN, as a 32-bit register would.
    *outValue = luaconv::toUInt32(number) == 2147483648u ? INT32_MIN : luaconv::toInt32(number);
    return true;
}

// Saturates at both ends through toUInt32 and has no wrapping case as luaval_to_Int does.
bool luaval_to_UInt(lua_State* L, int lo, unsigned int* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !luaconv::isNumber(L, lo)) return false;
    *outValue = luaconv::toUInt32(lua_tonumber(L, lo));
    return true;
}

// Takes the low sixteen bits of the saturated 32-bit value: 70000 gives 4464 and -1 gives 65535.
bool luaval_to_UShort(lua_State* L, int lo, unsigned short* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !luaconv::isNumber(L, lo)) return false;
    *outValue =
        static_cast<unsigned short>(static_cast<uint32_t>(luaconv::toInt32(lua_tonumber(L, lo))) & 0xffffu);
    return true;
}

bool luaval_to_UInt16(lua_State* L, int lo, uint16_t* outValue, const char* funcName) {
    return luaval_to_UShort(L, lo, outValue, funcName);
}

bool luaval_to_Long(lua_State* L, int lo, long* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !luaconv::isNumber(L, lo)) return false;
    *outValue = static_cast<long>(luaconv::toInt64(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_SSize(lua_State* L, int lo, ssize_t* outValue, const char* funcName) {
    if (outValue == nullptr) return false;
    // A local is used because the output has another type than long; it is copied only once the
    // conversion has worked.
    long value = 0;
    if (!luaval_to_Long(L, lo, &value, funcName)) return false;
    *outValue = static_cast<ssize_t>(value);
    return true;
}

bool luaval_to_Double(lua_State* L, int lo, double* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !luaconv::isNumber(L, lo)) return false;
    *outValue = lua_tonumber(L, lo);
    return true;
}

bool luaval_to_Bool(lua_State* L, int lo, bool* outValue, const char*) {
    // Nil passes the test and reads as false, but a number or string is refused, although Lua
    // itself would treat it as true.
    if (L == nullptr || outValue == nullptr || !luaconv::isBoolean(L, lo)) return false;
    *outValue = lua_toboolean(L, lo) != 0;
    return true;
}

bool luaval_to_String(lua_State* L, int lo, std::string* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !luaconv::isString(L, lo)) return false;
    // Nil counts as an empty string and succeeds, so nil and "" cannot be told apart by the
    // caller.
    if (lua_isnil(L, lo)) {
        outValue->clear();
        return true;
    }
    // Needed before the push below, which would make a relative index point one value too high.
    lo = luaconv::absoluteIndex(L, lo);
    // A number is converted on a copy, so the caller's value keeps its type.
    lua_pushvalue(L, lo);
    size_t length = 0;
    // The length comes from the interpreter and not from a terminator, so embedded zero bytes are
    // kept. The text is copied before the pop because the pointer may not outlive the stack's
    // copy.
    const char* text = lua_tolstring(L, -1, &length);
    outValue->assign(text, length);
    lua_pop(L, 1);
    return true;
}

bool luaval_is_usertype_or_nil(lua_State* L, int lo, const char* type, int def) {
    if (L == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    // With def set, an argument that was left out is accepted. Without it, a slot above the top is
    // neither nil nor userdata, and the answer is false.
    if (def && lua_gettop(L) < std::abs(lo)) return true;
    if (lua_isnil(L, lo)) return true;
    if (!lua_isuserdata(L, lo) || type == nullptr) return false;
    // Full userdata is tested by userdataIsType; what remains here is light userdata, which goes
    // to the tolua check.
    if (lua_type(L, lo) == LUA_TUSERDATA) return bolt::lua_binding::userdataIsType(L, lo, type);
    tolua_Error err;
    return tolua_isusertype(L, lo, type, 0, &err) != 0;
}

// --- Tables with named fields ---------------------------------------------------------------------

bool luaval_to_Vec2(lua_State* L, int lo, bolt::Vec2* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->x = fields.floating(luaconv::FieldKey::x);
    outValue->y = fields.floating(luaconv::FieldKey::y);
    // The look for an array is made only when both parts are 0, which spares ordinary points the
    // extra reads. Zeros that come from a failed read are not reported, because only a table with
    // a metatable can fail and the helper leaves those alone.
    if (outValue->x == 0 && outValue->y == 0)
        luaconv::warnIfArrayOfNamedFields(L, lo, funcName, "a point", {"x", "y"});
    return fields.ok();
}

// Missing fields read as 0, so an empty table gives 0, 0, 0 and still succeeds.
bool luaval_to_Vec3(lua_State* L, int lo, bolt::Vec3* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->x = fields.floating(luaconv::FieldKey::x);
    outValue->y = fields.floating(luaconv::FieldKey::y);
    outValue->z = fields.floating(luaconv::FieldKey::z);
    return fields.ok();
}

bool luaval_to_Vec4(lua_State* L, int lo, bolt::Vec4* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->x = fields.floating(luaconv::FieldKey::x);
    outValue->y = fields.floating(luaconv::FieldKey::y);
    outValue->z = fields.floating(luaconv::FieldKey::z);
    outValue->w = fields.floating(luaconv::FieldKey::w);
    return fields.ok();
}

// An empty table gives 0 for all four parts, w included, and not the identity rotation.
bool luaval_to_Quaternion(lua_State* L, int lo, bolt::Quaternion* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->x = fields.floating(luaconv::FieldKey::x);
    outValue->y = fields.floating(luaconv::FieldKey::y);
    outValue->z = fields.floating(luaconv::FieldKey::z);
    outValue->w = fields.floating(luaconv::FieldKey::w);
    return fields.ok();
}

bool luaval_to_Size(lua_State* L, int lo, bolt::Size* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->width = fields.floating(luaconv::FieldKey::width);
    outValue->height = fields.floating(luaconv::FieldKey::height);
    if (outValue->width == 0 && outValue->height == 0)
        luaconv::warnIfArrayOfNamedFields(L, lo, funcName, "a size", {"width", "height"});
    return fields.ok();
}

bool luaval_to_Rect(lua_State* L, int lo, bolt::Rect* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->origin.x = fields.floating(luaconv::FieldKey::x);
    outValue->origin.y = fields.floating(luaconv::FieldKey::y);
    outValue->size.width = fields.floating(luaconv::FieldKey::width);
    outValue->size.height = fields.floating(luaconv::FieldKey::height);
    if (outValue->origin.x == 0 && outValue->origin.y == 0 && outValue->size.width == 0 && outValue->size.height == 0)
        luaconv::warnIfArrayOfNamedFields(L, lo, funcName, "a rectangle", {"x", "y", "width", "height"});
    return fields.ok();
}

bool luaval_to_Color3B(lua_State* L, int lo, bolt::Color3B* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->r = fields.byte(luaconv::FieldKey::r);
    outValue->g = fields.byte(luaconv::FieldKey::g);
    outValue->b = fields.byte(luaconv::FieldKey::b);
    // The test sees the bytes after wrapping, so {r = 256, g = 0, b = 0} gets here as well; the
    // helper finds no element 1 in it and stays silent.
    if (outValue->r == 0 && outValue->g == 0 && outValue->b == 0)
        luaconv::warnIfArrayOfNamedFields(L, lo, funcName, "a colour", {"r", "g", "b"});
    return fields.ok();
}

bool luaval_to_Color4B(lua_State* L, int lo, bolt::Color4B* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->r = fields.byte(luaconv::FieldKey::r);
    outValue->g = fields.byte(luaconv::FieldKey::g);
    outValue->b = fields.byte(luaconv::FieldKey::b);
    outValue->a = fields.byte(luaconv::FieldKey::a);
    if (outValue->r == 0 && outValue->g == 0 && outValue->b == 0 && outValue->a == 0)
        luaconv::warnIfArrayOfNamedFields(L, lo, funcName, "a colour", {"r", "g", "b", "a"});
    return fields.ok();
}

bool luaval_to_Color4F(lua_State* L, int lo, bolt::Color4F* outValue, const char* funcName) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    outValue->r = fields.floating(luaconv::FieldKey::r);
    outValue->g = fields.floating(luaconv::FieldKey::g);
    outValue->b = fields.floating(luaconv::FieldKey::b);
    outValue->a = fields.floating(luaconv::FieldKey::a);
    if (outValue->r == 0 && outValue->g == 0 && outValue->b == 0 && outValue->a == 0)
        luaconv::warnIfArrayOfNamedFields(L, lo, funcName, "a colour", {"r", "g", "b", "a"});
    return fields.ok();
}

bool luaval_to_BlendFunc(lua_State* L, int lo, bolt::BlendFunc* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const luaconv::TableFields fields(L, lo);
    // The factors are unsigned, so they go through toUInt32 and a negative number becomes 0.
    outValue->src = luaconv::toUInt32(fields.number(luaconv::FieldKey::src));
    outValue->dst = luaconv::toUInt32(fields.number(luaconv::FieldKey::dst));
    return fields.ok();
}

bool luaval_to_PhysicsMaterial(lua_State* L, int lo, bolt::PhysicsShapeMaterial* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    // These fields are read by name without TableFields, so success is judged by the thread's flag
    // at the end.
    outValue->density = luaconv::floatField(L, lo, "density");
    outValue->restitution = luaconv::floatField(L, lo, "restitution");
    outValue->friction = luaconv::floatField(L, lo, "friction");
    return !luaconv::readFailed();
}

bool luaval_to_AffineTransform(lua_State* L, int lo, bolt::AffineTransform* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    static const char* const keys[] = {"a", "b", "c", "d", "tx", "ty"};
    // Runs parallel to keys: entry i of one belongs to entry i of the other, so both must be
    // changed together.
    float* const fields[] = {&outValue->a, &outValue->b,  &outValue->c,
                             &outValue->d, &outValue->tx, &outValue->ty};
    for (int i = 0; i < 6; ++i) {
        luaconv::pushField(L, lo, keys[i]);
        // Unlike in the other readers, a missing field fails the conversion, and members already
        // written keep their new values. A read that raised gives nil and also ends here. A field
        // that is present but not a number counts as 0.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        *fields[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return !luaconv::readFailed();
}

bool luaval_to_Mat4(lua_State* L, int lo, bolt::Mat4* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    // lua_objlen does not run metamethods, so the table must itself hold 16 elements even though
    // the reads below honour __index.
    if (lua_objlen(L, lo) != 16) return false;
    for (int i = 0; i < 16; ++i) {
        // Lua counts from 1 and the matrix from 0, so element 1 goes to m[0] and element 16 to
        // m[15]. An element that is not a number becomes 0.
        luaconv::pushIndex(L, lo, i + 1);
        outValue->m[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return !luaconv::readFailed();
}

bool luaval_to_TTFConfig(lua_State* L, int lo, bolt::TTFConfig* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;

    // Each field is pushed, read and popped before the next. If a read raises, the fields after it
    // take their fallback values and the final check reports the failure.
    luaconv::pushField(L, lo, "fontFilePath");
    if (lua_isstring(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);  // the pushed copy of the field
        outValue->fontFilePath.assign(text, length);
    } else {
        outValue->fontFilePath.clear();
    }
    lua_pop(L, 1);

    luaconv::pushField(L, lo, "fontSize");
    outValue->fontSize = lua_isnumber(L, -1) ? luaconv::toInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);

    luaconv::pushField(L, lo, "glyphs");
    // 1 when not a number: the glyph-set code the scripts have always got by default.
    outValue->glyphs =
        static_cast<bolt::GlyphCollection>(lua_isnumber(L, -1) ? luaconv::toInt32(lua_tonumber(L, -1)) : 1);
    lua_pop(L, 1);

    luaconv::pushField(L, lo, "customGlyphs");
    // The config holds a bare pointer and does not own the text, so the string is anchored before
    // the pop below removes the stack's reference. The fallback is a literal, which lives as long
    // as the program.
    outValue->customGlyphs = lua_isstring(L, -1) ? luaconv::anchoredString(L, lua_gettop(L)) : "";
    lua_pop(L, 1);

    luaconv::pushField(L, lo, "distanceFieldEnabled");
    // Only a real boolean true switches this on; 1 or "true" leaves it off.
    outValue->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);

    luaconv::pushField(L, lo, "outlineSize");
    outValue->outlineSize = lua_isnumber(L, -1) ? luaconv::toInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return !luaconv::readFailed();
}

bool luaval_to_FontDefinition(lua_State* L, int lo, bolt::FontDefinition* outValue, const char*) {
    if (L == nullptr || outValue == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    // Reading fields of anything but a table would raise a script error inside the reader.
    if (!luaconv::isTable(L, lo)) return false;

    // Tells a missing field from a wrong one: without fontSize the result is 32, with fontSize =
    // "big" it is 0, and "24" gives 24.
    auto intField = [L, lo](const char* key, int def) {
        luaconv::pushField(L, lo, key);
        int value = def;
        if (!lua_isnil(L, -1)) value = lua_isnumber(L, -1) ? luaconv::toInt32(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
        return value;
    };

    luaconv::pushField(L, lo, "fontName");
    if (lua_isstring(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        outValue->fontName.assign(text, length);
    } else {
        outValue->fontName = "Arial";
    }
    lua_pop(L, 1);

    outValue->fontSize = intField("fontSize", 32);
    outValue->horizontalAlignment = intField("fontAlignmentH", 0);
    outValue->verticalAlignment = intField("fontAlignmentV", 0);

    // The default is set before the read because the nested reader writes nothing when the value
    // is not a table, so fontFillColor = 5 leaves white. Its answer can be ignored: an error
    // raised inside sets the flag that is checked at the end.
    outValue->fillColor = bolt::Color3B(255, 255, 255);
    luaconv::pushField(L, lo, "fontFillColor");
    if (!lua_isnil(L, -1)) luaval_to_Color3B(L, lua_gettop(L), &outValue->fillColor);
    lua_pop(L, 1);

    outValue->dimensions = bolt::Size(0.0f, 0.0f);
    luaconv::pushField(L, lo, "fontDimensions");
    if (!lua_isnil(L, -1)) luaval_to_Size(L, lua_gettop(L), &outValue->dimensions);
    lua_pop(L, 1);

    outValue->shadowEnabled = false;
    luaconv::pushField(L, lo, "shadowEnabled");
    // Remembers that the field was given, whatever its type: shadowEnabled = 1 is no boolean and
    // leaves the flag false, yet the details below are still read.
    const bool hasShadow = !lua_isnil(L, -1);
    if (hasShadow) luaval_to_Bool(L, lua_gettop(L), &outValue->shadowEnabled);
    lua_pop(L, 1);
    // The shadow's details are read whenever the flag is given, also when it is false.
    if (hasShadow) {
        // The defaults apply only to an enabled shadow. With the flag false, a detail that the
        // script leaves out keeps the value the caller's struct already had.
        if (outValue->shadowEnabled) {
            outValue->shadowOffset = bolt::Size(5.0f, 5.0f);
            outValue->shadowBlur = 1.0f;
            outValue->shadowOpacity = 1.0f;
        }
        luaconv::pushField(L, lo, "shadowOffset");
        if (!lua_isnil(L, -1)) luaval_to_Size(L, lua_gettop(L), &outValue->shadowOffset);
        lua_pop(L, 1);
        luaconv::pushField(L, lo, "shadowBlur");
        if (!lua_isnil(L, -1)) outValue->shadowBlur = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        luaconv::pushField(L, lo, "shadowOpacity");
        if (!lua_isnil(L, -1)) outValue->shadowOpacity = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }

    outValue->strokeEnabled = false;
    luaconv::pushField(L, lo, "strokeEnabled");
    if (!lua_isnil(L, -1)) luaval_to_Bool(L, lua_gettop(L), &outValue->strokeEnabled);
    lua_pop(L, 1);
    // Differs from the shadow: the stroke's colour and size are neither read nor written unless
    // the flag is true.
    if (outValue->strokeEnabled) {
        outValue->strokeColor = bolt::Color3B(0, 0, 255);
        outValue->strokeSize = 1.0f;
        luaconv::pushField(L, lo, "strokeColor");
        if (!lua_isnil(L, -1)) luaval_to_Color3B(L, lua_gettop(L), &outValue->strokeColor);
        lua_pop(L, 1);
        luaconv::pushField(L, lo, "strokeSize");
        if (!lua_isnil(L, -1)) outValue->strokeSize = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return !luaconv::readFailed();
}

// On success the array comes from new[] and belongs to the caller, who frees it with delete[]. An
// empty table succeeds with a null pointer and a count of 0. On failure both outputs are left
// untouched.
bool luaval_to_Vec2Array(lua_State* L, int lo, bolt::Vec2** points, int* numPoints, const char* funcName) {
    if (L == nullptr || points == nullptr || numPoints == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo)) return false;
    const size_t length = lua_objlen(L, lo);
    if (length == 0) {
        *points = nullptr;
        *numPoints = 0;
        return true;
    }
    // The count is handed out as an int, so a longer table is refused before memory is allocated.
    if (length > static_cast<size_t>(INT_MAX)) return false;
    bolt::Vec2* array = new (std::nothrow) bolt::Vec2[length];
    if (array == nullptr) return false;
    for (size_t i = 0; i < length; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i + 1));
        bolt::lua_binding::readTableField(L, lo);
        // One bad element fails the whole conversion. The value is popped before the result is
        // looked at, so the stack is balanced on the failing path too.
        const bool ok = lua_istable(L, -1) && luaval_to_Vec2(L, lua_gettop(L), &array[i], funcName);
        lua_pop(L, 1);
        if (!ok) {
            delete[] array;
            return false;
        }
    }
    *points = array;
    *numPoints = static_cast<int>(length);
    return true;
}

// Reads exactly the first count elements and ignores those after them; fewer elements than that
// give a nil and so a failure. Points are appended to what the vector holds, and those added
// before a failure remain in it.
bool luaval_to_Vec2Prefix(lua_State* L, int lo, unsigned int count, std::vector<bolt::Vec2>* points) {
    if (L == nullptr || points == nullptr) return false;
    lo = luaconv::absoluteIndex(L, lo);
    if (!luaconv::isTable(L, lo) || count > static_cast<unsigned int>(INT_MAX)) return false;
    for (unsigned int i = 1; i <= count; ++i) {
        // Elements are fetched raw, so an __index on the list itself is not consulted, while the
        // fields of each point may still use metamethods.
        lua_rawgeti(L, lo, static_cast<int>(i));
        bolt::Vec2 point;
        const bool converted = luaval_to_Vec2(L, lua_gettop(L), &point);
        lua_pop(L, 1);
        if (!converted) return false;
        points->push_back(point);
    }
    return true;
}

// --- Lists --------------------------------------------------------------------------------------

namespace bolt::detail::conversions {

// Calls take for each element with that element on top of the stack; take must leave the stack
// height as it found it, because one value is popped afterwards. The output is appended to and not
// cleared.
template <class Vector, class Take>
bool readList(lua_State* L, int lo, Vector* out, Take take) {
    if (L == nullptr || out == nullptr) return false;
    lo = absoluteIndex(L, lo);
    // After absoluteIndex a value of 0 or less is a pseudo-index or lies below the stack, and one
    // above the top is an argument that was not passed; neither is read as a list.
    if (lo <= 0 || lua_gettop(L) < lo || !isTable(L, lo)) return false;
    const int length = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, lo, i);
        take(L, out);
        lua_pop(L, 1);
    }
    return true;
}

}  // namespace bolt::detail::conversions

bool luaval_to_StringVector(lua_State* L, int lo, std::vector<std::string>* outValue, const char*) {
    return luaconv::readList(L, lo, outValue, [](lua_State* S, std::vector<std::string>* out) {
        // Elements of other types are skipped, so the result can be shorter than the list and
        // positions can shift: {"a", true, 5} gives "a" and "5". The table keeps its number, as
        // only the copy is converted.
        if (lua_type(S, -1) == LUA_TSTRING || lua_type(S, -1) == LUA_TNUMBER) {
            size_t length = 0;
            const char* text = lua_tolstring(S, -1, &length);  // the element's copy on the stack
            out->emplace_back(text, length);
        }
    });
}

bool luaval_to_IntVector(lua_State* L, int lo, std::vector<int>* outValue, const char*) {
    return luaconv::readList(L, lo, outValue, [](lua_State* S, std::vector<int>* out) {
        // Tests the actual type, so a string such as "7" is skipped here although luaval_to_Int
        // would accept it. {1, "7", 3.9} gives 1 and 3.
        if (lua_type(S, -1) == LUA_TNUMBER) out->push_back(luaconv::toInt32(lua_tonumber(S, -1)));
    });
}

bool luaval_to_FloatVector(lua_State* L, int lo, std::vector<float>* outValue, const char*) {
    return luaconv::readList(L, lo, outValue, [](lua_State* S, std::vector<float>* out) {
        if (lua_type(S, -1) == LUA_TNUMBER) out->push_back(static_cast<float>(lua_tonumber(S, -1)));
    });
}

// Makes no checks of its own: the state, index and output pointer go to luaval_to_enum as they
// come, together with LEFT and RIGHT as plain integers.
bool luaval_to_TextHAlignment(lua_State* L, int lo, bolt::TextHAlignment* outValue) {
    return bolt::lua_binding::luaval_to_enum(L, lo, outValue,
                                             static_cast<long long>(bolt::TextHAlignment::LEFT),
                                             static_cast<long long>(bolt::TextHAlignment::RIGHT));
}

bool luaval_to_TextVAlignment(lua_State* L, int lo, bolt::TextVAlignment* outValue) {
    return bolt::lua_binding::luaval_to_enum(L, lo, outValue,
                                             static_cast<long long>(bolt::TextVAlignment::TOP),
                                             static_cast<long long>(bolt::TextVAlignment::BOTTOM));
}
