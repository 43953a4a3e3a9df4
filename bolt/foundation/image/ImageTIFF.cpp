#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {
namespace image_tiff_detail {

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    return tmsize_t(static_cast<image_detail::MemoryReader*>(handle)->read(buffer, int64_t(size)));
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    // Relative distances arrive as wrapped unsigned values.
    return toff_t(static_cast<image_detail::MemoryReader*>(handle)->seek(int64_t(offset), whence));
}

int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return toff_t(static_cast<image_detail::MemoryReader*>(handle)->size);
}

// Mapping is refused, so the library reads through tiffRead and never holds a pointer into the input.
int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffErrorHandler(TIFF*, void*, const char* module, const char* format, va_list args) {
    char message[512];
    std::vsnprintf(message, sizeof(message), format, args);
    image_detail::noteProblem("TIFF error: %s: %s", module ? module : "", message);
    return 1;
}

int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
};

}  // namespace image_tiff_detail

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    using namespace image_tiff_detail;
    if (!data || dataLen <= 0) return false;

    image_detail::MemoryReader source{data, int64_t(dataLen)};
    TiffOptions options;
    if (!options.options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, tiffErrorHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, tiffWarningHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.options, tmsize_t(MAX_DECODED_BYTES));

    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options.options);
    if (!tif) {
        image_detail::noteProblem("TIFF data could not be opened");
        return false;
    }

    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint64_t bytes = image_detail::checkedImageBytes(width, height, 4);
    image_detail::MallocBuffer pixels(bytes ? static_cast<unsigned char*>(std::malloc(bytes)) : nullptr);
    // The library writes straight into the image's buffer (32-bit words, R G B A in memory). It
    // stops at the first strip or tile it cannot read: otherwise a file listing only its first rows
    // has every other row filled in, for seconds on a large image, and is taken as read.
    bool read =
        pixels && TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(pixels.get()),
                                            ORIENTATION_TOPLEFT, 1) != 0;
    TIFFClose(tif);
    if (!read) {
        image_detail::noteProblem("TIFF image of %ux%u pixels could not be read", unsigned(width),
                                  unsigned(height));
        return false;
    }
    _renderFormat = PixelFormat::RGBA8888;
    _width = int(width);
    _height = int(height);
    _dataLen = ssize_t(bytes);
    _data = pixels.release();
    // The library's RGBA interface gives associated (premultiplied) alpha.
    _hasPremultipliedAlpha = true;
    return true;
}

}  // namespace bolt
