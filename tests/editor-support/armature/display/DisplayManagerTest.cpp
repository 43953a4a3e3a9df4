#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/editor-support/armature/display/DisplayTestSupport.h"

namespace studio {
namespace display_manager_tests {

using bolt::renderer_test::kBlue;
using bolt::renderer_test::kGreen;
using bolt::renderer_test::kRed;

// The manager of a bone that is not part of an armature: the list, the current entry and the
// shown node behave the same; only placement needs the armature.
class DisplayManagerTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (HasFatalFailure()) return;
        displays = DisplayManager::create(nullptr);
        ASSERT_NE(displays, nullptr);
    }

    static SpriteDisplayData* spriteData(const std::string& name) {
        SpriteDisplayData* data = SpriteDisplayData::create();
        data->displayName = name;
        return data;
    }

    // A bone definition showing the named sprites, in order.
    static BoneData* boneShowing(const std::vector<std::string>& names) {
        BoneData* bone = BoneData::create();
        bone->name = "bone";
        for (const std::string& name : names) bone->addDisplayData(spriteData(name));
        return bone;
    }

    Skin* skinAt(int index) { return dynamic_cast<Skin*>(displays->getDisplayEntry(index)->getDisplay()); }

    DisplayManager* displays = nullptr;
};

TEST_F(DisplayManagerTest, ChangingDisplaysByIndexAndName) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    displays->rebuildDisplays(boneShowing({"body.png", "arm.png", "lost.png"}));
    ASSERT_EQ(displays->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), DISPLAY_UNSET);

    displays->changeDisplayWithIndex(1, false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(displays->getCurrentDisplayEntry(), displays->getDisplayEntry(1));
    EXPECT_EQ(displays->getDisplayRenderNode(), skinAt(1));
    EXPECT_EQ(displays->getDisplayRenderNodeType(), DISPLAY_SPRITE);

    // The same index only takes the force flag.
    displays->changeDisplayWithIndex(1, true);
    EXPECT_TRUE(displays->isForceChangeDisplay());
    EXPECT_EQ(displays->getDisplayRenderNode(), skinAt(1));

    displays->changeDisplayWithName("body.png", false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_FALSE(displays->isForceChangeDisplay());
    EXPECT_EQ(displays->getDisplayRenderNode(), skinAt(0));
    displays->changeDisplayWithName("nothing.png", true);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_FALSE(displays->isForceChangeDisplay());

    // An entry whose sprite frame is missing has no node: showing it shows nothing.
    displays->changeDisplayWithIndex(2, false);
    EXPECT_EQ(displays->getCurrentDisplayEntry(), displays->getDisplayEntry(2));
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), DISPLAY_UNSET);
    // -1 without a shown node leaves the entry current.
    displays->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(displays->getCurrentDisplayEntry(), displays->getDisplayEntry(2));

    displays->changeDisplayWithIndex(0, false);
    displays->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(displays->getCurrentDisplayEntry(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(displays->getDisplayRenderNodeType(), DISPLAY_UNSET);

    // Indexes past the list (they come from data files and scripts) are ignored.
    displays->changeDisplayWithIndex(3, false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    displays->removeDisplay(3);
    displays->removeDisplay(-2);
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(displays->getDisplayEntry(3), nullptr);
}

TEST_F(DisplayManagerTest, SpriteDisplayNamesPickTheFrameAndTheTextureData) {
    struct Case {
        std::string displayName;
        std::string frame;    // registered, and expected as the skin's display name
        std::string texture;  // the texture data fitted to the skin
    };
    const std::vector<Case> cases = {
        {"hero/arm.png", "hero/arm.png", "hero/arm"},
        {"leg", "leg.png", "leg"},
        {"shield.v2.png", "shield.v2.png", "shield.v2"},
    };
    for (const Case& c : cases) {
        addFrame(c.frame, kBlue);
        addTextureData(c.texture, 0.25f, 0.75f);
        // A frame under the name as given, which must not be the one chosen.
        if (c.frame != c.displayName) addFrame(c.displayName, kRed);
    }
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.displayName);
    names.push_back("");
    displays->rebuildDisplays(boneShowing(names));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        Skin* skin = skinAt(static_cast<int>(i));
        ASSERT_NE(skin, nullptr) << cases[i].displayName;
        EXPECT_EQ(skin->getDisplayName(), cases[i].frame);
        EXPECT_EQ(skin->getAnchorPoint(), bolt::Vec2(0.25f, 0.75f)) << cases[i].displayName;
        EXPECT_EQ(displays->getDisplayEntry(static_cast<int>(i))->getColliderDetector(), nullptr);
    }
    // No name: an empty skin.
    Skin* empty = skinAt(static_cast<int>(cases.size()));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getDisplayName(), "");
}

