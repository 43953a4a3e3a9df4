#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "tests/editor-support/armature/display/DisplayTestSupport.h"
#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

// An armature keeps its bones' per-frame values in a table of its own and brings the bones'
// records up to date when they are read. These tests hold that path to the record-based one, bit
// for bit, and check that a record handed out is current and that what is written into it counts.

namespace studio {
namespace bone_pose_table_test {

using armature_test::KeyFrame;
using armature_test::kFrame;
using armature_test::makeBoneData;
using armature_test::makeMovement;
using armature_test::makeTrack;

const std::vector<std::string> kBoneNames = {"hip", "spine", "arm", "leg", "tail", "tip"};

uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every field of the two records, bit for bit.
void expectSameRecord(const BaseData& a, const BaseData& b, const std::string& what) {
    SCOPED_TRACE(what);
    const float floatsA[] = {a.x, a.y, a.skewX, a.skewY, a.scaleX, a.scaleY, a.tweenRotation};
    const float floatsB[] = {b.x, b.y, b.skewX, b.skewY, b.scaleX, b.scaleY, b.tweenRotation};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bitsOf(floatsA[i]), bitsOf(floatsB[i])) << "field " << i;
    EXPECT_EQ(a.zOrder, b.zOrder);
    EXPECT_EQ(a.hasColor, b.hasColor);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, b.green);
    EXPECT_EQ(a.blue, b.blue);
}

void expectSameMatrix(const bolt::Mat4& a, const bolt::Mat4& b, const std::string& what) {
    EXPECT_EQ(std::memcmp(a.m, b.m, sizeof a.m), 0) << what;
}

class BonePoseTableTest : public display_test::DisplayTest {
protected:
    // Bones with rest values (data version 0.3 adds them), a tree three deep, and tracks that
    // turn, shear and scale, tint, change z order, hold a key frame without tweening and jump
    // (the no-tween easing); "tail" and its child "tip" have no track.
    void SetUp() override {
        DisplayTest::SetUp();
        if (HasFatalFailure()) return;
        // Every bone shows a skin, placed from the bone when drawn or read.
        for (const std::string& name : kBoneNames) addFrame(name + ".png", bolt::renderer_test::kRed, 8, 6);
        BoneData* hip = makeBoneData("hip", "", 3, 4);
        hip->skewX = 0.2f;
        hip->skewY = -0.2f;
        BoneData* spine = makeBoneData("spine", "hip", 0, 12);
        spine->scaleX = 1.1f;
        BoneData* arm = makeBoneData("arm", "spine", 6, 0);
        arm->skewX = 0.3f;
        arm->skewY = 0.1f;
        BoneData* leg = makeBoneData("leg", "hip", -4, -9);
        BoneData* tail = makeBoneData("tail", "", -10, 0);
        BoneData* tip = makeBoneData("tip", "tail", 5, 0);

        auto run = makeMovement({"run", 30, 0, 30, true},
                                {makeTrack("hip", {{0, 0, 0, 0, "step"}, {10, 20, 5}, {20, -5, 2}}),
                                 makeTrack("spine", {{0, 1, 0}, {15, 4, 3}}),
                                 makeTrack("arm", {{0, 0, 0}, {8, 2, 2}, {16, 6, 1}, {24, 0, 0}}),
                                 makeTrack("leg", {{0, 0, 0}, {10, 3, -3}, {20, 1, 1}})});
        MovementBoneData* hipTrack = run->getMovementBoneData("hip");
        hipTrack->getFrameData(1)->skewX = 0.5f;
        hipTrack->getFrameData(1)->skewY = -0.5f;
        hipTrack->getFrameData(2)->skewX = 0.3f;
        hipTrack->getFrameData(2)->skewY = 0.7f;
        hipTrack->getFrameData(2)->scaleX = 1.5f;
        hipTrack->getFrameData(1)->easingType = 1;
        MovementBoneData* spineTrack = run->getMovementBoneData("spine");
        for (int i = 0; i < 2; ++i) {
            FrameData* frame = spineTrack->getFrameData(i);
            frame->hasColor = true;
            frame->alpha = i == 0 ? 255 : 90;
            frame->red = i == 0 ? 200 : 20;
        }
        spineTrack->getFrameData(1)->tweenRotation = 1.0f;
        MovementBoneData* armTrack = run->getMovementBoneData("arm");
        armTrack->getFrameData(1)->tweened = false;
        armTrack->getFrameData(1)->zOrder = 3;
        armTrack->getFrameData(2)->zOrder = -2;
        // A key frame that neither tweens nor is tweened to: its values are copied once, then held.
        FrameData* held = run->getMovementBoneData("leg")->getFrameData(1);
        held->easingType = FrameData::kNoTween;
        held->tweened = false;

        auto jump = makeMovement({"jump", 20, 5, 20, true},
                                 {makeTrack("hip", {{0, 0, 10}, {10, 0, 30}}), makeTrack("leg", {{0, 2, 2}}),
                                  makeTrack("arm", {{0, -3, 0}, {10, 3, 0}}, 0.25f)});
        armature_test::registerArmature(manager, "twin", {hip, spine, arm, leg, tail, tip}, {run, jump}, 0.5f);
    }

