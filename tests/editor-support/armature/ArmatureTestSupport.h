#pragma once

// What the armature data tests share: a bundle folder (the sprite-frame tests' fixture) with a
// fresh data manager per test, and a small character file: three bones with sprite displays, two
// movements with frame events, and a texture atlas.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace armature_test {

// Version 1.5: plain "x", "y", "pX", "pY" keys. The arm's parent is the body, the hand's the arm.
inline std::string characterXml(const std::string& name = "hero") {
    return R"(<?xml version="1.0"?>
<skeleton name=")" + name + R"(" version="1.5">
  <armatures>
    <armature name=")" + name + R"(">
      <b name="body" z="0"><d name="body.png"/></b>
      <b name="arm" parent="body" z="2"><d name="arm.png"/><d name="sword" isArmature="1"/></b>
      <b name="hand" parent="arm" z="3"><d name="hand.png"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name=")" + name + R"(">
      <mov name="walk" dr="6" to="4" drTW="12" lp="1" twE="NaN">
        <b name="body" sc="1" dl="0">
          <f x="0" y="0" kX="0" kY="0" cX="1" cY="1" dr="2" dI="0" evt="step"/>
          <f x="0" y="10" kX="0" kY="30" cX="1" cY="1" dr="3" dI="0"/>
          <f x="4" y="0" kX="0" kY="0" cX="1" cY="1" dr="1" dI="0" evt="land" sd="thud"/>
        </b>
        <b name="arm" sc="1" dl="1.5">
          <f x="1" y="0" kX="0" kY="0" cX="1" cY="1" dr="6" dI="1" z="5" twE="2"/>
        </b>
      </mov>
      <mov name="attack" dr="3" lp="0">
        <b name="hand">
          <f x="2" y="0" dr="3" bd="8"><colorTransform aM="50" a="0" rM="100" r="0" gM="0" g="40"/></f>
        </b>
      </mov>
    </animation>
  </animations>
  <TextureAtlas name=")" + name + R"(" width="128" height="128">
    <SubTexture name="body" x="0" y="0" width="40" height="60" pX="10" pY="30">
      <con><con_vt x="0" y="0"/><con_vt x="40" y="5"/><con_vt x="20" y="60"/></con>
    </SubTexture>
  </TextureAtlas>
</skeleton>
)";
}

// The same character in the JSON form, as data version 0.2 (frames carry their lengths and
// tracks end on a closing frame, as in the XML form). Skews are radians and y is not negated; the
// texture pivot is stored as given. The sheet list names "parts.png", next to the file.
inline std::string characterJson(const std::string& name = "hero") {
    return R"({
  "content_scale": 1.0,
  "armature_data": [{
    "name": ")" + name + R"(", "version": 0.2,
    "bone_data": [
      {"name": "body", "z": 0, "display_data": [{"name": "body.png", "displayType": 0}]},
      {"name": "arm", "parent": "body", "z": 2, "display_data": [
        {"name": "arm.png", "displayType": 0, "skin_data": [{"x": 3, "y": 4, "cX": 2, "cY": 0.5, "kX": 0.1}]},
        {"name": "sword", "displayType": 1}]},
      {"name": "hand", "parent": "arm", "z": 3, "display_data": [{"name": "hand.png"}]}
    ]
  }],
  "animation_data": [{
    "name": ")" + name + R"(",
    "mov_data": [
      {"name": "walk", "dr": 6, "to": 4, "drTW": 12, "lp": true, "twE": 0, "mov_bone_data": [
        {"name": "body", "dl": 0, "frame_data": [
          {"x": 0, "y": 0, "dr": 2, "dI": 0, "evt": "step"},
          {"x": 0, "y": 10, "kY": 0.5236, "dr": 3, "dI": 0},
          {"x": 4, "y": 0, "dr": 1, "dI": 0, "evt": "land"}]},
        {"name": "arm", "dl": 1.5, "frame_data": [
          {"x": 1, "dr": 6, "dI": 1, "z": 5, "twE": -1, "twEP": [0.25, 0.1, 0.75, 0.9]}]}]},
      {"name": "attack", "dr": 3, "lp": false, "mov_bone_data": [
        {"name": "hand", "frame_data": [{"x": 2, "dr": 3, "bd_src": 770, "bd_dst": 1}]}]}
    ]
  }],
  "texture_data": [{
    "name": "body", "width": 40, "height": 60, "pX": 0.25, "pY": 0.5,
    "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 40, "y": 5}, {"x": 20, "y": 60}]}]
  }],
  "config_file_path": ["parts.png"]
}
)";
}

