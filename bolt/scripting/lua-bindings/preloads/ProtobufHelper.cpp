// "pb": the native half of the scripts' protocol-buffer codec. Scripts build and parse messages
// themselves; these functions do the bit work that is slow or impossible in Lua 5.1 numbers: varints,
// zigzag, fixed-width little-endian values, and a bounded byte buffer (IOString).
//
// Every function raises script errors with luaL_error, which longjmps: nothing here holds an object
// with a destructor across a call that may raise.

#include <cstdint>
#include <cstring>
#include <lua.hpp>

#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"

namespace bolt {
namespace lua_pb_detail {

// Turns Lua numbers into protocol-buffer wire bytes and back. An encoder saturates the double into
// 64 bits, builds the bytes in a small stack array and hands them to the script's write function
// through callWriter; the varint and tag readers take a string and a zero-based position, and also
// return the position after what they read, so a script can chain calls. IOString is separate
// state: a userdata owned by Lua whose methods find it through a registered metatable.
// pb_open_module creates that metatable, so it has to run before pb_new_iostring.
constexpr const char* kIOStringMetatable = "protobuf.IOString";
constexpr std::size_t kIOStringCapacity = 65535;
// A varint carries 7 bits per byte, so 64 bits need at most 10 bytes: nine hold 63 bits and the
// tenth holds the last one.
constexpr int kMaxVarintBytes = 10;

// Invariant: size never exceeds kIOStringCapacity, and only the first size bytes of buffer have
// meaning. The bounds check in iostring_write relies on this.
struct IOString {
    std::size_t size;
    char buffer[kIOStringCapacity + 1];
};
static_assert(sizeof(IOString) == 65544, "scripts see an IOString of 65544 bytes");

// Script numbers are doubles; out-of-range and NaN values saturate instead of being undefined.
uint64_t toUnsigned64(lua_Number n) {
    // Written as a negated test so that NaN, for which every comparison is false, returns 0 along
    // with zero and the negatives.
    if (!(n > 0)) return 0;
    // The limit is 2^64, which a double holds exactly; UINT64_MAX itself would round up to it.
    // Casting 2^64 or more would be undefined.
    if (n >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(n);
}

int64_t toSigned64(lua_Number n) {
    if (n != n) return 0;
    if (n >= 9223372036854775808.0) return INT64_MAX;
    // Strictly less, because -2^63 itself fits and may go through the cast.
    if (n < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(n);
}

// Writes the low 7 bits first, with the high bit set on every byte but the last. 300 gives 0xAC
// (0x2C with the high bit), then 300 >> 7 = 2 gives 0x02. Zero still gives one byte. The caller
// provides room for kMaxVarintBytes.
int encodeVarint(uint64_t value, char* out) {
    int n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<char>(value);
    return n;
}

// Calls the write function at index 1 with the bytes as its one argument.
void callWriter(lua_State* L, const char* bytes, std::size_t length) {
    // Drops the other arguments so that the function is on top, where lua_call expects it beneath
    // its argument. The call is unprotected: an error in the script's writer passes straight
    // through to the caller.
    lua_settop(L, 1);
    lua_pushlstring(L, bytes, length);
    lua_call(L, 1, 0);
}

// Finds the varint at `position` of the string at index 1: its byte count, and its value decoded
// into 64 bits (groups past the 64th bit are dropped rather than shifted out of range).
std::size_t readVarint(lua_State* L, lua_Integer position, uint64_t* value) {
    std::size_t length = 0;
    const char* data = luaL_checklstring(L, 1, &length);
    std::size_t count = 0;
    bool complete = false;
    if (position >= 0 && static_cast<std::size_t>(position) < length) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data + position);
        const std::size_t available = length - static_cast<std::size_t>(position);
        uint64_t result = 0;
        while (count < available) {
            const unsigned char byte = bytes[count];
            const unsigned shift = 7u * static_cast<unsigned>(count);
            // The tenth byte has shift 63, so only its lowest bit survives. Later bytes add
            // nothing to the value but are still counted, so the returned position lands after the
            // whole varint.
            if (shift < 64) result |= static_cast<uint64_t>(byte & 0x7F) << shift;
            ++count;
            if (!(byte & 0x80)) {
                complete = true;
                break;
            }
        }
        *value = result;
    }
    // Reached for a negative position, one at or past the end (so also for an empty string), and
    // data that ends while the continuation bit is still set.
    if (!complete) {
        // A Lua string always ends in a NUL, so the rest of it can be shown as text.
        const bool inside = position >= 0 && static_cast<std::size_t>(position) <= length;
        luaL_error(L, "error data %s, len:%d", inside ? data + position : "", -1);
    }
    return count;
}

// Negative numbers and NaN are written as the single byte 0 and fractions are cut off;
// pb_signed_varint_encoder is the one that keeps the sign.
int pb_varint_encoder(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    char bytes[kMaxVarintBytes];
    const int n = encodeVarint(toUnsigned64(luaL_checknumber(L, 2)), bytes);
    callWriter(L, bytes, n);
    return 0;
}

int pb_signed_varint_encoder(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    char bytes[kMaxVarintBytes];
    // The cast keeps the two's complement bits, so -1 becomes ten bytes: nine 0xFF and a final
    // 0x01.
    const int n = encodeVarint(static_cast<uint64_t>(toSigned64(luaL_checknumber(L, 2))), bytes);
    callWriter(L, bytes, n);
    return 0;
}

// Returns the tag's raw bytes, not its number, and the position after them. The decoded value is
// ignored; readVarint serves here to find the length and to reject bad data before the pointer
// arithmetic.
int pb_read_tag(lua_State* L) {
    const lua_Integer position = luaL_checkinteger(L, 2);
    uint64_t value = 0;
    const std::size_t count = readVarint(L, position, &value);
    lua_pushlstring(L, lua_tostring(L, 1) + position, count);
    lua_pushinteger(L, position + static_cast<lua_Integer>(count));
    return 2;
}

int pb_varint_decoder(lua_State* L) {
    const lua_Integer position = luaL_checkinteger(L, 2);
    uint64_t value = 0;
    const std::size_t count = readVarint(L, position, &value);
    // Values above 2^53 are rounded to the nearest double.
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_pushinteger(L, position + static_cast<lua_Integer>(count));
    return 2;
}

int pb_signed_varint_decoder(lua_State* L) {
    const lua_Integer position = luaL_checkinteger(L, 2);
    uint64_t value = 0;
    const std::size_t count = readVarint(L, position, &value);
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(value)));
    lua_pushinteger(L, position + static_cast<lua_Integer>(count));
    return 2;
}

