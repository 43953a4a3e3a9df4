#pragma once

// Helpers shared by the image decoders; not part of the public interface.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bolt/foundation/image/Image.h"

namespace bolt {
namespace image_detail {

// Why the decode running on this thread failed. Decoders note it here rather than logging a line
// of their own: the image's caller reports it once, with the name of the file it read. The first
// note of a decode is kept (the cause; what follows is its consequence).
void noteProblem(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The note so far, emptied.
std::string takeProblem();

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
// A malloc'ed pixel buffer held until it is handed to the image.
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Bytes of a width x height image of bytesPerPixel, or 0 when a dimension is outside
// 1..MAX_DIMENSION or the total passes MAX_DECODED_BYTES. Computed in 64 bits, so it cannot wrap.
inline uint64_t checkedImageBytes(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    if (width == 0 || height == 0 || width > uint64_t(Image::MAX_DIMENSION) ||
        height > uint64_t(Image::MAX_DIMENSION)) {
        return 0;
    }
    uint64_t bytes = width * height * bytesPerPixel;
    return bytes > Image::MAX_DECODED_BYTES ? 0 : bytes;
}

// Mipmap levels gathered while a container is parsed. They reach the image only once the whole
// file has checked out, so a refused file leaves nothing behind.
struct LevelSet {
    MallocBuffer data;  // the kept bytes: a copy of the compressed levels, or all decoded levels
    size_t dataLen = 0;
    std::unique_ptr<unsigned char[]> owned[Image::MIPMAP_MAX];  // levels decoded into buffers of their own
    Image::MipmapInfo levels[Image::MIPMAP_MAX];
    int count = 0;
    bool unpacked = false;
};

// A read-only file over a memory buffer, with the read and seek rules of a file descriptor:
// a seek may land anywhere from the start to the end (not past it); reads stop at the end.
struct MemoryReader {
    const unsigned char* data;
    int64_t size;
    int64_t offset = 0;

    // The bytes copied (fewer near the end), or 0 for a request of none.
    int64_t read(void* buffer, int64_t count) {
        if (count <= 0 || offset >= size) return 0;
        int64_t n = count < size - offset ? count : size - offset;
        std::memcpy(buffer, data + offset, size_t(n));
        offset += n;
        return n;
    }

    // The new offset, or -1 (offset unchanged) for a target before the start or past the end.
    int64_t seek(int64_t distance, int whence) {
        int64_t base;
        switch (whence) {
            case SEEK_SET:
                base = 0;
                break;
            case SEEK_CUR:
                base = offset;
                break;
            case SEEK_END:
                base = size;
                break;
            default:
                return -1;
        }
        if (distance < 0 ? base + distance < 0 : distance > size - base) return -1;  // no overflow either way
        offset = base + distance;
        return offset;
    }
};

inline uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t readLE64(const unsigned char* p) {
    return uint64_t(readLE32(p)) | uint64_t(readLE32(p + 4)) << 32;
}

}  // namespace image_detail
}  // namespace bolt
