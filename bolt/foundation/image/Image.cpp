#include "bolt/foundation/image/Image.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ZipUtils.h"
#include "bolt/foundation/image/ImageDetail.h"
#include "bolt/foundation/image/TGAReader.h"
#include "bolt/foundation/image/TextureDecoders.h"

namespace bolt {

namespace image_detail {

const char* formatName(Image::Format format) {
    switch (format) {
        case Image::Format::JPG:
            return "JPEG";
        case Image::Format::PNG:
            return "PNG";
        case Image::Format::TIFF:
            return "TIFF";
        case Image::Format::WEBP:
            return "WebP";
        case Image::Format::PVR:
            return "PVR";
        case Image::Format::ETC:
            return "PKM (ETC1)";
        case Image::Format::S3TC:
            return "DDS (S3TC)";
        case Image::Format::ATITC:
            return "KTX (ATITC)";
        case Image::Format::TGA:
            return "TGA";
        case Image::Format::RAW_DATA:
            return "raw";
        case Image::Format::UNKNOWN:
            break;
    }
    return "unknown";
}

// The format whose signature starts the data even when detectFormat refuses it (the signature is
// damaged past its first bytes, or the data is too short for the format). Such data is a broken
// file of that format, not a TGA file: TGA has no signature and would take anything.
Image::Format damagedSignatureFormat(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kPngStart[] = {0x89, 'P', 'N', 'G'};
    if (dataLen >= 4 && std::memcmp(data, kPngStart, 4) == 0) return Image::Format::PNG;
    if (dataLen >= 2 && data[0] == 0xFF && data[1] == 0xD8) return Image::Format::JPG;
    if (dataLen >= 4 && (std::memcmp(data, "II*", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0)) {
        return Image::Format::TIFF;
    }
    if (dataLen >= 4 && std::memcmp(data, "RIFF", 4) == 0) return Image::Format::WEBP;
    if (dataLen >= 4 && readLE32(data) == 0x03525650) return Image::Format::PVR;
    if (dataLen >= 4 && std::memcmp(data, "PKM ", 4) == 0) return Image::Format::ETC;
    return Image::Format::UNKNOWN;
}

namespace {
thread_local std::string t_problem;
}  // namespace

void noteProblem(const char* format, ...) {
    if (!t_problem.empty()) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    t_problem = buffer;
}

std::string takeProblem() {
    std::string problem;
    problem.swap(t_problem);
    return problem;
}

// What a file that is no image is, told by the signature its first bytes carry, for files that
// often land where an image is expected (a sound, a font, an archive): "a WAV sound", or null
// when the bytes name nothing known.
const char* nonImageKind(const unsigned char* data, ssize_t dataLen) {
    const auto startsWith = [data, dataLen](const char* text, ssize_t at = 0) {
        const auto length = static_cast<ssize_t>(std::strlen(text));
        return dataLen >= at + length && std::memcmp(data + at, text, size_t(length)) == 0;
    };
    if (startsWith("RIFF") && startsWith("WAVE", 8)) return "a WAV sound";
    if (startsWith("RIFF") && startsWith("AVI ", 8)) return "an AVI video";
    if (startsWith("OggS")) return "an Ogg sound";
    if (startsWith("fLaC")) return "a FLAC sound";
    if (startsWith("ID3") || (dataLen >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0 && data[1] != 0xFF))
        return "an MP3 sound";
    if (startsWith("FORM") && (startsWith("AIFF", 8) || startsWith("AIFC", 8))) return "an AIFF sound";
    if (startsWith("caff")) return "a CAF sound";
    if (startsWith("ftyp", 4))
        return "an MP4-family file (a video, an M4A sound or a HEIF picture, none read here)";
    static const unsigned char kTrueType[] = {0x00, 0x01, 0x00, 0x00};
    if ((dataLen >= 4 && std::memcmp(data, kTrueType, 4) == 0) || startsWith("OTTO") || startsWith("true") ||
        startsWith("ttcf"))
        return "a font";
    if (startsWith("PK\x03\x04")) return "a ZIP archive";
    if (startsWith("%PDF")) return "a PDF document";
    return nullptr;
}

// A text where an image was expected, by its first byte: only asked of data that no TGA header
// could start (a TGA file begins with the length of its identification, any byte).
const char* textKind(const unsigned char* data, ssize_t dataLen) {
    if (dataLen >= 4 && std::memcmp(data, "\xEF\xBB\xBF<", 4) == 0) return "an XML or HTML text";
    if (dataLen >= 1 && data[0] == '<') return "an XML or HTML text";
    if (dataLen >= 1 && (data[0] == '{' || data[0] == '[')) return "a JSON text";
    return nullptr;
}

// A header a TGA writer could have made: no or a present colour map, a known image type and a
// usual depth. Anything else is not worth handing to the TGA reader.
bool looksLikeTga(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 18) return false;
    const unsigned char colourMapType = data[1], imageType = data[2], depth = data[16];
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                           imageType == 10 || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return colourMapType <= 1 && knownType && knownDepth;
}

}  // namespace image_detail

Image::Image() = default;

Image::~Image() {
    releasePixels();
}

void Image::releasePixels() {
    if (_unpack) {
        // Every level owns its buffer and data designates the first of them.
        for (int i = 0; i < _numberOfMipmaps; ++i) delete[] _mipmaps[i].address;
    } else {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _unpack = false;
    _renderFormat = PixelFormat::NONE;
    for (auto& level : _mipmaps) level = MipmapInfo();
    _numberOfMipmaps = 0;
}

namespace image_file_detail {
using FileBytes = std::unique_ptr<unsigned char, decltype(&std::free)>;

// The bytes of the file at fullPath, or null. A file that is not there was named by the caller's
// look-up, and one that is there and cannot be read by FileUtils: neither is said again here.
FileBytes readFileAt(FileUtils* files, const std::string& fullPath, ssize_t* size) {
    *size = 0;
    return FileBytes(fullPath.empty() ? nullptr : files->getFileData(fullPath, "rb", size), &std::free);
}
}  // namespace image_file_detail

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = files->fullPathOrWarn("Image", path);
    ssize_t size = 0;
    image_file_detail::FileBytes bytes = image_file_detail::readFileAt(files, _filePath, &size);
    if (!bytes) return false;
    if (initWithImageData(bytes.get(), size)) return true;
    BOLT_LOG_WARN("Image: cannot decode \"%s\": %s", path.c_str(), _decodeError.c_str());
    return false;
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = fullpath;
    // An absolute path is looked at without the search paths, whose state is the main thread's.
    ssize_t size = 0;
    image_file_detail::FileBytes bytes =
        image_file_detail::readFileAt(files, files->fullPathOrWarn("Image", fullpath), &size);
    if (!bytes) return false;
    if (initWithImageData(bytes.get(), size)) return true;
    BOLT_LOG_WARN("Image: cannot decode \"%s\": %s", fullpath.c_str(), _decodeError.c_str());
    return false;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    image_detail::takeProblem();
    _decodeError.clear();
    const bool ok = decodeImageData(data, dataLen);
    std::string problem = image_detail::takeProblem();
    if (!ok) _decodeError = problem.empty() ? std::string("it could not be decoded") : std::move(problem);
    return ok;
}

bool Image::decodeImageData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) {
        image_detail::noteProblem("it is empty");
        return false;
    }
    if (_data || _numberOfMipmaps > 0) {
        image_detail::noteProblem("an image is filled only once");
        return false;
    }

    image_detail::MallocBuffer unpacked;
    ssize_t unpackedLen = 0;
    if (ZipUtils::isBTZBuffer(data, dataLen)) {
        // Deciphering works in place; the caller's bytes stay as they are, so decipher a copy.
        image_detail::MallocBuffer copy(static_cast<unsigned char*>(std::malloc(size_t(dataLen))));
        if (!copy) {
            image_detail::noteProblem("out of memory unwrapping BTZ data");
            return false;
        }
        std::memcpy(copy.get(), data, size_t(dataLen));
        unsigned char* out = nullptr;
        unpackedLen = ZipUtils::inflateBTZBuffer(copy.get(), dataLen, &out);
        unpacked.reset(out);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unsigned char* out = nullptr;
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &out);
        unpacked.reset(out);
    } else {
        return initWithDecodedBytes(data, dataLen);
    }
    if (!unpacked || unpackedLen <= 0) {
        image_detail::noteProblem("its compressed data could not be unwrapped");
        return false;
    }
    return initWithDecodedBytes(unpacked.get(), unpackedLen);
}

