#pragma once

#include <cstdint>
#include <map>

namespace bolt {

// Pixel formats of decoded images and of textures. The numbers are stored in image and texture
// records, so they never change.
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,  // the source's own format
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

// How a format is uploaded. The GL enums are kept as plain numbers so that image decoding needs
// no GL header; the renderer passes them to GL as they are.
struct PixelFormatInfo {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int bpp;  // bits per pixel
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

// The formats a texture can hold, built before main and never changed. ETC, S3TC and ATC have no
// row: they cannot be uploaded.
const PixelFormatInfoMap& getPixelFormatInfoTable();

// The row of a format, or null when it has none.
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

}  // namespace bolt
