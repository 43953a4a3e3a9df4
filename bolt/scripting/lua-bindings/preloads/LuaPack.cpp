// "pack": string.pack(format, ...) and string.unpack(data, format [, init]) for binary records.
//
// Format letters, each optionally followed by a decimal count:
//   z zero-terminated string      p string after a 1-byte length   P string after a 2-byte length
//   a string after a size_t length A string (unpack: the count is its length, default 1)
//   f float  d double  n script number
//   c char  b unsigned char  h short  H unsigned short  i int  I unsigned int  l long  L unsigned long
//   < little endian  > big endian  = native (the default); spaces are ignored.
// For every other letter the count repeats it. unpack returns the position after the last byte read,
// then the values; it stops early, without an error, where the data runs out (so a truncated record
// shows as fewer values). An unknown letter or a string too long for its length prefix is an error.
//
// Errors are raised with luaL_error (a longjmp): no object with a destructor lives in these functions.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <lua.hpp>

#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"

namespace bolt {
namespace lua_pack_detail {

constexpr int kMaxCount = 100000000;

bool hostIsLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Script numbers are doubles; integer formats take them saturated to 64 bits and then truncated to
// the format's width, so out-of-range values wrap instead of being undefined.
uint64_t numberToBits(lua_Number n) {
    if (n != n) return 0;
    if (n >= 18446744073709551616.0) return UINT64_MAX;
    if (n >= 9223372036854775808.0) return static_cast<uint64_t>(n);
    if (n < -9223372036854775808.0) return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(n));
}

void addBits(luaL_Buffer* b, uint64_t bits, std::size_t width, bool little) {
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t shift = little ? k : width - 1 - k;
        luaL_addchar(b, static_cast<char>((bits >> (8 * shift)) & 0xFF));
    }
}

uint64_t readBits(const unsigned char* at, std::size_t width, bool little) {
    uint64_t bits = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t shift = little ? k : width - 1 - k;
        bits |= static_cast<uint64_t>(at[k]) << (8 * shift);
    }
    return bits;
}

// Sign-extends the low `width` bytes.
int64_t signExtend(uint64_t bits, std::size_t width) {
    if (width >= 8) return static_cast<int64_t>(bits);
    const uint64_t sign = uint64_t{1} << (8 * width - 1);
    return static_cast<int64_t>((bits ^ sign) - sign);
}

std::size_t integerWidth(int letter) {
    switch (letter) {
        case 'c':
        case 'b':
            return sizeof(char);
        case 'h':
        case 'H':
            return sizeof(short);
        case 'i':
        case 'I':
            return sizeof(int);
        case 'l':
        case 'L':
            return sizeof(long);
        default:
            return 0;
    }
}

bool isSignedInteger(int letter) {
    return letter == 'c' || letter == 'h' || letter == 'i' || letter == 'l';
}

// Reads the count after a letter; `fallback` when there is none.
int readCount(lua_State* L, const char** f, int fallback) {
    if (!std::isdigit(static_cast<unsigned char>(**f))) return fallback;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(**f))) {
        n = 10 * n + (*(*f)++ - '0');
        if (n > kMaxCount) luaL_error(L, "pack: count too large in format");
    }
    return n;
}

void addLengthPrefixed(lua_State* L, luaL_Buffer* b, int arg, std::size_t width, uint64_t limit, int letter,
                       bool little) {
    std::size_t length = 0;
    const char* s = luaL_checklstring(L, arg, &length);
    if (length > limit)
        luaL_error(L, "pack: string of %d bytes too long for format '%c'", (int)length, letter);
    addBits(b, length, width, little);
    luaL_addlstring(b, s, length);
}

int l_pack(lua_State* L) {
    const char* f = luaL_checkstring(L, 1);
    int arg = 2;
    bool little = hostIsLittleEndian();
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (*f) {
        const int c = *f++;
        int n = readCount(L, &f, 1);
        switch (c) {
            case '<':
                little = true;
                continue;
            case '>':
                little = false;
                continue;
            case '=':
                little = hostIsLittleEndian();
                continue;
            case ' ':
                continue;
            default:
                break;
        }
        while (n-- > 0) {
            switch (c) {
                case 'z': {
                    std::size_t length = 0;
                    const char* s = luaL_checklstring(L, arg++, &length);
                    luaL_addlstring(&b, s, length);
                    luaL_addchar(&b, '\0');
                    break;
                }
                case 'p':
                    addLengthPrefixed(L, &b, arg++, 1, 0xFF, c, little);
                    break;
                case 'P':
                    addLengthPrefixed(L, &b, arg++, 2, 0xFFFF, c, little);
                    break;
                case 'a':
                    addLengthPrefixed(L, &b, arg++, sizeof(std::size_t), SIZE_MAX, c, little);
                    break;
                case 'A': {
                    std::size_t length = 0;
                    const char* s = luaL_checklstring(L, arg++, &length);
                    luaL_addlstring(&b, s, length);
                    break;
                }
                case 'f': {
                    const float v = static_cast<float>(luaL_checknumber(L, arg++));
                    uint32_t bits = 0;
                    std::memcpy(&bits, &v, sizeof(bits));
                    addBits(&b, bits, sizeof(bits), little);
                    break;
                }
                case 'd':
                case 'n': {
                    const double v = static_cast<double>(luaL_checknumber(L, arg++));
                    uint64_t bits = 0;
                    std::memcpy(&bits, &v, sizeof(bits));
                    addBits(&b, bits, sizeof(bits), little);
                    break;
                }
                default: {
                    const std::size_t width = integerWidth(c);
                    if (width == 0) return luaL_error(L, "pack: bad format letter '%c'", c);
                    addBits(&b, numberToBits(luaL_checknumber(L, arg++)), width, little);
                    break;
                }
            }
        }
    }
    luaL_pushresult(&b);
    return 1;
}

