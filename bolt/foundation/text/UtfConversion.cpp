// Conversion core between UTF-8, UTF-16 and UTF-32 (the Unicode Standard's reference rules).
#include <cstring>

#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace TextUtils {
namespace utf_detail {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxLegalUtf32 = 0x10FFFF;
constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;
// Each half of a surrogate pair carries ten bits of the code point's distance from 0x10000, so the
// largest pair reaches 0xFFFFF + 0x10000 = 0x10FFFF.
constexpr int kHalfShift = 10;
constexpr char32_t kHalfBase = 0x10000;
constexpr char32_t kHalfMask = 0x3FF;

// What the accumulation of 6 bits per byte adds for the lead and continuation markers.
constexpr char32_t kOffsetsFromUtf8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                          0x03C82080UL, 0xFA082080UL, 0x82082080UL};
// Marker bits of the lead byte for a sequence of 1 to 4 bytes (index = length).
constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// Sequence length announced by a lead byte; 5 and 6 are never legal but still announced.
int sequenceLength(unsigned char lead) {
    // A stray continuation byte (0x80 to 0xBF) also gets length 1; isLegalUtf8Sequence then
    // rejects it as a lead.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    return 6;
}

// Decodes one sequence already known to be legal.
char32_t decodeSequence(const unsigned char* source, int length) {
    // The marker bits are summed along with the payload and removed by one subtraction at the end.
    // For C3 A9: (0xC3 << 6) + 0xA9 = 0x3169, less 0x3080 leaves 0xE9.
    char32_t ch = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0) ch <<= 6;
        ch += source[i];
    }
    return ch - kOffsetsFromUtf8[length - 1];
}

bool isSurrogate(char32_t ch) {
    return ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd;
}

// Reads the next sequence: its length and code point, or the failure that stops the walk.
ConversionResult readUtf8(const unsigned char* source, const unsigned char* sourceEnd, int& length,
                          char32_t& ch) {
    length = sequenceLength(*source);
    // Must come before the legality check, which reads all the announced bytes. A sequence cut off
    // by the end is therefore reported as exhausted, whatever its bytes are, and ch is left unset.
    if (length > sourceEnd - source) return SOURCE_EXHAUSTED;
    if (!isLegalUtf8Sequence(source, length)) return SOURCE_ILLEGAL;
    ch = decodeSequence(source, length);
    return CONVERSION_OK;
}

}  // namespace utf_detail

// The caller must make sure that length bytes can be read; only the pointer and the length itself
// are checked here.
bool isLegalUtf8Sequence(const unsigned char* bytes, int length) {
    if (!bytes || length < 1 || length > 4) return false;
    // Continuation bytes, checked from the last one backwards.
    for (int i = length - 1; i >= 2; --i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const unsigned char second = bytes[1];
        if (second > 0xBF) return false;
        // Some leads set their own bound on the second byte. E0 9F BF would spell 0x7FF, which
        // fits in two bytes, and F4 90 80 80 would spell 0x110000.
        switch (bytes[0]) {
            case 0xE0:
                if (second < 0xA0) return false;  // overlong
                break;
            case 0xED:
                if (second > 0x9F) return false;  // surrogates
                break;
            case 0xF0:
                if (second < 0x90) return false;  // overlong
                break;
            case 0xF4:
                if (second > 0x8F) return false;  // above U+10FFFF
                break;
            default:
                if (second < 0x80) return false;
                break;
        }
    }
    // 0x80 to 0xBF cannot start a sequence, and C0 and C1 could only spell values below 0x80,
    // which take one byte (C1 BF would be 0x7F).
    if (bytes[0] >= 0x80 && bytes[0] < 0xC2) return false;
    if (bytes[0] > 0xF4) return false;
    return true;
}

// Leaves the cursor at the first sequence that is illegal or cut short, or at end when all is
// legal. An empty range is legal.
bool isLegalUtf8String(const unsigned char** cursor, const unsigned char* end) {
    if (!cursor || !*cursor) return false;
    const unsigned char* source = *cursor;
    while (source < end) {
        const int length = utf_detail::sequenceLength(*source);
        if (length > end - source || !isLegalUtf8Sequence(source, length)) {
            *cursor = source;
            return false;
        }
        source += length;
    }
    *cursor = source;
    return true;
}

// Counts code points, not bytes, up to the terminating zero. One bad sequence makes the whole
// count 0, so the result alone does not tell malformed text from null or empty text.
int utf8CharacterCountStrict(const unsigned char* text) {
    if (!text) return 0;
    const unsigned char* source = text;
    const unsigned char* end = text + std::strlen(reinterpret_cast<const char*>(text));
    int count = 0;
    while (source < end) {
        const int length = utf_detail::sequenceLength(*source);
        if (length > end - source || !isLegalUtf8Sequence(source, length)) return 0;
        source += length;
        ++count;
    }
    return count;
}