template <typename T>
void storeLittleEndian(T value, char* out) {
    uint64_t bits = 0;
    static_assert(sizeof(T) <= sizeof(bits), "fixed-width values are at most 8 bytes");
    // Copies the bit pattern instead of converting the value, so a float keeps its IEEE form.
    std::memcpy(&bits, &value, sizeof(T));  // the host is little-endian or not: shift explicitly
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// The caller guarantees sizeof(T) readable bytes; `in` need not be aligned. Going through unsigned
// char stops a byte such as 0xFF from sign-extending over the higher bits.
template <typename T>
T loadLittleEndian(const char* in) {
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

int pb_struct_pack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // The format arrives as a character code, not as a string.
    const int format = static_cast<int>(luaL_checkinteger(L, 2) & 0xFF);
    const lua_Number value = luaL_checknumber(L, 3);
    char bytes[8];
    std::size_t width = 0;
    switch (format) {
        case 'I':  // wraps like the integer conversion of a C caller: -1 is 0xFFFFFFFF
            storeLittleEndian(static_cast<uint32_t>(toSigned64(value)), bytes);
            width = 4;
            break;
        case 'i':
            storeLittleEndian(static_cast<uint32_t>(toSigned64(value)), bytes);
            width = 4;
            break;
        case 'f':
            storeLittleEndian(static_cast<float>(value), bytes);
            width = 4;
            break;
        case 'Q':
            // Negatives take the signed path and wrap, so -1 is eight 0xFF bytes; the others take
            // the unsigned path, which reaches values from 2^63 up that the signed one would
            // saturate.
            storeLittleEndian(value < 0 ? static_cast<uint64_t>(toSigned64(value)) : toUnsigned64(value),
                              bytes);
            width = 8;
            break;
        case 'q':
            storeLittleEndian(toSigned64(value), bytes);
            width = 8;
            break;
        case 'd':
            storeLittleEndian(static_cast<double>(value), bytes);
            width = 8;
            break;
        default:
            return luaL_error(L, "Unknown, format");
    }
    callWriter(L, bytes, width);
    return 0;
}

int pb_struct_unpack(lua_State* L) {
    const int format = static_cast<int>(luaL_checkinteger(L, 1) & 0xFF);
    std::size_t length = 0;
    const char* data = luaL_checklstring(L, 2, &length);
    const lua_Integer position = luaL_checkinteger(L, 3);
    std::size_t width = 0;
    switch (format) {
        case 'I':
        case 'i':
        case 'f':
            width = 4;
            break;
        case 'Q':
        case 'q':
        case 'd':
            width = 8;
            break;
        default:
            return luaL_error(L, "Unknown, format");
    }
    // Reading past the end would take whatever follows the string in memory as the value.
    if (position < 0 || static_cast<std::size_t>(position) > length ||
        length - static_cast<std::size_t>(position) < width) {
        return luaL_error(L, "Out of range");
    }
    const char* at = data + position;
    switch (format) {
        case 'I':
            lua_pushnumber(L, loadLittleEndian<uint32_t>(at));
            break;
        case 'i':
            lua_pushinteger(L, loadLittleEndian<int32_t>(at));
            break;
        case 'f':
            lua_pushnumber(L, loadLittleEndian<float>(at));
            break;
        case 'Q':
            lua_pushnumber(L, static_cast<lua_Number>(loadLittleEndian<uint64_t>(at)));
            break;
        case 'q':
            lua_pushnumber(L, static_cast<lua_Number>(loadLittleEndian<int64_t>(at)));
            break;
        // Only 'd' gets here, since the first switch has already rejected unknown formats.
        default:
            lua_pushnumber(L, loadLittleEndian<double>(at));
            break;
    }
    return 1;
}

// Interleaves the signs so that small magnitudes stay small: 0, -1, 1, -2 become 0, 1, 2, 3. For
// -1, 0xFFFFFFFE ^ 0xFFFFFFFF = 1.
int pb_zig_zag_encode32(lua_State* L) {
    const auto n = static_cast<uint32_t>(luaL_checkinteger(L, 1));
    // (n << 1) ^ (n >> 31) with an arithmetic shift, done on unsigned bits.
    const uint32_t sign = (n & 0x80000000u) ? 0xFFFFFFFFu : 0u;
    lua_pushnumber(L, static_cast<lua_Number>((n << 1) ^ sign));
    return 1;
}

int pb_zig_zag_decode32(lua_State* L) {
    const auto n = static_cast<uint32_t>(luaL_checkinteger(L, 1));
    // The subtraction gives all ones for odd n and zero for even n. For 3, 1 ^ 0xFFFFFFFF =
    // 0xFFFFFFFE, which is -2.
    const uint32_t bits = (n >> 1) ^ (0u - (n & 1u));
    lua_pushinteger(L, static_cast<int32_t>(bits));
    return 1;
}

int pb_zig_zag_encode64(lua_State* L) {
    const auto n = static_cast<uint64_t>(toSigned64(luaL_checknumber(L, 1)));
    const uint64_t sign = (n >> 63) ? UINT64_MAX : 0u;
    lua_pushnumber(L, static_cast<lua_Number>((n << 1) ^ sign));
    return 1;
}

// Relies on saturation at the extreme: -2^63 encodes to UINT64_MAX, which as a double rounds to
// 2^64; toUnsigned64 brings that back to UINT64_MAX, and it decodes to -2^63 again.
int pb_zig_zag_decode64(lua_State* L) {
    const uint64_t n = toUnsigned64(luaL_checknumber(L, 1));
    const uint64_t bits = (n >> 1) ^ (0u - (n & 1u));
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(bits)));
    return 1;
}

