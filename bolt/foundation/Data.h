#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace bolt {

// An owned byte buffer. The block comes from malloc and goes back with free, so buffers produced
// by C-style code (file reads, inflate, decoders) are adopted without a copy.
class Data {
public:
    static const Data EMPTY;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    Data& operator=(Data&& other) noexcept;
    Data& operator=(const Data&) = delete;  // results are handed on by move
    ~Data();

    // Deep copy; a size of 0 or less leaves the buffer empty.
    void copyFrom(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'ed block without copying; a block held before is freed.
    void takeBuffer(unsigned char* bytes, ssize_t size);
    // Gives the block up to the caller (who must free it) and leaves the buffer empty.
    unsigned char* takeOwnership(ssize_t* size = nullptr);
    void clear();

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace bolt
