// The GPU texture containers: PVR (versions 2 and 3), PKM (ETC1), DDS (S3TC) and KTX (ATC).
// Levels the GPU can take stay compressed and point into one copy of the file's level data;
// the others are decoded in software. Every level must lie wholly inside the bytes present.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/GpuCapabilities.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/ImageDetail.h"
#include "bolt/foundation/image/TextureDecoders.h"

namespace bolt {
namespace texture_container_detail {

// Process-wide default that only the version 2 loader reads, as version 3 files carry their own
// premultiplied flag. It is atomic so that one thread may set it while another loads an image.
std::atomic<bool> pvrHavePremultipliedAlpha{false};

// Each length doubles as the minimum input size and as the offset where the bytes after the fixed
// header begin. For PKM and DDS these are the pixels. Version 3 PVR metadata and the KTX key-value
// bytes come on top and are added by their loaders.
constexpr ssize_t kPvrHeaderLength = 52;
constexpr ssize_t kPkmHeaderLength = 16;
constexpr ssize_t kDdsHeaderLength = 128;
constexpr ssize_t kKtxHeaderLength = 64;
constexpr uint32_t kPvr3Version = 0x03525650;
constexpr uint32_t kPvr3FlagPremultiplied = 2;

// Values of the low byte of the word at offset 16 of a version 2 header. The uint8_t base lets
// them serve directly as keys of pvr2Formats.
enum Pvr2PixelType : uint8_t {
    kPvr2RGBA4444 = 0x10,
    kPvr2RGB5A1 = 0x11,
    kPvr2RGBA8888 = 0x12,
    kPvr2RGB565 = 0x13,
    kPvr2RGB888 = 0x15,
    kPvr2I8 = 0x16,
    kPvr2AI88 = 0x17,
    kPvr2PVRTC2A = 0x18,
    kPvr2PVRTC4A = 0x19,
    kPvr2BGRA8888 = 0x1A,
    kPvr2A8 = 0x1B,
};

// Version 3 pixel formats, compared as whole 64-bit keys read from offset 8. Only the formats that
// the loader treats specially have a name; the other keys appear just in the table of pvr3Formats.
constexpr uint64_t kPvr3PVRTC2RGB = 0;
constexpr uint64_t kPvr3PVRTC2RGBA = 1;
constexpr uint64_t kPvr3PVRTC4RGB = 2;
constexpr uint64_t kPvr3PVRTC4RGBA = 3;
constexpr uint64_t kPvr3ETC1 = 6;
constexpr uint64_t kPvr3DXT1 = 7;
constexpr uint64_t kPvr3DXT3 = 9;
constexpr uint64_t kPvr3DXT5 = 11;
constexpr uint64_t kPvr3BGRA8888 = 0x0808080861726762ULL;

const std::map<uint8_t, PixelFormat>& pvr2Formats() {
    // Built on the first call, which C++ makes thread-safe, and only read afterwards. The table
    // gives the format stored in the file; resolveDevicePixelFormat then turns it into the one the
    // image will have.
    static const std::map<uint8_t, PixelFormat> formats = {
        {kPvr2RGBA4444, PixelFormat::RGBA4444},
        {kPvr2RGB5A1, PixelFormat::RGB5A1},
        {kPvr2RGBA8888, PixelFormat::RGBA8888},
        {kPvr2RGB565, PixelFormat::RGB565},
        {kPvr2RGB888, PixelFormat::RGB888},
        {kPvr2I8, PixelFormat::I8},
        {kPvr2AI88, PixelFormat::AI88},
        {kPvr2PVRTC2A, PixelFormat::PVRTC2A},
        {kPvr2PVRTC4A, PixelFormat::PVRTC4A},
        {kPvr2BGRA8888, PixelFormat::BGRA8888},
        {kPvr2A8, PixelFormat::A8},
    };
    return formats;
}

const std::map<uint64_t, PixelFormat>& pvr3Formats() {
    // A key missing here makes the version 3 loader refuse the file, so a new format needs an
    // entry as well as a matching size rule in pvrLevelLayout.
    static const std::map<uint64_t, PixelFormat> formats = {
        {kPvr3PVRTC2RGB, PixelFormat::PVRTC2},
        {kPvr3PVRTC2RGBA, PixelFormat::PVRTC2A},
        {kPvr3PVRTC4RGB, PixelFormat::PVRTC4},
        {kPvr3PVRTC4RGBA, PixelFormat::PVRTC4A},
        {kPvr3ETC1, PixelFormat::ETC},
        {kPvr3BGRA8888, PixelFormat::BGRA8888},
        {0x0808080861626772ULL, PixelFormat::RGBA8888},
        {0x0404040461626772ULL, PixelFormat::RGBA4444},
        {0x0105050561626772ULL, PixelFormat::RGB5A1},
        {0x0005060500626772ULL, PixelFormat::RGB565},
        {0x0008080800626772ULL, PixelFormat::RGB888},
        {0x0000000800000061ULL, PixelFormat::A8},
        {0x000000080000006CULL, PixelFormat::I8},
        {0x000008080000616CULL, PixelFormat::AI88},
    };
    return formats;
}

bool isPowerOfTwo(uint32_t v) {
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 leaves 8. Zero would pass
    // that test as well, hence the separate check.
    return v != 0 && (v & (v - 1)) == 0;
}

bool dimensionsAccepted(const char* container, uint32_t width, uint32_t height) {
    // The sides come straight from the file. Bounding them here, before any level is sized, is
    // what lets the loaders convert them to int later.
    if (width == 0 || height == 0 || width > uint32_t(Image::MAX_DIMENSION) ||
        height > uint32_t(Image::MAX_DIMENSION)) {
        image_detail::noteProblem("%s of %ux%u pixels refused", container, unsigned(width), unsigned(height));
        return false;
    }
    return true;
}

// Copies the level data of a container; an empty range gives no buffer and no error.
bool copyLevelData(image_detail::LevelSet& set, const unsigned char* bytes, size_t length) {
    // The length is recorded before the allocation, so after a failure it does not match the empty
    // buffer. Callers must then drop the set, as they do by returning false.
    set.dataLen = length;
    if (length == 0) return true;
    // The buffer comes from malloc and may later be handed to the image by adoptLevels, so its
    // allocator must stay the same as that of the other single-buffer paths.
    set.data.reset(static_cast<unsigned char*>(std::malloc(length)));
    if (!set.data) {
        image_detail::noteProblem("out of memory for %zu bytes of texture data", length);
        return false;
    }
    std::memcpy(set.data.get(), bytes, length);
    return true;
}

// How one PVR level is stored and whether it must be decoded here.
struct PvrLevelLayout {
    // kKeep leaves the bytes as stored, for compressed data the GPU takes and for plain pixels
    // alike. The others name the software decoder to run.
    enum Decoder { kKeep, kPvrtc4, kPvrtc2, kEtc1 } decoder = kKeep;
    uint64_t size = 0;  // bytes the level occupies in the file, all of which must be present
};

// PVRTC blocks never go below 2 x 2 per level; ETC1 blocks and plain pixels have no such minimum.
PvrLevelLayout pvrLevelLayout(PvrLevelLayout::Decoder decoder, bool compressed, int formatBpp, uint32_t width,
                              uint32_t height) {
    PvrLevelLayout layout;
    // The decoder is looked at before `compressed`, because for a level to be decoded the caller's
    // format is already the uncompressed result and says nothing about the bytes in the file.
    layout.decoder = decoder;
    bool pvrtc2 = decoder == PvrLevelLayout::kPvrtc2;
    bool pvrtc4 = decoder == PvrLevelLayout::kPvrtc4;
    if (pvrtc2 || pvrtc4) {
        // A block takes 8 bytes and covers 8 x 4 pixels at 2 bpp or 4 x 4 at 4 bpp. A 4 x 4 level
        // at 4 bpp would be one block, but the minimum raises it to 2 x 2 blocks, or 32 bytes.
        uint64_t widthBlocks = std::max<uint64_t>(pvrtc2 ? width / 8 : width / 4, 2);
        uint64_t heightBlocks = std::max<uint64_t>(height / 4, 2);
        layout.size = widthBlocks * heightBlocks * 8;
    } else if (decoder == PvrLevelLayout::kEtc1) {
        // Rounds up to whole blocks, so 5 x 5 pixels take 2 x 2 blocks, or 32 bytes. The first
        // factor is widened so that the product is computed in 64 bits.
        layout.size = uint64_t((width + 3) / 4) * ((height + 3) / 4) * 8;
    } else if (compressed) {
        // PVRTC kept for the GPU: the 4 bpp formats have 16-pixel blocks, the 2 bpp ones 32.
        uint64_t blockPixels = formatBpp == 2 ? 32 : 16;
        uint64_t widthBlocks = std::max<uint64_t>(formatBpp == 2 ? width / 8 : width / 4, 2);
        uint64_t heightBlocks = std::max<uint64_t>(height / 4, 2);
        // Both cases come to 8 bytes per block: 16 pixels x 4 bits / 8 and 32 pixels x 2 bits / 8.
        // PVRTC levels therefore take the same space here as in the software branch above.
        layout.size = widthBlocks * heightBlocks * (blockPixels * uint64_t(formatBpp) / 8);
    } else {
        // Rows are packed without padding: 3 x 3 pixels at 16 bpp take 18 bytes. Multiplying by
        // the bit count before dividing by 8 avoids rounding a pixel down.
        layout.size = uint64_t(width) * height * uint64_t(formatBpp) / 8;
    }
    return layout;
}

// Decodes or points at one level. remaining is what is left of the level data at offset.
bool takePvrLevel(image_detail::LevelSet& set, const PvrLevelLayout& layout, uint64_t offset,
                  uint64_t remaining, uint32_t width, uint32_t height, uint64_t* decodedTotal) {
    // Checked before set.count is used as an index into levels and owned. It also bounds the
    // version 2 loop, which has no level count of its own.
    if (set.count >= Image::MIPMAP_MAX) {
        image_detail::noteProblem("PVR data holds more than %d mipmap levels", Image::MIPMAP_MAX);
        return false;
    }
    // Must come before any use of the source, since the software decoders are given no input
    // length. It also keeps the caller's next subtraction from wrapping, because the offset
    // advances only by sizes that passed here.
    if (remaining < layout.size) {
        image_detail::noteProblem("PVR mipmap level %d is truncated (%llu of %llu bytes)", set.count,
                                  static_cast<unsigned long long>(remaining),
                                  static_cast<unsigned long long>(layout.size));
        return false;
    }
    const unsigned char* source = set.data.get() + offset;
    Image::MipmapInfo& level = set.levels[set.count];
    if (layout.decoder == PvrLevelLayout::kKeep) {
        // The address points into set.data and owns nothing. It stays valid after adoptLevels,
        // which moves the buffer's ownership but not its bytes.
        level.address = set.data.get() + offset;
        level.len = int(layout.size);
        ++set.count;
        return true;
    }
    // Has to agree with resolveDevicePixelFormat, which announces RGB888 for decoded ETC1 and
    // RGBA8888 for decoded PVRTC.
    uint64_t pixelBytes = layout.decoder == PvrLevelLayout::kEtc1 ? 3 : 4;
    uint64_t bytes = image_detail::checkedImageBytes(width, height, pixelBytes);
    *decodedTotal += bytes;
    // The limit applies to the sum over the levels taken so far, not to one level, and is tested
    // before memory is reserved. A zero size counts as a failure too.
    if (bytes == 0 || *decodedTotal > Image::MAX_DECODED_BYTES) {
        image_detail::noteProblem("PVR levels too large to decode");
        return false;
    }
    // Each decoded level gets its own new[] buffer, unlike the kept levels, which share one malloc
    // buffer. The unique_ptr frees it on the failure returns below.
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
    if (!pixels) {
        image_detail::noteProblem("out of memory decoding a PVR level");
        return false;
    }
    if (layout.decoder == PvrLevelLayout::kEtc1) {
        // The last two arguments are bytes per pixel and bytes per row, so the output rows are
        // tightly packed. Any result but 0 is a failure.
        if (etc1DecodeImage(source, pixels.get(), width, height, 3, width * 3) != 0) {
            image_detail::noteProblem("ETC1 level %d of a PVR file could not be decoded", set.count);
            return false;
        }
    } else {
        // The decoder answers width x height / 2 (0 for a 1 x 1 level), or 0 when it refused.
        int written =
            pvrtcDecompress(source, int(width), int(height), reinterpret_cast<uint32_t*>(pixels.get()),
                            layout.decoder == PvrLevelLayout::kPvrtc2 ? 1 : 0);
        // Only a level of at least two pixels can tell refusal from success by this value; for 1 x
        // 1 a zero is accepted.
        if (written == 0 && uint64_t(width) * height >= 2) {
            image_detail::noteProblem("PVRTC level %d could not be decoded", set.count);
            return false;
        }
    }
    level.address = pixels.get();
    level.len = int(bytes);
    // Moving the unique_ptr does not move the pixels, so level.address stays right. The index must
    // be the same as that of `level`, hence the increment comes last.
    set.owned[set.count] = std::move(pixels);
    // One file uses one decoder for its whole chain, so a set never mixes owned levels with levels
    // inside set.data. adoptLevels relies on that.
    set.unpacked = true;
    ++set.count;
    return true;
}

// The block decoders of the software path of DDS and KTX files.
using BlockDecoder = void (*)(const unsigned char* encoded, uint32_t* decoded, int width, int height,
                              int kind);

// Gives s3tcDecode the BlockDecoder signature. The kinds 1, 3 and 5 passed by the DDS loader equal
// the S3TCDecodeFlag values; another value would decode nothing.
void decodeS3TC(const unsigned char* encoded, uint32_t* decoded, int width, int height, int kind) {
    s3tcDecode(encoded, decoded, width, height, kind);
}

// Matches decodeS3TC in signature, so readBlockLevels can serve both containers without knowing
// which decoder it calls.
void decodeATITC(const unsigned char* encoded, uint32_t* decoded, int width, int height, int kind) {
    atitcDecode(encoded, decoded, width, height, kind);
}

// Reads the levels of a DDS or KTX file: compressed levels of blockSize bytes per 4 x 4 block, the
// first at levelData, each further one `gap` bytes after the end of the previous. With gpu set they
// stay compressed; otherwise they are decoded into one RGBA8888 buffer.
bool readBlockLevels(image_detail::LevelSet& set, const char* container, const unsigned char* levelData,
                     uint64_t available, uint64_t gap, uint32_t width, uint32_t height, uint32_t levelCount,
                     uint64_t blockSize, bool gpu, BlockDecoder decode, int kind) {
    // Layout of one level, offsets counted from levelData. A first pass fills and checks these
    // entries, and only then is memory allocated and anything copied or decoded.
    struct Level {
        uint64_t offset, size;
        uint32_t width, height;
    };
    Level levels[Image::MIPMAP_MAX];
    int count = 0;
    uint64_t offset = 0;
    uint64_t decodedTotal = 0;
    // Halving to zero in both directions ends the chain, so at most 15 levels are ever taken.
    for (uint32_t i = 0; i < levelCount && (width != 0 || height != 0) && count < Image::MIPMAP_MAX; ++i) {
        // One side may reach zero before the other: an 8 x 2 image goes 8 x 2, 4 x 1, 2 x 1, 1 x
        // 1. The raw halves are kept in width and height so that the loop can see both reach zero.
        uint32_t w = std::max<uint32_t>(width, 1);
        uint32_t h = std::max<uint32_t>(height, 1);
        uint64_t size = uint64_t((w + 3) / 4) * ((h + 3) / 4) * blockSize;
        // The offset is compared first because the gap may already have carried it past the end,
        // and the subtraction would then wrap to a huge value.
        if (offset > available || size > available - offset) {
            image_detail::noteProblem("%s mipmap level %d is truncated", container, count);
            return false;
        }
        levels[count++] = {offset, size, w, h};
        // Sums the RGBA8888 size of the chain: 8 x 8 with four levels gives 256 + 64 + 16 + 4 =
        // 340 bytes. The GPU path ignores it.
        decodedTotal += uint64_t(w) * h * 4;
        // With 32-byte data and a gap of 4, the next level starts at 36. After the last level the
        // offset may pass the end, which does no harm as it is checked only when another level
        // follows.
        offset += size + gap;
        width >>= 1;
        height >>= 1;
    }
    if (gpu) {
        // Copies everything available, gaps and trailing bytes included, so the offsets found
        // above hold unchanged in the copy.
        if (!copyLevelData(set, levelData, size_t(available))) return false;
        for (int i = 0; i < count; ++i) {
            set.levels[i] = {set.data.get() + levels[i].offset, int(levels[i].size)};
        }
        set.count = count;
        return true;
    }
    if (decodedTotal > Image::MAX_DECODED_BYTES) {
        image_detail::noteProblem("%s levels too large to decode", container);
        return false;
    }
    if (decodedTotal > 0) {
        // Zeroed because s3tcDecode writes whole 4 x 4 blocks only. A 2 x 2 DXT level gets no
        // pixels from it and stays transparent black instead of showing stale memory.
        set.data.reset(static_cast<unsigned char*>(std::calloc(size_t(decodedTotal), 1)));
        if (!set.data) {
            image_detail::noteProblem("out of memory decoding a %s file", container);
            return false;
        }
    }
    set.dataLen = size_t(decodedTotal);
    uint64_t decodedOffset = 0;
    for (int i = 0; i < count; ++i) {
        unsigned char* out = set.data.get() + decodedOffset;
        decode(levelData + levels[i].offset, reinterpret_cast<uint32_t*>(out), int(levels[i].width),
               int(levels[i].height), kind);
        uint64_t bytes = uint64_t(levels[i].width) * levels[i].height * 4;
        // The decoded levels lie back to back in set.data, so set.unpacked stays unset here: for
        // adoptLevels this is a single buffer, just like the compressed case.
        set.levels[i] = {out, int(bytes)};
        decodedOffset += bytes;
    }
    set.count = count;
    return true;
}

}  // namespace texture_container_detail

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    // Takes effect for version 2 files loaded afterwards; an image already loaded keeps the value
    // copied into it.
    texture_container_detail::pvrHavePremultipliedAlpha = haveAlphaPremultiplied;
}

