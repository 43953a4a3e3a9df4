/*
 * Converts text between UTF-8, UTF-16 and UTF-32, classifies and trims UTF-16 units, formats
 * printf-style text, and provides the shared random engine and the version text. The string
 * wrappers size the buffers, handle empty input and byte-order marks, then pass raw cursors to the
 * strict conversion core declared in the header. UTF-8 to UTF-16 goes through convertUtf8ToWide,
 * the other direction through convertUtf16StringToUtf8. The random engine is the one piece of
 * state kept between calls.
 */
#include "bolt/foundation/TextUtils.h"

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace TextUtils {
namespace text_utils_detail {

constexpr size_t kFormatBufferSize = 100 * 1024;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kSwappedByteOrderMark = 0xFFFE;

}  // namespace text_utils_detail

// Output moves forward only on success. After a failure it still points at the start of the
// buffer, though units converted before the bad sequence may already have been written there.
bool convertUtf8ToWide(int unitWidth, const std::string& utf8, char*& output, const char** errorPosition) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* end = begin + utf8.size();
    const unsigned char* cursor = begin;
    // The core advances cursor as it converts, so passing it here reports the first bad sequence;
    // a misaligned output or an unsupported width reports the start of the text.
    auto failAt = [&](const unsigned char* where) {
        if (errorPosition) *errorPosition = reinterpret_cast<const char*>(where);
        return false;
    };

    switch (unitWidth) {
        case 1: {
            if (!isLegalUtf8String(&cursor, end)) return failAt(cursor);
            if (!utf8.empty()) std::memcpy(output, utf8.data(), utf8.size());
            output += utf8.size();
            return true;
        }
        case 2: {
            if (reinterpret_cast<uintptr_t>(output) % alignof(char16_t) != 0) {
                printLog("convertUtf8ToWide: output is not aligned for 16-bit units");
                return failAt(cursor);
            }
            auto* target = reinterpret_cast<char16_t*>(output);
            // One unit per input byte is enough room: a three-byte sequence becomes one UTF-16
            // unit and a four-byte sequence becomes two.
            if (convertUtf8ToUtf16(&cursor, end, &target, target + utf8.size(), STRICT_CONVERSION) !=
                CONVERSION_OK)
                return failAt(cursor);
            output = reinterpret_cast<char*>(target);
            return true;
        }
        case 4: {
            if (reinterpret_cast<uintptr_t>(output) % alignof(char32_t) != 0) {
                printLog("convertUtf8ToWide: output is not aligned for 32-bit units");
                return failAt(cursor);
            }
            auto* target = reinterpret_cast<char32_t*>(output);
            if (convertUtf8ToUtf32(&cursor, end, &target, target + utf8.size(), STRICT_CONVERSION) !=
                CONVERSION_OK)
                return failAt(cursor);
            output = reinterpret_cast<char*>(target);
            return true;
        }
        default:
            // Nothing was converted, so saying yes would leave the caller reading an empty output.
            printLog("convertUtf8ToWide: unsupported unit width %d", unitWidth);
            return failAt(cursor);
    }
}

// Empty input returns before utf8 is touched, so a caller that needs it emptied has to do that
// itself, as utf16ToUtf8 does.
bool convertUtf16StringToUtf8(const std::u16string& utf16, std::string& utf8) {
    if (utf16.empty()) return true;

    std::u16string swapped;
    const std::u16string* source = &utf16;
    // A first unit of 0xFFFE is a byte-order mark read in the wrong byte order, so each unit is
    // swapped in a copy: 0x4100 becomes 0x0041, and the mark becomes 0xFEFF, which is skipped
    // below.
    if (utf16[0] == text_utils_detail::kSwappedByteOrderMark) {
        swapped = utf16;
        for (char16_t& unit : swapped) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
        source = &swapped;
    }
    const char16_t* begin = source->data();
    const char16_t* end = begin + source->size();
    if (*begin == text_utils_detail::kByteOrderMark) ++begin;

    // Worst-case room: a single unit needs at most three bytes and a surrogate pair four for its
    // two units. The resize after conversion cuts the string to the bytes written.
    utf8.resize(source->size() * 4 + 1);
    auto* targetBegin = reinterpret_cast<unsigned char*>(&utf8[0]);
    unsigned char* target = targetBegin;
    if (convertUtf16ToUtf8(&begin, end, &target, targetBegin + utf8.size(), STRICT_CONVERSION) !=
        CONVERSION_OK) {
        utf8.clear();
        return false;
    }
    utf8.resize(static_cast<size_t>(target - targetBegin));
    return true;
}

