// The bytes of a builder file: encoded integers, floats and strings, the header, and files that
// are cut short, name strings outside their table, nest too deep or carry an unknown type.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "bolt/editor-support/builder/BTBCursor.h"
#include "tests/editor-support/builder/BuilderTestSupport.h"

namespace builder {
namespace btbi_format_test {

using namespace btbi_writer;
using Bytes = std::vector<uint8_t>;

// The bytes do not say whether they are signed, so the reader has to be told. The byte 0x04 shows
// the difference: it is 3 unsigned and -2 signed.
struct IntCase {
    Bytes bytes;
    bool isSigned;
    int value;
};

TEST(BtbiCursorTest, EncodedIntegersDecodeAndEndOnAByteBoundary) {
    // Bits are taken from the low end of each byte. A run of n zero bits and a one bit is followed
    // by n more bits, which gives a number c of n + 1 bits with the one on top. Unsigned is c - 1;
    // signed is c / 2 when c is odd and -c / 2 when it is even. So 0x0C gives 0, 0, 1, 1, 0, thus
    // c = 6 and the value 5. The signed pair 0x80, 0x49 has seven zeros, c = 201 and the value
    // 100.
    const IntCase cases[] = {
        {{0x01}, false, 0}, {{0x02}, false, 1}, {{0x06}, false, 2},
        {{0x04}, false, 3}, {{0x0C}, false, 5}, {{0x00, 0x01, 0x00}, false, 255},
        {{0x01}, true, 0},  {{0x06}, true, 1},  {{0x02}, true, -1},
        {{0x14}, true, 2},  {{0x04}, true, -2}, {{0x80, 0x49}, true, 100},
    };
    for (const IntCase& c : cases) {
        Bytes bytes = c.bytes;
        bytes.push_back(0xAB);  // the next item starts on the following byte
        BTBCursor cursor(bytes.data(), bytes.size());
        EXPECT_EQ(cursor.readEncodedInt(c.isSigned), c.value) << "value " << c.value;
        // Bits left over in the last byte are dropped: 0x01 uses a single bit, and 0xAB still
        // reads whole.
        EXPECT_EQ(cursor.readRawByte(), 0xAB) << "value " << c.value;
        EXPECT_FALSE(cursor.failed());
    }
}

TEST(BtbiCursorTest, TheWriterEncodesWhatTheCursorDecodes) {
    // Most values sit next to a power of two, where the code grows: 255 is written unsigned as
    // 256, which takes 17 bits and so a third byte. The largest signed value is written as 2^32 -
    // 1, more than an int holds.
    const int64_t values[] = {
        0, 1, 2, 3, 127, 128, 255, 256, 65535, 1 << 20, std::numeric_limits<int32_t>::max()};
    for (int64_t v : values) {
        for (bool isSigned : {false, true}) {
            for (int64_t sign : {1, -1}) {
                if (!isSigned && sign < 0) continue;
                Encoder e;
                if (isSigned) {
                    e.signedInt(sign * v);
                } else {
                    e.unsignedInt(v);
                }
                BTBCursor cursor(e.out.data(), e.out.size());
                EXPECT_EQ(cursor.readEncodedInt(isSigned), static_cast<int>(sign * v));
                EXPECT_EQ(cursor.remaining(), 0u);
            }
        }
    }
}

TEST(BtbiCursorTest, AZeroRunLongerThan32BitsOrPastTheEndFails) {
    // 32 zero bits then the one bit: 2^32 + r, cut to 32 bits; read in bounds.
    Bytes longest = {0, 0, 0, 0, 0x01, 0, 0, 0, 0};
    BTBCursor ok(longest.data(), longest.size());
    ok.readEncodedInt(false);
    EXPECT_FALSE(ok.failed());

    Bytes tooLong = {0, 0, 0, 0, 0x02, 0, 0, 0, 0};  // 33 zero bits
    // 33 zeros call for 67 bits, which the nine bytes still hold. It is the length of the run that
    // makes the cursor fail, not the end of the data.
    BTBCursor run(tooLong.data(), tooLong.size());
    EXPECT_EQ(run.readEncodedInt(false), 0);
    EXPECT_TRUE(run.failed());

    Bytes cut = {0x00, 0x01};  // 255 without its last byte
    BTBCursor shortInt(cut.data(), cut.size());
    EXPECT_EQ(shortInt.readEncodedInt(false), 0);
    EXPECT_TRUE(shortInt.failed());
    // A failed cursor reads nothing more.
    EXPECT_EQ(shortInt.readRawByte(), 0);
}

TEST(BtbiCursorTest, FloatsByTheirTypeByte) {
    struct FloatCase {
        Bytes bytes;
        float value;
    };
    // Types 0 to 3 stand for a value without further bytes. Type 4 is followed by a signed encoded
    // integer, so 0x06 is 1. Type 5 is followed by four raw bytes, lowest first: 00 00 80 3F is
    // 0x3F800000, which is 1.0. The type 9 is read as raw bytes too.
    const FloatCase cases[] = {
        {{0}, 0.0f},
        {{1}, 1.0f},
        {{2}, -1.0f},
        {{3}, 0.5f},
        {{4, 0x06}, 1.0f},
        {{4, 0x80, 0x49}, 100.0f},
        {{5, 0x00, 0x00, 0x80, 0x3F}, 1.0f},
        {{9, 0x00, 0x00, 0x20, 0xC1}, -10.0f},
    };
    for (const FloatCase& c : cases) {
        BTBCursor cursor(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(cursor.readEncodedFloat(), c.value);
        EXPECT_FALSE(cursor.failed());
        EXPECT_EQ(cursor.remaining(), 0u);
    }
    Bytes cut = {5, 0x00, 0x00, 0x80};
    BTBCursor shortFloat(cut.data(), cut.size());
    shortFloat.readEncodedFloat();
    EXPECT_TRUE(shortFloat.failed());
}

TEST(BtbiCursorTest, StringsStopAtAZeroByteButSkipTheirWholeLength) {
    // The length takes two bytes, high byte first, so 0x00, 0x05 is 5 and covers 'a' to 'd' with
    // the zero byte among them. The 0x01 after it is an encoded 0.
    Bytes bytes = {0x00, 0x05, 'a', 'b', 0x00, 'c', 'd', 0x01};
    BTBCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(cursor.readUTF8(), "ab");
    EXPECT_EQ(cursor.readEncodedInt(false), 0);
    EXPECT_FALSE(cursor.failed());

    Bytes longer = {0x01, 0x00, 'a'};  // says 256 bytes
    BTBCursor cut(longer.data(), longer.size());
    EXPECT_EQ(cut.readUTF8(), "");
    EXPECT_TRUE(cut.failed());
}

TEST(BtbiCursorTest, AStringReferenceOutsideTheTableFails) {
    // With two strings the valid references are 0 and 1. The 2 is the first one past the end: it
    // gives an empty string and marks the cursor as failed.
    const std::vector<std::string> table = {"a", "b"};
    Bytes bytes = {0x02, 0x06};  // 1, then 2
    BTBCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(cursor.readStringRef(table), "b");
    EXPECT_EQ(cursor.readStringRef(table), "");
    EXPECT_TRUE(cursor.failed());
}

using BtbiFileTest = builder_test::BuilderTest;

// A small valid file that tests copy and then change. Both nodes have the same class name, so the
// string table holds three strings, not four.
File plainFile() {
    File file;
    file.root = Node("BTNode");
    file.root.properties.push_back(prop::position("position", 10, 20));
    Node child("BTNode");
    child.properties.push_back(prop::integer("tag", 7));
    file.root.children.push_back(child);
    return file;
}

TEST_F(BtbiFileTest, AFileWithoutSequencesHoldsTheCountThenTheAutoplayId) {
    const Bytes bytes = write(plainFile());
    // magic, version 5 (06), flag 0, 3 strings (04): "BTNode", "position", "tag" ...
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (Bytes{0x69, 0x62, 0x74, 0x62, 0x0C, 0x00, 0x04}));
    // ... and after the table: no sequences (01), autoplay -1 (02).
    std::size_t table = 7;
    // Steps over the strings by their lengths, each with two length bytes in front: 7 + 8 for
    // "BTNode" is 15, + 10 for "position" is 25, + 5 for "tag" is 30.
    for (int i = 0; i < 3; ++i) table += 2 + (bytes[table] << 8 | bytes[table + 1]);
    EXPECT_EQ(bytes[table], 0x01);
    // The autoplay id is written as a signed integer; read as unsigned, 0x02 would be 1.
    EXPECT_EQ(bytes[table + 1], 0x02);

    bolt::Node* root = loadBytes(bytes);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition(), bolt::Vec2(10, 20));
    ASSERT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(root->getChildren()[0]->getTag(), 7);
    // The animation manager hangs on the root as its user object; a child in the same file gets
    // none.
    EXPECT_EQ(root->getUserObject(), reader()->getAnimationManager());
    EXPECT_EQ(root->getChildren()[0]->getUserObject(), nullptr);
}

TEST_F(BtbiFileTest, BadHeadersLoadNothing) {
    Bytes badMagic = write(plainFile());
    badMagic[0] = 'x';
    EXPECT_EQ(loadBytes(badMagic), nullptr);
    EXPECT_EQ(loadBytes(Bytes{}), nullptr);
    EXPECT_EQ(log.text(), "");

    for (int version : {4, 6}) {
        File file = plainFile();
        file.version = version;
        log.clear();
        EXPECT_EQ(load(file), nullptr);
        EXPECT_TRUE(log.contains("WARNING! Incompatible btbi file version (file: " + std::to_string(version) +
                                 " reader: 5)"))
            << log.text();
    }
}

TEST_F(BtbiFileTest, EveryCutOfAFileLoadsNothingAndReadsInBounds) {
    File file = plainFile();
    file.sequences.push_back(Sequence{1.0f, "intro", 0, -1, {{0.5f, "onDone", 1}}, {{0.25f, "a.wav"}}});
    AnimatedProperty rotation{
        "rotation", kDegrees, {Keyframe{0, 1, 0, {F(0)}}, Keyframe{1, 2, 2.0f, {F(90)}}}};
    file.root.animated.push_back(AnimatedSequence{0, {rotation}});
    const Bytes bytes = write(file);
    // The whole file has to load, or the null results below would prove nothing about the cuts.
    ASSERT_NE(loadBytes(bytes), nullptr);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Each cut is copied into a buffer of exactly its size, so a read past it is caught.
        EXPECT_EQ(loadBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))), nullptr)
            << "cut at " << size;
    }
}

