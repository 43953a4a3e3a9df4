/*
 * Decodes the primitive values of a builder file from a buffer it does not own: bits,
 * variable-length integers, floats, words and strings. Bits are taken lowest first, and an encoded
 * integer moves on to a whole byte when it ends, because the byte-wise reads look only at the byte
 * index. Bounds are checked in need(), and a failure lasts until reset().
 */
#include "bolt/editor-support/builder/BTBCursor.h"

#include <cstring>

namespace builder {

void BTBCursor::reset(const unsigned char* bytes, std::size_t size) {
    _bytes = bytes;
    _size = bytes ? size : 0;
    _byte = 0;
    _bit = 0;
    _failed = false;
}

bool BTBCursor::need(std::size_t count) {
    // Comparing the bytes left with count cannot wrap round for a huge count, as _byte + count
    // could. Ruling out _byte > _size first keeps the subtraction from wrapping too.
    if (_failed || _byte > _size || _size - _byte < count) {
        _failed = true;
        return false;
    }
    return true;
}

void BTBCursor::alignToByte() {
    if (_bit != 0) {
        _bit = 0;
        ++_byte;
    }
}

bool BTBCursor::readBit() {
    if (!need(1)) return false;
    const bool bit = ((_bytes[_byte] >> _bit) & 1) != 0;
    if (++_bit == 8) {
        _bit = 0;
        ++_byte;
    }
    return bit;
}

// Counts zero bits up to the first one bit, then reads that many more, highest first. The byte
// 0x14 gives the bits 0 0 1 0 1: two zeros and a rest of 1, so value is 4 + 1 = 5, which is 4
// unsigned or 2 signed. An even value is negative when signed: 4 gives -2.
int BTBCursor::readEncodedInt(bool isSigned) {
    if (_failed) return 0;
    int zeros = 0;
    while (!readBit()) {
        if (_failed) return 0;
        if (++zeros > kMaxZeroRun) {
            _failed = true;
            return 0;
        }
    }
    uint64_t rest = 0;
    for (int i = 0; i < zeros; ++i) {
        const bool bit = readBit();
        if (_failed) return 0;
        rest = (rest << 1) | (bit ? 1u : 0u);
    }
    const uint64_t value = (uint64_t{1} << zeros) + rest;
    alignToByte();
    int64_t result;
    if (!isSigned) {
        result = static_cast<int64_t>(value - 1);
    } else if (value & 1) {
        result = static_cast<int64_t>(value / 2);
    } else {
        result = -static_cast<int64_t>(value / 2);
    }
    // Only the low 32 bits are kept, so an unsigned read can come out negative: 32 zeros, a one
    // and 32 more zeros give 4294967295, returned as -1. This is why readStringRef tests index <
    // 0.
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(result))));
}

float BTBCursor::readEncodedFloat() {
    const unsigned char type = readRawByte();
    if (_failed) return 0.0f;
    switch (type) {
        case 0:
            return 0.0f;
        case 1:
            return 1.0f;
        case 2:
            return -1.0f;
        case 3:
            return 0.5f;
        case 4:
            return static_cast<float>(readEncodedInt(true));
        default:
            break;
    }
    if (!need(4)) return 0.0f;
    uint32_t bits = static_cast<uint32_t>(_bytes[_byte]) | static_cast<uint32_t>(_bytes[_byte + 1]) << 8 |
                    static_cast<uint32_t>(_bytes[_byte + 2]) << 16 |
                    static_cast<uint32_t>(_bytes[_byte + 3]) << 24;
    _byte += 4;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

unsigned char BTBCursor::readRawByte() {
    if (!need(1)) return 0;
    return _bytes[_byte++];
}

uint32_t BTBCursor::readWord() {
    if (!need(4)) return 0;
    const unsigned char* p = _bytes + _byte;
    _byte += 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string BTBCursor::readUTF8() {
    if (!need(2)) return std::string();
    const std::size_t length = static_cast<std::size_t>(_bytes[_byte]) << 8 | _bytes[_byte + 1];
    _byte += 2;
    if (!need(length)) return std::string();
    const char* text = reinterpret_cast<const char*>(_bytes + _byte);
    // The whole stored length is consumed even if the text stops earlier at a zero byte, so the
    // next read starts in the right place.
    _byte += length;
    const void* zero = std::memchr(text, 0, length);
    return std::string(text, zero ? static_cast<const char*>(zero) - text : length);
}

std::string BTBCursor::readStringRef(const std::vector<std::string>& table) {
    const int index = readEncodedInt(false);
    if (_failed) return std::string();
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
        _failed = true;
        return std::string();
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace builder
