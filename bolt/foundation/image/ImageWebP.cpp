#include <webp/decode.h>

#include <cstdlib>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {

namespace {

// WebP can describe a huge image in a few bytes: a lossless file whose prefix codes each hold one
// symbol spends no bits on a pixel, so 28 bytes decode to 16384x16384 pixels (a GiB, and the
// decoder keeps a working copy as large), and the lossy coder's skipped blocks cost almost nothing
// either. Files arrive by update, so the size a file declares is believed only as far as its bytes
// could plausibly carry it: any image up to a large texture's size, and past that a byte of file
// for every kPixelsPerByte pixels, which is more than the deflate-coded formats can reach even
// for one-bit pixels.
constexpr uint64_t kPixelsFromAnyFile = uint64_t(4096) * 4096;
constexpr uint64_t kPixelsPerByte = 8192;

bool plausibleSize(uint64_t width, uint64_t height, uint64_t fileBytes) {
    uint64_t pixels = width * height;
    return pixels <= kPixelsFromAnyFile || (pixels - kPixelsFromAnyFile) / kPixelsPerByte < fileBytes;
}

}  // namespace

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, size_t(dataLen), &config.input) != VP8_STATUS_OK) {
        image_detail::noteProblem("WebP header could not be read");
        return false;
    }
    int width = config.input.width;
    int height = config.input.height;
    uint64_t bytes = image_detail::checkedImageBytes(width > 0 ? width : 0, height > 0 ? height : 0, 4);
    // The lossless decoder keeps every pixel of its own beside ours: the peak is twice the image.
    bool lossless = config.input.format != 1;
    if (bytes == 0 ||
        (lossless && image_detail::checkedImageBytes(uint64_t(width), uint64_t(height), 8) == 0)) {
        image_detail::noteProblem("WebP of %dx%d pixels refused", width, height);
        return false;
    }
    if (!plausibleSize(uint64_t(width), uint64_t(height), uint64_t(dataLen))) {
        image_detail::noteProblem(
            "WebP of %dx%d pixels in %lld bytes refused: more pixels than such a file can carry", width,
            height, static_cast<long long>(dataLen));
        return false;
    }
    image_detail::MallocBuffer pixels(static_cast<unsigned char*>(std::malloc(bytes)));
    if (!pixels) {
        image_detail::noteProblem("out of memory for a WebP image");
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = size_t(bytes);
    VP8StatusCode status = WebPDecode(data, size_t(dataLen), &config);
    WebPFreeDecBuffer(&config.output);  // external memory: frees nothing of ours
    if (status != VP8_STATUS_OK) {
        image_detail::noteProblem("WebP decoding failed (status %d)", int(status));
        return false;
    }
    _renderFormat = PixelFormat::RGBA8888;
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = false;
    _dataLen = ssize_t(bytes);
    _data = pixels.release();
    return true;
}

}  // namespace bolt