int pb_new_iostring(lua_State* L) {
    auto* io = static_cast<IOString*>(lua_newuserdata(L, sizeof(IOString)));
    // Lua does not clear userdata memory, so the size has to be set; the buffer can stay
    // uninitialised because reads stop at size.
    io->size = 0;
    luaL_getmetatable(L, kIOStringMetatable);
    lua_setmetatable(L, -2);
    return 1;
}

IOString* checkIOString(lua_State* L) {
    return static_cast<IOString*>(luaL_checkudata(L, 1, kIOStringMetatable));
}

int iostring_tostring(lua_State* L) {
    IOString* io = checkIOString(L);
    lua_pushlstring(L, io->buffer, io->size);
    return 1;
}

int iostring_len(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(checkIOString(L)->size));
    return 1;
}

int iostring_write(lua_State* L) {
    IOString* io = checkIOString(L);
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(L, 2, &length);
    // Comparing with the remaining room avoids overflow in size + length. At size 65530, 5 bytes
    // fit and 6 raise an error, leaving the buffer unchanged.
    if (length > kIOStringCapacity - io->size) return luaL_error(L, "Out of range");
    std::memcpy(io->buffer + io->size, bytes, length);
    io->size += length;
    return 0;
}

// Both ends are 1-based and inclusive: sub(2, 4) copies 3 bytes starting at buffer + 1. Unlike
// string.sub, negative, reversed or overlong ranges raise an error, so on an empty buffer every
// call does.
int iostring_sub(lua_State* L) {
    IOString* io = checkIOString(L);
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    if (first < 1 || first > last || last > static_cast<lua_Integer>(io->size)) {
        return luaL_error(L, "Out of range");
    }
    lua_pushlstring(L, io->buffer + first - 1, static_cast<std::size_t>(last - first + 1));
    return 1;
}

