/*
 * Checks how BJsonLoader accepts, refuses and reads binary JSON images that BJsonWriter puts
 * together in memory. Most tests start from sample(), a small document with a known layout of
 * records, and expectSampleDocument() walks a loaded one to compare keys, types and texts. The
 * refusal tests change the writer's records before the image is made or the image's bytes
 * afterwards. An uncompressed image is read in place and reading may write to it, so such an image
 * must outlive its loader and is copied before it is used again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "tests/editor-support/layout/json/BJsonTestWriter.h"
#include "tests/support/LargestAllocation.h"

namespace studio {
namespace {

using bjson_test::BJsonWriter;
using bjson_test::putU32;

// {"width": 12.5, "visible": false, "name": null, "children": [{"button"}, {}], "count": "null"}
// as the editor writes it: class 0 "Widget" holds the first three attributes.
BJsonWriter sample() {
    // Node indexes are positions in the node area, and a parent names its children as a run: the
    // root at 0 owns 1 to 5, and the array at 4 owns 6 and 7. The damage cases below refer to
    // these numbers.
    BJsonWriter w;
    const int16_t widget = w.addClass("Widget", {{'T', "width"}, {'P', "visible"}, {'S', "name"}});
    // No node of the sample uses this class. It is there for the case that points a node at an
    // attribute whose type letter is unknown.
    w.addClass("Odd", {{'Z', "odd"}});
    w.object(0, widget, "", 1, 5);
    w.member(1, widget, 0, "12.5");
    // Stored with letter 'P', which is type 2, but the text "0" makes the loader report type 1.
    w.member(2, widget, 1, "0");
    w.member(3, widget, 2, "null");
    w.array(4, "children", 6, 2);
    // A value without class keeps its type, here 6, in the field where other nodes keep their
    // child count, and its key in the child offset field.
    w.leaf(5, "count", 6, "null");
    w.object(6, widget, "button", 0, 0);
    w.object(7, widget, "", 0, 0);
    return w;
}

// One child as the loader reports it, with its texts copied into strings so that they can be
// compared freely afterwards.
struct Entry {
    std::string key;
    int type;
    std::string value;
};

// Reads the children as consecutive records from the first one. A node without children gives a
// null pointer and a count of 0, so the loop does not touch the pointer.
std::vector<Entry> children(BJsonLoader& loader, stExpBJsonNode* node) {
    std::vector<Entry> entries;
    stExpBJsonNode* child = node->getChildren(&loader);
    for (int i = 0; i < node->getChildCount(); ++i)
        entries.push_back(
            {child[i].getKeyName(&loader), child[i].getValueType(&loader), child[i].getValueText(&loader)});
    return entries;
}

void expectSampleDocument(BJsonLoader& loader) {
    stExpBJsonNode* root = loader.getRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getValueType(&loader), 3);
    // The root's value text is empty, so its class name stands in as the key.
    EXPECT_STREQ(root->getKeyName(&loader), "Widget");
    const std::vector<Entry> entries = children(loader, root);
    ASSERT_EQ(entries.size(), 5u);
    // The two "null" texts differ on purpose: "name" is a string (type 5) and reads as empty,
    // while "count" is a number (type 6) and keeps the text. The array's value text is the same as
    // its key.
    const Entry expected[] = {{"width", 6, "12.5"},
                              {"visible", 1, "0"},
                              {"name", 5, ""},
                              {"children", 4, "children"},
                              {"count", 6, "null"}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(entries[i].key, expected[i].key);
        EXPECT_EQ(entries[i].type, expected[i].type);
        EXPECT_EQ(entries[i].value, expected[i].value);
    }
    stExpBJsonNode* list = &root->getChildren(&loader)[3];
    const std::vector<Entry> items = children(loader, list);
    ASSERT_EQ(items.size(), 2u);
    // An object is keyed by its value text, or by its class name when that is empty.
    EXPECT_EQ(items[0].key, "button");
    EXPECT_EQ(items[1].key, "Widget");
    EXPECT_EQ(items[0].type, 3);
    EXPECT_EQ(list->getChildren(&loader)[0].getChildren(&loader), nullptr);
    // A typed value keeps its type where a count would be, and has no children.
    stExpBJsonNode* count = &root->getChildren(&loader)[4];
    EXPECT_EQ(count->getChildCount(), 0);
    EXPECT_EQ(count->getChildren(&loader), nullptr);
}

// The loader points into the caller's buffer and does not take it over: the root lies inside the
// image, and the image is intact after the loader is destroyed.
TEST(BJsonLoader, UncompressedFileIsReadInPlaceAndLeftToItsOwner) {
    std::vector<char> image = sample().image();
    auto loader = std::make_unique<BJsonLoader>();
    EXPECT_EQ(loader->getRootNode(), nullptr);
    ASSERT_TRUE(loader->loadBinaryData(image.data(), image.size()));
    const char* root = reinterpret_cast<const char*>(loader->getRootNode());
    EXPECT_TRUE(root > image.data() && root < image.data() + image.size());
    expectSampleDocument(*loader);
    // Taken after the reading, because reading blanks the "null" name inside the image. The
    // comparison below is thus about the loader's destruction alone.
    const std::vector<char> afterReading = image;
    loader.reset();
    EXPECT_EQ(image, afterReading);
}

// Once a body is loaded, later calls return true without looking at their data, so even four bytes
// of garbage are accepted and the root pointer stays the same.
TEST(BJsonLoader, CompressedFileIsInflatedOnceAndKeptAgainstLaterImages) {
    std::vector<char> image = sample().image(true);
    BJsonLoader loader;
    ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
    stExpBJsonNode* root = loader.getRootNode();
    const char* at = reinterpret_cast<const char*>(root);
    // The root lies outside the image because the body was inflated into memory of the loader's
    // own.
    EXPECT_FALSE(at >= image.data() && at < image.data() + image.size());

    BJsonWriter other;
    other.array(0, "other", 0, 0);
    std::vector<char> otherImage = other.image(true);
    char garbage[4] = {1, 2, 3, 4};
    EXPECT_TRUE(loader.loadBinaryData(otherImage.data(), otherImage.size()));
    EXPECT_TRUE(loader.loadBinaryData(garbage, sizeof(garbage)));
    EXPECT_EQ(loader.getRootNode(), root);
    std::fill(image.begin(), image.end(), '\0');  // the inflated body does not depend on the image
    expectSampleDocument(loader);
}

TEST(BJsonLoader, NullStringIsBlankedInPlaceWhileOtherNullTextsStay) {
    std::vector<char> image = sample().image();
    BJsonLoader loader;
    ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
    // Child 2 of the root is "name", a string whose stored text is "null".
    stExpBJsonNode* name = &loader.getRootNode()->getChildren(&loader)[2];
    char* text = name->getValueText(&loader);
    EXPECT_STREQ(text, "");
    // The second call finds the text already blank and gives the same result.
    EXPECT_STREQ(name->getValueText(&loader), "");
    EXPECT_STREQ(text + 1, "ull");  // one byte written, in the caller's image
    EXPECT_GT(text, image.data());
    EXPECT_LT(text, image.data() + image.size());
    stExpBJsonNode* count = &loader.getRootNode()->getChildren(&loader)[4];
    // Read twice to show that the first call did not blank it: the rule applies to type 5, and
    // this value is type 6.
    EXPECT_STREQ(count->getValueText(&loader), "null");
    EXPECT_STREQ(count->getValueText(&loader), "null");
}

// The stored type merely says that the value is a boolean. The text decides which one: "0" gives
// type 1 and the other texts give type 2, even "false" and the empty text.
TEST(BJsonLoader, BooleanTypeFollowsTheStoredText) {
    const struct {
        const char* text;
        int type;
    } cases[] = {{"0", 1}, {"1", 2}, {"false", 2}, {"", 2}, {"null", 2}};
    for (const auto& c : cases) {
        for (uint8_t stored : {uint8_t(1), uint8_t(2)}) {
            SCOPED_TRACE(std::string("text '") + c.text + "', stored type " + std::to_string(stored));
            BJsonWriter w;
            // An attribute's type letter is 'N' plus the type number, so stored types 1 and 2
            // become 'O' and 'P'. The sample's 'S' and 'T' are types 5 and 6 in the same way.
            const int16_t flags = w.addClass("Flags", {{char('N' + stored), "on"}});
            w.object(0, flags, "", 1, 2);
            // The same text is stored twice, once typed by the class attribute and once by the
            // node itself, so both ways of finding the type are checked.
            w.member(1, flags, 0, c.text);
            w.leaf(2, "off", stored, c.text);
            std::vector<char> image = w.image();
            BJsonLoader loader;
            ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
            stExpBJsonNode* values = loader.getRootNode()->getChildren(&loader);
            EXPECT_EQ(values[0].getValueType(&loader), c.type);
            EXPECT_EQ(values[1].getValueType(&loader), c.type);
            EXPECT_STREQ(values[1].getKeyName(&loader), "off");
            EXPECT_STREQ(values[1].getValueText(&loader), c.text);  // no "null" rule for booleans
        }
    }
}

TEST(BJsonLoader, DamagedFilesAreRefusedAndLeaveTheLoaderEmpty) {
    using Edit = std::function<void(BJsonWriter&)>;
    using Damage = std::function<void(std::vector<char>&)>;
    const Edit keep = [](BJsonWriter&) {};
    const Damage intact = [](std::vector<char>&) {};
    const uint32_t bodySize = static_cast<uint32_t>(sample().body().size());
    // The length of the string pool, 75 bytes for the sample. Offset 74 is thus the last valid one
    // and holds the terminator of the final empty text, which is why a value may point there.
    const uint32_t poolEnd = bodySize - sample().poolOffset();
    // A case edits the writer's records, damages the finished bytes, or both. Byte offsets in the
    // damage steps are header fields: 64 is the plain body size, 68 the compressed size, 80 the
    // start of the nodes and 84 the start of the pool. These fields end at byte 88, so an image of
    // 87 bytes is one short.
    const struct {
        const char* name;
        bool compressed;
        Edit edit;
        Damage damage;
        bool accepted;
    } cases[] = {
        {"intact", false, keep, intact, true},
        {"intact, compressed", true, keep, intact, true},
        {"shorter than the header", false, keep, [](std::vector<char>& f) { f.resize(87); }, false},
        {"body cut by one byte", false, keep, [](std::vector<char>& f) { f.pop_back(); }, false},
        {"node area outside the body", false, keep,
         [=](std::vector<char>& f) { putU32(f, 80, bodySize + 16); }, false},
        {"string pool outside the body", false, keep,
         [=](std::vector<char>& f) { putU32(f, 84, bodySize + 1); }, false},
        {"node area without a whole record", false, keep,
         [](std::vector<char>& f) { putU32(f, 80, sample().poolOffset() - 8); }, false},
        {"value text past the pool", false, [](BJsonWriter& w) { w.nodes[1].valueOffset = 100000; }, intact,
         false},
        {"value text on the pool's last byte", false,
         [=](BJsonWriter& w) { w.nodes[1].valueOffset = poolEnd - 1; }, intact, true},
        {"last text not terminated", false, [=](BJsonWriter& w) { w.nodes[1].valueOffset = poolEnd - 1; },
         [](std::vector<char>& f) { f.back() = 'x'; }, false},
        {"class index out of range", false, [](BJsonWriter& w) { w.nodes[6].classIndex = 2; }, intact, false},
        {"attribute index out of range", false, [](BJsonWriter& w) { w.nodes[1].attributeIndex = 4; }, intact,
         false},
        {"unknown type letter", false, [](BJsonWriter& w) { w.nodes[1].classIndex = 1; }, intact, false},
        {"unknown value type", false, [](BJsonWriter& w) { w.nodes[5].childCount = 7; }, intact, false},
        {"key text past the pool", false, [](BJsonWriter& w) { w.nodes[5].childOffset = 100000; }, intact,
         false},
        {"children past the node area", false, [](BJsonWriter& w) { w.nodes[4].childCount = 3; }, intact,
         false},
        {"children off a record boundary", false, [](BJsonWriter& w) { w.nodes[4].childOffset += 4; }, intact,
         false},
        {"child cycle", false,
         [](BJsonWriter& w) {
             // Node 6 is below the root, so naming offset 0 as its child leads back to the root,
             // and a recursive reader would not come to an end.
             w.nodes[6].childOffset = 0;
             w.nodes[6].childCount = 1;
         },
         intact, false},
        {"children shared by two parents", false,
         [](BJsonWriter& w) {
             // Node 6 already belongs to the array at 4. Making it a child of node 7 too gives no
             // cycle, but the nodes no longer form a tree.
             w.nodes[7].childOffset = BJsonWriter::childOffset(6);
             w.nodes[7].childCount = 1;
         },
         intact, false},
        {"inflates short of its size", true, keep, [=](std::vector<char>& f) { putU32(f, 64, bodySize + 1); },
         false},
        {"inflates beyond its size", true, keep, [=](std::vector<char>& f) { putU32(f, 64, bodySize - 1); },
         false},
        {"stated size beyond the bound", true, keep,
         [](std::vector<char>& f) { putU32(f, 64, BJsonLoader::kMaxBodySize + 1); }, false},
        {"compressed size past the image", true, keep,
         [](std::vector<char>& f) { putU32(f, 68, uint32_t(f.size())); }, false},
        {"corrupt stream", true, keep,
         [](std::vector<char>& f) {
             // Flips bits within the zlib stream, which starts right after the header; the
             // header's sizes still match the file.
             f[BJsonLoader::kHeaderSize + 4] ^= 0x55;
             f[BJsonLoader::kHeaderSize + 9] ^= 0x55;
         },
         false},
        {"stream cut short", true, keep,
         [](std::vector<char>& f) { putU32(f, 68, uint32_t(f.size() - BJsonLoader::kHeaderSize - 6)); },
         false},
    };
    const std::vector<char> good = sample().image();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh sample, so an edit does not carry over into the next one.
        BJsonWriter w = sample();
        c.edit(w);
        std::vector<char> image = w.image(c.compressed);
        c.damage(image);
        BJsonLoader loader;
        EXPECT_EQ(loader.loadBinaryData(image.data(), image.size()), c.accepted);
        if (c.accepted) continue;
        EXPECT_EQ(loader.getRootNode(), nullptr);
        // The loader reads an uncompressed image in place and may write to it, so good itself is
        // kept out of its reach.
        std::vector<char> copy = good;
        EXPECT_TRUE(loader.loadBinaryData(copy.data(), copy.size()));  // a refusal leaves the loader empty
        EXPECT_NE(loader.getRootNode(), nullptr);
    }
}

// A compressed body whose stated size its stream could never fill (inflate gives at most 1032
// bytes a byte) is refused before the body is allocated.
TEST(BJsonLoader, StatedSizeBeyondWhatTheStreamCanFillIsRefusedUnallocated) {
    // Without the allocator hooks the probe has nothing to measure, so the test is skipped instead
    // of passing for no reason.
    if (!bolt::test_support::LargestAllocation::available()) GTEST_SKIP() << "no sanitizer allocator hooks";
    std::vector<char> image = sample().image(true);
    // The compressed bytes alone, without the header, since the bound on the inflated size is
    // worked out from these.
    const size_t stream = image.size() - BJsonLoader::kHeaderSize;
    // The largest size the loader's fixed limit allows, so the refusal has to come from comparing
    // it with the stream's length.
    putU32(image, 64, BJsonLoader::kMaxBodySize);
    BJsonLoader loader;
    bolt::test_support::LargestAllocation probe;
    EXPECT_FALSE(loader.loadBinaryData(image.data(), image.size()));
    // A stream of 150 bytes, for example, could fill at most 150 * 1032 = 154800 bytes, so no
    // single allocation during the load may be larger than that.
    EXPECT_LE(probe.bytes(), stream * 1032);
}

TEST(BJsonLoader, NestingIsBoundedForRecursiveReaders) {
    // Tries the bound itself and one more, so that an error of one in either direction shows.
    for (int depth : {BJsonLoader::kMaxDepth, BJsonLoader::kMaxDepth + 1}) {
        SCOPED_TRACE(depth);
        BJsonWriter w;
        // Each array has the next record as its one child, which makes a straight chain of depth
        // arrays with the leaf at its end. The leaf is not counted: kMaxDepth arrays around it are
        // still accepted.
        for (int i = 0; i < depth; ++i) w.array(i, "level", i + 1, 1);
        w.leaf(depth, "deepest", 6, "1");
        std::vector<char> image = w.image(true);
        BJsonLoader loader;
        EXPECT_EQ(loader.loadBinaryData(image.data(), image.size()), depth == BJsonLoader::kMaxDepth);
    }
    BJsonLoader empty;
    // A null image of size 0 is refused like any other image too short for the header.
    EXPECT_FALSE(empty.loadBinaryData(nullptr, 0));
}

}  // namespace
}  // namespace studio
