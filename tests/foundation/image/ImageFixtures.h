#pragma once

// Encoders for test images: every fixture is made in memory with the same libraries a real asset
// pipeline uses, so the decoders are checked against files they did not write themselves.

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bolt {
namespace image_fixtures {

using Bytes = std::vector<unsigned char>;

struct PngSpec {
    int width = 2;
    int height = 2;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;  // tRNS entries for palette images
    Bytes pixels;                        // packed rows as stored in the file (16-bit samples big-endian)
};

inline void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes encodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, appendPngBytes, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty()) {
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(spec.height);
    for (int y = 0; y < spec.height; ++y) rows[y] = const_cast<png_bytep>(spec.pixels.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of the given pixels.
inline Bytes encodeRgbaPng(int width, int height, const Bytes& rgba) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = rgba;
    return encodePng(spec);
}

// components 1 (grey) or 3 (RGB).
inline Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 95) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

inline Bytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An RGBA TIFF (unassociated alpha, one strip, no compression) through a scratch file.
inline Bytes encodeRgbaTiff(int width, int height, const Bytes& rgba) {
    char path[] = "/tmp/bolt-image-tiff-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return Bytes();
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFWriteEncodedStrip(tif, 0, const_cast<unsigned char*>(rgba.data()), tmsize_t(rgba.size()));
    TIFFClose(tif);
    Bytes out = readFileBytes(path);
    std::remove(path);
    return out;
}

inline Bytes encodeLosslessWebp(int width, int height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// A lossless WebP of one colour (transparent black) written bit by bit: no transforms, no colour
// cache, and five prefix codes of one symbol each, so a pixel costs no bits and any size the header
// can hold fits in 28 bytes.
inline Bytes oneColourLosslessWebp(int width, int height) {
    Bytes payload;
    int used = 0;
    auto put = [&](uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++used) {
            if (used % 8 == 0) payload.push_back(0);
            payload.back() |= uint8_t(((value >> i) & 1u) << (used % 8));
        }
    };
    put(0x2f, 8);  // the lossless signature
    put(uint32_t(width - 1), 14);
    put(uint32_t(height - 1), 14);
    put(0, 1);  // alpha unused
    put(0, 3);  // version
    put(0, 1);  // no transform
    put(0, 1);  // no colour cache
    put(0, 1);  // no meta prefix codes
    // Each code: simple, one symbol, written in one bit, the symbol 0.
    for (int code = 0; code < 5; ++code) put(0b0001, 4);
    if (payload.size() % 2) payload.push_back(0);
    auto le32 = [](Bytes& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    Bytes out = {'R', 'I', 'F', 'F'};
    le32(out, uint32_t(4 + 8 + payload.size()));
    out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    le32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes gzip(const Bytes& in) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, uLong(in.size())) + 32);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = uInt(in.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The engine's BTZ wrapper around a zlib stream: "BTZ!" or "BTZp", big-endian header fields.
inline Bytes wrapBtz(const Bytes& in, const char* signature) {
    uLongf bound = compressBound(uLong(in.size()));
    Bytes out(16 + bound);
    std::memcpy(out.data(), signature, 4);
    uint32_t length = uint32_t(in.size());
    out[12] = uint8_t(length >> 24);
    out[13] = uint8_t(length >> 16);
    out[14] = uint8_t(length >> 8);
    out[15] = uint8_t(length);
    compress(out.data() + 16, &bound, in.data(), uLong(in.size()));
    out.resize(16 + bound);
    return out;
}

// Pixels that differ from each other in every channel, so swapped or shifted data shows.
inline Bytes patternRgba(int width, int height) {
    Bytes pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 + 11);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // opaque unless a test says otherwise
    return pixels;
}

}  // namespace image_fixtures
}  // namespace bolt
