/*
 * Checks who owns the heap block behind a Data buffer: copies get a block of their own, while
 * adoption, moves and takeOwnership pass the same pointer on. Blocks to be adopted come from
 * mallocText, since the block handed back at the end is released with std::free. Comparing
 * pointers tells a copy from a hand-over, and comparing text through contents shows that the bytes
 * survived.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "bolt/foundation/Data.h"

// Double frees and leaks in these tests are caught by the address sanitizer of the test build.
namespace bolt {
namespace data_test {

// Leaves out the terminating NUL, so callers pass the length themselves and must not read the
// block as a C string.
unsigned char* mallocText(const char* text) {
    const size_t length = std::strlen(text);
    auto* block = static_cast<unsigned char*>(std::malloc(length));
    std::memcpy(block, text, length);
    return block;
}

std::string contents(const Data& data) {
    return data.isNull() ? std::string()
                         : std::string(reinterpret_cast<const char*>(data.getBytes()),
                                       static_cast<size_t>(data.getSize()));
}

TEST(Data, EmptyForms) {
    static const unsigned char bytes[] = {1, 2, 3};
    struct {
        const char* name;
        const unsigned char* bytes;
        ssize_t size;
    } cases[] = {{"zero size", bytes, 0}, {"negative size", bytes, -5}, {"null bytes", nullptr, 3}};
    for (const auto& c : cases) {
        Data data;
        // Fills the buffer first, so the checks fail if an empty copy leaves the old three bytes
        // in place.
        data.copyFrom(bytes, 3);
        data.copyFrom(c.bytes, c.size);  // also drops what was held before
        EXPECT_TRUE(data.isNull()) << c.name;
        EXPECT_EQ(data.getBytes(), nullptr) << c.name;
        EXPECT_EQ(data.getSize(), 0) << c.name;
    }
    EXPECT_TRUE(Data().isNull());
    EXPECT_TRUE(Data::EMPTY.isNull());
}

TEST(Data, AdoptedBlockOfSizeZeroCountsAsNull) {
    Data data;
    // isNull goes by the size: the pointer is kept here, so a non-null getBytes does not mean that
    // there is data.
    data.takeBuffer(mallocText("abc"), 0);
    EXPECT_NE(data.getBytes(), nullptr);
    EXPECT_TRUE(data.isNull());
}

TEST(Data, TakeBufferAdoptsWithoutCopyAndFreesTheOldBlock) {
    Data data;
    data.takeBuffer(mallocText("first"), 5);
    unsigned char* second = mallocText("second");
    data.takeBuffer(second, 6);
    EXPECT_EQ(data.getBytes(), second);
    EXPECT_EQ(contents(data), "second");
    data.takeBuffer(second, 3);  // the same block again must not be freed under our feet
    // The pointer is unchanged but the new size counts, so "second" now reads as "sec".
    EXPECT_EQ(contents(data), "sec");
}

TEST(Data, CopyOwnsItsOwnBlock) {
    auto source = std::make_unique<Data>();
    source->copyFrom(reinterpret_cast<const unsigned char*>("payload"), 7);
    Data copy(*source);
    EXPECT_NE(copy.getBytes(), source->getBytes());
    // The source is destroyed before the copy is read, so a shared block would show up as a use
    // after free.
    source.reset();
    EXPECT_EQ(contents(copy), "payload");
}

TEST(Data, CopyFromItsOwnBytes) {
    Data data;
    data.takeBuffer(mallocText("abcdef"), 6);
    // The source range lies inside the block being replaced: offset 2, length 3 of "abcdef" is
    // "cde". The bytes must be copied out before the old block is freed.
    data.copyFrom(data.getBytes() + 2, 3);
    EXPECT_EQ(contents(data), "cde");
    data.copyFrom(data.getBytes(), data.getSize());
    EXPECT_EQ(contents(data), "cde");
}

TEST(Data, MovesEmptyTheSource) {
    Data source;
    source.takeBuffer(mallocText("moved"), 5);
    unsigned char* block = source.getBytes();

    Data constructed(std::move(source));
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getBytes(), nullptr);
    EXPECT_EQ(constructed.getBytes(), block);

    Data assigned;
    assigned.takeBuffer(mallocText("old"), 3);  // freed once by the assignment
    assigned = std::move(constructed);
    EXPECT_TRUE(constructed.isNull());
    EXPECT_EQ(contents(assigned), "moved");

    // Going through a reference makes a self-move without naming one variable on both sides, which
    // compilers may warn about.
    Data& alias = assigned;
    assigned = std::move(alias);
    EXPECT_EQ(assigned.getBytes(), block);
    EXPECT_EQ(contents(assigned), "moved");

    source.copyFrom(reinterpret_cast<const unsigned char*>("again"), 5);  // a moved-from buffer is reusable
    EXPECT_EQ(contents(source), "again");
}

TEST(Data, TakeOwnershipHandsTheBlockOver) {
    Data data;
    unsigned char* block = mallocText("mine");
    data.takeBuffer(block, 4);
    ssize_t size = 0;
    unsigned char* taken = data.takeOwnership(&size);
    EXPECT_EQ(taken, block);
    EXPECT_EQ(size, 4);
    EXPECT_TRUE(data.isNull());
    std::free(taken);
}

}  // namespace data_test
}  // namespace bolt