TEST_F(DisplayManagerTest, ContoursGiveADetectorThatIsActiveWhileItsEntryIsShown) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    addTextureData("body", 0.5f, 0.5f, {{bolt::Vec2(0, 0), bolt::Vec2(4, 0), bolt::Vec2(4, 4), bolt::Vec2(0, 4)},
                                        {bolt::Vec2(0, 0), bolt::Vec2(2, 0), bolt::Vec2(1, 2)}});
    displays->rebuildDisplays(boneShowing({"body.png", "arm.png"}));
    ColliderDetector* detector = displays->getDisplayEntry(0)->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->getBodies().size(), 2);
    EXPECT_EQ(detector->getBodies().at(0)->getTransformedVertices().size(), 4u);
    EXPECT_EQ(detector->getBodies().at(1)->getTransformedVertices().size(), 3u);

    EXPECT_FALSE(detector->getActive());
    displays->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(detector->getActive());
    displays->changeDisplayWithIndex(1, false);
    EXPECT_FALSE(detector->getActive());
    displays->changeDisplayWithIndex(0, false);
    displays->changeDisplayWithIndex(-1, false);
    EXPECT_FALSE(detector->getActive());
}

TEST_F(DisplayManagerTest, VisibilityOnlyTakesHoldOnceANodeIsShown) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    displays->rebuildDisplays(boneShowing({"body.png", "arm.png"}));

    displays->setVisible(false);
    EXPECT_TRUE(displays->isVisible());
    displays->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(skinAt(0)->isVisible());

    displays->setVisible(false);
    EXPECT_FALSE(skinAt(0)->isVisible());
    // The next node shown takes the flag.
    displays->changeDisplayWithIndex(1, false);
    EXPECT_FALSE(skinAt(1)->isVisible());
}

TEST_F(DisplayManagerTest, ContainPointAsksTheSkinsChildTaggedZero) {
    addFrame("body.png", kRed);
    displays->rebuildDisplays(boneShowing({"body.png"}));
    displays->changeDisplayWithIndex(0, false);
    Skin* skin = skinAt(0);
    BaseData placement;
    placement.x = 100;
    placement.y = 100;
    skin->setSkinTransform(placement);

    // The skin covers (96, 96) - (104, 104), but without a child tagged 0 nothing is hit.
    EXPECT_FALSE(displays->containPoint(100, 100));

    // A child of 8 x 8 centred on the skin's origin: (92, 92) - (100, 100), edges included.
    bolt::Sprite* hitArea = bolt::Sprite::createWithSpriteFrameName("body.png");
    ASSERT_NE(hitArea, nullptr);
    skin->addChild(hitArea, 0, 0);
    struct Case {
        float x, y;
        bool inside;
    };
    for (const Case& c : {Case{95, 95, true}, Case{92, 100, true}, Case{103, 103, false}, Case{91, 95, false}}) {
        EXPECT_EQ(displays->containPoint(bolt::Vec2(c.x, c.y)), c.inside) << c.x << ", " << c.y;
    }

    displays->setVisible(false);
    EXPECT_FALSE(displays->containPoint(95, 95));
    displays->setVisible(true);
    displays->changeDisplayWithIndex(-1, false);
    EXPECT_FALSE(displays->containPoint(95, 95));
}