TEST_F(BtbiFileTest, AStringReferenceOutsideTheTableLoadsNothing) {
    File file = plainFile();
    file.root.properties.push_back(prop::make(kString, "name", {U(40)}));
    EXPECT_EQ(load(file), nullptr);
    EXPECT_TRUE(log.contains("malformed")) << log.text();
}

TEST_F(BtbiFileTest, AnUnknownPropertyTypeStopsTheLoadInsteadOfReadingItsValueAsARecord) {
    // The value of the type-28 record is laid out like a valid "visible" flag record: it must not
    // be read as one.
    File file = plainFile();
    // A record is its type, a name reference, a platform byte and the value. The length of a value
    // follows from its type, so after an unknown type the reader cannot find the next record and
    // has to give up the file.
    file.root.properties.push_back(prop::make(28, "mystery", {U(kFlag), Ref("visible"), B(0), Flag(false)}));
    file.root.properties.push_back(prop::flag("visible", true));
    EXPECT_EQ(load(file), nullptr);
    EXPECT_TRUE(log.contains("Unexpected property type: '28'!\n")) << log.text();

    File animated = plainFile();
    // There are no keyframes here, so no value could be misread; the type alone must stop the
    // load.
    animated.root.animated.push_back(AnimatedSequence{0, {AnimatedProperty{"rotation", 30, {}}}});
    log.clear();
    EXPECT_EQ(load(animated), nullptr);
    EXPECT_TRUE(log.contains("Unexpected property type: '30'!\n")) << log.text();
}