bool utf8ToUtf16(const std::string& utf8, std::u16string& utf16) {
    if (utf8.empty()) {
        utf16.clear();
        return true;
    }
    // One unit per input byte is always enough; the spare unit keeps the result terminated.
    std::vector<char16_t> buffer(utf8.size() + 1, 0);
    char* output = reinterpret_cast<char*>(buffer.data());
    if (!convertUtf8ToWide(2, utf8, output, nullptr)) return false;
    // Reads up to the first zero unit of the zero-filled buffer, so the advanced output pointer is
    // not needed for the length.
    utf16.assign(buffer.data());
    return true;
}

bool utf16ToUtf8(const std::u16string& utf16, std::string& utf8) {
    if (utf16.empty()) {
        utf8.clear();
        return true;
    }
    return convertUtf16StringToUtf8(utf16, utf8);
}

int utf8CharacterCount(const std::string& utf8) {
    return utf8CharacterCountStrict(reinterpret_cast<const unsigned char*>(utf8.c_str()));
}

// Judges single units: the range 0x2000 to 0x200A leaves out the zero-width space 0x200B.
bool isUnicodeSpace(char16_t unit) {
    return (unit >= 0x0009 && unit <= 0x000D) || unit == 0x0020 || unit == 0x0085 || unit == 0x00A0 ||
           unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
           unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// Characters beyond U+FFFF arrive as surrogate halves, which lie in none of these ranges and give
// false.
bool isCJKUnicode(char16_t unit) {
    return (unit >= 0x2E80 && unit <= 0x2FDF)      // radicals
           || (unit >= 0x2FF0 && unit <= 0x30FF)   // description characters, punctuation, kana
           || (unit >= 0x3100 && unit <= 0x31BF)   // bopomofo, hangul compatibility jamo, kanbun
           || (unit >= 0x31C0 && unit <= 0x4DFF)   // strokes, katakana extensions, extension A
           || (unit >= 0x4E00 && unit <= 0x9FBF)   // unified ideographs
           || (unit >= 0xAC00 && unit <= 0xD7AF)   // hangul syllables
           || (unit >= 0xF900 && unit <= 0xFAFF)   // compatibility ideographs
           || (unit >= 0xFE30 && unit <= 0xFE4F);  // compatibility forms
}

void trimTrailingWhitespace(std::vector<char16_t>& units) {
    size_t keep = units.size();
    while (keep > 0 && isUnicodeSpace(units[keep - 1])) --keep;
    units.resize(keep);
}

int lastIndexNotEqual(const std::vector<char16_t>& units, char16_t unit) {
    // Here i is one past the index examined, so the unsigned counter can stop at 0 without
    // wrapping. For the units a, b, b and the unit b the result is 0.
    for (size_t i = units.size(); i > 0; --i) {
        if (units[i - 1] != unit) return static_cast<int>(i - 1);
    }
    return -1;
}

bool formatList(std::string& output, const char* format, va_list args) {
    if (!format) return false;
    char* buffer = static_cast<char*>(std::malloc(text_utils_detail::kFormatBufferSize));
    if (!buffer) return false;
    // Writes at most 102399 characters plus the terminator; longer output still returns a positive
    // count and is kept cut. The call uses up args, so the caller must not read from it again.
    const int written = std::vsnprintf(buffer, text_utils_detail::kFormatBufferSize, format, args);
    if (written < 0) buffer[0] = '\0';  // encoding error: the buffer's contents are undefined
    output.assign(buffer);
    std::free(buffer);
    return true;
}

std::string format(const char* format, ...) {
    std::string result;
    va_list args;
    va_start(args, format);
    // The result is ignored: when formatList refuses, the string stays empty and that is returned.
    formatList(result, format, args);
    va_end(args);
    return result;
}

}  // namespace TextUtils

std::mt19937& sharedRandomEngine() {
    // The lambda runs once, on the first call, and later calls continue the same sequence.
    static std::mt19937 engine([] {
        // The device is only needed for the seed; an unusable entropy source falls back to the
        // clock rather than throwing out of engine code.
        try {
            static std::random_device device("/dev/urandom");
            return static_cast<std::mt19937::result_type>(device());
        } catch (...) {
            return static_cast<std::mt19937::result_type>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }());
    return engine;
}

std::string engineVersionString() {
    return "bolt 3.5";
}

}  // namespace bolt
