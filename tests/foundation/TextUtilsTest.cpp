/*
 * Checks the text helpers: conversion between UTF-8, UTF-16 and UTF-32, legality and character
 * counts, character classes, trimming, base64, formatting and the shared random engine. Conversion
 * is tested at two levels: string functions that answer true or false, and pointer-based functions
 * that move the caller's cursors and return a status. Many tests walk a table and print the row's
 * name or input on failure, so a new case is usually one more row. Outputs are often preset to a
 * marker value, which lets a test tell "left alone" from "cleared".
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace text_utils_test {

using namespace TextUtils;

std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

// The pair in the first row comes from U+1F600: less 0x10000 it is 0xF600, whose upper ten bits
// 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
TEST(TextUtils, Utf8ToUtf16) {
    // The failing rows hold bytes that a careless decoder would turn into something: C0 80 into
    // U+0000, E0 80 AF into U+002F, ED A0 80 into U+D800 and F4 90 80 80 into U+110000, one past
    // the last code point. In those rows the expected text is not used.
    struct {
        const char* name;
        std::string utf8;
        bool ok;
        std::u16string expected;
    } cases[] = {
        {"ascii and emoji", "A\xF0\x9F\x98\x80", true, units({0x0041, 0xD83D, 0xDE00})},
        {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", true, units({0x4E2D, 0x6587})},
        {"two-byte", "\xC3\xA9", true, units({0x00E9})},
        {"largest code point", "\xF4\x8F\xBF\xBF", true, units({0xDBFF, 0xDFFF})},
        {"bad continuation", "\xC3\x28", false, {}},
        {"truncated", "ab\xE4\xB8", false, {}},
        {"overlong", "\xC0\x80", false, {}},
        {"overlong three-byte", "\xE0\x80\xAF", false, {}},
        {"surrogate", "\xED\xA0\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"lone continuation", "\x80", false, {}},
    };
    for (const auto& c : cases) {
        std::u16string out = u"untouched";
        EXPECT_EQ(utf8ToUtf16(c.utf8, out), c.ok) << c.name;
        // A failed call must leave the old content in place, even for "ab" followed by a cut-off
        // sequence, where two characters were convertible.
        EXPECT_EQ(out, c.ok ? c.expected : u"untouched") << c.name;
    }
    // Empty input counts as success, so here the old content is replaced.
    std::u16string out = u"old";
    EXPECT_TRUE(utf8ToUtf16("", out));
    EXPECT_TRUE(out.empty());
}

TEST(TextUtils, Utf16ToUtf8) {
    // A leading FEFF is dropped from the output. A leading FFFE means the units arrived in the
    // other byte order, so the ones after it are swapped before encoding: E900 becomes 00E9 and
    // AC20 becomes 20AC.
    struct {
        const char* name;
        std::u16string utf16;
        bool ok;
        std::string expected;
    } cases[] = {
        {"byte-order mark", units({0xFEFF, 0x0041}), true, "A"},
        {"swapped byte-order mark", units({0xFFFE, 0x4100}), true, "A"},
        {"swapped, two units", units({0xFFFE, 0xE900, 0xAC20}), true, "\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair", units({0xD83D, 0xDE00}), true, "\xF0\x9F\x98\x80"},
        {"one to three bytes", units({0x0041, 0x00E9, 0x20AC}), true, "A\xC3\xA9\xE2\x82\xAC"},
        {"lone high surrogate", units({0xD800}), false, ""},
        {"high surrogate then letter", units({0xD800, 0x0041}), false, ""},
        {"lone low surrogate", units({0x0041, 0xDC00}), false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(utf16ToUtf8(c.utf16, out), c.ok) << c.name;
        // Unlike utf8ToUtf16, this direction clears the output on failure: the failing rows expect
        // "" and not "old".
        EXPECT_EQ(out, c.expected) << c.name;
    }
    std::string out = "old";
    EXPECT_TRUE(utf16ToUtf8(u"", out));
    EXPECT_TRUE(out.empty());
}

TEST(TextUtils, ConversionCoreStopsAtTheFailingSequence) {
    const unsigned char emoji[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
    char16_t target[2];

    // Room for 'a' and one unit only: the pair does not fit.
    const unsigned char* source = emoji;
    char16_t* out = target;
    EXPECT_EQ(convertUtf8ToUtf16(&source, emoji + 5, &out, target + 2, STRICT_CONVERSION), TARGET_EXHAUSTED);
    // The source goes back to the lead byte F0, so a caller can supply more room and carry on from
    // a whole character.
    EXPECT_EQ(source, emoji + 1);
    // The first half of the pair must not be counted as output, although there was room for it.
    EXPECT_EQ(out, target + 1);

    // Input ending inside the sequence.
    source = emoji;
    out = target;
    // The end at emoji + 3 cuts the four-byte sequence after F0 9F. This is reported as missing
    // input, not as illegal input, and the source again rests on the lead byte.
    EXPECT_EQ(convertUtf8ToUtf16(&source, emoji + 3, &out, target + 2, STRICT_CONVERSION), SOURCE_EXHAUSTED);
    EXPECT_EQ(source, emoji + 1);

    char32_t wide[2];
    // In UTF-32 the emoji is one unit, so the same five bytes that overflowed two UTF-16 units fit
    // exactly here.
    char32_t* wideOut = wide;
    source = emoji;
    EXPECT_EQ(convertUtf8ToUtf32(&source, emoji + 5, &wideOut, wide + 2, STRICT_CONVERSION), CONVERSION_OK);
    EXPECT_EQ(wideOut, wide + 2);
    EXPECT_EQ(wide[1], U'\U0001F600');

    // UTF-16 to UTF-8 with too little room for a three-byte character.
    const char16_t euro[] = {0x20AC};
    const char16_t* unit = euro;
    unsigned char bytes[2];
    unsigned char* byteOut = bytes;
    EXPECT_EQ(convertUtf16ToUtf8(&unit, euro + 1, &byteOut, bytes + 2, STRICT_CONVERSION), TARGET_EXHAUSTED);
    // Two of the three bytes would fit, but neither cursor may move for a character that is only
    // partly written.
    EXPECT_EQ(unit, euro);
    EXPECT_EQ(byteOut, bytes);
}

// Lenient mode puts a lone surrogate through the ordinary three-byte pattern: DC00 becomes ED B0
// 80 and D800 becomes ED A0 80. D800 is encoded alone because the unit after it, 0041, is not a
// low surrogate.
TEST(TextUtils, LenientUtf16EncodesLoneSurrogates) {
    const char16_t lone[] = {0xDC00, 0xD800, 0x0041};
    const char16_t* source = lone;
    unsigned char bytes[16];
    unsigned char* out = bytes;
    EXPECT_EQ(convertUtf16ToUtf8(&source, lone + 3, &out, bytes + 16, LENIENT_CONVERSION), CONVERSION_OK);
    // The length comes from the cursor because the output has no terminator. The expected literal
    // is split before "A", since A is a hex digit and would be read as part of the escape \x80.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(out - bytes)),
              "\xED\xB0\x80\xED\xA0\x80"
              "A");

    // With D800 as the last unit, its partner might still arrive in the next chunk, so even
    // lenient mode asks for more input instead of encoding it.
    source = lone + 1;
    out = bytes;
    EXPECT_EQ(convertUtf16ToUtf8(&source, lone + 2, &out, bytes + 16, LENIENT_CONVERSION), SOURCE_EXHAUSTED);
    EXPECT_EQ(source, lone + 1);
}

TEST(TextUtils, LegalityAndCharacterCount) {
    // Two ASCII letters and a three-byte character fill offsets 0 to 4, so the illegal sequence
    // starts at 5.
    const std::string text = "ok\xE4\xB8\xAD\xC3\x28z";
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* cursor = begin;
    EXPECT_FALSE(isLegalUtf8String(&cursor, begin + text.size()));
    EXPECT_EQ(cursor - begin, 5);  // at the C3 28 sequence
    cursor = begin;
    EXPECT_TRUE(isLegalUtf8String(&cursor, begin + 5));
    EXPECT_EQ(cursor, begin + 5);

    // Illegal text counts as 0, not as the characters before the fault: "ab" plus a cut-off
    // sequence gives 0, not 2. A result of 0 therefore does not prove that the text is empty.
    struct {
        std::string text;
        int count;
    } cases[] = {{"\xE4\xB8\xAD\xE6\x96\x87", 2}, {"a\xC3\xA9", 2}, {"ab\xE4\xB8", 0}, {"\xFF", 0}, {"", 0},
                 {"\xF0\x9F\x98\x80!", 2}};
    for (const auto& c : cases) EXPECT_EQ(utf8CharacterCount(c.text), c.count) << c.text;
    EXPECT_EQ(utf8CharacterCountStrict(nullptr), 0);
}

TEST(TextUtils, ConvertUtf8ToWideByWidth) {
    const std::string text = "a\xE4\xB8\xAD";
    // The bytes are read back below as char32_t, so the buffer needs that alignment.
    alignas(char32_t) char buffer[64] = {};

    char* out = buffer;
    EXPECT_TRUE(convertUtf8ToWide(1, text, out, nullptr));
    EXPECT_EQ(out - buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), text);

    out = buffer;
    EXPECT_TRUE(convertUtf8ToWide(4, text, out, nullptr));
    // This is an assertion because the next lines read both units.
    ASSERT_EQ(out - buffer, 2 * static_cast<long>(sizeof(char32_t)));
    const auto* wide = reinterpret_cast<const char32_t*>(buffer);
    EXPECT_EQ(wide[0], U'a');
    EXPECT_EQ(wide[1], U'\u4E2D');

    const std::string bad = "ab\xC3\x28";
    const char* error = nullptr;
    // Width 1 has to validate as well, not just copy. At each of these widths the error pointer
    // names the bad sequence at offset 2, and the output cursor is back at the start although "ab"
    // came first.
    for (int width : {1, 2, 4}) {
        out = buffer;
        error = nullptr;
        EXPECT_FALSE(convertUtf8ToWide(width, bad, out, &error)) << width;
        EXPECT_EQ(error, bad.data() + 2) << width;
        EXPECT_EQ(out, buffer) << width;
    }

    LogCapture log;
    out = buffer;
    EXPECT_FALSE(convertUtf8ToWide(3, text, out, nullptr));
    EXPECT_EQ(out, buffer);
    EXPECT_TRUE(log.contains("unsupported unit width 3"));
}

TEST(TextUtils, Classification) {
    const char16_t spaces[] = {0x0009, 0x000A, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                               0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // These sit right beside accepted values: 0008 and 000E around the control blanks, 200B after
    // 200A, 3001 after 3000.
    const char16_t notSpaces[] = {0x0008, 0x000E, u'a', 0x00A1, 0x200B, 0x2030, 0x3001, 0xFEFF};
    for (char16_t u : spaces) EXPECT_TRUE(isUnicodeSpace(u)) << std::hex << u;
    for (char16_t u : notSpaces) EXPECT_FALSE(isUnicodeSpace(u)) << std::hex << u;

    // The values lie mostly on range edges and pair up with the rejected list: 2E80 against 2E7F,
    // 2FDF against 2FE0, 9FBF against 9FC0, D7AF against D7B0, FE4F against FE50. Moving a limit
    // by one breaks a row.
    const char16_t cjk[] = {0x2E80, 0x2FDF, 0x2FF0, 0x3042, 0x30FF, 0x3100, 0x31C0, 0x4DFF,
                            0x4E2D, 0x9FBF, 0xAC00, 0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F};
    const char16_t notCjk[] = {u'A', 0x2E7F, 0x2FE0, 0x9FC0, 0xABFF, 0xD7B0, 0xFB00, 0xFE50};
    for (char16_t u : cjk) EXPECT_TRUE(isCJKUnicode(u)) << std::hex << u;
    for (char16_t u : notCjk) EXPECT_FALSE(isCJKUnicode(u)) << std::hex << u;
}

TEST(TextUtils, TrimmingAndLastIndex) {
    using Units = std::vector<char16_t>;
    // Only the tail is cut, and U+3000 counts as a blank there just as U+0020 does. A blank
    // between letters stays.
    struct {
        Units in;
        Units out;
    } trims[] = {{{u'a', u'b', 0x0020, 0x3000}, {u'a', u'b'}},
                 {{0x0020, 0x0020}, {}},
                 {{u'a', 0x0020, u'b'}, {u'a', 0x0020, u'b'}},
                 {{}, {}}};
    for (auto& t : trims) {
        Units units = t.in;
        trimTrailingWhitespace(units);
        EXPECT_EQ(units, t.out);
    }

    // The index is that of the last unit that differs from the given one: in a, b, b with b,
    // positions 2 and 1 are passed over and 0 is the answer. With no such unit, or no units, it is
    // -1.
    struct {
        Units units;
        char16_t unit;
        int index;
    } indexes[] = {
        {{u'a', u'b', u'b'}, u'b', 0}, {{u'b', u'a'}, u'b', 1}, {{u'b', u'b'}, u'b', -1}, {{}, u'b', -1}};
    for (const auto& c : indexes) EXPECT_EQ(lastIndexNotEqual(c.units, c.unit), c.index);
}

TEST(TextUtils, Base64Decode) {
    // In "TWE=" three letters carry 18 bits, of which 16 make "Ma" and two are dropped. The last
    // row contains a zero byte, so its expected text is built with an explicit length.
    struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"padded to one byte", "QQ==", "A"},
        {"padded to two bytes", "TWE=", "Ma"},
        {"whole group", "TWFu", "Man"},
        {"partial group without padding is dropped", "QQ", ""},
        {"line breaks and blanks are skipped", "SGVs\nbG8g\r\nV29y bGQ=", "Hello World"},
        {"padding ends the walk", "QQ==TWFu", "A"},
        {"empty", "", ""},
        {"all bytes", "AP8Q", std::string("\x00\xFF\x10", 3)},
    };
    for (const auto& c : cases) {
        unsigned char* buffer = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(c.in.data()),
                                        static_cast<unsigned int>(c.in.size()), &buffer);
        // The buffer must be non-null even when the decoded length is 0, as in the "empty" row;
        // null is kept for failure.
        ASSERT_NE(buffer, nullptr) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), c.out) << c.name;
        // The caller owns the buffer and must release it with free, not delete.
        std::free(buffer);
    }
}

// One letter before the padding carries six bits, two short of a byte. The details go to stderr
// and a second message goes to the log, so both are captured before the call.
TEST(TextUtils, Base64DecodeOfAnIncompleteGroupFails) {
    LogCapture log;
    testing::internal::CaptureStderr();
    unsigned char sentinel = 0;
    unsigned char* buffer = &sentinel;  // must be overwritten with null
    const std::string in = "Q===";
    EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(in.data()), 4, &buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "base64Decode: encoding incomplete: at least 2 bits missing"),
              std::string::npos);
    EXPECT_TRUE(log.contains("Base64Utils: error decoding"));
}

TEST(TextUtils, FormatCutsLongOutput) {
    EXPECT_EQ(format("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
    // The formatted text would be 200001 characters; the result stops at 102399, so the "!" at the
    // end is lost without an error.
    const std::string longText(200000, 'z');
    const std::string formatted = format("%s!", longText.c_str());
    EXPECT_EQ(formatted.size(), 102399u);
    EXPECT_EQ(formatted, longText.substr(0, 102399));
}

TEST(TextUtils, SharedRandomEngineIsOneEngine) {
    std::mt19937& engine = sharedRandomEngine();
    EXPECT_EQ(&engine, &sharedRandomEngine());
    // The copy is taken before the draw and so predicts the next number. Storing the engine by
    // value in real code would repeat numbers in the same way.
    std::mt19937 copy = engine;
    EXPECT_EQ(sharedRandomEngine()(), copy());  // drawing advances the shared engine
    EXPECT_EQ(engineVersionString(), "bolt 3.5");
}

}  // namespace text_utils_test
}  // namespace bolt