TEST_F(BtbiFileTest, NodesNestedDeeperThanTheLimitLoadNothing) {
    // Builds a root with depth nodes below it, each the only child of the one before. The pointer
    // stays valid because a children list receives a single node: pushing into the newest node's
    // list moves nothing already in the chain.
    auto chain = [](int depth) {
        File file;
        file.root = Node("BTNode");
        Node* last = &file.root;
        for (int i = 0; i < depth; ++i) {
            last->children.push_back(Node("BTNode"));
            last = &last->children.back();
        }
        return file;
    };
    // The root is not counted: kMaxNodeDepth nodes below it still load, and one more does not.
    EXPECT_NE(load(chain(BTBReader::kMaxNodeDepth)), nullptr);
    EXPECT_EQ(load(chain(BTBReader::kMaxNodeDepth + 1)), nullptr);
    EXPECT_TRUE(log.contains("nest deeper")) << log.text();
}

TEST_F(BtbiFileTest, AClassWithoutALoaderStopsTheLoadAndIsReportedAsThatAlone) {
    File atRoot = plainFile();
    atRoot.root.className = "BTNoSuchRoot";
    File asChild = plainFile();
    asChild.root.children.push_back(Node("BTNoSuchChild"));
    File asGrandchild = plainFile();
    asGrandchild.root.children[0].children.push_back(Node("BTNoSuchGrandchild"));
    for (const auto& [file, className] :
         {std::pair{atRoot, "BTNoSuchRoot"}, std::pair{asChild, "BTNoSuchChild"},
          std::pair{asGrandchild, "BTNoSuchGrandchild"}}) {
        log.clear();
        EXPECT_EQ(load(file), nullptr) << className;
        EXPECT_TRUE(log.contains(std::string("no corresponding node loader for ") + className)) << log.text();
        // The file is whole: nothing says it is malformed.
        EXPECT_FALSE(log.contains("malformed")) << log.text();
    }

    // The same reader, given a malformed file after one it stopped for want of a loader, says so.
    BTBReader* same = newReader();
    log.clear();
    EXPECT_EQ(same->loadFromData(builder_test::dataOf(write(asChild)), nullptr, bolt::Size(480, 320)),
              nullptr);
    File malformed = plainFile();
    malformed.root.properties.push_back(prop::make(kString, "name", {U(40)}));
    // The log is not cleared in between. The loop above shows that a missing loader does not log
    // the word by itself, so it has to come from this second load.
    EXPECT_EQ(same->loadFromData(builder_test::dataOf(write(malformed)), nullptr, bolt::Size(480, 320)),
              nullptr);
    EXPECT_TRUE(log.contains("malformed")) << log.text();
}