PixelFormat Image::resolveDevicePixelFormat(PixelFormat format) {
    // Tells what the pixels will be once loaded, not what the file holds. The loaders choose their
    // decoder from the same hasPVRTC and hasETC1 flags; if the two choices drifted apart, the
    // image would announce a format its buffer does not have.
    const GpuCapabilities& gpu = gpuCapabilities();
    switch (format) {
        case PixelFormat::PVRTC4:
        case PixelFormat::PVRTC4A:
        case PixelFormat::PVRTC2:
        case PixelFormat::PVRTC2A:
            return gpu.hasPVRTC ? format : PixelFormat::RGBA8888;
        case PixelFormat::ETC:
            return gpu.hasETC1 ? format : PixelFormat::RGB888;
        default:
            // Formats without a software path come back unchanged even if the GPU lacks them, so
            // the PVR loaders test BGRA8888 themselves.
            return format;
    }
}

// Moves a finished set into the image and empties it. The PVR, DDS and KTX loaders call it only
// after their last check, so a failed load leaves the previous picture alone.
void Image::adoptLevels(image_detail::LevelSet& set) {
    // The old pixels are released before the fields that describe them are overwritten.
    releasePixels();
    _unpack = set.unpacked;
    _numberOfMipmaps = set.count;
    if (set.unpacked) {
        // The levels own their buffers; the compressed copy is no longer needed.
        for (int i = 0; i < set.count; ++i) {
            _mipmaps[i] = set.levels[i];
            // release() gives up the pointer without freeing it, since _mipmaps now holds the same
            // address. Leaving it out would free the pixels when the set is destroyed.
            set.owned[i].release();
        }
        // _data is only an alias of the first level here, not a further buffer. Freeing both it
        // and _mipmaps[0] would free the same memory twice.
        _data = set.count > 0 ? _mipmaps[0].address : nullptr;
        _dataLen = set.count > 0 ? _mipmaps[0].len : 0;
        set.data.reset();
    } else {
        for (int i = 0; i < set.count; ++i) _mipmaps[i] = set.levels[i];
        // Here the ownership is the other way round: _data holds the only allocation and the
        // mipmap addresses point into it. _unpack tells the two cases apart, and with them malloc
        // memory from new[] memory.
        _data = set.data.release();
        _dataLen = ssize_t(set.dataLen);
    }
    set.count = 0;
    set.dataLen = 0;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    // Version 3 is tried after any version 2 failure, even one on genuine version 2 data. That is
    // harmless because neither loader touches the image before adoptLevels.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    using namespace texture_container_detail;
    using image_detail::readLE32;
    // Returns without noting a problem, as the data may still be version 3; that loader reports
    // data that is neither.
    if (!data || dataLen < kPvrHeaderLength || std::memcmp(data + 44, "PVR!", 4) != 0) return false;

    const GpuCapabilities& gpu = gpuCapabilities();
    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    // Only the low byte is the pixel type; the higher bits of the word are dropped.
    uint8_t pixelType = uint8_t(readLE32(data + 16) & 0xFF);
    uint32_t declaredLength = readLE32(data + 20);

    if (!gpu.supportsNPOT && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        image_detail::noteProblem("PVR of %ux%u pixels needs a GPU with non-power-of-two textures",
                                  unsigned(width), unsigned(height));
        return false;
    }
    if (!dimensionsAccepted("PVR", width, height)) return false;
    auto type = pvr2Formats().find(pixelType);
    if (type == pvr2Formats().end()) {
        image_detail::noteProblem("PVR pixel type 0x%02X is not supported", unsigned(pixelType));
        return false;
    }
    // From here `format` describes the loaded pixels, while pixelType still describes the file.
    // The decoder has to be chosen from the latter.
    PixelFormat format = resolveDevicePixelFormat(type->second);
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    if (!info) return false;

    PvrLevelLayout::Decoder decoder = PvrLevelLayout::kKeep;
    if (!gpu.hasPVRTC && pixelType == kPvr2PVRTC4A) decoder = PvrLevelLayout::kPvrtc4;
    if (!gpu.hasPVRTC && pixelType == kPvr2PVRTC2A) decoder = PvrLevelLayout::kPvrtc2;
    if (pixelType == kPvr2BGRA8888 && !gpu.hasBGRA8888) {
        image_detail::noteProblem("PVR data in BGRA8888 needs a GPU that takes it");
        return false;
    }
    // The software decoder walks PVRTC blocks in twiddled order, which needs power-of-two sides.
    if (decoder != PvrLevelLayout::kKeep && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        image_detail::noteProblem("PVRTC data of %ux%u pixels cannot be decoded", unsigned(width),
                                  unsigned(height));
        return false;
    }

    uint64_t available = uint64_t(dataLen - kPvrHeaderLength);
    // Bytes beyond the declared length are tolerated, but a shortfall is refused before anything
    // is copied.
    if (declaredLength > available) {
        image_detail::noteProblem("PVR data is truncated (%llu of %u bytes)",
                                  static_cast<unsigned long long>(available), unsigned(declaredLength));
        return false;
    }
    image_detail::LevelSet set;
    if (!copyLevelData(set, data + kPvrHeaderLength, size_t(available))) return false;
    // The walk ends at the declared length, although all available bytes were copied.
    uint64_t limit = declaredLength;
    uint64_t offset = 0;
    uint64_t decodedTotal = 0;
    uint32_t w = width, h = height;
    // The levels must fill the declared length exactly, as a remainder shorter than the next level
    // fails. For 8 x 8 PVRTC at 4 bpp each level takes 32 bytes, so 128 bytes give four levels,
    // from 8 x 8 down to 1 x 1.
    while (offset < limit) {
        PvrLevelLayout layout = pvrLevelLayout(decoder, info->compressed, info->bpp, w, h);
        if (!takePvrLevel(set, layout, offset, limit - offset, w, h, &decodedTotal)) return false;
        offset += layout.size;
        // Each side stops at 1, so a long chain of a narrow image keeps valid sizes.
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    adoptLevels(set);
    _renderFormat = format;
    _width = int(width);
    _height = int(height);
    _hasPremultipliedAlpha = pvrHavePremultipliedAlpha;
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    using namespace texture_container_detail;
    using image_detail::readLE32;
    if (!data || dataLen < kPvrHeaderLength || readLE32(data) != kPvr3Version) {
        // Version 2 data has already been refused with its own reason.
        bool version2 = data && dataLen >= kPvrHeaderLength && std::memcmp(data + 44, "PVR!", 4) == 0;
        // Noting a second problem here would hide the useful reason that the version 2 loader
        // gave.
        if (!version2) image_detail::noteProblem("not PVR data");
        return false;
    }
    const GpuCapabilities& gpu = gpuCapabilities();
    uint32_t flags = readLE32(data + 4);
    uint64_t key = image_detail::readLE64(data + 8);
    uint32_t height = readLE32(data + 24);
    uint32_t width = readLE32(data + 28);
    uint32_t levelCount = readLE32(data + 44);
    uint32_t metadataLength = readLE32(data + 48);

    bool dxt = key == kPvr3DXT1 || key == kPvr3DXT3 || key == kPvr3DXT5;
    auto entry = pvr3Formats().find(key);
    if ((dxt && !gpu.hasS3TC) || (key == kPvr3BGRA8888 && !gpu.hasBGRA8888) || entry == pvr3Formats().end()) {
        image_detail::noteProblem("PVR pixel format 0x%016llX is not supported",
                                  static_cast<unsigned long long>(key));
        return false;
    }
    PixelFormat format = resolveDevicePixelFormat(entry->second);
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    if (!info) {
        image_detail::noteProblem("PVR pixel format 0x%016llX cannot be used on this GPU",
                                  static_cast<unsigned long long>(key));
        return false;
    }
    if (!dimensionsAccepted("PVR", width, height)) return false;
    // Comparing against what follows the header, rather than adding first, ensures that
    // `available` below cannot wrap.
    if (metadataLength > uint64_t(dataLen - kPvrHeaderLength)) {
        image_detail::noteProblem("PVR metadata runs past the end of the data");
        return false;
    }
    // Refuses an excessive count before the level data is copied; takePvrLevel would stop it only
    // after taking the permitted levels.
    if (levelCount > uint32_t(MIPMAP_MAX)) {
        image_detail::noteProblem("PVR data declares %u mipmap levels (at most %d)", unsigned(levelCount),
                                  MIPMAP_MAX);
        return false;
    }

    PvrLevelLayout::Decoder decoder = PvrLevelLayout::kKeep;
    // The RGB and RGBA variants share a decoder and both come out as RGBA8888, so the key matters
    // only for the block size.
    if (!gpu.hasPVRTC && (key == kPvr3PVRTC2RGB || key == kPvr3PVRTC2RGBA)) decoder = PvrLevelLayout::kPvrtc2;
    if (!gpu.hasPVRTC && (key == kPvr3PVRTC4RGB || key == kPvr3PVRTC4RGBA)) decoder = PvrLevelLayout::kPvrtc4;
    if (!gpu.hasETC1 && key == kPvr3ETC1) decoder = PvrLevelLayout::kEtc1;
    // The software decoder walks PVRTC blocks in twiddled order, which needs power-of-two sides.
    if ((decoder == PvrLevelLayout::kPvrtc2 || decoder == PvrLevelLayout::kPvrtc4) &&
        (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        image_detail::noteProblem("PVRTC data of %ux%u pixels cannot be decoded", unsigned(width),
                                  unsigned(height));
        return false;
    }

    image_detail::LevelSet set;
    // Level data starts after the metadata: with 15 bytes of it, at offset 67. The metadata itself
    // is skipped unread.
    uint64_t start = uint64_t(kPvrHeaderLength) + metadataLength;
    uint64_t available = uint64_t(dataLen) - start;
    if (!copyLevelData(set, data + start, size_t(available))) return false;
    uint64_t offset = 0;
    uint64_t decodedTotal = 0;
    uint32_t w = width, h = height;
    // The header's count ends this loop, unlike in version 2, so bytes after the last level are
    // simply left unused.
    for (uint32_t i = 0; i < levelCount; ++i) {
        PvrLevelLayout layout = pvrLevelLayout(decoder, info->compressed, info->bpp, w, h);
        if (!takePvrLevel(set, layout, offset, available - offset, w, h, &decodedTotal)) return false;
        offset += layout.size;
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    adoptLevels(set);
    _renderFormat = format;
    _width = int(width);
    _height = int(height);
    if (flags & kPvr3FlagPremultiplied) _hasPremultipliedAlpha = true;
    return true;
}

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    using namespace texture_container_detail;
    // The length is tested first because pkmIsValid receives only a pointer and cannot check it.
    if (!data || dataLen < kPkmHeaderLength || !pkmIsValid(data)) {
        image_detail::noteProblem("not PKM data");
        return false;
    }
    uint32_t width = pkmGetWidth(data);
    uint32_t height = pkmGetHeight(data);
    if (!dimensionsAccepted("PKM", width, height)) return false;
    // The decoder reads whole 4 x 4 blocks covering the image.
    uint64_t blockBytes = uint64_t((width + 3) / 4) * ((height + 3) / 4) * 8;
    // Tested for both paths below: the copy reads exactly this many bytes, and the decoder is
    // given no input length.
    if (uint64_t(dataLen - kPkmHeaderLength) < blockBytes) {
        image_detail::noteProblem("PKM data is truncated (%lld of %llu bytes)",
                                  static_cast<long long>(dataLen - kPkmHeaderLength),
                                  static_cast<unsigned long long>(blockBytes));
        return false;
    }
    image_detail::MallocBuffer pixels;
    uint64_t bytes;
    PixelFormat format;
    if (gpuCapabilities().hasETC1) {
        format = PixelFormat::ETC;
        bytes = blockBytes;
        // Only the blocks are copied, not any trailing bytes, so _dataLen is the exact compressed
        // size.
        pixels.reset(static_cast<unsigned char*>(std::malloc(bytes)));
        if (pixels) std::memcpy(pixels.get(), data + kPkmHeaderLength, bytes);
    } else {
        format = PixelFormat::RGB888;
        // The decoded size follows the true sides, not the rounded ones: 5 x 5 pixels need 75
        // bytes although four blocks are read.
        bytes = image_detail::checkedImageBytes(width, height, 3);
        pixels.reset(static_cast<unsigned char*>(std::malloc(bytes)));
        if (pixels &&
            etc1DecodeImage(data + kPkmHeaderLength, pixels.get(), width, height, 3, width * 3) != 0) {
            image_detail::noteProblem("ETC1 data could not be decoded");
            return false;
        }
    }
    // Catches a failed malloc from either branch, which both skip their work when the buffer is
    // null.
    if (!pixels) {
        image_detail::noteProblem("out of memory for a PKM image");
        return false;
    }
    // Nothing can fail from here on, so the old picture is given up only once the new one is
    // complete.
    releasePixels();
    _renderFormat = format;
    _width = int(width);
    _height = int(height);
    _data = pixels.release();
    _dataLen = ssize_t(bytes);
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    using namespace texture_container_detail;
    using image_detail::readLE32;
    if (!data || dataLen < kDdsHeaderLength) {
        image_detail::noteProblem("DDS data shorter than its header");
        return false;
    }
    uint32_t height = readLE32(data + 12);
    uint32_t width = readLE32(data + 16);
    // A count of zero is read as one, so a file that declares no mipmaps still yields its main
    // image.
    uint32_t levelCount = std::max<uint32_t>(readLE32(data + 28), 1);
    int kind;
    PixelFormat gpuFormat;
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        kind = 1;
        gpuFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        kind = 3;
        gpuFormat = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        kind = 5;
        gpuFormat = PixelFormat::S3TC_DXT5;
    } else {
        image_detail::noteProblem("DDS data is not DXT1, DXT3 or DXT5");
        return false;
    }
    if (!dimensionsAccepted("DDS", width, height)) return false;

    bool gpu = gpuCapabilities().hasS3TC;
    image_detail::LevelSet set;
    // DDS levels follow one another directly, hence the gap of 0. The block size is 8 bytes for
    // DXT1 and 16 for the two kinds that carry an alpha half.
    if (!readBlockLevels(set, "DDS", data + kDdsHeaderLength, uint64_t(dataLen - kDdsHeaderLength), 0, width,
                         height, levelCount, kind == 1 ? 8 : 16, gpu, decodeS3TC, kind)) {
        return false;
    }
    adoptLevels(set);
    // Uses the same `gpu` value that steered readBlockLevels, so the format always fits the
    // buffer.
    _renderFormat = gpu ? gpuFormat : PixelFormat::RGBA8888;
    _width = int(width);
    _height = int(height);
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    using namespace texture_container_detail;
    using image_detail::readLE32;
    if (!data || dataLen < kKtxHeaderLength) {
        image_detail::noteProblem("KTX data shorter than its header");
        return false;
    }
    uint32_t internalFormat = readLE32(data + 28);
    uint32_t width = readLE32(data + 36);
    uint32_t height = readLE32(data + 40);
    uint32_t levelCount = readLE32(data + 56);
    uint32_t keyValueBytes = readLE32(data + 60);
    int kind;
    uint64_t blockSize;
    PixelFormat gpuFormat;
    // Sets three values that must agree: the decoder's kind, the bytes per block, and the format
    // announced when the GPU takes the data as it is.
    switch (internalFormat) {
        case 0x8C92:
            kind = 1, blockSize = 8, gpuFormat = PixelFormat::ATC_RGB;
            break;
        case 0x8C93:
            kind = 3, blockSize = 16, gpuFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
            break;
        case 0x87EE:
            kind = 5, blockSize = 16, gpuFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
            break;
        default:
            image_detail::noteProblem("KTX internal format 0x%X is not an ATC format",
                                      unsigned(internalFormat));
            return false;
    }
    if (!dimensionsAccepted("KTX", width, height)) return false;

    bool gpu = gpuCapabilities().hasATITC;
    image_detail::LevelSet set;
    // With no levels the set stays empty, and the image takes on its size and format without pixel
    // data.
    if (levelCount > 0) {
        // The first level follows the key-value bytes and its own 4-byte size.
        uint64_t start = uint64_t(kKtxHeaderLength) + keyValueBytes + 4;
        // The sum is made in 64 bits, so a huge key-value length cannot wrap round and pass this
        // test.
        if (start > uint64_t(dataLen)) {
            image_detail::noteProblem("KTX key-value data runs past the end of the data");
            return false;
        }
        // The gap of 4 steps over the size word in front of each further level. Those words are
        // not read; the sizes are worked out from the dimensions instead.
        if (!readBlockLevels(set, "KTX", data + start, uint64_t(dataLen) - start, 4, width, height,
                             levelCount, blockSize, gpu, decodeATITC, kind)) {
            return false;
        }
    }
    adoptLevels(set);
    _renderFormat = gpu ? gpuFormat : PixelFormat::RGBA8888;
    _width = int(width);
    _height = int(height);
    return true;
}

}  // namespace bolt
