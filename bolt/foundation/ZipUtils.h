#pragma once

#include <sys/types.h>

#include <cstdint>

#include "bolt/foundation/archive/ZipFile.h"

namespace bolt {

// Inflating zlib and gzip data held in memory, and unwrapping the engine's BTZ container.
// Every input is treated as outside data (downloads, hot updates): a truncated, corrupt or
// oversized stream fails with a log line. Output buffers come from malloc; the caller frees them.
class ZipUtils {
public:
    // No inflated output, and no BTZ header length, may exceed this: a few bytes of crafted
    // input must not be able to make the engine allocate gigabytes.
    static constexpr ssize_t kMaxInflatedLength = 256 * 1024 * 1024;
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;

    // Inflates a zlib or gzip stream (detected from its header) into *out, which starts at the
    // hint's size and doubles while it fills, up to kMaxInflatedLength. Returns the zlib status:
    // Z_OK with *out and *outLength set, or an error with *out null.
    // A maxLength below kMaxInflatedLength lowers the cap for data whose size the caller can bound.
    static int inflateMemoryWithHintImpl(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                         ssize_t* outLength, ssize_t outLengthHint,
                                         ssize_t maxLength = kMaxInflatedLength);
    // The inflated length, or 0 with *out null on any error (an empty result counts as none).
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // As inflateMemory, failing (0, *out null) when the output would exceed maxLength bytes.
    static ssize_t inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                          ssize_t maxLength);

    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);
    static bool isBTZBuffer(const unsigned char* buffer, ssize_t len);

    // Unwraps "BTZ!" or "BTZp" data; the "BTZp" form is deciphered in place from offset 12 on.
    // Returns the number of bytes inflate really produced, or -1 with *out null.
    static int inflateBTZBuffer(unsigned char* buffer, ssize_t len, unsigned char** out);

    // Deciphers `wordCount` 32-bit words of "BTZp" data in place.
    static void decodeEncodedPvr(unsigned int* data, ssize_t wordCount);
    // The four key words of the "BTZp" cipher; they must match the tool that enciphered the files.
    // Setting them makes the next decode recompute the keystream.
    static void setPvrEncryptionKey(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4);
};

}  // namespace bolt
