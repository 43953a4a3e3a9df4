#include "bolt/foundation/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"

namespace bolt {

namespace zip_utils_detail {

constexpr ssize_t kBTZHeaderLength = 16;
// Deflate gives at most 1032 bytes for each byte of its stream (a 258-byte match in two bits).
constexpr uint64_t kMaxInflateRatio = 1032;

uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Implemented with the keystream in archive/PvrCipher.cpp; works on bytes so that a caller's
// buffer need not be word-aligned.
void decipherPvrWords(unsigned char* bytes, size_t wordCount);

}  // namespace zip_utils_detail

int ZipUtils::inflateMemoryWithHintImpl(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                        ssize_t* outLength, ssize_t outLengthHint, ssize_t maxLength) {
    if (out == nullptr) return Z_STREAM_ERROR;
    *out = nullptr;
    if (outLength) *outLength = 0;
    if (in == nullptr || inLength == 0 || outLengthHint <= 0 || maxLength <= 0) return Z_STREAM_ERROR;
    const ssize_t limit = std::min(maxLength, kMaxInflatedLength);

    // The hint may come from a file header; it only sizes the first buffer.
    size_t bufferSize = static_cast<size_t>(std::min(outLengthHint, limit));
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (buffer == nullptr) return Z_MEM_ERROR;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inLength;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 + 32: accept a zlib or a gzip header.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }

    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) break;
        if (err == Z_NEED_DICT) err = Z_DATA_ERROR;
        if (err == Z_DATA_ERROR || err == Z_MEM_ERROR || err == Z_STREAM_ERROR) break;

        if (stream.avail_out != 0) {
            // Output space is left, so inflate stopped for want of input: the stream is cut short.
            // Growing the buffer here would loop for ever.
            err = Z_DATA_ERROR;
            break;
        }
        if (static_cast<ssize_t>(bufferSize) >= limit) {
            err = Z_BUF_ERROR;
            break;
        }
        size_t newSize = std::min(bufferSize * 2, static_cast<size_t>(limit));
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(buffer, newSize));
        if (grown == nullptr) {
            err = Z_MEM_ERROR;
            break;
        }
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    if (err != Z_STREAM_END) {
        inflateEnd(&stream);
        std::free(buffer);
        return err;
    }
    if (outLength) *outLength = static_cast<ssize_t>(stream.total_out);
    *out = buffer;
    return inflateEnd(&stream);
}

namespace zip_utils_detail {

// Both public forms: inflates, and logs why when it fails.
ssize_t inflateReporting(const unsigned char* in, ssize_t inLength, unsigned char** out,
                         ssize_t outLengthHint, ssize_t maxLength) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr || inLength <= 0 || static_cast<uint64_t>(inLength) > UINT_MAX) {
        printLog("ZipUtils: nothing to inflate (%zd bytes)", inLength);
        return 0;
    }
    ssize_t outLength = 0;
    int err = ZipUtils::inflateMemoryWithHintImpl(in, static_cast<unsigned int>(inLength), out, &outLength,
                                                  outLengthHint, maxLength);
    if (err != Z_OK || *out == nullptr || outLength <= 0) {
        switch (err) {
            case Z_OK:
                printLog("ZipUtils: inflated stream is empty");
                break;
            case Z_MEM_ERROR:
                printLog("ZipUtils: out of memory while inflating");
                break;
            case Z_BUF_ERROR:
                printLog("ZipUtils: inflated data would exceed %zd bytes",
                         std::min(maxLength, ZipUtils::kMaxInflatedLength));
                break;
            case Z_DATA_ERROR:
                printLog("ZipUtils: invalid or truncated compressed data");
                break;
            default:
                printLog("ZipUtils: inflate failed (zlib error %d)", err);
                break;
        }
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

}  // namespace zip_utils_detail

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    return zip_utils_detail::inflateReporting(in, inLength, out, outLengthHint, kMaxInflatedLength);
}

ssize_t ZipUtils::inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t maxLength) {
    return zip_utils_detail::inflateReporting(in, inLength, out, kDefaultInflateHint, maxLength);
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer != nullptr && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isBTZBuffer(const unsigned char* buffer, ssize_t len) {
    if (buffer == nullptr || len < zip_utils_detail::kBTZHeaderLength) return false;
    return std::memcmp(buffer, "BTZ!", 4) == 0 || std::memcmp(buffer, "BTZp", 4) == 0;
}

int ZipUtils::inflateBTZBuffer(unsigned char* buffer, ssize_t len, unsigned char** out) {
    using namespace zip_utils_detail;
    if (out == nullptr) return -1;
    *out = nullptr;
    // The header alone is 16 bytes; a shorter buffer must not be read past its end.
    if (buffer == nullptr || len < kBTZHeaderLength) {
        printLog("ZipUtils: BTZ data too short (%zd bytes)", len);
        return -1;
    }
    if (buffer[0] != 'B' || buffer[1] != 'T' || buffer[2] != 'Z') {
        printLog("ZipUtils: not BTZ data");
        return -1;
    }
    const uint16_t compressionType = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    if (buffer[3] == '!') {
        if (version > 2 || compressionType != 0) {
            printLog("ZipUtils: unsupported BTZ version %u or compression %u", version, compressionType);
            return -1;
        }
    } else if (buffer[3] == 'p') {
        if (version != 0 || compressionType != 0) {
            printLog("ZipUtils: unsupported BTZp version %u or compression %u", version, compressionType);
            return -1;
        }
        decipherPvrWords(buffer + 12, static_cast<size_t>(len - 12) / 4);
    } else {
        printLog("ZipUtils: unknown BTZ signature");
        return -1;
    }

    const uint32_t declaredLength = readBigEndian32(buffer + 12);
    if (declaredLength == 0 || declaredLength > static_cast<uint64_t>(kMaxInflatedLength)) {
        printLog("ZipUtils: BTZ length %u out of range", declaredLength);
        return -1;
    }
    // A header may promise more than its stream could ever give: the buffer is no larger than what
    // the stream can fill, so a few bytes cannot make us reserve the whole of the cap.
    const uint64_t capacity =
        std::min<uint64_t>(declaredLength, static_cast<uint64_t>(len - kBTZHeaderLength) * kMaxInflateRatio);
    if (capacity == 0) {
        printLog("ZipUtils: BTZ data holds no stream");
        return -1;
    }
    unsigned char* output = static_cast<unsigned char*>(std::malloc(capacity));
    if (output == nullptr) {
        printLog("ZipUtils: out of memory for %llu BTZ bytes", static_cast<unsigned long long>(capacity));
        return -1;
    }
    uLongf written = static_cast<uLongf>(capacity);
    int err =
        uncompress(output, &written, buffer + kBTZHeaderLength, static_cast<uLong>(len - kBTZHeaderLength));
    if (err != Z_OK || written == 0) {
        printLog("ZipUtils: BTZ stream does not inflate (zlib error %d)", err);
        std::free(output);
        return -1;
    }
    // Only what inflate wrote is data; a header that overstates the length must not expose
    // the buffer's uninitialised tail.
    *out = output;
    return static_cast<int>(written);
}

}  // namespace bolt