    Armature* makeTwin(std::vector<std::string>* frameEvents) {
        Armature* armature = Armature::create("twin");
        if (!armature) return nullptr;
        armature->getAnimation()->setFrameEventCallFunc(
            [frameEvents](Bone* bone, const std::string& name, int keyFrame, int current) {
                frameEvents->push_back(bone->getName() + ":" + name + ":" + std::to_string(keyFrame) + ":" +
                                       std::to_string(current));
            });
        // The bone nodes' own properties count too.
        armature->getBone("spine")->setRotation(15);
        armature->getBone("leg")->setPosition(2, -1);
        armature->getBone("arm")->setScale(1.25f);
        armature->getAnimation()->play("run");
        return armature;
    }

    static void step(Armature* armature, int frames) {
        for (int i = 0; i < frames; ++i) armature->update(kFrame);
    }
};

TEST_F(BonePoseTableTest, TableUpdateMatchesRecordUpdateBitForBit) {
    std::vector<std::string> tableEvents;
    std::vector<std::string> recordEvents;
    Armature* table = makeTwin(&tableEvents);
    Armature* records = makeTwin(&recordEvents);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(records, nullptr);
    // A record handed out keeps this one on the record-based update.
    records->getBone("tail")->getWorldInfo();

    int skinsCompared = 0;
    for (int frame = 0; frame < 80; ++frame) {
        SCOPED_TRACE(frame);
        for (Armature* armature : {table, records}) {
            if (frame == 25) armature->getAnimation()->play("jump", 5);
            // Bone nodes moved, turned and scaled while the movement plays.
            if (frame == 30) armature->getBone("leg")->setPosition(5, 1);
            if (frame == 33) {
                armature->getBone("spine")->setRotationSkewX(30);
                armature->getBone("arm")->setScaleY(0.5f);
            }
            if (frame == 40) armature->getBone("leg")->update(0.0f);  // a bone updated on its own
            if (frame == 45) armature->changeBoneParent(armature->getBone("arm"), "hip");
            if (frame == 55) armature->getAnimation()->play("run", 4);
            if (frame == 60) {
                armature->getBone("tail")->setSkewX(0.25f);
                armature->getBone("tail")->setTransformDirty(true);
            }
            // Scaled while the movement is paused: the same skews, another scale.
            if (frame == 64) armature->getAnimation()->pause();
            if (frame == 66) {
                armature->getBone("leg")->setScaleX(2.0f);
                armature->getBone("leg")->setTransformDirty(true);
            }
            if (frame == 68) armature->getAnimation()->resume();
            armature->update(kFrame);
        }
        for (const std::string& name : kBoneNames) {
            Bone* a = table->getBone(name);
            Bone* b = records->getBone(name);
            expectSameMatrix(a->getNodeToArmatureTransform(), b->getNodeToArmatureTransform(), name);
            EXPECT_EQ(a->isTransformDirty(), b->isTransformDirty()) << name;
            EXPECT_EQ(a->getLocalZOrder(), b->getLocalZOrder()) << name;
            // Every other frame the skins are read (the other frames they are placed later, from
            // a newer pose).
            ASSERT_EQ(a->getShownSkin() == nullptr, b->getShownSkin() == nullptr) << name;
            if (frame % 2 == 0 && a->getShownSkin()) {
                ++skinsCompared;
                expectSameMatrix(a->getShownSkin()->getNodeToParentTransform(),
                                 b->getShownSkin()->getNodeToParentTransform(), name + " skin");
            }
        }
        EXPECT_EQ(tableEvents, recordEvents);
    }
    // The comparison above is between the two ways only while this one still used its table.
    for (const std::string& name : kBoneNames) {
        EXPECT_TRUE(table->getBone(name)->isPosed()) << name;
        EXPECT_FALSE(records->getBone(name)->isPosed()) << name;
    }
    EXPECT_FALSE(tableEvents.empty());
    EXPECT_GT(skinsCompared, 80);

    for (const std::string& name : kBoneNames) {
        expectSameRecord(*table->getBone(name)->getTweenData(), *records->getBone(name)->getTweenData(),
                         name + " tween data");
        expectSameRecord(*table->getBone(name)->getWorldInfo(), *records->getBone(name)->getWorldInfo(),
                         name + " world info");
    }
    EXPECT_FALSE(table->getBone("hip")->isPosed());
}

