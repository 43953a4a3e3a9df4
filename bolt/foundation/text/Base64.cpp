#include <cstdio>
#include <cstdlib>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace base64_detail {

constexpr unsigned char kInvalid = 0xFF;

struct ReverseTable {
    unsigned char values[256];
    constexpr ReverseTable() : values() {
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 256; ++i) values[i] = kInvalid;
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    }
};

// Built at compile time, so the console thread and the main thread can decode at once.
constexpr ReverseTable kReverse{};

}  // namespace base64_detail

int base64DecodeInternal(const unsigned char* in, unsigned int inLength, unsigned char* out,
                         unsigned int* outLength) {
    unsigned int bits = 0;
    int charCount = 0;
    unsigned int written = 0;
    unsigned int i = 0;
    for (; i < inLength && in[i] != '='; ++i) {
        const unsigned char c = base64_detail::kReverse.values[in[i]];
        if (c == base64_detail::kInvalid) continue;  // line breaks and other noise
        bits += c;
        if (++charCount == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>((bits >> 8) & 0xFF);
            out[written++] = static_cast<unsigned char>(bits & 0xFF);
            bits = 0;
            charCount = 0;
        } else {
            bits <<= 6;
        }
    }

    int errors = 0;
    if (i < inLength) {
        // Stopped at padding: finish the pending group. Without padding a partial group is dropped.
        switch (charCount) {
            case 1:
                std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
                ++errors;
                break;
            case 2:
                out[written++] = static_cast<unsigned char>(bits >> 10);
                break;
            case 3:
                out[written++] = static_cast<unsigned char>(bits >> 16);
                out[written++] = static_cast<unsigned char>((bits >> 8) & 0xFF);
                break;
            default:
                break;
        }
    }
    *outLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!in && inLength > 0) return 0;
    // Sized in integer arithmetic: a float product loses the low digits of long inputs and would
    // under-allocate.
    const size_t capacity = static_cast<size_t>(inLength) * 3 / 4 + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) return 0;
    unsigned int outLength = 0;
    if (base64DecodeInternal(in, inLength, buffer, &outLength) != 0) {
        printLog("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(outLength);
}

}  // namespace bolt
