/*
 * Gives minizip a set of file callbacks that read from a block of memory. Opening rewinds the
 * stream, seeking sets the position, and reading copies from there and moves it on. The callbacks
 * work on the stream passed as the file handle and keep their state in it, so one stream serves
 * one open archive at a time.
 */
#include "bolt/foundation/archive/ZipMemoryIO.h"

#include <cstring>

namespace bolt {
namespace archive {

namespace zip_memory_detail {

voidpf ZCALLBACK openMemory(voidpf opaque, const void* filename, int mode) {
    // Reading only: an archive in memory is never written through this stream.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    // The "filename" is really the address of the stream, as it was given to unzOpen2_64.
    auto* stream = static_cast<MemoryZipStream*>(const_cast<void*>(filename));
    if (stream == nullptr) return nullptr;
    stream->position = 0;
    stream->shortRead = false;
    return stream;
}

uLong ZCALLBACK readMemory(voidpf opaque, voidpf file, void* buf, uLong size) {
    auto* stream = static_cast<MemoryZipStream*>(file);
    // A position at or past the end gives 0 instead of letting the unsigned subtraction wrap
    // round.
    uint64_t available = stream->position < stream->size ? stream->size - stream->position : 0;
    uLong count = available < size ? static_cast<uLong>(available) : size;
    // With 100 bytes, a read of 20 at position 90 copies 10, moves to 100 and sets the flag.
    if (count < size) stream->shortRead = true;
    if (count == 0) return 0;
    std::memcpy(buf, stream->bytes + stream->position, count);
    stream->position += count;
    return count;
}

uLong ZCALLBACK writeMemory(voidpf opaque, voidpf file, const void* buf, uLong size) {
    return 0;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf opaque, voidpf file) {
    return static_cast<MemoryZipStream*>(file)->position;
}

long ZCALLBACK seekMemory(voidpf opaque, voidpf file, ZPOS64_T offset, int origin) {
    auto* stream = static_cast<MemoryZipStream*>(file);
    uint64_t base;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = stream->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = stream->size;
            break;
        default:
            return -1;
    }
    // Offsets come from the archive's own tables; one pointing outside the bytes is an error.
    if (offset > stream->size || base > stream->size - offset) return -1;
    // The check above subtracts rather than adds, so a huge offset cannot overflow the sum.
    // Offsets are unsigned: from the end, only 0 is accepted.
    stream->position = base + offset;
    stream->shortRead = false;
    return 0;
}

// Frees nothing, since the stream and its bytes belong to whoever set them up.
int ZCALLBACK closeMemory(voidpf opaque, voidpf file) {
    return 0;
}

int ZCALLBACK errorMemory(voidpf opaque, voidpf file) {
    return static_cast<MemoryZipStream*>(file)->shortRead ? 1 : 0;
}

}  // namespace zip_memory_detail

void fillMemoryZipFunctions(zlib_filefunc64_def* functions, MemoryZipStream* stream) {
    functions->zopen64_file = zip_memory_detail::openMemory;
    functions->zread_file = zip_memory_detail::readMemory;
    functions->zwrite_file = zip_memory_detail::writeMemory;
    functions->ztell64_file = zip_memory_detail::tellMemory;
    functions->zseek64_file = zip_memory_detail::seekMemory;
    functions->zclose_file = zip_memory_detail::closeMemory;
    functions->zerror_file = zip_memory_detail::errorMemory;
    functions->opaque = stream;
}

}  // namespace archive
}  // namespace bolt