TEST_F(BonePoseTableTest, HandedOutRecordsStayCurrentAndWritesCount) {
    std::vector<std::string> events;
    Armature* armature = makeTwin(&events);
    ASSERT_NE(armature, nullptr);
    step(armature, 3);
    Bone* hip = armature->getBone("hip");
    Bone* tail = armature->getBone("tail");
    ASSERT_TRUE(tail->isPosed());

    // Handed out, the records show the values the table held.
    const bolt::Mat4 hipPlace = hip->getNodeToArmatureTransform();
    BaseData* hipWorld = hip->getWorldInfo();
    EXPECT_EQ(bitsOf(hipWorld->x), bitsOf(hipPlace.m[12]));
    EXPECT_EQ(bitsOf(hipWorld->y), bitsOf(hipPlace.m[13]));
    EXPECT_FALSE(tail->isPosed());

    // And they keep up with the updates after.
    const float before = hipWorld->x;
    step(armature, 4);
    EXPECT_NE(hipWorld->x, before);
    EXPECT_EQ(bitsOf(hipWorld->x), bitsOf(hip->getNodeToArmatureTransform().m[12]));

    // Written by the caller, the tail's tween data moves the tail and its child (no track writes it).
    FrameData* tailData = tail->getTweenData();
    tailData->x = 40;
    tailData->y = 2;
    tail->setTransformDirty(true);
    armature->update(kFrame);
    EXPECT_FLOAT_EQ(tail->getWorldInfo()->x, 40 - 10);
    EXPECT_FLOAT_EQ(tail->getWorldInfo()->y, 2);
    EXPECT_FLOAT_EQ(armature->getBone("tip")->getWorldInfo()->x, 40 - 10 + 5);
}

