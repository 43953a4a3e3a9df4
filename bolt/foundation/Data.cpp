#include "bolt/foundation/Data.h"

#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"

namespace bolt {

const Data Data::EMPTY;

Data::Data(const Data& other) {
    copyFrom(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        std::free(_bytes);
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

Data::~Data() {
    clear();
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

void Data::copyFrom(const unsigned char* bytes, ssize_t size) {
    if (size <= 0 || bytes == nullptr) {
        clear();
        return;
    }
    // Copy before letting go of the old block: the source may be (part of) this very buffer.
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (block) std::memcpy(block, bytes, static_cast<size_t>(size));
    clear();
    if (!block) {
        printLog("Data::copyFrom: cannot allocate %zd bytes", size);
        return;  // stays empty: the caller sees isNull()
    }
    _bytes = block;
    _size = size;
}

void Data::takeBuffer(unsigned char* bytes, ssize_t size) {
    // Adopting over a held block would lose it; free it first.
    if (_bytes != bytes) std::free(_bytes);
    _bytes = bytes;
    _size = bytes ? (size > 0 ? size : 0) : 0;
}

unsigned char* Data::takeOwnership(ssize_t* size) {
    unsigned char* bytes = _bytes;
    if (size) *size = _size;
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

}  // namespace bolt
