/*
 * Converts a buffer of uncompressed pixels to another format on the CPU before it is uploaded.
 * Texture2D::convertToFormat first asks isConvertedPair whether the pair is handled, sizes a new
 * buffer from the two bytes-per-pixel functions, and lets convertPixels fill it. Each pixel passes
 * through a common form of four 8-bit channels, so a source needs one reader and a target one
 * writer. Pairs that are not handled, and a failed allocation, hand the input back, and nothing is
 * kept between calls.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

namespace pixel_conversion_detail {

// Integer luminance rounded to nearest.
inline unsigned char luminance(unsigned r, unsigned g, unsigned b) {
    // The weights add up to 1000, so white stays 255, and adding 500 before the division does the
    // rounding: pure red gives (76245 + 500) / 1000 = 76.
    return static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Channels are 0 to 255 and lose their low bits without rounding: 255, 128, 0 becomes 31, 32, 0,
// packed as 0xFC00.
inline uint16_t pack565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// a4 is merged as it is, so it must already be 0 to 15; a larger value would spill into blue.
inline uint16_t pack4444(unsigned r, unsigned g, unsigned b, unsigned a4) {
    return static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | a4);
}

inline uint16_t pack5551(unsigned r, unsigned g, unsigned b, unsigned a1) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | a1);
}

// 16-bit pixels are written in native byte order, as GL reads them.
inline void put16(unsigned char* out, size_t index, uint16_t value) {
    std::memcpy(out + index * 2, &value, 2);
}

// Zero marks a format that cannot be a source, which isConvertedPair turns away before
// convertToFormat divides by this size.
int bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888:
            return 4;
        case PixelFormat::RGB888:
            return 3;
        case PixelFormat::AI88:
            return 2;
        case PixelFormat::I8:
            return 1;
        default:
            return 0;
    }
}

// These sizes fix the length of the output buffer, so they must match what convertPixels writes
// for each format.
int outputBytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888:
            return 4;
        case PixelFormat::RGB888:
            return 3;
        case PixelFormat::RGB565:
        case PixelFormat::AI88:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1:
            return 2;
        case PixelFormat::A8:
        case PixelFormat::I8:
            return 1;
        default:
            return 0;
    }
}

// One source pixel as channels; sources without colour or alpha fill them in.
struct Pixel {
    unsigned r, g, b, a;
    bool grey;  // r = g = b is the source's intensity
};

Pixel readPixel(const unsigned char* in, PixelFormat source) {
    switch (source) {
        case PixelFormat::RGBA8888:
            return {in[0], in[1], in[2], in[3], false};
        case PixelFormat::RGB888:
            return {in[0], in[1], in[2], 255, false};
        case PixelFormat::AI88:
            return {in[0], in[0], in[0], in[1], true};
        // Correct for I8 alone, which holds because isConvertedPair lets no other source get this
        // far.
        default:  // I8
            return {in[0], in[0], in[0], 255, true};
    }
}

// Whether a pair is converted; every other pair passes through. RGB888 and I8 have no alpha to
// give A8, and nothing converts to its own format.
bool isConvertedPair(PixelFormat source, PixelFormat wanted) {
    if (bytesPerPixel(source) == 0 || outputBytesPerPixel(wanted) == 0 || source == wanted) return false;
    if (wanted == PixelFormat::A8) return source == PixelFormat::RGBA8888 || source == PixelFormat::AI88;
    if (wanted == PixelFormat::RGBA8888) return source != PixelFormat::RGBA8888;
    return true;
}

void convertPixels(const unsigned char* in, size_t pixels, PixelFormat source, PixelFormat wanted,
                   unsigned char* out) {
    const int inStep = bytesPerPixel(source);
    const bool sourceHasAlpha = source == PixelFormat::RGBA8888 || source == PixelFormat::AI88;
    for (size_t i = 0; i < pixels; ++i, in += inStep) {
        const Pixel p = readPixel(in, source);
        // Grey sources keep their intensity as it is; colour sources are weighted.
        const unsigned char y = p.grey ? static_cast<unsigned char>(p.r) : luminance(p.r, p.g, p.b);
        switch (wanted) {
            case PixelFormat::RGBA8888:
                out[i * 4 + 0] = static_cast<unsigned char>(p.r);
                out[i * 4 + 1] = static_cast<unsigned char>(p.g);
                out[i * 4 + 2] = static_cast<unsigned char>(p.b);
                out[i * 4 + 3] = static_cast<unsigned char>(p.a);
                break;
            case PixelFormat::RGB888:
                out[i * 3 + 0] = static_cast<unsigned char>(p.r);
                out[i * 3 + 1] = static_cast<unsigned char>(p.g);
                out[i * 3 + 2] = static_cast<unsigned char>(p.b);
                break;
            case PixelFormat::RGB565:
                put16(out, i, pack565(p.r, p.g, p.b));
                break;
            case PixelFormat::A8:
                out[i] = static_cast<unsigned char>(p.a);
                break;
            case PixelFormat::I8:
                out[i] = y;
                break;
            case PixelFormat::AI88:
                out[i * 2 + 0] = y;
                out[i * 2 + 1] = static_cast<unsigned char>(p.a);
                break;
            case PixelFormat::RGBA4444:
                // Four bits of alpha keep the top nibble, so 128 becomes 8; a source without alpha
                // is fully opaque at 15.
                put16(out, i, pack4444(p.r, p.g, p.b, sourceHasAlpha ? p.a >> 4 : 15));
                break;
            case PixelFormat::RGB5A1:
                // One bit of alpha is a threshold: 128 and above become 1, 127 and below become 0.
                put16(out, i, pack5551(p.r, p.g, p.b, sourceHasAlpha ? p.a >> 7 : 1));
                break;
            default:
                break;
        }
    }
}

}  // namespace pixel_conversion_detail

PixelFormat Texture2D::convertToFormat(unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                       PixelFormat format, unsigned char** outData, ssize_t* outDataLen) {
    using namespace pixel_conversion_detail;
    // Returning the source format with the source pointer tells the caller that no buffer was
    // allocated and how the bytes must be uploaded.
    const auto passThrough = [&]() {
        *outData = data;
        *outDataLen = dataLen;
        return originFormat;
    };
    if (format == originFormat || format == PixelFormat::AUTO || !isConvertedPair(originFormat, format) ||
        !data || dataLen <= 0) {
        return passThrough();
    }
    // Trailing bytes that do not make a whole pixel are ignored.
    const size_t pixels = size_t(dataLen) / size_t(bytesPerPixel(originFormat));
    // Ten bytes of RGBA8888 hold two whole pixels, so a conversion to RGB565 allocates 2 x 2 = 4
    // bytes.
    const size_t outLen = pixels * size_t(outputBytesPerPixel(format));
    // malloc(0) may return null, which would be taken for a lack of memory, so at least one byte
    // is asked for.
    auto* out = static_cast<unsigned char*>(std::malloc(outLen > 0 ? outLen : 1));
    if (!out) {
        printLog("Texture2D: out of memory converting %zu pixels", pixels);
        return passThrough();
    }
    convertPixels(data, pixels, originFormat, format, out);
    *outData = out;
    *outDataLen = ssize_t(outLen);
    return format;
}

}  // namespace bolt
