/*
 * Decodes a PNG held in memory into malloc'ed 8-bit rows, packed without padding, and hands them
 * to the image. initWithPngData creates the libpng structs, decodePng drives the library, and the
 * read callback feeds it from the caller's bytes. Library errors note their message and jump back
 * to the setjmp in decodePng, which then returns false. The image's fields are set only after the
 * whole file has been read, and the colour type libpng reports after its conversions selects the
 * pixel format.
 */
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {
namespace image_png_detail {

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // The offset never passes size, so the subtraction cannot wrap. With 10 bytes left, a request
    // for 12 ends in png_error, which does not return, so the copy below is not reached.
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngErrorCallback(png_structp png, png_const_charp message) {
    image_detail::noteProblem("PNG error: %s", message);
    // libpng requires an error handler not to return; the jump lands in decodePng.
    png_longjmp(png, 1);
}

// Warnings (colour profiles, unknown chunks) do not stop decoding and are not worth a log line.
void pngWarningCallback(png_structp, png_const_charp) {}

// Everything the decoder allocates lives here, outside the frame that calls setjmp, so that a
// library error can unwind without losing track of a buffer.
struct PngDecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    size_t dataLen = 0;
    int colorType = 0;

    ~PngDecodeState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(rows);
        std::free(pixels);
    }
};

// Holds no object with a destructor: a library error leaves it through longjmp.
bool decodePng(PngDecodeState& state, PngSource& source) {
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_read_fn(png, &source, pngReadCallback);
    // Has to come before png_read_info, so that an oversized header is refused while it is being
    // read.
    png_set_user_limits(png, Image::MAX_DIMENSION, Image::MAX_DIMENSION);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);

    // These conversions leave 8 bits per channel, whatever the file holds. A 4-bit palette image
    // with a tRNS chunk, for example, comes out as RGBA with 4 channels.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    // Applies the conversions to info: channels, row bytes and colour type read from here on
    // describe the output, not the file.
    png_read_update_info(png, info);

    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    uint64_t bytes = image_detail::checkedImageBytes(width, height, channels);
    // The rows are laid end to end in one buffer, so a row must be exactly width * channels bytes.
    // For 100x50 RGBA that is 400 bytes a row and 20000 in all.
    if (bytes == 0 || rowBytes != size_t(width) * size_t(channels)) {
        image_detail::noteProblem("PNG of %ux%u pixels with %d channels refused", unsigned(width),
                                  unsigned(height), channels);
        return false;
    }
    state.pixels = static_cast<unsigned char*>(std::malloc(bytes));
    state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!state.pixels || !state.rows) {
        image_detail::noteProblem("out of memory for a PNG of %ux%u pixels", unsigned(width),
                                  unsigned(height));
        return false;
    }
    for (png_uint_32 row = 0; row < height; ++row) state.rows[row] = state.pixels + row * rowBytes;
    png_read_image(png, state.rows);
    // Reads the chunks after the pixels; a library error here still fails the decode.
    png_read_end(png, nullptr);

    state.width = width;
    state.height = height;
    state.dataLen = size_t(bytes);
    state.colorType = png_get_color_type(png, info);
    return true;
}

}  // namespace image_png_detail

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    using namespace image_png_detail;
    constexpr int kSignatureLength = 8;
    // The length is tested first because png_sig_cmp reads 8 bytes.
    if (!data || dataLen < kSignatureLength || png_sig_cmp(data, 0, kSignatureLength) != 0) {
        image_detail::noteProblem("not PNG data");
        return false;
    }
    PngDecodeState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback);
    if (state.png) state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info) {
        image_detail::noteProblem("cannot create the PNG reader");
        return false;
    }
    PngSource source{data, size_t(dataLen), 0};
    if (!decodePng(state, source)) return false;

    PixelFormat format;
    switch (state.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            format = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_RGB:
            format = PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format = PixelFormat::RGBA8888;
            break;
        default:
            image_detail::noteProblem("PNG colour type %d is not supported", state.colorType);
            return false;
    }
    _renderFormat = format;
    _width = int(state.width);
    _height = int(state.height);
    _data = state.pixels;
    _dataLen = ssize_t(state.dataLen);
    // The image owns the buffer now; without this the state's destructor would free it.
    state.pixels = nullptr;

    // Only RGBA8888 is premultiplied. AI88 keeps its alpha straight and is marked so.
    if (_renderFormat == PixelFormat::RGBA8888) {
        premultipliedAlpha();
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

}  // namespace bolt
