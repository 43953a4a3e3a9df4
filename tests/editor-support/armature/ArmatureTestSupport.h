#pragma once

// What the armature data tests share: a bundle folder (the sprite-frame tests' fixture) with a
// fresh data manager per test, and a small character file: three bones with sprite displays, two
// movements with frame events, and a texture atlas.

#include <gtest/gtest.h>

#include <string>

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
