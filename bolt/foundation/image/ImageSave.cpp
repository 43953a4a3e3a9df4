// jpeglib.h uses size_t and FILE without declaring them: they come first, whatever the order
// the formatter would give.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {
namespace image_save_detail {

// A file written next to its destination and renamed over it once complete, so that a failed
// save never leaves a half-written image under the real name.
class AtomicFile {
public:
    // The temporary name is the destination plus six characters that mkstemp fills in, so both lie
    // in the same directory and the later rename stays within one file system. On failure _file
    // stays null and no temporary file is left, so callers must test file() before writing.
    explicit AtomicFile(const std::string& path) : _path(path), _tempPath(path + ".XXXXXX") {
        int fd = mkstemp(&_tempPath[0]);
        if (fd >= 0) {
            fchmod(fd, 0644);  // mkstemp's 0600 would make saved images private to the app's user
            _file = fdopen(fd, "wb");
            if (!_file) {
                close(fd);
                unlink(_tempPath.c_str());
            }
        }
    }
    // Reached with _file still set only when commit() was not called, as when encoding fails: the
    // partial file is closed and deleted, and an existing destination stays untouched.
    ~AtomicFile() {
        if (_file) {
            std::fclose(_file);
            unlink(_tempPath.c_str());
        }
    }
    FILE* file() const { return _file; }
    // Needs an open file and can be called once. Buffered data may fail to reach the disk as late
    // as the flush or the close, so both results count before the rename.
    bool commit() {
        bool ok = std::fflush(_file) == 0 && std::ferror(_file) == 0;
        // fclose stands left of && so that it runs even when the flush has failed; otherwise the
        // handle would leak.
        ok = std::fclose(_file) == 0 && ok;
        // Cleared so that the destructor does not close the file a second time.
        _file = nullptr;
        if (ok && std::rename(_tempPath.c_str(), _path.c_str()) == 0) return true;
        unlink(_tempPath.c_str());
        return false;
    }

private:
    std::string _path;
    std::string _tempPath;
    FILE* _file = nullptr;
};

// libpng does not allow its error callback to return, so this jumps back to the setjmp in
// encodePng, which then returns false.
void pngWriteError(png_structp png, png_const_charp message) {
    printLog("Image: PNG writing failed: %s", message);
    png_longjmp(png, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteState() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// Holds no object with a destructor: a library error leaves it through longjmp.
bool encodePng(PngWriteState& state, FILE* file, const unsigned char* pixels, int width, int height,
               int channels) {
    png_structp png = state.png;
    png_infop info = state.info;
    // Must come before the libpng calls below, since any of them may raise an error and land here.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are tightly packed with no padding: 100 RGB pixels take 300 bytes, so row 2 starts at
    // byte 600.
    size_t rowBytes = size_t(width) * size_t(channels);
    for (int row = 0; row < height; ++row) png_write_row(png, pixels + size_t(row) * rowBytes);
    png_write_end(png, info);
    return true;
}

struct JpegErrorManager {
    // Must stay the first member: libjpeg only knows a pointer to this part, and jpegWriteError
    // casts it back to the whole struct to reach jump.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process. It must not return either,
// hence the jump into encodeJpeg.
void jpegWriteError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    printLog("Image: JPEG writing failed: %s", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    // cinfo is uninitialised until jpeg_create_compress has run; this flag keeps the destructor
    // from destroying garbage.
    bool created = false;
    ~JpegWriteState() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

// Holds no object with a destructor: a library error leaves it through longjmp.
bool encodeJpeg(JpegWriteState& state, FILE* file, const unsigned char* rgb, int width, int height) {
    jpeg_compress_struct* cinfo = &state.cinfo;
    // jpeg_std_error fills in all the default handlers, so error_exit is overridden after it. Both
    // precede jpeg_create_compress, which can itself report an error.
    cinfo->err = jpeg_std_error(&state.error.pub);
    state.error.pub.error_exit = jpegWriteError;
    if (setjmp(state.error.jump)) return false;
    jpeg_create_compress(cinfo);
    state.created = true;
    jpeg_stdio_dest(cinfo, file);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // jpeg_set_quality follows.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 100, TRUE);  // the best quality: saved images are screenshots and caches
    jpeg_start_compress(cinfo, TRUE);
    size_t rowBytes = size_t(width) * 3;
    // jpeg_write_scanlines advances next_scanline itself, which both ends the loop and selects the
    // next source row.
    while (cinfo->next_scanline < cinfo->image_height) {
        auto row = const_cast<JSAMPROW>(rgb + size_t(cinfo->next_scanline) * rowBytes);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// RGB of RGBA pixels, into a new buffer.
image_detail::MallocBuffer dropAlpha(const unsigned char* rgba, size_t pixelCount) {
    // A failed allocation comes back as an empty buffer, which the callers detect as a null pixel
    // pointer. Colours are copied as they are: premultiplied half-transparent white (128, 128,
    // 128, 128) becomes grey 128.
    image_detail::MallocBuffer rgb(static_cast<unsigned char*>(std::malloc(pixelCount * 3)));
    if (!rgb) return rgb;
    unsigned char* out = rgb.get();
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4, out += 3) {
        out[0] = rgba[0];
        out[1] = rgba[1];
        out[2] = rgba[2];
    }
    return rgb;
}

// Files hold straight alpha; premultiplied pixels are divided back before writing.
image_detail::MallocBuffer unpremultiply(const unsigned char* rgba, size_t pixelCount) {
    image_detail::MallocBuffer out(static_cast<unsigned char*>(std::malloc(pixelCount * 4)));
    if (!out) return out;
    unsigned char* p = out.get();
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4, p += 4) {
        unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c) {
            // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. A colour above its alpha would exceed 255 and is clamped, and alpha 0 gives
            // black instead of a division by zero.
            p[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (rgba[c] * 255u + a / 2) / a));
        }
        p[3] = rgba[3];
    }
    return out;
}

}  // namespace image_save_detail

// Checks the pixels once for both writers, then picks one by name: PNG if the name contains ".png"
// in any case, JPEG otherwise. isToRGB does not reach saveJpg, because JPEG stores no alpha.
bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    // Only plain RGB and RGBA pixels can be written; other formats would be read at the wrong size.
    if (!_data || (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)) {
        printLog("Image: only RGBA8888 and RGB888 images can be saved (\"%s\")", filename.c_str());
        return false;
    }
    // The encoders read width x height pixels without a length check of their own, so a 10 x 10
    // RGBA image must hold at least 400 bytes. The 64-bit product avoids int overflow.
    if (uint64_t(_dataLen) < uint64_t(_width) * uint64_t(_height) * uint64_t(getBitPerPixel() / 8)) {
        printLog("Image: image data too short to save");
        return false;
    }
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool png = lower.find(".png") != std::string::npos;
    if (png) return savePng(filename, isToRGB);
    return saveJpg(filename);
}

bool Image::savePng(const std::string& filePath, bool isToRGB) {
    using namespace image_save_detail;
    size_t pixelCount = size_t(_width) * size_t(_height);
    bool withAlpha = hasAlpha() && !isToRGB;
    // Owns a converted copy when one is needed, while pixels points either into it or straight at
    // _data; it must therefore outlive the encoding.
    image_detail::MallocBuffer converted;
    const unsigned char* pixels = _data;
    if (withAlpha) {
        if (_hasPremultipliedAlpha) {
            converted = unpremultiply(_data, pixelCount);
            pixels = converted.get();
        }
    } else if (hasAlpha()) {
        converted = dropAlpha(_data, pixelCount);
        pixels = converted.get();
    }
    // One test covers both conversions, since saveToFile has already ruled out a null _data.
    if (!pixels) {
        printLog("Image: out of memory saving \"%s\"", filePath.c_str());
        return false;
    }
    // Declared before state, so on each return the encoder is destroyed before the file is closed
    // or removed.
    AtomicFile file(filePath);
    if (!file.file()) {
        printLog("Image: cannot create \"%s\"", filePath.c_str());
        return false;
    }
    PngWriteState state;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngWriteError, pngWriteWarning);
    if (state.png) state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info) return false;
    if (!encodePng(state, file.file(), pixels, _width, _height, withAlpha ? 4 : 3)) return false;
    if (!file.commit()) {
        printLog("Image: cannot write \"%s\"", filePath.c_str());
        return false;
    }
    return true;
}

bool Image::saveJpg(const std::string& filePath) {
    using namespace image_save_detail;
    size_t pixelCount = size_t(_width) * size_t(_height);
    image_detail::MallocBuffer converted;
    const unsigned char* rgb = _data;
    // JPEG input is three bytes per pixel, so RGBA is always reduced first; RGB888 data is passed
    // on without a copy.
    if (hasAlpha()) {
        converted = dropAlpha(_data, pixelCount);
        rgb = converted.get();
    }
    if (!rgb) {
        printLog("Image: out of memory saving \"%s\"", filePath.c_str());
        return false;
    }
    AtomicFile file(filePath);
    if (!file.file()) {
        printLog("Image: cannot create \"%s\"", filePath.c_str());
        return false;
    }
    JpegWriteState state;
    if (!encodeJpeg(state, file.file(), rgb, _width, _height)) return false;
    if (!file.commit()) {
        printLog("Image: cannot write \"%s\"", filePath.c_str());
        return false;
    }
    return true;
}

}  // namespace bolt
