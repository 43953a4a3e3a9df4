/*
 * Moves a cursor through a borrowed byte buffer. A read copies from the position and advances it
 * by what was copied, so values come out in file order. Until init binds a buffer, reads return 0
 * and seeks fail.
 */
#include "bolt/3d/model/BundleReader.h"

#include <cstring>

namespace bolt {

void BundleReader::init(char* buffer, int64_t length) {
    _buffer = buffer;
    _length = buffer != nullptr && length > 0 ? length : 0;
    _position = 0;
}

int64_t BundleReader::remaining() const {
    return _position < _length ? _length - _position : 0;
}

int64_t BundleReader::read(void* destination, int64_t size, int64_t count) {
    if (_buffer == nullptr || _position >= _length || size <= 0 || count <= 0) return 0;
    const int64_t available = _length - _position;
    // Whole elements only; the division also keeps size * count from overflowing.
    const int64_t whole = available / size < count ? available / size : count;
    if (whole == 0) return 0;
    const int64_t bytes = whole * size;
    std::memcpy(destination, _buffer + _position, static_cast<size_t>(bytes));
    _position += bytes;
    return whole;
}

std::string BundleReader::readString() {
    uint32_t length = 0;
    if (!read(&length)) return std::string();
    // Checked before the string is allocated, so a corrupt count cannot request gigabytes.
    if (length == 0 || static_cast<int64_t>(length) > remaining()) return std::string();
    std::string text(length, '\0');
    if (read(&text[0], 1, length) != static_cast<int64_t>(length)) return std::string();
    return text;
}

bool BundleReader::readMatrix(float* destination) {
    // With 40 bytes left, ten floats are written and consumed although the result is false.
    return read(destination, 4, 16) == 16;
}

bool BundleReader::seek(int64_t offset, int origin) {
    if (_buffer == nullptr) return false;
    int64_t base = 0;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = _position; break;
        case 2: base = _length; break;
        default: return false;
    }
    // With base 10, offset -11 is refused and -10 lands on 0. A position past the end is accepted;
    // reads there return 0.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset)) return false;
    _position = base + offset;
    return true;
}

}  // namespace bolt
