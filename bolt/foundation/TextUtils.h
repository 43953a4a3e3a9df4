#pragma once

#include <cstdarg>
#include <random>
#include <string>
#include <vector>

namespace bolt {
namespace TextUtils {

// ---- Conversion core between UTF-8, UTF-16 and UTF-32 -----------------------------------------
// Ranges are given as begin and end pointers; the cursors are advanced past what was converted
// and, on a failure, left at the start of the sequence that could not be converted.

enum ConversionResult {
    CONVERSION_OK = 0,     // the whole source was converted
    SOURCE_EXHAUSTED = 1,  // the source ends inside a sequence
    TARGET_EXHAUSTED = 2,  // no room left in the target
    SOURCE_ILLEGAL = 3,    // the source holds an illegal sequence
};

enum ConversionFlags {
    STRICT_CONVERSION = 0,   // illegal input stops the conversion
    LENIENT_CONVERSION = 1,  // illegal code points become U+FFFD
};

ConversionResult convertUtf8ToUtf16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, ConversionFlags flags);
ConversionResult convertUtf8ToUtf32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags);
ConversionResult convertUtf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags);

// One UTF-8 sequence of the given length (1 to 4) is legal.
bool isLegalUtf8Sequence(const unsigned char* bytes, int length);
// Every sequence up to end is legal; on false the cursor is left at the first bad or truncated one.
bool isLegalUtf8String(const unsigned char** cursor, const unsigned char* end);
// Characters in a NUL-terminated UTF-8 text; 0 when it is empty or not wholly legal.
int utf8CharacterCountStrict(const unsigned char* text);

// ---- Wrappers -------------------------------------------------------------------------------------

// Converts UTF-8 into units of the given width (1 copies the validated bytes, 2 is UTF-16,
// 4 is UTF-32), strictly. The output must have room for one unit per input byte and be aligned
// for the unit width; on success it is advanced past what was written. On failure the error
// position (when given) is where conversion stopped. Other widths are refused.
bool convertUtf8ToWide(int unitWidth, const std::string& utf8, char*& output, const char** errorPosition);

// UTF-16 to UTF-8 honouring a leading byte-order mark; on failure the output is cleared.
bool convertUtf16StringToUtf8(const std::u16string& utf16, std::string& utf8);
// On failure the output is left as it was.
bool utf8ToUtf16(const std::string& utf8, std::u16string& utf16);
bool utf16ToUtf8(const std::u16string& utf16, std::string& utf8);
int utf8CharacterCount(const std::string& utf8);

// ---- Classification of UTF-16 units ----------------------------------------------------------------

bool isUnicodeSpace(char16_t unit);
bool isCJKUnicode(char16_t unit);
// Removes the run of isUnicodeSpace units at the end.
void trimTrailingWhitespace(std::vector<char16_t>& units);
// Index of the last unit that differs from the given one; -1 when there is none.
int lastIndexNotEqual(const std::vector<char16_t>& units, char16_t unit);

// ---- Formatting ---------------------------------------------------------------------------------------

// printf-style formatting; output longer than 102399 characters is cut there.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The va_list form of format, for callers that take their own variable arguments. False, with the
// output untouched, for a null format or when the buffer cannot be allocated.
bool formatList(std::string& output, const char* format, va_list args)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 0)))
#endif
    ;

}  // namespace TextUtils

// Decodes standard base64 (characters outside the alphabet, such as line breaks, are skipped).
// Returns the decoded length and a malloc'ed buffer the caller frees; 0 and null on error.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);
// The decoding core: writes into out (room for inLength * 3 / 4 + 1 bytes); 0 on success.
int base64DecodeInternal(const unsigned char* in, unsigned int inLength, unsigned char* out,
                         unsigned int* outLength);

// The process-wide random engine, seeded once from the system's entropy source. Main thread only.
std::mt19937& sharedRandomEngine();

// The engine's version text.
std::string engineVersionString();

}  // namespace bolt
