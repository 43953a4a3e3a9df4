#include <webp/decode.h>

#include <cstdlib>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, size_t(dataLen), &config.input) != VP8_STATUS_OK) {
        printLog("Image: WebP header could not be read");
        return false;
    }
    int width = config.input.width;
    int height = config.input.height;
    uint64_t bytes = image_detail::checkedImageBytes(width > 0 ? width : 0, height > 0 ? height : 0, 4);
    if (bytes == 0) {
        printLog("Image: WebP of %dx%d pixels refused", width, height);
        return false;
    }
    image_detail::MallocBuffer pixels(static_cast<unsigned char*>(std::malloc(bytes)));
    if (!pixels) {
        printLog("Image: out of memory for a WebP image");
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
        printLog("Image: WebP decoding failed (status %d)", int(status));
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
