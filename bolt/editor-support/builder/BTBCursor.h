#pragma once

// The decoding cursor of a builder file: a byte index and a bit index over bytes held elsewhere.
// Every read is bounded by the data; a read that would pass its end, an encoded integer with a
// run of more than 32 zero bits, or a string reference outside the table marks the cursor failed,
// gives 0 (or empty) and leaves the cursor where it is. A failed cursor reads nothing more, so
// the reader can go on to its next check and give up there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace builder {

class BTBCursor {
public:
    // The longest run of zero bits an encoded integer may start with.
    static constexpr int kMaxZeroRun = 32;

    BTBCursor() = default;
    BTBCursor(const unsigned char* bytes, std::size_t size) { reset(bytes, size); }

    void reset(const unsigned char* bytes, std::size_t size);

    bool failed() const { return _failed; }
    void fail() { _failed = true; }
    std::size_t byteIndex() const { return _byte; }
    int bitIndex() const { return _bit; }
    std::size_t size() const { return _size; }
    std::size_t remaining() const { return _failed || _byte >= _size ? 0 : _size - _byte; }

    bool readBit();
    // The encoded integer of the format as a 32-bit signed value; ends on a byte boundary.
    int readEncodedInt(bool isSigned);
    float readEncodedFloat();
    unsigned char readRawByte();
    bool readFlagByte() { return readRawByte() != 0; }
    // A 16-bit big-endian length and that many bytes; the text ends at its first zero byte.
    std::string readUTF8();
    // A little-endian 32-bit word.
    uint32_t readWord();
    // A string reference resolved against the table; out of range fails.
    std::string readStringRef(const std::vector<std::string>& table);

private:
    bool need(std::size_t count);
    void alignToByte();

    const unsigned char* _bytes = nullptr;
    std::size_t _size = 0;
    std::size_t _byte = 0;
    int _bit = 0;
    bool _failed = false;
};

}  // namespace builder