TEST_F(DisplayManagerTest, AddedSkinTakesThePlacementOfTheNearestSpriteEntry) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    SpriteDisplayData* placed = spriteData("body.png");
    placed->skinTransform.x = 5;
    placed->skinTransform.y = 6;
    placed->skinTransform.scaleX = 2;
    BoneData* bone = BoneData::create();
    bone->addDisplayData(placed);
    displays->rebuildDisplays(bone);

    // Into entry 0, whose data is a sprite's.
    Skin* replacing = Skin::createWithSpriteFrameName("arm.png");
    displays->addDisplay(replacing, 0);
    EXPECT_EQ(displays->getDisplayEntry(0)->getDisplay(), replacing);
    EXPECT_FLOAT_EQ(replacing->getSkinTransform().x, 5);
    EXPECT_FLOAT_EQ(replacing->getSkinTransform().scaleX, 2);
    auto* data = dynamic_cast<SpriteDisplayData*>(displays->getDisplayEntry(0)->getDisplayData());
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, placed);
    EXPECT_FLOAT_EQ(data->skinTransform.y, 6);
    EXPECT_EQ(data->displayName, "arm.png");

    // Appended: from the entry before it.
    Skin* appended = Skin::createWithSpriteFrameName("body.png");
    displays->addDisplay(appended, 9);
    ASSERT_EQ(displays->getDecorativeDisplayList().size(), 2);
    EXPECT_FLOAT_EQ(appended->getSkinTransform().y, 6);

    // No sprite entry at all: the defaults.
    DisplayManager* plain = DisplayManager::create(nullptr);
    plain->addDisplay(bolt::Node::create(), 0);
    Skin* alone = Skin::createWithSpriteFrameName("body.png");
    alone->setSkinTransform(placed->skinTransform);  // what addDisplay must replace
    plain->addDisplay(alone, 1);
    EXPECT_FLOAT_EQ(alone->getSkinTransform().x, 0);
    EXPECT_FLOAT_EQ(alone->getSkinTransform().scaleX, 1);
    EXPECT_EQ(plain->getDisplayEntry(0)->getDisplayData()->displayType, DISPLAY_UNSET);
}

TEST_F(DisplayManagerTest, ReplacingOrRemovingTheShownEntry) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    displays->rebuildDisplays(boneShowing({"body.png", "arm.png"}));
    displays->changeDisplayWithIndex(0, false);
    Skin* before = skinAt(0);

    // New data for the shown entry is shown at once.
    displays->addDisplay(spriteData("arm.png"), 0);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_NE(skinAt(0), before);
    EXPECT_EQ(displays->getDisplayRenderNode(), skinAt(0));
    EXPECT_EQ(skinAt(0)->getDisplayName(), "arm.png");

    displays->removeDisplay(0);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(displays->getCurrentDisplayEntry(), nullptr);
    ASSERT_EQ(displays->getDecorativeDisplayList().size(), 1);
    EXPECT_EQ(skinAt(0)->getDisplayName(), "arm.png");
}

// The bone keeps its own copy of the shown node for drawing: whatever changes the display, the
// copy follows its own manager, and a second manager made for the same bone does not touch it.
TEST_F(DisplayManagerTest, TheBonesShownNodeFollowsItsOwnManager) {
    addFrame("body.png", kRed);
    addFrame("arm.png", kGreen);
    Bone* bone = Bone::create("bone");
    ASSERT_NE(bone, nullptr);
    DisplayManager* own = bone->getDisplayManager();
    auto sameAsManager = [&](const char* step) {
        EXPECT_EQ(bone->getDisplayRenderNode(), own->getDisplayRenderNode()) << step;
        EXPECT_EQ(bone->getDisplayRenderNodeType(), own->getDisplayRenderNodeType()) << step;
    };
    bone->setBoneData(boneShowing({"body.png", "arm.png", "lost.png"}));
    sameAsManager("built");

    DisplayManager* other = DisplayManager::create(bone);
    other->rebuildDisplays(boneShowing({"arm.png"}));
    other->changeDisplayWithIndex(0, false);
    ASSERT_NE(other->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);

    const struct {
        const char* step;
        std::function<void()> change;
        bool shows;
    } steps[] = {
        {"index 1", [&] { bone->changeDisplayWithIndex(1, false); }, true},
        {"by name", [&] { bone->changeDisplayWithName("body.png", false); }, true},
        {"missing frame", [&] { bone->changeDisplayWithIndex(2, false); }, false},
        {"index 0 again", [&] { bone->changeDisplayWithIndex(0, false); }, true},
        {"hidden", [&] { bone->changeDisplayWithIndex(-1, false); }, false},
        {"shown again", [&] { bone->changeDisplayWithIndex(1, false); }, true},
        {"shown one removed", [&] { bone->removeDisplay(1); }, false},
        {"node added and shown", [&] {
             bone->addDisplay(bolt::Sprite::create(), 0);
             bone->changeDisplayWithIndex(0, true);
         }, true},
        {"rebuilt", [&] { own->rebuildDisplays(boneShowing({"arm.png"})); }, false},
    };
    for (const auto& step : steps) {
        step.change();
        sameAsManager(step.step);
        EXPECT_EQ(bone->getDisplayRenderNode() != nullptr, step.shows) << step.step;
    }
}

