#include "bolt/foundation/image/Image.h"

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
    return bytes && initWithImageData(bytes.get(), size);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = fullpath;
    // An absolute path is looked at without the search paths, whose state is the main thread's.
    ssize_t size = 0;
    image_file_detail::FileBytes bytes =
        image_file_detail::readFileAt(files, files->fullPathOrWarn("Image", fullpath), &size);
    return bytes && initWithImageData(bytes.get(), size);
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 1) {
        printLog("Image: no image data");
        return false;
    }
    if (_data || _numberOfMipmaps > 0) {
        printLog("Image: an image is filled only once");
        return false;
    }

    image_detail::MallocBuffer unpacked;
    ssize_t unpackedLen = 0;
    if (ZipUtils::isBTZBuffer(data, dataLen)) {
        // Deciphering works in place; the caller's bytes stay as they are, so decipher a copy.
        image_detail::MallocBuffer copy(static_cast<unsigned char*>(std::malloc(size_t(dataLen))));
        if (!copy) {
            printLog("Image: out of memory unwrapping BTZ data");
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
        printLog("Image: compressed image data could not be unwrapped");
        return false;
    }
    return initWithDecodedBytes(unpacked.get(), unpackedLen);
}

bool Image::initWithDecodedBytes(const unsigned char* data, ssize_t dataLen) {
    _fileType = detectFormat(data, dataLen);
    const char* const name = _filePath.empty() ? "(image data)" : _filePath.c_str();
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
            const Format damaged = image_detail::damagedSignatureFormat(data, dataLen);
            if (damaged != Format::UNKNOWN) {
                printLog("Image: \"%s\" is not a valid %s file: its signature is damaged or it is cut short",
                         name, image_detail::formatName(damaged));
                releasePixels();
                return false;
            }
            if (!image_detail::looksLikeTga(data, dataLen)) {
                printLog("Image: \"%s\" is in an unknown image format", name);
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
        printLog("Image: \"%s\" could not be decoded as %s", name, image_detail::formatName(attempted));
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
        printLog("Image: TGA image type %d of %d bits and %dx%d pixels is not supported", int(tgaData->type),
                 int(tgaData->pixelDepth), int(tgaData->width), int(tgaData->height));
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
