#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/layout/readers/ArmatureNodeReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace {

using reader_test::BuiltOptions;
using reader_test::optionsFromXml;

bool stored(const BuiltOptions& built, flatbuffers::voffset_t field) {
    return built.table()->CheckField(field);
}

TEST(ArmatureNodeReader, ArmatureIsNamedAfterItsFile) {
    const struct {
        const char* fileName;
        const char* name;
    } cases[] = {
        {"chars/hero.xml", "hero"},
        {"chars\\hero.json", "hero"},
        {"a/b\\c\\hero.csb", "hero"},    // the later separator counts, whichever it is
        {"a\\b/c/hero.csb", "hero"},
        {"hero", "hero"},                // no extension: to the end of the name
        {"chars.v2/hero", "hero"},       // the only '.' is in a folder
        {"chars.v2\\hero", "hero"},
        {"hero.old.xml", "hero.old"},
        {"chars/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ArmatureNodeReader::getArmatureName(c.fileName), c.name) << c.fileName;
}

// The converter's start values are false while the table's defaults are true: anything but "True"
// is stored as false, "True" is left out and reads as true.
TEST(ArmatureNodeReader, OptionsFollowTheEditorsTextRules) {
    const struct {
        const char* xml;
        bool loopStored, loop, autoPlayStored, autoPlay;
        const char* animation;
        const char* path;
    } cases[] = {
        {R"(<AbstractNodeData Name="hero" />)", true, false, true, false, "", ""},
        {R"(<AbstractNodeData IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk">
              <FileData Type="Normal" Path="chars/hero.xml" Plist="" /></AbstractNodeData>)",
         false, true, false, true, "walk", "chars/hero.xml"},
        {R"(<AbstractNodeData IsLoop="true" IsAutoPlay="1"><FileData Path="a.xml" /><FileData Path="b.xml" />
              <Children><FileData Path="inner.xml" /></Children></AbstractNodeData>)",
         true, false, true, false, "", "b.xml"},
        {R"(<AbstractNodeData IsAutoPlay="True"><FileData Type="Normal" /></AbstractNodeData>)", true, false,
         false, true, "", ""},
    };
    ArmatureNodeReader* reader = ArmatureNodeReader::getInstance();
    ASSERT_NE(reader, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const BuiltOptions built = optionsFromXml(reader, c.xml);
        const auto* options = built.as<SlbArmatureNodeOptions>();
        EXPECT_EQ(stored(built, SlbArmatureNodeOptions::VT_ISLOOP), c.loopStored);
        EXPECT_EQ(options->isLoop(), c.loop);
        EXPECT_EQ(stored(built, SlbArmatureNodeOptions::VT_ISAUTOPLAY), c.autoPlayStored);
        EXPECT_EQ(options->isAutoPlay(), c.autoPlay);
        ASSERT_NE(options->currentAnimationName(), nullptr);
        EXPECT_EQ(options->currentAnimationName()->str(), c.animation);
        ASSERT_NE(options->fileData(), nullptr);
        ASSERT_NE(options->fileData()->path(), nullptr);
        EXPECT_EQ(options->fileData()->path()->str(), c.path);
        EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(options->fileData())
                         ->CheckField(SlbResourceItemData::VT_TYPE));
        EXPECT_NE(options->nodeOptions(), nullptr);
    }
}

// The armature side: a running scene with a fresh data manager, the hero character's file in the
// bundle, and options tables as the converter writes them.
class ArmatureNodeReaderTest : public bolt::loader_test::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        if (HasFatalFailure()) return;
        ArmatureDataManager::destroyInstance();
        writeText("chars/hero.xml", armature_test::characterXml("hero"));
    }
    void TearDown() override {
        ArmatureDataManager::destroyInstance();
        LoaderTest::TearDown();
    }

    static BuiltOptions options(const std::string& attributes, const std::string& path) {
        return optionsFromXml(ArmatureNodeReader::getInstance(),
                              R"(<AbstractNodeData Name="placed" )" + attributes + R"(><Position X="30" Y="40" />)" +
                                  R"(<FileData Type="Normal" Path=")" + path + R"(" /></AbstractNodeData>)");
    }

    // An armature made as the loader makes one, with only this reader's fields applied.
    static Armature* applied(const BuiltOptions& built) {
        Armature* armature = Armature::create();
        EXPECT_NE(armature, nullptr);
        if (armature != nullptr) ArmatureNodeReader::getInstance()->setPropsWithOptions(armature, built.table());
        return armature;
    }

    static std::string labelText(bolt::Node* node) {
        std::string text;
        for (bolt::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<bolt::Label*>(child)) text += label->getString() + ";";
        }
        return text;
    }

    static void advance(Armature* armature, int frames) {
        for (int i = 0; i < frames; ++i) armature->update(1.0f / 60.0f);
    }
};

TEST_F(ArmatureNodeReaderTest, ArmatureLoadsItsFileAndPlaysItsAnimation) {
    Armature* armature = applied(options(R"(IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk")",
                                         "chars/hero.xml"));
    ASSERT_NE(armature, nullptr);
    EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(armature->getName(), "hero");
    EXPECT_NE(armature->getBone("arm"), nullptr);
    EXPECT_EQ(labelText(armature), "");
    ArmatureAnimation* animation = armature->getAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    EXPECT_FALSE(animation->isPaused());
    // Only the armature fields: the common options wait for createNodeWithOptions.
    EXPECT_EQ(armature->getPosition(), bolt::Vec2::ZERO);
}