// What the character file gives in every form: its bones and displays, its movements, and the
// timing of the walk's body track: frames of 2, 3 and 1 frames start at 0, 2 and 5, and a closing
// copy of the last sits at 6.
inline void expectCharacterShape(ArmatureDataManager* manager, const std::string& name) {
    ArmatureData* armature = manager->getArmatureData(name);
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->bones.size(), 3);
    BoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_EQ(arm->zOrder, 2);
    ASSERT_EQ(arm->displays.size(), 2);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, DISPLAY_SPRITE);
    EXPECT_EQ(arm->getDisplayData(0)->displayName, "arm.png");
    EXPECT_EQ(arm->getDisplayData(1)->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(arm->getDisplayData(1)->displayName, "sword");
    EXPECT_TRUE(armature->getBoneData("body")->parentName.empty());

    AnimationData* animation = manager->getAnimationData(name);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "attack"}));
    MovementData* walk = animation->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->duration, 6);
    EXPECT_EQ(walk->durationTo, 4);
    EXPECT_EQ(walk->durationTween, 12);
    EXPECT_TRUE(walk->loop);
    ASSERT_NE(animation->getMovement("attack"), nullptr);
    EXPECT_FALSE(animation->getMovement("attack")->loop);

    MovementBoneData* body = walk->getMovementBoneData("body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->frames.size(), 4);
    const int starts[] = {0, 2, 5, 6};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(body->getFrameData(i)->frameIndex, starts[i]) << i;
    EXPECT_FLOAT_EQ(body->duration, 6.0f);
    EXPECT_EQ(body->getFrameData(0)->eventName, "step");
    EXPECT_FLOAT_EQ(body->getFrameData(3)->x, 4.0f);
    ASSERT_NE(walk->getMovementBoneData("arm"), nullptr);
    EXPECT_EQ(walk->getMovementBoneData("arm")->getFrameData(0)->displayIndex, 1);
    EXPECT_EQ(walk->getMovementBoneData("arm")->getFrameData(0)->zOrder, 5);
}

// Armature records built in code, for the runtime tests: one key frame, one bone track, one
// movement, each autoreleased (the data manager or the caller retains what it keeps).
struct KeyFrame {
    KeyFrame(int frameIndex = 0, float x = 0.0f, float y = 0.0f, int displayIndex = 0, std::string eventName = "",
             int easingType = 0, bool tweened = true)
        : frameIndex(frameIndex), x(x), y(y), displayIndex(displayIndex), eventName(std::move(eventName)),
          easingType(easingType), tweened(tweened) {}

    int frameIndex = 0;
    float x = 0.0f;
    float y = 0.0f;
    int displayIndex = 0;
    std::string eventName;
    int easingType = 0;
    bool tweened = true;
    int zOrder = 0;
    std::string movementName;
};

inline FrameData* makeFrame(const KeyFrame& key) {
    FrameData* frame = FrameData::create();
    frame->frameIndex = key.frameIndex;
    frame->x = key.x;
    frame->y = key.y;
    frame->displayIndex = key.displayIndex;
    frame->eventName = key.eventName;
    frame->easingType = key.easingType;
    frame->tweened = key.tweened;
    frame->zOrder = key.zOrder;
    frame->movementName = key.movementName;
    return frame;
}

inline MovementBoneData* makeTrack(const std::string& bone, const std::vector<KeyFrame>& keys, float delay = 0.0f) {
    MovementBoneData* track = MovementBoneData::create();
    track->name = bone;
    track->delay = delay;
    for (const KeyFrame& key : keys) track->addFrameData(makeFrame(key));
    return track;
}

struct MovementShape {
    MovementShape(std::string name, int duration, int durationTo, int durationTween, bool loop, float scale = 1.0f)
        : name(std::move(name)), duration(duration), durationTo(durationTo), durationTween(durationTween), loop(loop),
          scale(scale) {}

    std::string name;
    int duration = 30;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = false;
    float scale = 1.0f;
    int easingType = 0;
};

inline MovementData* makeMovement(const MovementShape& shape, const std::vector<MovementBoneData*>& tracks) {
    MovementData* movement = MovementData::create();
    movement->name = shape.name;
    movement->duration = shape.duration;
    movement->durationTo = shape.durationTo;
    movement->durationTween = shape.durationTween;
    movement->loop = shape.loop;
    movement->scale = shape.scale;
    movement->easingType = shape.easingType;
    for (MovementBoneData* track : tracks) movement->addMovementBoneData(track);
    return movement;
}

// A bone definition with one sprite display named after the bone.
inline BoneData* makeBoneData(const std::string& name, const std::string& parent, float x = 0.0f, float y = 0.0f) {
    BoneData* bone = BoneData::create();
    bone->name = name;
    bone->parentName = parent;
    bone->x = x;
    bone->y = y;
    SpriteDisplayData* display = SpriteDisplayData::create();
    display->displayName = name + ".png";
    bone->addDisplayData(display);
    return bone;
}

// Registers an armature of the given bones (name, parent) and movements under `name`.
inline void registerArmature(ArmatureDataManager* manager, const std::string& name,
                             const std::vector<BoneData*>& bones, const std::vector<MovementData*>& movements,
                             float dataVersion = 0.2f) {
    ArmatureData* armature = ArmatureData::create();
    armature->name = name;
    armature->dataVersion = dataVersion;
    for (BoneData* bone : bones) armature->addBoneData(bone);
    AnimationData* animation = AnimationData::create();
    animation->name = name;
    for (MovementData* movement : movements) animation->addMovement(movement);
    manager->addArmatureData(name, armature);
    manager->addAnimationData(name, animation);
}

class ArmatureFilesTest : public bolt::sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        ArmatureDataManager::destroyInstance();
        manager = ArmatureDataManager::getInstance();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        ArmatureDataManager::destroyInstance();
        FrameFilesTest::TearDown();
    }

    ArmatureDataManager* manager = nullptr;
};

}  // namespace armature_test
}  // namespace studio
