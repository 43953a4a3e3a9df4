/*
 * Checks how the 2D particle reader turns a file reference into a particle system, a marked
 * placeholder or nothing. The fixture writes a particle list and its texture, and nodeFrom takes a
 * FileData element through conversion and node creation. A list that cannot be found leaves a
 * named, placed node whose marker label tells what is missing, while a file that is found but
 * makes no system gives a null node. The last test runs the whole way from project XML through a
 * binary layout file to the loaded scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/ParticleReader.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/ObjectFactory.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"
#include "tests/effects/particles/ParticleTestSupport.h"

namespace studio {
namespace particle_reader_test {

using bolt::ParticleSystem;
using bolt::ParticleSystemQuad;
using Strings = std::vector<std::string>;

class ParticleReaderTest : public image_reader_test::ImageReaderTest {
protected:
    void SetUp() override {
        ImageReaderTest::SetUp();
        // A fatal assertion in the base class only returns from that function, so it has to be
        // checked here before files are written.
        if (HasFatalFailure()) return;
        // The image lies in the same folder as the list, which names it as plain "spark.png".
        writeImage("fx/spark.png", 4, 4, [](int, int) { return bolt::renderer_test::kWhite; });
        // Free particles, as the list says: a layout groups them all the same.
        bolt::ValueMap list = bolt::particle_test::gravityList();
        list["positionType"] = bolt::Value(0);
        list["textureFileName"] = bolt::Value("spark.png");
        firePath = writePlist("fx/fire.plist", list);
    }

    // The argument is the raw attribute text of FileData. A null result can mean that the
    // conversion gave no options or that the reader made no node.
    bolt::Node* nodeFrom(const std::string& fileData) {
        const flatbuffers::Table* options =
            convert(reader, R"(<AbstractNodeData Name="fx"><Position X="30" Y="40"/><FileData )" + fileData +
                                "/></AbstractNodeData>");
        return options != nullptr ? reader->createNodeWithOptions(options) : nullptr;
    }

    ParticleReader* reader = ParticleReader::getInstance();
    std::string firePath;
};

TEST_F(ParticleReaderTest, AParticleListBecomesAGroupedParticleSystemWhateverTheProjectsTypeSays) {
    // The second entry claims to be an image inside a sheet. It must give the same result as the
    // first, because the reader treats either reference as a plain file.
    const char* const fileData[] = {R"(Type="Normal" Path="fx/fire.plist")",
                                    R"(Type="MarkedSubImage" Path="fx/fire.plist" Plist="fx/sheet.plist")"};
    for (const char* file : fileData) {
        SCOPED_TRACE(file);
        auto* particles = dynamic_cast<ParticleSystemQuad*>(nodeFrom(file));
        ASSERT_NE(particles, nullptr);
        EXPECT_EQ(particles->getPositionType(), ParticleSystem::PositionType::GROUPED);
        EXPECT_EQ(particles->getTotalParticles(), 10);
        EXPECT_EQ(particles->getName(), "fx");
        EXPECT_EQ(particles->getPosition(), bolt::Vec2(30, 40));
        EXPECT_TRUE(markers(particles).empty());
        // Even MarkedSubImage ends up as type 0 in the table.
        EXPECT_EQ(optionsAs<SlbParticleOptions>(built.table())->fileNameData()->resourceType(), 0);
        // Nothing is loaded for the Plist attribute of the second entry.
        EXPECT_TRUE(sheets.empty());
    }
}

TEST_F(ParticleReaderTest, AListThatCannotBeReadIsMarkedOrDropped) {
    struct Case {
        const char* what;
        std::string fileData;
        Strings labels;
    };
    // The last two paths lead to a list that does exist, yet they are reported as missing: neither
    // a full path nor one containing ".." is accepted.
    const Case cases[] = {
        {"a missing list", R"(Path="fx/gone.plist")", {"fx/gone.plist missed"}},
        {"a list named by its full path", "Path=\"" + firePath + "\"", {firePath + " missed"}},
        {"a list reached through \"..\"", R"(Path="fx/../fx/fire.plist")", {"fx/../fx/fire.plist missed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bolt::Node* node = nodeFrom(c.fileData);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(dynamic_cast<ParticleSystem*>(node), nullptr);
        EXPECT_EQ(node->getName(), "fx");
        EXPECT_EQ(node->getPosition(), bolt::Vec2(30, 40));
        EXPECT_EQ(markers(node), c.labels);
    }

    // Any resource type but a file is missing, with nothing to name.
    flatbuffers::FlatBufferBuilder builder;
    // The table is built by hand because the converter writes type 0 even for a sheet image, as
    // the test above shows. The string has to be created before the table that refers to it, since
    // flatbuffers does not allow nested building.
    auto path = builder.CreateString("fx/fire.plist");
    const auto frame = CreateSlbResourceData(builder, path, 0, 1);
    const flatbuffers::Table* options =
        verified(reader, builder, CreateSlbParticleOptions(builder, 0, frame));
    ASSERT_NE(options, nullptr);
    bolt::Node* node = reader->createNodeWithOptions(options);
    ASSERT_NE(node, nullptr);
    // The label is the name followed by " missed"; with an empty name only the leading space and
    // the word remain.
    EXPECT_EQ(markers(node), Strings{" missed"});

    // A file that makes no particle system is dropped.
    writeText("fx/empty.plist", "not a property list");
    EXPECT_EQ(nodeFrom(R"(Path="fx/empty.plist")"), nullptr);
}

TEST_F(ParticleReaderTest, AParticleSystemOfAProjectLoadsFromALayoutFile) {
    ASSERT_EQ(bolt::ObjectFactory::getInstance()->createObject("ParticleReader"), reader);
    // The project is converted to bytes, stored as a layout file and loaded again, so the
    // converter, the loader and the reader must agree on how a particle node is written.
    writeText("fx.slb", reader_test::projectLayoutBytes(R"(
            <AbstractNodeData Name="fire" ctype="ParticleObjectData">
              <Position X="100" Y="100"/>
              <FileData Type="Normal" Path="fx/fire.plist"/>
            </AbstractNodeData>
            <AbstractNodeData Name="smoke" ctype="ParticleObjectData">
              <FileData Type="Normal" Path="fx/smoke.plist"/>
            </AbstractNodeData>)"));
    bolt::Node* screen = bolt::StudioLoader::createNode("fx.slb");
    ASSERT_NE(screen, nullptr);
    auto* fire = dynamic_cast<ParticleSystemQuad*>(screen->getChildByName("fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getPositionType(), ParticleSystem::PositionType::GROUPED);
    // One missing list does not spoil the scene: its sibling has loaded, and this node is there
    // under its own name with a marker.
    bolt::Node* smoke = screen->getChildByName("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(markers(smoke), Strings{"fx/smoke.plist missed"});
}

}  // namespace particle_reader_test
}  // namespace studio
