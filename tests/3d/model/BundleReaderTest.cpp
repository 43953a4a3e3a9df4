/*
 * Checks how a reader bound to a block of memory reports results and moves its position. Each test
 * fills a small byte vector, hands it to init(), then reads or seeks and compares both the
 * returned value and tell(). Cut-short input and refused seeks are checked the same way, because
 * the position after a failure is part of the contract.
 */
#include "bolt/3d/model/BundleReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bolt {
namespace {

TEST(BundleReader, UnboundReaderReadsNothing) {
    BundleReader reader;
    char byte = 0;
    float matrix[16];
    EXPECT_EQ(reader.read(&byte, 1, 1), 0);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_FALSE(reader.readMatrix(matrix));
    EXPECT_FALSE(reader.seek(0, 0));
}

// A read counts whole elements only: a truncated file must show as a short count, never as a
// value half made of the bytes that happened to be left.
TEST(BundleReader, ReadCountsWholeElementsOnly) {
    std::vector<char> bytes(10);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i + 1);
    BundleReader reader;
    reader.init(bytes.data(), static_cast<int64_t>(bytes.size()));

    float floats[3] = {0, 0, 0};
    EXPECT_EQ(reader.read(floats, 4, 0), 0);
    EXPECT_EQ(reader.tell(), 0);
    EXPECT_EQ(reader.read(floats, 4, 3), 2);
    EXPECT_EQ(reader.tell(), 8);
    EXPECT_EQ(std::memcmp(floats, bytes.data(), 8), 0);
    EXPECT_EQ(floats[2], 0.0f);  // not touched

    // A nonzero pattern shows that a failed read leaves its target alone. The position stays at 8
    // too, so the last two bytes can still be read as a uint16_t.
    uint32_t value = 0xAAAAAAAA;
    EXPECT_EQ(reader.read(&value, 4, 1), 0);  // 2 bytes left
    EXPECT_EQ(value, 0xAAAAAAAAu);
    EXPECT_EQ(reader.tell(), 8);
    uint16_t last = 0;
    EXPECT_EQ(reader.read(&last, 2, 1), 1);
    EXPECT_EQ(reader.read(&last, 2, 1), 0);  // at the end
}

TEST(BundleReader, Strings) {
    struct Case {
        const char* name;
        std::vector<char> bytes;
        std::string expected;
        int64_t positionAfter;
    };
    // A string is a four-byte length followed by its bytes, so "text" ends at 4 + 3 = 7. A length
    // that overruns the data still consumes its four bytes, while an incomplete length consumes
    // none.
    const Case cases[] = {
        {"text", {3, 0, 0, 0, 'a', 'b', 'c', 'x'}, "abc", 7},
        {"any bytes", {2, 0, 0, 0, 0, '\xff'}, std::string("\0\xff", 2), 6},
        {"empty", {0, 0, 0, 0, 'a'}, "", 4},
        {"longer than the rest", {9, 0, 0, 0, 'a', 'b'}, "", 4},
        {"length cut short", {1, 0}, "", 0},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes = c.bytes;
        BundleReader reader;
        reader.init(bytes.data(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(reader.readString(), c.expected) << c.name;
        EXPECT_EQ(reader.tell(), c.positionAfter) << c.name;
    }
}

TEST(BundleReader, SeekAndMatrix) {
    std::vector<char> bytes(68, 0);
    const float one = 1.0f;
    // Sets the last element of a matrix that starts at byte 4: 4 + 60 = 64, the final four of the
    // 68 bytes.
    std::memcpy(bytes.data() + 4 + 15 * 4, &one, 4);
    BundleReader reader;
    reader.init(bytes.data(), static_cast<int64_t>(bytes.size()));

    EXPECT_TRUE(reader.seek(4, 0));
    float matrix[16];
    EXPECT_TRUE(reader.readMatrix(matrix));
    EXPECT_EQ(matrix[15], 1.0f);
    // The matrix ended at 68, so 64 back from the current position is 4.
    EXPECT_TRUE(reader.seek(-64, 1));
    EXPECT_EQ(reader.tell(), 4);
    EXPECT_FALSE(reader.seek(0, 3));
    EXPECT_EQ(reader.tell(), 4);
    // Origin 2 counts from the end: 68 - 69 = -1.
    EXPECT_FALSE(reader.seek(-69, 2));  // before the start
    EXPECT_EQ(reader.tell(), 4);
    EXPECT_TRUE(reader.seek(-60, 2));
    EXPECT_FALSE(reader.readMatrix(matrix));  // 60 bytes left
    EXPECT_TRUE(reader.seek(100, 0));         // past the end: allowed, reads nothing
    uint8_t byte = 0;
    EXPECT_EQ(reader.read(&byte, 1, 1), 0);
}

}  // namespace
}  // namespace bolt
