// jpeglib.h uses size_t and FILE without declaring them: they come first, whatever the order
// the formatter would give.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {
namespace image_jpeg_detail {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    image_detail::noteProblem("JPEG error: %s", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings about corrupt data still give an image (the library fills the rest); say so once.
void jpegOutputMessage(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    // Not a failure: decoding goes on, and a failure after it notes its own cause.
    (void)message;
}

// Owned outside the frame that calls setjmp, so that a library error frees everything.
struct JpegDecodeState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    bool created = false;
    unsigned char* pixels = nullptr;
    size_t dataLen = 0;
    PixelFormat format = PixelFormat::NONE;

    ~JpegDecodeState() {
        if (created) jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
    }
};

// Holds no object with a destructor: a library error leaves it through longjmp.
bool decodeJpeg(JpegDecodeState& state, const unsigned char* data, size_t dataLen) {
    jpeg_decompress_struct* cinfo = &state.cinfo;
    cinfo->err = jpeg_std_error(&state.error.pub);
    state.error.pub.error_exit = jpegErrorExit;
    state.error.pub.output_message = jpegOutputMessage;
    if (setjmp(state.error.jump)) return false;

    jpeg_create_decompress(cinfo);
    state.created = true;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(cinfo, TRUE);

    if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
        state.format = PixelFormat::I8;
    } else {
        cinfo->out_color_space = JCS_RGB;
        state.format = PixelFormat::RGB888;
    }
    if (image_detail::checkedImageBytes(cinfo->image_width, cinfo->image_height, 4) == 0) {
        image_detail::noteProblem("JPEG of %ux%u pixels refused", unsigned(cinfo->image_width),
                                  unsigned(cinfo->image_height));
        return false;
    }
    jpeg_start_decompress(cinfo);

    size_t rowBytes = size_t(cinfo->output_width) * size_t(cinfo->output_components);
    uint64_t bytes =
        image_detail::checkedImageBytes(cinfo->output_width, cinfo->output_height, cinfo->output_components);
    if (bytes == 0) return false;
    state.pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (!state.pixels) {
        image_detail::noteProblem("out of memory for a JPEG");
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = state.pixels + size_t(cinfo->output_scanline) * rowBytes;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) {
            image_detail::noteProblem("JPEG data stopped at row %u", unsigned(cinfo->output_scanline));
            return false;
        }
    }
    state.dataLen = size_t(bytes);
    return true;
}

}  // namespace image_jpeg_detail

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    using namespace image_jpeg_detail;
    if (!data || dataLen <= 0) return false;
    JpegDecodeState state;
    if (!decodeJpeg(state, data, size_t(dataLen))) return false;

    _renderFormat = state.format;
    _width = int(state.cinfo.output_width);
    _height = int(state.cinfo.output_height);
    _hasPremultipliedAlpha = false;
    _data = state.pixels;
    _dataLen = ssize_t(state.dataLen);
    state.pixels = nullptr;
    return true;
}

}  // namespace bolt
