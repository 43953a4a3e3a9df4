#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/image/PixelFormat.h"

namespace bolt {

struct TGAImageRecord;
namespace image_detail {
struct LevelSet;
}

// Turns the bytes of an image file into what a texture needs: plain pixels in one of the texture
// pixel formats, or compressed GPU data with a table of mipmap levels uploaded as they are.
// Every decoder treats its input as untrusted: malformed, truncated or oversized data gives false
// and a reason (getDecodeError), never a read past the input or an allocation out of proportion to it.
// One image is used by one thread at a time; decoding may run on the texture loader thread.
class Image : public Ref {
public:
    enum class Format : int {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    // One mipmap level: points into data, or owns its buffer (array new) when the image is unpacked.
    struct MipmapInfo {
        unsigned char* address = nullptr;
        int len = 0;
    };

    static constexpr int MIPMAP_MAX = 16;
    // Largest width or height accepted from a file.
    static constexpr int MAX_DIMENSION = 16384;
    // Largest pixel buffer (all levels together) an image may allocate.
    static constexpr uint64_t MAX_DECODED_BYTES = uint64_t(3) << 29;  // 1.5 GiB: a full 16384² chain

    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resolves the name through the file service's search paths and decodes the file.
    bool initWithImageFile(const std::string& path);
    // Decodes the file at an absolute path without touching the file service's shared state.
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes a whole image file held in memory; the bytes are not kept or modified. It logs
    // nothing: on false, getDecodeError() says why, for the caller to report with the file's name
    // (the file loaders above do).
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Why the last initWithImageData failed, as the end of a sentence about the file: "it is a WAV
    // sound, not an image", "PNG error: ...". Empty after a success.
    const std::string& getDecodeError() const { return _decodeError; }
    // Copies width x height RGBA8888 pixels; dataLen must cover them.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    // The GPU container parsers, public so that callers (and fuzzers) can aim at one format.
    // Each fills a fresh image.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

    // Writes a PNG when the lower-cased path contains ".png", else a JPEG. isToRGB drops alpha.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    // True when the levels were decoded in software into buffers of their own.
    bool isUnpacked() const { return _unpack; }

    // From the pixel-format table; 0 and false for a format without a row (or none).
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Whether PVR version 2 files hold premultiplied alpha (their header cannot say).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    // The format a texture of this format will hold on this GPU.
    static PixelFormat resolveDevicePixelFormat(PixelFormat format);
    // The file type told by the first bytes.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

protected:
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(TGAImageRecord* tgaData);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);

    // Premultiplies RGBA8888 data in place and marks the image premultiplied.
    void premultipliedAlpha();
    // Frees the pixels and the levels and returns to the empty state (file type and path stay).
    void releasePixels();
    bool savePng(const std::string& filePath, bool isToRGB);
    bool saveJpg(const std::string& filePath);
    bool decodeImageData(const unsigned char* data, ssize_t dataLen);
    bool initWithDecodedBytes(const unsigned char* data, ssize_t dataLen);
    // Takes over the levels of a parsed container (see image_detail::LevelSet).
    void adoptLevels(image_detail::LevelSet& levels);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
    std::string _decodeError;
};

}  // namespace bolt