// The once-only "attack" played with the table's loop flag: absent means looped, false plays once.
TEST_F(ArmatureNodeReaderTest, LoopFlagOverridesTheMovementsOwn) {
    Armature* looped =
        applied(options(R"(IsLoop="True" IsAutoPlay="True" CurrentAnimationName="attack")", "chars/hero.xml"));
    Armature* once = applied(options(R"(IsAutoPlay="True" CurrentAnimationName="attack")", "chars/hero.xml"));
    ASSERT_NE(looped, nullptr);
    ASSERT_NE(once, nullptr);
    advance(looped, 60);
    advance(once, 60);
    EXPECT_EQ(looped->getAnimation()->getCurrentMovementID(), "attack");
    EXPECT_FALSE(looped->getAnimation()->isComplete());
    EXPECT_TRUE(once->getAnimation()->isComplete());
}

// Without auto play the animation is started with its movement's own settings and parked on frame 0.
TEST_F(ArmatureNodeReaderTest, ArmatureWithoutAutoPlayIsParkedAtTheFirstFrame) {
    Armature* armature = applied(options(R"(CurrentAnimationName="walk")", "chars/hero.xml"));
    ASSERT_NE(armature, nullptr);
    ArmatureAnimation* animation = armature->getAnimation();
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    EXPECT_TRUE(animation->isPaused());
    advance(armature, 30);
    EXPECT_TRUE(animation->isPaused());
    EXPECT_EQ(animation->getPlayedFrameIndex(), 0);
}

// A file the bundle lacks, and a name that leads outside the file tree, leave the empty armature
// with a marker; nothing is loaded.
TEST_F(ArmatureNodeReaderTest, MissingOrOutsideFileLeavesAMarkedEmptyArmature) {
    bolt::file_test_folders::TempFolders::write(folders.root + "outside.xml", armature_test::characterXml("outside"));
    for (const std::string& path :
         std::vector<std::string>{"chars/none.xml", "../outside.xml", folders.root + "outside.xml", ""}) {
        SCOPED_TRACE(path);
        Armature* armature = applied(options(R"(IsAutoPlay="True")", path));
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(labelText(armature), path + " missed;");
        EXPECT_EQ(armature->getBone("body"), nullptr);
    }
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("outside"), nullptr);
}

// Each armature appends its file's folder to the search paths, once per armature.
TEST_F(ArmatureNodeReaderTest, FolderOfTheFileIsAppendedToTheSearchPaths) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string folder = files->fullPathForFilename("chars/hero.xml");
    ASSERT_FALSE(folder.empty());
    const std::string expected = folder.substr(0, folder.rfind('/') + 1);
    const auto count = [files, &expected] {
        const std::vector<std::string>& paths = files->getSearchPaths();
        return std::count(paths.begin(), paths.end(), expected);
    };
    const long before = count();
    applied(options("", "chars/hero.xml"));
    applied(options("", "chars/hero.xml"));
    EXPECT_EQ(count(), before + 2);
    EXPECT_EQ(files->getSearchPaths().back(), expected);
}

// The full node: armature fields first, the common options after them, so the layout's name wins
// over the armature's and its position is kept.
TEST_F(ArmatureNodeReaderTest, NodeTakesTheCommonOptionsAfterTheArmature) {
    for (const std::string path : {"chars/hero.xml", "chars/none.xml"}) {
        SCOPED_TRACE(path);
        const BuiltOptions built = options(R"(IsAutoPlay="True" CurrentAnimationName="walk")", path);
        bolt::Node* node = ArmatureNodeReader::getInstance()->createNodeWithOptions(built.table());
        auto* armature = dynamic_cast<Armature*>(node);
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(armature->getName(), "placed");
        EXPECT_EQ(armature->getPosition(), bolt::Vec2(30.0f, 40.0f));
        EXPECT_EQ(armature->getBone("arm") != nullptr, path == "chars/hero.xml");
    }
}

// Through the loader: a project holding an armature node, converted in memory, builds the armature
// through the reader registered under the class's name.
TEST_F(ArmatureNodeReaderTest, LayoutBuildsItsArmatureNodes) {
    const std::string project = writeProject(
        "hero.sld", "root",
        R"(<AbstractNodeData Name="character" ctype="ArmatureNodeObjectData" IsLoop="True" IsAutoPlay="True"
             CurrentAnimationName="walk"><FileData Type="Normal" Path="chars/hero.xml" /></AbstractNodeData>)");
    bolt::Node* root = loader->createNodeWithFlatBuffersForSimulator(project);
    ASSERT_NE(root, nullptr);
    keep(root);
    auto* armature = dynamic_cast<Armature*>(root->getChildByName("character"));
    ASSERT_NE(armature, nullptr);
    EXPECT_NE(armature->getBone("hand"), nullptr);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
}

}  // namespace
}  // namespace studio