bool Image::initWithDecodedBytes(const unsigned char* data, ssize_t dataLen) {
    _fileType = detectFormat(data, dataLen);
    Format attempted = _fileType;
    bool ok = false;
    switch (_fileType) {
        case Format::PNG:
            ok = initWithPngData(data, dataLen);
            break;
        case Format::JPG:
            ok = initWithJpgData(data, dataLen);
            break;
        case Format::TIFF:
            ok = initWithTiffData(data, dataLen);
            break;
        case Format::WEBP:
            ok = initWithWebpData(data, dataLen);
            break;
        case Format::PVR:
            ok = initWithPVRData(data, dataLen);
            break;
        case Format::ETC:
            ok = initWithETCData(data, dataLen);
            break;
        case Format::S3TC:
            ok = initWithS3TCData(data, dataLen);
            break;
        case Format::ATITC:
            ok = initWithATITCData(data, dataLen);
            break;
        default: {
            // Another kind of file first: a sound shares its RIFF start with WebP images.
            if (const char* kind = image_detail::nonImageKind(data, dataLen)) {
                image_detail::noteProblem("it is %s, not an image", kind);
                releasePixels();
                return false;
            }
            const Format damaged = image_detail::damagedSignatureFormat(data, dataLen);
            if (damaged != Format::UNKNOWN) {
                image_detail::noteProblem(
                    "it is not a valid %s file: its signature is damaged or it is cut short",
                    image_detail::formatName(damaged));
                releasePixels();
                return false;
            }
            if (!image_detail::looksLikeTga(data, dataLen)) {
                if (const char* kind = image_detail::textKind(data, dataLen))
                    image_detail::noteProblem("it is %s, not an image", kind);
                image_detail::noteProblem("it is in an unknown image format");
                releasePixels();
                return false;
            }
            // A header without a signature: only TGA files are read that way.
            attempted = Format::TGA;
            TGAImageRecord* tga = tgaLoadFromBuffer(data, dataLen);
            if (tga && tga->status == TGA_OK) ok = initWithTGAData(tga);
            if (tga) tgaFree(tga);
            break;
        }
    }
    if (!ok) {
        // The decoders' causes name their format ("PNG error: ...").
        const std::string cause = image_detail::takeProblem();
        if (cause.empty())
            image_detail::noteProblem("its %s data does not decode", image_detail::formatName(attempted));
        else
            image_detail::noteProblem("%s", cause.c_str());
        releasePixels();
    }
    return ok;
}