// Managers kept past the moment everything else let go of their bone: one made for the bone from
// outside (as a script makes one) keeps the bone alive and goes on working with it; the bone's own
// manager, kept while the bone goes, finds no bone and still works.
TEST_F(DisplayManagerTest, ManagersKeptPastTheirBoneNeverReachAFreedOne) {
    addFrame("arm.png", kGreen);
    Bone* bone = Bone::create("bone");
    ASSERT_NE(bone, nullptr);
    DisplayManager* other = DisplayManager::create(bone);
    DisplayManager* own = bone->getDisplayManager();
    ASSERT_NE(other, nullptr);
    other->retain();
    own->retain();
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    ASSERT_EQ(other->getBone(), bone);
    EXPECT_EQ(bone->getName(), "bone");
    other->rebuildDisplays(boneShowing({"arm.png"}));
    // Showing a node gives it the bone's colour and opacity.
    other->changeDisplayWithIndex(0, false);
    EXPECT_NE(other->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(own->getBone(), bone);

    other->release();
    EXPECT_EQ(own->getBone(), nullptr);
    own->rebuildDisplays(boneShowing({"arm.png"}));
    own->changeDisplayWithIndex(0, false);
    ASSERT_NE(own->getDisplayRenderNode(), nullptr);
    auto* skin = dynamic_cast<Skin*>(own->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getBone(), nullptr);
    own->release();
}

// The armature never makes the shown node a child; a script may. Hiding the node takes it out of
// that parent with its handlers, as any removal does. A dying bone runs none of them: the node is
// let go of, and stays where the script put it, or goes with the bone when the script made it the
// bone's own child (a child that only its actions would keep all the same).
TEST_F(DisplayManagerTest, ADyingBoneRunsNoneOfItsShownNodesHandlers) {
    auto* engine = new bolt::fake_engine::FakeScriptEngine();
    bolt::ScriptEngineRegistry::getInstance()->setEngine(engine);
    bolt::Node* holder = bolt::Node::create();
    holder->retain();
    std::vector<void*> cleaned;
    engine->onEvent = [&](const bolt::fake_engine::FakeScriptEngine::Received& event) {
        if (event.kind == bolt::kScriptEventNode && event.action == bolt::kScriptNodeCleanup)
            cleaned.push_back(event.object);
    };
    for (const bool inBone : {false, true}) {
        SCOPED_TRACE(inBone ? "the bone's child" : "another node's child");
        Bone* bone = Bone::create("bone");
        ASSERT_NE(bone, nullptr);
        bolt::Node* shown = bolt::Node::create();
        shown->retain();
        bone->addDisplay(shown, 0);
        bone->changeDisplayWithIndex(0, true);
        ASSERT_EQ(bone->getDisplayRenderNode(), shown);
        holder->addChild(shown);
        bone->changeDisplayWithIndex(-1, false);
        EXPECT_EQ(cleaned, (std::vector<void*>{shown}));
        EXPECT_EQ(shown->getParent(), nullptr);

        bone->changeDisplayWithIndex(0, true);
        (inBone ? static_cast<bolt::Node*>(bone) : holder)->addChild(shown);
        shown->runAction(bolt::ScaleTo::create(10.0f, 2.0f));
        cleaned.clear();
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_TRUE(cleaned.empty());
        EXPECT_EQ(shown->getParent(), inBone ? nullptr : holder);
        EXPECT_EQ(shown->getNumberOfRunningActions(), inBone ? 0 : 1);
        EXPECT_EQ(shown->getReferenceCount(), inBone ? 1u : 3u);  // ours, the holder's, its action's
        shown->removeFromParentAndCleanup(true);
        shown->release();
        cleaned.clear();
    }
    holder->release();
    engine->onEvent = nullptr;
    bolt::ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

}  // namespace display_manager_tests
}  // namespace studio