// Both cursors are written back however the walk ends, with the source at the first sequence not
// converted. After TARGET_EXHAUSTED a caller can go on from there with more room.
ConversionResult convertUtf8ToUtf16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, ConversionFlags flags) {
    using namespace utf_detail;
    ConversionResult result = CONVERSION_OK;
    const unsigned char* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        int length = 0;
        char32_t ch = 0;
        result = readUtf8(source, sourceEnd, length, ch);
        if (result != CONVERSION_OK) break;
        // Tested after the read, so a malformed sequence is reported as such even when the target
        // is already full.
        if (target >= targetEnd) {
            result = TARGET_EXHAUSTED;
            break;
        }
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (flags == STRICT_CONVERSION) {
                    result = SOURCE_ILLEGAL;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacementChar);
            } else {
                *target++ = static_cast<char16_t>(ch);
            }
        } else if (ch > kMaxLegalUtf32) {
            if (flags == STRICT_CONVERSION) {
                result = SOURCE_ILLEGAL;
                break;
            }
            *target++ = static_cast<char16_t>(kReplacementChar);
        } else {
            // A surrogate pair is written whole or not at all; otherwise a resumed call would
            // repeat its first half.
            if (targetEnd - target < 2) {
                result = TARGET_EXHAUSTED;
                break;
            }
            // U+1F600 leaves 0xF600: the upper bits 0x3D give 0xD83D and the lower ten bits 0x200
            // give 0xDE00.
            ch -= kHalfBase;
            *target++ = static_cast<char16_t>((ch >> kHalfShift) + kHighSurrogateStart);
            *target++ = static_cast<char16_t>((ch & kHalfMask) + kLowSurrogateStart);
        }
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf8ToUtf32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags) {
    using namespace utf_detail;
    ConversionResult result = CONVERSION_OK;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        int length = 0;
        char32_t ch = 0;
        // Kept apart from result, so that a good sequence does not wipe out a failure recorded
        // earlier in the walk.
        const ConversionResult step = readUtf8(source, sourceEnd, length, ch);
        if (step != CONVERSION_OK) {
            result = step;
            break;
        }
        if (target >= targetEnd) {
            result = TARGET_EXHAUSTED;
            break;
        }
        if (ch > kMaxLegalUtf32) {
            // Out of range: replaced, and the walk goes on with the failure recorded.
            result = SOURCE_ILLEGAL;
            *target++ = kReplacementChar;
        } else if (isSurrogate(ch)) {
            if (flags == STRICT_CONVERSION) {
                result = SOURCE_ILLEGAL;
                break;
            }
            *target++ = kReplacementChar;
        } else {
            *target++ = ch;
        }
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags) {
    using namespace utf_detail;
    ConversionResult result = CONVERSION_OK;
    const char16_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        // Reading a pair moves source by two units, so each failure below rewinds to here and the
        // caller never resumes in the middle of a pair.
        const char16_t* unitStart = source;
        char32_t ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            // The second half may arrive with the next block of input, so this is exhaustion and
            // not an illegal source, whatever the flags.
            if (source >= sourceEnd) {
                source = unitStart;
                result = SOURCE_EXHAUSTED;
                break;
            }
            // Only looked at, and consumed once it proves to be a low surrogate. Otherwise,
            // outside strict mode, the high surrogate is encoded alone as three bytes and this
            // unit is read again as a character of its own.
            const char32_t ch2 = *source;
            if (ch2 >= kLowSurrogateStart && ch2 <= kLowSurrogateEnd) {
                // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - kHighSurrogateStart) << kHalfShift) + (ch2 - kLowSurrogateStart) + kHalfBase;
                ++source;
            } else if (flags == STRICT_CONVERSION) {
                source = unitStart;
                result = SOURCE_ILLEGAL;
                break;
            }
        } else if (flags == STRICT_CONVERSION && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd) {
            source = unitStart;
            result = SOURCE_ILLEGAL;
            break;
        }

        int bytesToWrite;
        // The limits follow from the payload of each length: 7 bits in one byte, 11 in two, 16 in
        // three.
        if (ch < 0x80)
            bytesToWrite = 1;
        else if (ch < 0x800)
            bytesToWrite = 2;
        else if (ch < 0x10000)
            bytesToWrite = 3;
        else
            bytesToWrite = 4;

        // Checked for the whole sequence before any byte is stored, so the target never ends in a
        // partial character.
        if (targetEnd - target < bytesToWrite) {
            source = unitStart;
            result = TARGET_EXHAUSTED;
            break;
        }
        // Continuation bytes from the last one backwards, then the lead byte with its marker.
        for (int i = bytesToWrite - 1; i > 0; --i) {
            // Sets bit 7 and clears bit 6, keeping the low six bits. For U+20AC the loop stores
            // AC, then 82, and leaves 2, which the lead marker turns into E2.
            target[i] = static_cast<unsigned char>((ch | 0x80) & 0xBF);
            ch >>= 6;
        }
        target[0] = static_cast<unsigned char>(ch | kFirstByteMark[bytesToWrite]);
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

}  // namespace TextUtils
}  // namespace bolt
