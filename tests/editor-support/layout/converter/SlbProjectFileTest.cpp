/*
 * Tests writeSlbFromProject, which turns a project file on disk into a binary layout file, using
 * real files in a temporary directory made for each test. A test writes project texts there,
 * converts them by path, and then either reads the output back as a flatbuffer or checks the error
 * text and that no output exists. The converter is one process-wide object, so the base fixture
 * resets it around each test, and the tests also check that its builder is gone after a call.
 * Warnings are read from a log capture that has to exist before the conversion starts.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SlbProjectFile.h"
#include "bolt/foundation/Log.h"
#include "tests/editor-support/layout/converter/ConverterTestSupport.h"

namespace studio {
namespace converter_test {
namespace {

class SlbProjectFile : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and _dir
        // takes its value only after the call has succeeded.
        char pattern[] = "/tmp/slb-project-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        _dir = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
        ConverterTest::TearDown();
    }

    std::string path(const std::string& name) const { return _dir + "/" + name; }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a conversion started right after it sees the whole text.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // A file that cannot be opened gives an empty vector rather than a failure, so the tests pass
    // the bytes to verifyLayoutBuffer before they read a root from them.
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

    // The root and everything reached from it point into this vector, so it has to stay alive and
    // unchanged until the last check.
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
    // Not well-formed: tinyxml2 names the line of the element whose end tag is wrong, or the line
    // where the text stops making sense.
    write("mismatched.sld",
          "<GameFile>\n<Content>\n<Content>\n<ObjectData>\n</ObjectDat>\n</Content>\n"
          "</Content>\n</GameFile>\n");
    write("attribute.sld",
          "<GameFile>\n<Content>\n<Content>\n<ObjectData Name=x/>\n</Content>\n"
          "</Content>\n</GameFile>\n");
    write("blank.sld", "");
    // Would convert, but is larger than a project may be.
    std::string big = project("<ObjectData/>");
    // The padding brings the text to exactly one byte over the limit. Spaces after the root
    // element are still well-formed XML, so size alone is the reason for the refusal.
    big.append(SldToSlbConverter::kMaxProjectTextSize + 1 - big.size(), ' ');
    write("big.sld", big);
    struct Case {
        std::string project;
        std::string out;
        const char* message;
    };
    // Each message is only a part of the expected error. The faulty elements stand on the fourth
    // line of their texts, hence ":4:", while the blank file has no line to name. The output names
    // all differ, so a file left by one case cannot be taken for another's. In the last case the
    // project is convertible and only the output's directory is missing.
    const std::vector<Case> cases = {
        {path("missing.sld"), path("a.slb"), "cannot read"},
        {_dir, path("b.slb"), "cannot read"},
        {path("empty.sld"), path("c.slb"), "empty.sld holds no layout to convert (no Content element)"},
        {path("big.sld"), path("big.slb"), "big.sld is larger than"},
        {path("mismatched.sld"), path("m.slb"), "mismatched.sld:4: not well-formed XML"},
        {path("attribute.sld"), path("a2.slb"), "attribute.sld:4: not well-formed XML"},
        {path("blank.sld"), path("blank.slb"), "blank.sld: not well-formed XML"},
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
    // The error pointer is optional: with null the refusal is still reported by the return value.
    EXPECT_FALSE(writeSlbFromProject(path("missing.sld"), path("e.slb"), nullptr));
}

// A node of a kind no reader is registered for (a misspelt ctype) converts without its properties:
// one warning per node, naming the file, the element's line, its name when it has one and the kind,
// in place of the object factory's own line.
TEST_F(SlbProjectFile, AnUnknownKindIsOneWarningPerNodeNamingFileLineAndNode) {
    write("typo.sld", project("\n<ObjectData>\n<Children>\n"
                              "<AbstractNodeData Name=\"pause\" ctype=\"ButonObjectData\"/>\n"
                              "<AbstractNodeData ctype=\"ButonObjectData\"/>\n"
                              "<AbstractNodeData Name=\"probe\" ctype=\"ConverterProbeObjectData\"/>\n"
                              "</Children>\n</ObjectData>\n"));
    bolt::LogCapture log;
    std::string error;
    ASSERT_TRUE(writeSlbFromProject(path("typo.sld"), path("typo.slb"), &error)) << error;
    const std::string text = log.text();
    const std::string lead = "warning: SldToSlbConverter: " + path("typo.sld");
    // The reader's name is derived from the ctype: "ButonObjectData" loses "ObjectData" and gains
    // "Reader", which gives "ButonReader".
    EXPECT_NE(text.find(lead + ":4: node \"pause\" has the unknown kind \"ButonObjectData\" (no reader "
                               "\"ButonReader\" is registered)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(lead + ":5: a node has the unknown kind \"ButonObjectData\""), std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    // The nodes are still written, by the kind the project names, for the loader to refuse.
    std::vector<uint8_t> bytes = read("typo.slb");
    ASSERT_TRUE(verifyLayoutBuffer(bytes.data(), bytes.size()));
    const auto* children = flatbuffers::GetRoot<SlbRoot>(bytes.data())->nodeTree()->children();
    ASSERT_EQ(children->size(), 3u);
    EXPECT_EQ(children->Get(0)->classname()->str(), "Buton");
    EXPECT_EQ(children->Get(0)->options(), nullptr);
    EXPECT_NE(children->Get(2)->options(), nullptr);
}

}  // namespace
}  // namespace converter_test
}  // namespace studio
