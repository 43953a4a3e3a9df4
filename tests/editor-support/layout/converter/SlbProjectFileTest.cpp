#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SlbProjectFile.h"
#include "tests/editor-support/layout/converter/ConverterTestSupport.h"

namespace studio {
namespace converter_test {
namespace {

class SlbProjectFile : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        char pattern[] = "/tmp/slb-project-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        _dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
        ConverterTest::TearDown();
    }

    std::string path(const std::string& name) const { return _dir + "/" + name; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    std::vector<uint8_t> read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string _dir;
};

TEST_F(SlbProjectFile, WritesTheVerifiedBufferOfTheProject) {
    write("scene.sld", project(R"(
        <Animation Duration="30" Speed="1">
          <Timeline ActionTag="5" Property="Position"><PointFrame FrameIndex="10" X="4" Y="8"/></Timeline>
        </Animation>
        <AnimationList><AnimationInfo Name="idle" StartIndex="0" EndIndex="30"/></AnimationList>
        <ObjectData><Children><AbstractNodeData Name="probe" ctype="ConverterProbeObjectData"/></Children></ObjectData>)"));
    std::string error;
    ASSERT_TRUE(writeSlbFromProject(path("scene.sld"), path("scene.slb"), &error)) << error;
    // The converter's builder is released once the file is written.
    EXPECT_EQ(converter()->getBuilder(), nullptr);

    std::vector<uint8_t> bytes = read("scene.slb");
    ASSERT_TRUE(verifyLayoutBuffer(bytes.data(), bytes.size()));
    const SlbRoot* root = flatbuffers::GetRoot<SlbRoot>(bytes.data());
    EXPECT_EQ(root->version()->str(), "3.10");
    ASSERT_EQ(root->nodeTree()->children()->size(), 1u);
    EXPECT_EQ(root->nodeTree()->children()->Get(0)->classname()->str(), "ConverterProbe");
    const SlbTimeline* timeline = root->action()->timelines()->Get(0);
    EXPECT_EQ(timeline->actionTag(), 5);
    EXPECT_FLOAT_EQ(timeline->frames()->Get(0)->pointFrame()->position()->y(), 8.0f);
    EXPECT_EQ(root->animationList()->Get(0)->name()->str(), "idle");
}

TEST_F(SlbProjectFile, RefusesWhatDoesNotConvertAndLeavesNoFile) {
    write("empty.sld", "<GameFile><PropertyGroup Version=\"1\"/></GameFile>");
    write("good.sld", project("<ObjectData/>"));
    // Would convert, but is larger than a project may be.
    std::string big = project("<ObjectData/>");
    big.append(SldToSlbConverter::kMaxProjectTextSize + 1 - big.size(), ' ');
    write("big.sld", big);
    struct Case {
        std::string project;
        std::string out;
        const char* message;
    };
    const std::vector<Case> cases = {
        {path("missing.sld"), path("a.slb"), "cannot read"},
        {_dir, path("b.slb"), "cannot read"},
        {path("empty.sld"), path("c.slb"), "no layout"},
        {path("big.sld"), path("big.slb"), "no layout"},
        {path("good.sld"), path("no-such-dir/d.slb"), "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project + " -> " + c.out);
        std::string error;
        EXPECT_FALSE(writeSlbFromProject(c.project, c.out, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(c.out));
        EXPECT_EQ(converter()->getBuilder(), nullptr);
    }
    EXPECT_FALSE(writeSlbFromProject(path("missing.sld"), path("e.slb"), nullptr));
}

}  // namespace
}  // namespace converter_test
}  // namespace studio
