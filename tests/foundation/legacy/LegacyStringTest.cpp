/*
 * Checks a reference-counted string object: reading numbers and truth from its text, building it
 * from raw bytes, a format or a file, and comparing and cloning it. The factories return
 * autoreleased objects, so each test works inside the fixture's pool and releases nothing itself.
 * Log capture is switched on around calls that are expected to fail.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace legacy_string_test {

// Lets a test hand initWithFormatList a format chosen at run time.
bool initFormatted(__String* text, const char* format, ...) {
    // The argument list must be closed before returning, so the result is kept in a local first.
    // The arguments have to match what the format asks for, as in any printf-style call.
    va_list args;
    va_start(args, format);
    const bool ok = text->initWithFormatList(format, args);
    va_end(args);
    return ok;
}

class LegacyStringTest : public ::testing::Test {
protected:
    AutoreleasePool pool{"legacy string test"};
};

TEST_F(LegacyStringTest, NumbersAndTruthReadFromTheText) {
    struct Case {
        const char* text;
        int asInt;
        unsigned int asUint;
        double asDouble;
        bool asBool;
    };
    // Truth goes by exact text rather than by value: the empty text, "0" and "false" are false,
    // while "False" and "00" are true although they read as zero. Numbers stop at the first
    // character that doesn't fit, and "-1" read as unsigned wraps to 2^32 - 1 = 4294967295.
    const Case cases[] = {
        {"", 0, 0u, 0.0, false},        {"0", 0, 0u, 0.0, false},
        {"false", 0, 0u, 0.0, false},   {"False", 0, 0u, 0.0, true},
        {"true", 0, 0u, 0.0, true},     {"00", 0, 0u, 0.0, true},
        {"42abc", 42, 42u, 42.0, true}, {"-1", -1, 4294967295u, -1.0, true},
        {"3.25", 3, 3u, 3.25, true},    {" 7", 7, 7u, 7.0, true},
    };
    for (const Case& c : cases) {
        const __String* text = __String::create(c.text);
        EXPECT_EQ(text->intValue(), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(text->uintValue(), c.asUint) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(text->doubleValue(), c.asDouble) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(text->floatValue(), static_cast<float>(c.asDouble)) << '"' << c.text << '"';
        EXPECT_EQ(text->boolValue(), c.asBool) << '"' << c.text << '"';
    }
}

TEST_F(LegacyStringTest, CreateWithDataCopiesUpToTheFirstZeroByte) {
    // With a length of 6 the copy still ends at the zero in position 2, giving "ab". Starting at
    // position 3 with a length of 2 gives "cd", so the length has to be respected when no zero
    // comes first.
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd', 'e'};
    EXPECT_STREQ(__String::createWithData(bytes, 6)->getCString(), "ab");
    const __String* prefix = __String::createWithData(bytes + 3, 2);  // no terminator in the source
    EXPECT_STREQ(prefix->getCString(), "cd");
    EXPECT_EQ(prefix->length(), 2u);
    EXPECT_STREQ(__String::createWithData(bytes, 0)->getCString(), "");

    // Null data gives a null pointer, whereas a length of zero gives an empty string.
    EXPECT_EQ(__String::createWithData(nullptr, 4), nullptr);
    LogCapture log;
    // Adding one byte for a terminator to this length would wrap round to 0, so the request is
    // expected to fail with a log entry.
    EXPECT_EQ(__String::createWithData(bytes, SIZE_MAX), nullptr);
    EXPECT_TRUE(log.contains("createWithData"));
}

TEST_F(LegacyStringTest, FormattingKeepsAtMost102399Characters) {
    EXPECT_STREQ(__String::createWithFormat("%d-%s-%.1f", 7, "x", 2.5)->getCString(), "7-x-2.5");

    const std::string longText(150000, 'q');
    // The full result would be 1 + 150000 + 1 = 150002 characters. The cut keeps "<" and 102398
    // letters, and the closing ">" is lost.
    const __String* cut = __String::createWithFormat("<%s>", longText.c_str());
    EXPECT_EQ(cut->length(), 102399u);
    EXPECT_EQ(std::string(cut->getCString()), "<" + longText.substr(0, 102398));
}

TEST_F(LegacyStringTest, InitWithFormatListRefusesANullFormatAndKeepsTheText) {
    __String* text = __String::create("kept");
    const char* noFormat = nullptr;
    // The refusal must come before the old text is touched. The same object then accepts a valid
    // format, so a failure doesn't spoil it.
    EXPECT_FALSE(initFormatted(text, noFormat, 1));
    EXPECT_STREQ(text->getCString(), "kept");
    EXPECT_TRUE(initFormatted(text, "%s=%d", "n", 3));
    EXPECT_STREQ(text->getCString(), "n=3");
}

TEST_F(LegacyStringTest, ContentsOfFileAreTheWholeTextOrNothing) {
    // Must stay in scope while the file is read. The file is written to the bundle folder and then
    // opened by its bare name.
    file_test_folders::TempFolders folders;
    file_test_folders::TempFolders::write(folders.bundle + "note.txt", "line one\nline two\n");
    EXPECT_STREQ(__String::createWithContentsOfFile("note.txt")->getCString(), "line one\nline two\n");
    LogCapture quiet;
    // A missing file yields an empty string, not null, so callers can't tell it from an empty file
    // by the result alone.
    const __String* missing = __String::createWithContentsOfFile("absent.txt");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->length(), 0u);
}

TEST_F(LegacyStringTest, EqualityNeedsAStringWithTheSameBytes) {
    // The explicit length keeps the embedded zero, which a plain literal would end at. "a\0b" and
    // "a\0c" differ only after that zero, so a comparison that stopped there would wrongly call
    // them equal.
    const __String* text = __String::create(std::string("a\0b", 3));
    EXPECT_TRUE(text->isEqual(__String::create(std::string("a\0b", 3))));
    EXPECT_TRUE(text->isEqual(text));
    EXPECT_FALSE(text->isEqual(__String::create(std::string("a\0c", 3))));
    EXPECT_FALSE(text->isEqual(__String::create("a")));
    EXPECT_FALSE(text->isEqual(nullptr));
    EXPECT_FALSE(text->isEqual(__Array::create()));

    const __String* abc = __String::create("abc");
    EXPECT_EQ(abc->compare("abc"), 0);
    EXPECT_LT(abc->compare("abd"), 0);
    EXPECT_GT(abc->compare("ab"), 0);
    EXPECT_GT(abc->compare(nullptr), 0);  // a null text compares as empty
}

TEST_F(LegacyStringTest, CloneIsANewAutoreleasedStringWithTheSameText) {
    const __String* original = __String::create("copy me");
    __String* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy->getCString(), "copy me");
    // The single reference is the pool's, so a caller who wants to keep the clone must retain it.
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(copy));
}

}  // namespace legacy_string_test
}  // namespace bolt
