#include "bolt/foundation/image/TGAReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/ImageDetail.h"

namespace bolt {

namespace tga_detail {

constexpr size_t kHeaderSize = 18;

uint16_t readLittleEndian16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

size_t bytesPerPixel(const TGAImageRecord* record) {
    return record->pixelDepth / 8;
}

size_t imageBytes(const TGAImageRecord* record) {
    return static_cast<size_t>(record->width) * static_cast<size_t>(record->height) * bytesPerPixel(record);
}

// The depths each kind of image has: true colour in 16, 24 or 32 bits, grey in 8, or 16 with
// alpha. 15-bit true colour is refused too: its pixels take two bytes, not depth / 8.
bool isDepthOfType(uint8_t type, uint8_t depth) {
    if (type == 3) return depth == 8 || depth == 16;
    return depth == 16 || depth == 24 || depth == 32;
}

// Whether run-length data of this many bytes could fill the image: a packet gives at most 128
// pixels and takes at least its header byte and one pixel.
bool runLengthCanFill(size_t dataBytes, size_t pixels, size_t pixelSize) {
    const size_t packetsNeeded = pixels / 128 + (pixels % 128 != 0 ? 1 : 0);
    return packetsNeeded <= dataBytes / (1 + pixelSize);
}

// TGA stores blue first; the engine wants red first.
void swapRedBlue(unsigned char* pixel) {
    std::swap(pixel[0], pixel[2]);
}

}  // namespace tga_detail

size_t tgaParseHeader(const unsigned char* buffer, size_t bufSize, TGAImageRecord* record) {
    using namespace tga_detail;
    if (buffer == nullptr || bufSize < kHeaderSize) return 0;
    const size_t idLength = buffer[0];
    const bool hasColourMap = buffer[1] == 1;
    record->type = buffer[2];
    record->width = static_cast<int16_t>(readLittleEndian16(buffer + 12));
    record->height = static_cast<int16_t>(readLittleEndian16(buffer + 14));
    record->pixelDepth = buffer[16];
    record->flipped = (buffer[17] & 0x20) ? 1 : 0;

    // The pixels follow the identification field and the colour map, which truecolour images may
    // carry too.
    size_t offset = kHeaderSize + idLength;
    if (hasColourMap) {
        const size_t entries = readLittleEndian16(buffer + 5);
        const size_t entryBytes = (static_cast<size_t>(buffer[7]) + 7) / 8;
        offset += entries * entryBytes;
    }
    return offset;
}

bool tgaReadRawImageData(const unsigned char* buffer, size_t bufSize, size_t dataOffset,
                         TGAImageRecord* record) {
    const size_t total = tga_detail::imageBytes(record);
    if (dataOffset > bufSize || bufSize - dataOffset < total) return false;
    std::memcpy(record->imageData, buffer + dataOffset, total);
    const size_t pixelSize = tga_detail::bytesPerPixel(record);
    if (pixelSize >= 3) {
        for (size_t i = 0; i < total; i += pixelSize) tga_detail::swapRedBlue(record->imageData + i);
    }
    return true;
}

void tgaReadRLEImageData(const unsigned char* buffer, size_t bufSize, size_t dataOffset,
                         TGAImageRecord* record) {
    const size_t pixelSize = tga_detail::bytesPerPixel(record);
    const size_t total = static_cast<size_t>(record->width) * static_cast<size_t>(record->height);
    size_t in = dataOffset;
    size_t written = 0;
    unsigned char* out = record->imageData;
    // Packets are taken while the input holds them whole; a packet may not write past the image.
    while (written < total && in < bufSize) {
        const unsigned char packet = buffer[in++];
        const size_t count = std::min<size_t>((packet & 0x7F) + 1, total - written);
        if (packet & 0x80) {
            if (bufSize - in < pixelSize) break;
            const unsigned char* pixel = buffer + in;
            in += pixelSize;
            for (size_t i = 0; i < count; ++i, ++written) {
                std::memcpy(out + written * pixelSize, pixel, pixelSize);
                if (pixelSize >= 3) tga_detail::swapRedBlue(out + written * pixelSize);
            }
        } else {
            for (size_t i = 0; i < count; ++i, ++written) {
                if (bufSize - in < pixelSize) return;
                std::memcpy(out + written * pixelSize, buffer + in, pixelSize);
                in += pixelSize;
                if (pixelSize >= 3) tga_detail::swapRedBlue(out + written * pixelSize);
            }
        }
    }
}

bool tgaFlipVertically(TGAImageRecord* record) {
    if (record == nullptr || record->imageData == nullptr) return false;
    const size_t rowSize = static_cast<size_t>(record->width) * tga_detail::bytesPerPixel(record);
    const size_t rows = static_cast<size_t>(record->height);
    for (size_t y = 0; y < rows / 2; ++y) {
        unsigned char* top = record->imageData + y * rowSize;
        unsigned char* bottom = record->imageData + (rows - 1 - y) * rowSize;
        std::swap_ranges(top, top + rowSize, bottom);
    }
    record->flipped = 0;
    return true;
}

TGAImageRecord* tgaLoadFromBuffer(const unsigned char* buffer, long bufSize) {
    using namespace tga_detail;
    if (buffer == nullptr) return nullptr;
    auto* record = new (std::nothrow) TGAImageRecord();
    if (record == nullptr) return nullptr;
    const size_t size = bufSize > 0 ? static_cast<size_t>(bufSize) : 0;

    const size_t dataOffset = tgaParseHeader(buffer, size, record);
    if (dataOffset == 0) {
        image_detail::noteProblem("TGA: header too short (%ld bytes)", bufSize);
        record->status = TGA_ERROR_HEADER;
        return record;
    }
    if (record->type == 1) {
        image_detail::noteProblem("TGA: colour-mapped images are not supported");
        record->status = TGA_ERROR_INDEXED_COLOR;
        return record;
    }
    if (record->type != 2 && record->type != 3 && record->type != 10) {
        image_detail::noteProblem("TGA: image type %u is not supported", record->type);
        record->status = TGA_ERROR_UNSUPPORTED;
        return record;
    }
    if (!isDepthOfType(record->type, record->pixelDepth)) {
        image_detail::noteProblem("TGA: image type %u has no %u-bit pixels", record->type,
                                  record->pixelDepth);
        record->status = TGA_ERROR_HEADER;
        return record;
    }
    // Sizes come from the file: refuse empty or negative ones, and any that would need a huge buffer.
    const size_t total = imageBytes(record);
    if (record->width <= 0 || record->height <= 0 || total > kTGAMaxImageBytes) {
        image_detail::noteProblem("TGA: unusable size %d x %d at %u bits", record->width, record->height,
                                  record->pixelDepth);
        record->status = TGA_ERROR_HEADER;
        return record;
    }
    // Checked before allocating, so a short file cannot make us reserve what it claims. A
    // run-length image may end early, but not before its data could have filled it.
    const size_t dataBytes = dataOffset < size ? size - dataOffset : 0;
    const bool shortData =
        record->type == 10
            ? !runLengthCanFill(dataBytes,
                                static_cast<size_t>(record->width) * static_cast<size_t>(record->height),
                                bytesPerPixel(record))
            : dataBytes < total;
    if (shortData) {
        image_detail::noteProblem("TGA: pixel data shorter than %d x %d", record->width, record->height);
        record->status = TGA_ERROR_SHORT_DATA;
        return record;
    }

    // Zeroed for run-length data: a stream that ends early leaves the rest of the image transparent black.
    record->imageData =
        static_cast<unsigned char*>(record->type == 10 ? std::calloc(total, 1) : std::malloc(total));
    if (record->imageData == nullptr) {
        image_detail::noteProblem("TGA: out of memory for %zu bytes", total);
        record->status = TGA_ERROR_HEADER;
        return record;
    }

    if (record->type == 10) {
        tgaReadRLEImageData(buffer, size, dataOffset, record);
    } else {
        tgaReadRawImageData(buffer, size, dataOffset, record);
    }
    if (record->flipped) tgaFlipVertically(record);
    record->status = TGA_OK;
    return record;
}

TGAImageRecord* tgaLoadFromFile(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(fileName) : Data();
    if (data.isNull()) {
        // A file that is not there has been reported by the file utilities already.
        if (files && files->isFileExist(fileName)) BOLT_LOG_WARN("TGA: cannot read \"%s\"", fileName.c_str());
        return nullptr;
    }
    image_detail::takeProblem();
    TGAImageRecord* record = tgaLoadFromBuffer(data.getBytes(), static_cast<long>(data.getSize()));
    const std::string problem = image_detail::takeProblem();
    if (record && record->status != TGA_OK)
        BOLT_LOG_WARN("TGA: cannot read \"%s\": %s", fileName.c_str(), problem.c_str());
    return record;
}

void tgaFree(TGAImageRecord* record) {
    if (record == nullptr) return;
    std::free(record->imageData);
    delete record;
}

}  // namespace bolt
