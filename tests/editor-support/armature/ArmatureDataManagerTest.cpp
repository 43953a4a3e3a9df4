/*
 * Checks how the armature data manager ties definitions and sprite sheets to the path they were
 * loaded under, and who keeps them alive. Each test writes its files into the fixture's folder,
 * loads them through the manager, and looks at its maps, the per-path records and the sprite frame
 * cache. Removing a path walks its record, so one call drops the armatures, animations, textures
 * and sheets listed there. Several tests read reference counts, which mean something only once the
 * autorelease pool has been cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/editor-support/armature/utils/SpriteFrameKeeper.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

namespace studio {
namespace armature_manager_test {

using StringList = std::vector<std::string>;

// Adds to the fresh manager of the base fixture one real sheet on disk, so that a test can load
// frames as well as definitions.
class ArmatureDataManagerTest : public armature_test::ArmatureFilesTest {
protected:
    void SetUp() override {
        ArmatureFilesTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        writePng("sheets/parts.png", 32, 32);
        bolt::ValueMap frameMap;
        // The two frames lie side by side in the 32x32 image: body covers x 0 to 16, arm x 16 to
        // 32.
        frameMap["body.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{16,16}}"));
        frameMap["arm.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{16,0},{16,16}}"));
        writePlist("sheets/parts.plist", bolt::sprite_frame_test::sheet(2, frameMap, "parts.png"));
    }
};

TEST_F(ArmatureDataManagerTest, AFileIsReadOnceAndRemovedAsAWhole) {
    writeText("hero.xml", armature_test::characterXml("hero"));
    manager->addArmatureFileInfo("hero.xml");
    EXPECT_TRUE(manager->isAutoLoadSpriteFile());
    ArmatureData* first = manager->getArmatureData("hero");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(manager->getAnimationData("hero"), nullptr);
    ASSERT_NE(manager->getTextureData("body"), nullptr);
    const ConfigFileRecord* record = manager->getConfigFileRecord("hero.xml");
    ASSERT_NE(record, nullptr);
    // The character file names its armature and animation after the argument, but its texture is
    // "body" whatever the argument, hence the different third list.
    EXPECT_EQ(record->armatureNames, StringList{"hero"});
    EXPECT_EQ(record->animationNames, StringList{"hero"});
    EXPECT_EQ(record->textureNames, StringList{"body"});

    // A second load reads nothing: the same records stay, even when the file changed meanwhile.
    writeText("hero.xml", armature_test::characterXml("other"));
    manager->addArmatureFileInfo("hero.xml");
    EXPECT_EQ(manager->getArmatureData("hero"), first);
    EXPECT_EQ(manager->getArmatureData("other"), nullptr);

    manager->removeArmatureFileInfo("hero.xml");
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getTextureData("body"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("hero.xml"), nullptr);
    // The reader keeps its own mark of loaded files. It has to go with the record, or the load
    // below would be skipped and "other" never appear.
    EXPECT_FALSE(DataReaderHelper::isLoadedFile("hero.xml"));

    // Loaded again, the file is read again (it names "other" now).
    manager->addArmatureFileInfo("hero.xml");
    EXPECT_NE(manager->getArmatureData("other"), nullptr);

    // A path never loaded: nothing removed, no record left behind.
    manager->removeArmatureFileInfo("never.xml");
    EXPECT_EQ(manager->getConfigFileRecord("never.xml"), nullptr);
    EXPECT_NE(manager->getArmatureData("other"), nullptr);
}

TEST_F(ArmatureDataManagerTest, ARecordInUseOutlivesItsRemoval) {
    writeText("hero.xml", armature_test::characterXml("hero"));
    manager->addArmatureFileInfo("hero.xml");
    ArmatureData* armature = manager->getArmatureData("hero");
    AnimationData* animation = manager->getAnimationData("hero");
    ASSERT_NE(armature, nullptr);
    ASSERT_NE(animation, nullptr);
    // Retaining must come before the removal, which gives up the manager's hold on both
    // definitions.
    armature->retain();
    animation->retain();
    manager->removeArmatureFileInfo("hero.xml");
    // From here on the test uses only its own two pointers, not `manager`; TearDown goes through
    // the static call again.
    ArmatureDataManager::destroyInstance();
    // Still whole: a runtime that retained its definitions keeps reading them.
    ASSERT_NE(armature->getBoneData("arm"), nullptr);
    EXPECT_EQ(armature->getBoneData("arm")->parentName, "body");
    ASSERT_NE(animation->getMovement("walk"), nullptr);
    // The track has three key frames of lengths 2, 3 and 1, starting at 0, 2 and 5; the fourth
    // entry is the closing copy at 6.
    EXPECT_EQ(animation->getMovement("walk")->getMovementBoneData("body")->frames.size(), 4);
    armature->release();
    animation->release();
}

TEST_F(ArmatureDataManagerTest, LaterFilesReplaceNamesAndEitherRemovalRemovesThem) {
    writeText("a.xml", armature_test::characterXml("hero"));
    writeText("b.xml", armature_test::characterXml("hero"));
    manager->addArmatureFileInfo("a.xml");
    ArmatureData* fromA = manager->getArmatureData("hero");
    manager->addArmatureFileInfo("b.xml");
    ArmatureData* fromB = manager->getArmatureData("hero");
    EXPECT_NE(fromA, fromB);
    manager->removeArmatureFileInfo("a.xml");
    // Removal goes by the names in the record, not by which file supplied the present definition:
    // "hero" came from b.xml, yet removing a.xml takes it away.
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);

    // Definitions added by hand belong to the empty path.
    ArmatureData* made = ArmatureData::create();
    made->name = "empty";
    manager->addArmatureData("empty", made);
    ASSERT_NE(manager->getConfigFileRecord(""), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("")->armatureNames, StringList{"empty"});
    manager->removeArmatureData("empty");
    // Removing a name that is already gone is harmless. Removal by name also leaves the record
    // alone, so "empty" stays listed below.
    manager->removeArmatureData("empty");
    EXPECT_EQ(manager->getArmatureData("empty"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("")->armatureNames, StringList{"empty"});
}

TEST_F(ArmatureDataManagerTest, SheetsGivenWithTheFileAreKeptUntilItIsRemoved) {
    writeText("hero.xml", armature_test::characterXml("hero"));
    manager->addArmatureFileInfo("sheets/parts.png", "sheets/parts.plist", "hero.xml");
    // Passing the sheet explicitly turns automatic sprite loading off, while the overload taking
    // only the config file turns it on.
    EXPECT_FALSE(manager->isAutoLoadSpriteFile());
    EXPECT_EQ(manager->getConfigFileRecord("hero.xml")->plistFiles, StringList{"sheets/parts.plist"});
    bolt::SpriteFrame* body = frames->getSpriteFrameByName("body.png");
    ASSERT_NE(body, nullptr);
    // Clearing the pool drops references still waiting for their autorelease, leaving just the
    // lasting owners to be counted.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(body->getReferenceCount(), 2u);  // the cache's and the keeper's

    // init empties the maps and keeps the records: removing the file still drops its sheet.
    manager->init();
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_NE(manager->getConfigFileRecord("hero.xml"), nullptr);
    // The test's own reference brings the count to 3. Removing the file takes away the cache's and
    // the keeper's, and the object is still there to be read.
    body->retain();
    manager->removeArmatureFileInfo("hero.xml");
    EXPECT_EQ(frames->getSpriteFrameByName("body.png"), nullptr);
    EXPECT_EQ(body->getReferenceCount(), 1u);  // only the test's own
    body->release();
}

TEST_F(ArmatureDataManagerTest, TheKeeperRetainsEachListedFrameOnce) {
    SpriteFrameKeeper* keeper = SpriteFrameKeeper::getInstance();
    keeper->addSheet("sheets/parts.plist", "sheets/parts.png");
    bolt::SpriteFrame* arm = frames->getSpriteFrameByName("arm.png");
    ASSERT_NE(arm, nullptr);
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Taken after the pool is cleared, so that a second retain by the keeper would show as a
    // higher count.
    const unsigned int kept = arm->getReferenceCount();
    keeper->addSheet("sheets/parts.plist", "sheets/parts.png");
    EXPECT_EQ(arm->getReferenceCount(), kept);
    ASSERT_NE(keeper->keptFrames("sheets/parts.plist"), nullptr);
    EXPECT_EQ(keeper->keptFrames("sheets/parts.plist")->size(), 2u);

    // The cache purged: the kept frames live on.
    arm->retain();
    frames->removeSpriteFrames();
    // The test's retain made it three owners; the purge takes the cache's share, leaving the
    // keeper and the test.
    EXPECT_EQ(arm->getReferenceCount(), 2u);
    keeper->removeSheet("sheets/parts.plist");
    EXPECT_EQ(arm->getReferenceCount(), 1u);
    EXPECT_EQ(keeper->keptFrames("sheets/parts.plist"), nullptr);
    arm->release();

    // Never added: only the cache is asked.
    keeper->removeSheet("sheets/unknown.plist");

    // A sheet whose image is missing: the cache makes none of its frames, the keeper records
    // empty entries and skips them later.
    bolt::ValueMap frameMap;
    // No image is ever written for this sheet. The keeper still makes one entry for the one listed
    // name, but it is null, so the removal at the end has to pass over it.
    frameMap["ghost.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{4,4}}"));
    writePlist("sheets/ghost.plist", bolt::sprite_frame_test::sheet(2, frameMap, "missing.png"));
    keeper->addSheet("sheets/ghost.plist", "sheets/missing.png");
    ASSERT_NE(keeper->keptFrames("sheets/ghost.plist"), nullptr);
    ASSERT_EQ(keeper->keptFrames("sheets/ghost.plist")->size(), 1u);
    EXPECT_EQ(keeper->keptFrames("sheets/ghost.plist")->front(), nullptr);
    keeper->removeSheet("sheets/ghost.plist");
}

}  // namespace armature_manager_test
}  // namespace studio
