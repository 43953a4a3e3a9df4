#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/Ref.h"

namespace bolt {

// A cursor over the bytes of a binary model file. It borrows the bytes: whoever owns them keeps
// them alive while the reader is bound and never sees them copied or freed here. Numbers are copied
// as they are stored (little-endian, the memory order of every target).
class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    void init(char* buffer, int64_t length);

    // Copies up to `count` elements of `size` bytes and returns how many whole elements it copied.
    // Bytes that do not make a whole element are neither copied nor consumed: a short count is the
    // only sign of a truncated file, so a partial element must never pass for a read one.
    int64_t read(void* destination, int64_t size, int64_t count);
    // A uint32 byte count and that many bytes; "" when either is missing.
    std::string readString();
    // Sixteen floats in storage order.
    bool readMatrix(float* destination);
    // origin: 0 start, 1 current position, 2 end. A negative result position is refused.
    bool seek(int64_t offset, int origin);

    int64_t tell() const { return _position; }
    int64_t length() const { return _length; }
    // Bytes between the position and the end (0 at or past the end).
    int64_t remaining() const;
    bool eof() const { return _position >= _length; }

    // read() of one value of a fixed-size type.
    template <typename T>
    bool read(T* value) {
        return read(value, static_cast<int64_t>(sizeof(T)), 1) == 1;
    }

private:
    int64_t _position = 0;
    int64_t _length = 0;
    char* _buffer = nullptr;
};

}  // namespace bolt