TEST_F(BtbiFileTest, ControllerNamesAreReadOnlyInScriptControlledFiles) {
    File file = plainFile();
    file.scriptControlled = true;
    file.root.controllerName = "MainScene";
    ASSERT_NE(load(file), nullptr);
    EXPECT_TRUE(reader()->isScriptControlled());
    EXPECT_EQ(reader()->getAnimationManager()->getDocumentControllerName(), "MainScene");
}

TEST(BtbiPathTest, SuffixesLastPartsAndExtensions) {
    EXPECT_TRUE(BTBReader::hasSuffix("menu.btbi", ".btbi"));
    EXPECT_FALSE(BTBReader::hasSuffix("menu.BTBI", ".btbi"));
    EXPECT_EQ(BTBReader::lastPathPart("a/b/c.plist"), "c.plist");
    EXPECT_EQ(BTBReader::lastPathPart("c.plist"), "c.plist");
    EXPECT_EQ(BTBReader::stripExtension("ui/sub.btb"), "ui/sub");
    // The dot is looked for in the whole path, not just after the last slash, so a name without an
    // extension is cut inside its directory. A path without a dot comes back as it is.
    EXPECT_EQ(BTBReader::stripExtension("dir.old/sub"), "dir");
    EXPECT_EQ(BTBReader::stripExtension("sub"), "sub");
}

}  // namespace btbi_format_test
}  // namespace builder
