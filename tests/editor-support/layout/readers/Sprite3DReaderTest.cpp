/*
 * Checks that the 3D sprite reader stores a model's path and animation flag in its options and
 * builds a placed sprite from them. The fixture writes a small skinned model to a scratch folder,
 * so the tests can load a real file, a missing one and an unreadable one. The results differ: a
 * sprite with meshes and bones, an empty sprite, and no node. Truncated options and the factory
 * lookup are covered at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bolt/3d/animation/Animate3D.h"
#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/editor-support/layout/readers/Sprite3DReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "tests/3d/model/ModelWriter.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace reader_test {

using bolt::Sprite3D;
using bolt::Vec3;

// The fixture writer's skinned arm (three bones, the animation "wave") in a scratch folder.
class Sprite3DReaderTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        char pattern[] = "/tmp/bolt-sprite3d-reader-XXXXXX";
        // The array is rewritten in place with the real folder name, so the path can be copied
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        model = dir + "/arm.c3b";
        // Binary mode keeps the model's bytes unchanged, and the temporary stream closes the file
        // before a test loads it.
        std::ofstream(model, std::ios::binary) << model_writer::writeC3b(model_writer::skinnedArm());
    }
    void TearDown() override {
        std::error_code ignored;
        // Removal errors are collected and not thrown, so the base class teardown is reached in
        // any case.
        std::filesystem::remove_all(dir, ignored);
        ReaderTest::TearDown();
    }

    // The attributes are pasted into the opening tag, which lets a test add RunAction3D or leave
    // it out; the two position elements combine to (10, 20, -5).
    std::string element(const std::string& attributes, const std::string& path) const {
        return "<ObjectData Name=\"arm\" " + attributes + "><FileData Type=\"Normal\" Path=\"" + path +
               "\"/><Position X=\"10\" Y=\"20\"/><Position3D ValueZ=\"-5\"/></ObjectData>";
    }

    Sprite3DReader* reader = Sprite3DReader::getInstance();
    std::string dir;
    std::string model;
};

TEST_F(Sprite3DReaderTest, TheOptionsKeepThePathTheTypeAndOnlyAnExactTrueRunAction) {
    struct Case {
        const char* attributes;
        bool runAction;
    };
    // The comparison is exact: neither lower case nor a trailing space is accepted, and a missing
    // attribute means no animation.
    const Case cases[] = {
        {R"(RunAction3D="True")", true},
        {R"(RunAction3D="true")", false},
        {R"(RunAction3D="True ")", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        BuiltOptions built = optionsFromXml(reader, element(c.attributes, "models/arm.c3b"));
        const SlbSprite3DOptions* o = built.as<SlbSprite3DOptions>();
        EXPECT_EQ(o->runAction(), c.runAction);
        ASSERT_NE(o->fileData(), nullptr);
        EXPECT_EQ(o->fileData()->path()->str(), "models/arm.c3b");
        EXPECT_EQ(o->fileData()->plistFile()->str(), "");
        EXPECT_EQ(o->fileData()->resourceType(), 1);
        ASSERT_NE(o->node3DOptions(), nullptr);
    }
}

TEST_F(Sprite3DReaderTest, TheModelIsLoadedPlacedAndPlaysItsAnimationWhenAsked) {
    BuiltOptions built = optionsFromXml(reader, element(R"(RunAction3D="True")", model));
    auto* sprite = dynamic_cast<Sprite3D*>(reader->createNodeWithOptions(built.table()));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getSkeleton(), nullptr);
    // Three bones are what the fixture's model holds, so the skeleton came from the file and not
    // from an empty sprite.
    EXPECT_EQ(sprite->getSkeleton()->getBoneCount(), 3);
    EXPECT_EQ(sprite->getName(), "arm");
    EXPECT_EQ(sprite->getPosition3D(), Vec3(10, 20, -5));
    // The one running action is the model's animation; the second sprite below, built without the
    // flag, has none.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1);

    BuiltOptions still = optionsFromXml(reader, element("", model));
    auto* quiet = dynamic_cast<Sprite3D*>(reader->createNodeWithOptions(still.table()));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->getNumberOfRunningActions(), 0);
}

TEST_F(Sprite3DReaderTest, AMissingFileGivesAnEmptyModelAndAnUnreadableOneNothing) {
    // The animation is asked for on purpose: with no model there is nothing to play, and the
    // reader must still return a sprite.
    BuiltOptions missing = optionsFromXml(reader, element(R"(RunAction3D="True")", dir + "/gone.c3b"));
    auto* empty = dynamic_cast<Sprite3D*>(reader->createNodeWithOptions(missing.table()));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMeshCount(), 0);
    EXPECT_EQ(empty->getNumberOfRunningActions(), 0);

    const std::string broken = dir + "/broken.c3b";
    std::ofstream(broken, std::ios::binary) << "not a model";
    BuiltOptions unreadable = optionsFromXml(reader, element("", broken));
    // A file that exists but cannot be parsed gives null, unlike a missing one, so a caller has to
    // be ready for both results.
    EXPECT_EQ(reader->createNodeWithOptions(unreadable.table()), nullptr);

    // The first 4 bytes hold the root offset that table() reads before verification, so the
    // shortest cut keeps them.
    for (size_t cut = 4; cut < missing.bytes.size(); cut += 4) {
        BuiltOptions part{std::vector<uint8_t>(missing.bytes.begin(), missing.bytes.begin() + cut)};
        EXPECT_FALSE(part.verifiesWith(reader)) << "cut at " << cut;
    }
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("Sprite3DReader"), static_cast<bolt::Ref*>(reader));
}

}  // namespace reader_test
}  // namespace studio