// Past a track's last key frame the bone holds it; what a caller changes on the bone meanwhile is
// set back by the key frame on the next update, as is an edit of the key frame itself.
TEST_F(BonePoseTableTest, HeldLastKeyFrameStillSetsWhatWasChanged) {
    std::vector<std::string> events;
    Armature* armature = makeTwin(&events);
    ASSERT_NE(armature, nullptr);
    Bone* hip = armature->getBone("hip");
    // Hip's last key frame is at 20 of a 30 frame loop.
    step(armature, 22);
    const bolt::Mat4 held = hip->getNodeToArmatureTransform();
    const int heldZOrder = hip->getLocalZOrder();
    const bolt::BlendFunc heldBlend = hip->getBlendFunc();
    ASSERT_EQ(hip->getDisplayManager()->getCurrentDisplayIndex(), 0);
    armature->update(kFrame);
    expectSameMatrix(hip->getNodeToArmatureTransform(), held, "held pose");

    hip->changeDisplayWithIndex(-1, false);
    hip->setLocalZOrder(heldZOrder + 7);
    hip->setBlendFunc(bolt::BlendFunc::ADDITIVE);
    ASSERT_EQ(hip->getShownSkin(), nullptr);
    armature->update(kFrame);
    EXPECT_EQ(hip->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_NE(hip->getShownSkin(), nullptr);
    EXPECT_EQ(hip->getLocalZOrder(), heldZOrder);
    EXPECT_TRUE(hip->getBlendFunc() == heldBlend);

    // A display shown by force stays.
    hip->changeDisplayWithIndex(-1, true);
    armature->update(kFrame);
    EXPECT_EQ(hip->getDisplayManager()->getCurrentDisplayIndex(), -1);
    hip->changeDisplayWithIndex(0, false);

    FrameData* last = armature->getAnimation()->getAnimationData()->getMovement("run")->getMovementBoneData("hip")->getFrameData(2);
    last->x += 8;
    armature->update(kFrame);
    EXPECT_FLOAT_EQ(hip->getNodeToArmatureTransform().m[12], held.m[12] + 8);
    EXPECT_TRUE(hip->isPosed());
}

TEST_F(BonePoseTableTest, BoneWhoseRecordWasHandedOutBeforeJoiningKeepsItsRecords) {
    std::vector<std::string> events;
    Armature* armature = makeTwin(&events);
    ASSERT_NE(armature, nullptr);
    Bone* extra = Bone::create("extra");
    FrameData* data = extra->getTweenData();
    armature->addBone(extra, "tail");
    step(armature, 2);
    EXPECT_FALSE(extra->isPosed());
    EXPECT_FALSE(armature->getBone("hip")->isPosed());

    data->x = 7;
    extra->setTransformDirty(true);
    armature->update(kFrame);
    EXPECT_FLOAT_EQ(extra->getNodeToArmatureTransform().m[12], 7 - 10);
}

// The bone keeps the detector of the entry it shows; one given to that entry later is placed all
// the same.
TEST_F(BonePoseTableTest, DetectorGivenToTheShownEntryLaterIsPlaced) {
    std::vector<std::string> events;
    Armature* armature = makeTwin(&events);
    ASSERT_NE(armature, nullptr);
    step(armature, 2);
    Bone* hip = armature->getBone("hip");
    DecorativeDisplay* entry = hip->getDisplayEntryShown();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(hip->getShownColliderDetector(), nullptr);

    ColliderDetector* detector = ColliderDetector::create(hip);
    ASSERT_NE(detector, nullptr);
    bolt::Vector<ContourData*> contours;
    ContourData* contour = ContourData::create();
    for (const bolt::Vec2& vertex : {bolt::Vec2(0, 0), bolt::Vec2(1, 0), bolt::Vec2(0, 1)}) contour->addVertex(vertex);
    contours.pushBack(contour);
    detector->addContours(contours);
    detector->setActive(true);
    entry->setColliderDetector(detector);
    EXPECT_EQ(hip->getShownColliderDetector(), detector);

    step(armature, 1);
    ASSERT_EQ(detector->getBodies().size(), 1);
    const std::vector<bolt::Vec2>& placed = detector->getBodies().at(0)->getTransformedVertices();
    ASSERT_EQ(placed.size(), 3u);
    // The hip sits away from the armature's origin (rest values (3, 4), moving right).
    EXPECT_GT(placed[0].x, 3.0f);
    EXPECT_NE(placed[0], placed[1]);
}

}  // namespace bone_pose_table_test
}  // namespace studio