int l_unpack(lua_State* L) {
    std::size_t length = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &length));
    const char* f = luaL_checkstring(L, 2);
    const lua_Integer init = luaL_optinteger(L, 3, 1);
    luaL_argcheck(L, init >= 1, 3, "position must be 1 or more");
    std::size_t i = static_cast<std::size_t>(init - 1);
    if (i > length) i = length;
    bool little = hostIsLittleEndian();
    int results = 0;
    lua_pushnil(L);  // the slot of the position, filled at the end
    while (*f) {
        const int c = *f++;
        int n = readCount(L, &f, 1);
        switch (c) {
            case '<':
                little = true;
                continue;
            case '>':
                little = false;
                continue;
            case '=':
                little = hostIsLittleEndian();
                continue;
            case ' ':
                continue;
            case 'A':
                // The count is the length of the one string.
                if (length - i < static_cast<std::size_t>(n)) goto done;
                luaL_checkstack(L, 1, "too many results to unpack");
                lua_pushlstring(L, reinterpret_cast<const char*>(s + i), n);
                i += n;
                ++results;
                continue;
            default:
                break;
        }
        while (n-- > 0) {
            luaL_checkstack(L, 1, "too many results to unpack");
            const std::size_t left = length - i;
            switch (c) {
                case 'z': {
                    const void* end = std::memchr(s + i, '\0', left);
                    if (end == nullptr) goto done;
                    const std::size_t l = static_cast<const unsigned char*>(end) - (s + i);
                    lua_pushlstring(L, reinterpret_cast<const char*>(s + i), l);
                    i += l + 1;
                    break;
                }
                case 'p':
                case 'P':
                case 'a': {
                    const std::size_t width = c == 'p' ? 1 : c == 'P' ? 2 : sizeof(std::size_t);
                    if (left < width) goto done;
                    const uint64_t l = readBits(s + i, width, little);
                    if (l > left - width) goto done;
                    lua_pushlstring(L, reinterpret_cast<const char*>(s + i + width),
                                    static_cast<std::size_t>(l));
                    i += width + static_cast<std::size_t>(l);
                    break;
                }
                case 'f': {
                    if (left < 4) goto done;
                    const auto bits = static_cast<uint32_t>(readBits(s + i, 4, little));
                    float v = 0;
                    std::memcpy(&v, &bits, sizeof(v));
                    lua_pushnumber(L, v);
                    i += 4;
                    break;
                }
                case 'd':
                case 'n': {
                    if (left < 8) goto done;
                    const uint64_t bits = readBits(s + i, 8, little);
                    double v = 0;
                    std::memcpy(&v, &bits, sizeof(v));
                    lua_pushnumber(L, static_cast<lua_Number>(v));
                    i += 8;
                    break;
                }
                default: {
                    const std::size_t width = integerWidth(c);
                    if (width == 0) return luaL_error(L, "unpack: bad format letter '%c'", c);
                    if (left < width) goto done;
                    const uint64_t bits = readBits(s + i, width, little);
                    if (isSignedInteger(c)) {
                        lua_pushnumber(L, static_cast<lua_Number>(signExtend(bits, width)));
                    } else {
                        lua_pushnumber(L, static_cast<lua_Number>(bits));
                    }
                    i += width;
                    break;
                }
            }
            ++results;
        }
    }
done:
    lua_pushnumber(L, static_cast<lua_Number>(i + 1));
    lua_replace(L, -results - 2);
    return results + 1;
}

}  // namespace lua_pack_detail
}  // namespace bolt

int luaopen_pack(lua_State* L) {
    using namespace bolt::lua_pack_detail;
    static const luaL_Reg kFunctions[] = {{"pack", l_pack}, {"unpack", l_unpack}, {nullptr, nullptr}};
    // Scripts call string.pack and string.unpack; require "pack" also gives the two as a table.
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) luaL_register(L, nullptr, kFunctions);
    lua_pop(L, 1);
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    return 1;
}
