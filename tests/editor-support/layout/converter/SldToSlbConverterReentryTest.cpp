// A conversion started from inside another: the readers a conversion looks up by name may run game
// scripts, and a script may convert a project of its own. Each conversion writes its own builder.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/editor-support/layout/converter/ConverterTestSupport.h"

namespace studio {
namespace converter_test {
namespace {

// What the reader entry below does when asked for, besides handing out the probe reader.
std::function<void()>& onLookup() {
    static std::function<void()> hook;
    return hook;
}

bolt::Ref* hookedProbe() {
    if (onLookup()) onLookup()();
    return ProbeReader::getInstance();
}

class SldToSlbConverterReentry : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        static const bool registered = [] {
            bolt::ObjectFactory::TypeInfo entry("ReentrantProbeReader", &hookedProbe);
            (void)entry;
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        onLookup() = nullptr;
        ConverterTest::TearDown();
    }
};

TEST_F(SldToSlbConverterReentry, AConversionStartedInsideAnotherHasItsOwnBuilder) {
    std::string innerRoot;
    int lookups = 0;
    onLookup() = [&] {
        if (lookups++ > 0) return;
        // As a script would: convert, read, release.
        flatbuffers::FlatBufferBuilder* inner = converter()->convertContentToBuilder(
            "<GameFile><PropertyGroup Version=\"9.9\"/><Content ctype=\"GameProjectContent\"><Content>"
            "<ObjectData CustomClassName=\"innerRoot\"><Children><AbstractNodeData ctype=\"ConverterProbeObjectData\">"
            "<FileData Type=\"PlistSubImage\" Plist=\"inner.plist\"/></AbstractNodeData></Children></ObjectData>"
            "</Content></Content></GameFile>");
        ASSERT_NE(inner, nullptr);
        ASSERT_TRUE(verifyLayoutBuffer(inner->GetBufferPointer(), inner->GetSize()));
        const SlbRoot* root = flatbuffers::GetRoot<SlbRoot>(inner->GetBufferPointer());
        ASSERT_EQ(root->textures()->size(), 1u);
        innerRoot = root->nodeTree()->customClassName()->str() + " " + root->version()->str() + " " +
                    root->textures()->Get(0)->str();
        converter()->deleteBuilder();
    };
    const SlbRoot* root = convert(project(R"(
        <ObjectData Name="outerRoot" ctype="ConverterProbeObjectData"><Children>
          <AbstractNodeData Name="before" ctype="ConverterProbeObjectData"/>
          <AbstractNodeData Name="reentrant" ctype="ReentrantProbeObjectData"/>
          <AbstractNodeData Name="after" ctype="ConverterProbeObjectData">
            <FileData Type="PlistSubImage" Plist="sheet.plist"/>
          </AbstractNodeData>
        </Children></ObjectData>)"));
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(innerRoot, "innerRoot 9.9 inner.plist");
    ASSERT_NE(root, nullptr);
    const auto* children = root->nodeTree()->children();
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->size(), 3u);
    const char* names[] = {"before", "reentrant", "after"};
    for (flatbuffers::uoffset_t i = 0; i < 3; ++i) {
        const auto* options = nodeOptions<SlbWidgetOptions>(children->Get(i));
        ASSERT_NE(options, nullptr) << names[i];
        EXPECT_EQ(options->name()->str(), names[i]);
    }
    // The outer project's sheets are its own, and its version too.
    ASSERT_EQ(root->textures()->size(), 1u);
    EXPECT_EQ(root->textures()->Get(0)->str(), "sheet.plist");
    EXPECT_EQ(root->version()->str(), "3.10");
}

}  // namespace
}  // namespace converter_test
}  // namespace studio