int iostring_clear(lua_State* L) {
    checkIOString(L)->size = 0;
    return 0;
}

}  // namespace lua_pb_detail
}  // namespace bolt

int pb_open_module(lua_State* L) {
    using namespace bolt::lua_pb_detail;
    static const luaL_Reg kIOStringMethods[] = {
        {"__tostring", iostring_tostring}, {"__len", iostring_len},
        {"write", iostring_write},         {"sub", iostring_sub},
        {"clear", iostring_clear},         {nullptr, nullptr},
    };
    static const luaL_Reg kFunctions[] = {
        {"varint_encoder", pb_varint_encoder},
        {"signed_varint_encoder", pb_signed_varint_encoder},
        {"read_tag", pb_read_tag},
        {"varint_decoder", pb_varint_decoder},
        {"signed_varint_decoder", pb_signed_varint_decoder},
        {"struct_pack", pb_struct_pack},
        {"struct_unpack", pb_struct_unpack},
        {"zig_zag_encode32", pb_zig_zag_encode32},
        {"zig_zag_decode32", pb_zig_zag_decode32},
        {"zig_zag_encode64", pb_zig_zag_encode64},
        {"zig_zag_decode64", pb_zig_zag_decode64},
        {"new_iostring", pb_new_iostring},
        {nullptr, nullptr},
    };
    // If the metatable already exists, this pushes the existing one, so opening the module again
    // refills the same table and older IOStrings keep working.
    luaL_newmetatable(L, kIOStringMetatable);
    lua_pushvalue(L, -1);
    // The metatable is its own __index, which is how io:write and the other methods are found on
    // the userdata.
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, kIOStringMethods);
    lua_pop(L, 1);

    // A fresh table each time, stored as the global and as the loaded module, so that both "pb" and
    // require "pb" reach it even when a script replaced either.
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaded");
        if (lua_istable(L, -1)) {
            // The stack here is the module table, package, loaded, so -3 is the module table.
            lua_pushvalue(L, -3);
            lua_setfield(L, -2, "pb");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_setglobal(L, "pb");
    return 1;
}