bool Image::initWithTGAData(TGAImageRecord* tgaData) {
    PixelFormat format = PixelFormat::NONE;
    if (tgaData->type == 2 || tgaData->type == 10) {
        switch (tgaData->pixelDepth) {
            case 32:
                format = PixelFormat::RGBA8888;
                break;
            case 24:
                format = PixelFormat::RGB888;
                break;
            case 16:
                format = PixelFormat::RGB5A1;
                break;  // the 16-bit pixels are taken as stored
            default:
                break;
        }
    } else if (tgaData->type == 3 && tgaData->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    uint64_t bytes = tgaData->width > 0 && tgaData->height > 0
                         ? image_detail::checkedImageBytes(uint64_t(tgaData->width),
                                                           uint64_t(tgaData->height), tgaData->pixelDepth / 8)
                         : 0;
    if (format == PixelFormat::NONE || bytes == 0 || !tgaData->imageData) {
        image_detail::noteProblem("TGA image type %d of %d bits and %dx%d pixels is not supported",
                                  int(tgaData->type), int(tgaData->pixelDepth), int(tgaData->width),
                                  int(tgaData->height));
        std::free(tgaData->imageData);
        tgaData->imageData = nullptr;
        return false;
    }
    _renderFormat = format;
    _width = tgaData->width;
    _height = tgaData->height;
    _data = tgaData->imageData;
    _dataLen = ssize_t(bytes);
    tgaData->imageData = nullptr;  // the image owns the pixels now
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti) {
    if (width <= 0 || height <= 0) return false;
    uint64_t bytes = image_detail::checkedImageBytes(uint64_t(width), uint64_t(height), 4);
    // The copy reads width x height x 4 bytes, so the caller's buffer must hold them.
    if (!data || bytes == 0 || dataLen < 0 || uint64_t(dataLen) < bytes) {
        printLog("Image: raw data of %lld bytes cannot hold %dx%d RGBA pixels",
                 static_cast<long long>(dataLen), width, height);
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (!pixels) {
        printLog("Image: out of memory for %dx%d raw pixels", width, height);
        return false;
    }
    std::memcpy(pixels, data, bytes);
    releasePixels();
    _renderFormat = PixelFormat::RGBA8888;
    _width = width;
    _height = height;
    _data = pixels;
    _dataLen = ssize_t(bytes);
    _hasPremultipliedAlpha = preMulti;
    return true;
}

int Image::getBitPerPixel() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info ? info->bpp : 0;
}

bool Image::hasAlpha() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info && info->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info && info->compressed;
}

void Image::premultipliedAlpha() {
    unsigned char* p = _data;
    size_t pixels = size_t(_width) * size_t(_height);
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char kTiffIntel[] = {0x49, 0x49, 0x2A, 0x00};
    static const unsigned char kTiffMotorola[] = {0x4D, 0x4D, 0x00, 0x2A};
    if (!data || dataLen <= 0) return Format::UNKNOWN;
    if (dataLen > 8 && std::memcmp(data, kPngSignature, 8) == 0) return Format::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    if (dataLen > 4 && (std::memcmp(data, kTiffIntel, 4) == 0 || std::memcmp(data, kTiffMotorola, 4) == 0)) {
        return Format::TIFF;
    }
    if (dataLen > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return Format::WEBP;
    }
    if (dataLen > 51 &&
        (std::memcmp(data + 44, "PVR!", 4) == 0 || image_detail::readLE32(data) == 0x03525650)) {
        return Format::PVR;
    }
    if (dataLen >= 16 && pkmIsValid(data)) return Format::ETC;
    if (dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0) return Format::S3TC;
    if (dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0) return Format::ATITC;
    return Format::UNKNOWN;
}

}  // namespace bolt
