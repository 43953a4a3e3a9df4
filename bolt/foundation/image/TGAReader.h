#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bolt {

// Outcome of reading a TGA image.
enum {
    TGA_OK = 0,
    TGA_ERROR_SHORT_DATA = 2,     // the pixel data are shorter than the header says
    TGA_ERROR_INDEXED_COLOR = 3,  // colour-mapped image (type 1)
    TGA_ERROR_HEADER = 4,         // header too short, unusable sizes or depth, or out of memory
    TGA_ERROR_UNSUPPORTED = 5,    // any other image type than 2, 3 and 10
};

// A TGA image as read: raw truecolour (type 2, 16, 24 or 32 bits), raw greyscale (3, 8 or 16 bits)
// or run-length truecolour (10), pixels of pixelDepth / 8 bytes with red first. Rows are in file order,
// except that an image stored top row first (descriptor bit 5) comes out with its rows reversed.
struct TGAImageRecord {
    int status = TGA_ERROR_HEADER;
    uint8_t type = 0;
    uint8_t pixelDepth = 0;  // bits
    int16_t width = 0;
    int16_t height = 0;
    unsigned char* imageData = nullptr;  // malloc'ed; width x height x pixelDepth / 8 bytes
    int flipped = 0;
};

// No image may need more pixel bytes than this: the sizes come from the file.
constexpr size_t kTGAMaxImageBytes = 256 * 1024 * 1024;

// A new record (null only for null bytes); its status tells the outcome, and why it failed is noted
// for the caller to report (image_detail::noteProblem). Free it with tgaFree.
TGAImageRecord* tgaLoadFromBuffer(const unsigned char* buffer, long bufSize);
// Reads the whole file and parses it; null when the file is empty or unreadable. A file that does
// not parse gives its record, with a warning naming the file and why.
TGAImageRecord* tgaLoadFromFile(const std::string& fileName);
void tgaFree(TGAImageRecord* record);

// The steps of tgaLoadFromBuffer. tgaParseHeader fills type, depth, sizes and the flipped flag and
// returns the offset of the pixel data (past the identification field and any colour map), or 0
// when the header is too short.
size_t tgaParseHeader(const unsigned char* buffer, size_t bufSize, TGAImageRecord* record);
bool tgaReadRawImageData(const unsigned char* buffer, size_t bufSize, size_t dataOffset,
                         TGAImageRecord* record);
void tgaReadRLEImageData(const unsigned char* buffer, size_t bufSize, size_t dataOffset,
                         TGAImageRecord* record);
bool tgaFlipVertically(TGAImageRecord* record);

}  // namespace bolt
