/*
 * Builds a small layout buffer in memory and checks that the verifier accepts it whole, but
 * refuses it when cut short, given a bad root offset or missing altogether.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/editor-support/layout/format/SlbFormat.h"

namespace studio {
namespace {

std::vector<uint8_t> smallLayout() {
    flatbuffers::FlatBufferBuilder builder;
    auto name = builder.CreateString("Node");
    // FlatBuffers are built from the leaves up: a child's offset must exist before the vector and
    // parent that refer to it.
    auto child = CreateSlbNodeTree(builder, builder.CreateString("Button"));
    auto children = builder.CreateVector(std::vector<flatbuffers::Offset<SlbNodeTree>>{child});
    auto tree = CreateSlbNodeTree(builder, name, children);
    auto textures = builder.CreateVectorOfStrings({"sheet.plist"});
    builder.Finish(CreateSlbRoot(builder, builder.CreateString("1.0"), textures, 0, tree));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

TEST(SlbFormat, WholeBufferVerifiesAndEveryTruncationIsRefused) {
    std::vector<uint8_t> bytes = smallLayout();
    // The accessors do no bounds checks, so the test stops here if verification fails.
    ASSERT_TRUE(verifyLayoutBuffer(bytes.data(), bytes.size()));
    const SlbRoot* root = flatbuffers::GetRoot<SlbRoot>(bytes.data());
    ASSERT_NE(root->nodeTree(), nullptr);
    EXPECT_EQ(root->nodeTree()->children()->Get(0)->classname()->str(), "Button");

    // The first cut leaves zero bytes, and the full size is never reached.
    for (size_t cut = 0; cut < bytes.size(); cut += 4) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        EXPECT_FALSE(verifyLayoutBuffer(part.data(), part.size())) << "cut at " << cut;
    }
}

TEST(SlbFormat, OffsetPointingOutsideTheBufferIsRefused) {
    std::vector<uint8_t> bytes = smallLayout();
    // The root offset is little-endian, so these two low bytes make it at least 0xFFF0, or 65520.
    bytes[0] = 0xF0;  // root offset far past the end
    bytes[1] = 0xFF;
    EXPECT_FALSE(verifyLayoutBuffer(bytes.data(), bytes.size()));
    EXPECT_FALSE(verifyLayoutBuffer(nullptr, 0));
}

}  // namespace
}  // namespace studio
