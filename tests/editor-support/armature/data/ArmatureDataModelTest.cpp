/*
 * Checks the value rules of the armature data records without any rendering or files. Transform
 * records are subtracted to give the difference between two poses, frames and displays are copied
 * across types, and containers are filled and then looked up by name or index. Several tests reuse
 * one result or target object through successive calls, so the values left by an earlier call are
 * part of the next check and the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"

namespace studio {
namespace armature_data_model_test {

// One degree in radians, since the skews below are held in radians.
constexpr float kDegree = 0.017453292f;

TEST(ArmatureBaseData, SubtractColourFollowsEitherRecordAndZeroesWithoutIt) {
    BaseData from, to, result;
    EXPECT_EQ(result.getColor(), bolt::Color4B(255, 255, 255, 255));
    // The difference is to minus from: x gives 4 - 1 = 3, scaleY gives 3 - 1 = 2, and scaleX, left
    // at its default in both, gives 0. The values preset on result show which fields subtract
    // leaves alone: zOrder and tweenRotation.
    from.x = 1;
    to.x = 4;
    to.scaleY = 3;
    result.zOrder = 7;
    result.tweenRotation = 2;
    result.hasColor = true;
    result.subtract(&from, &to, false);
    EXPECT_FLOAT_EQ(result.x, 3.0f);
    EXPECT_FLOAT_EQ(result.scaleX, 0.0f);
    EXPECT_FLOAT_EQ(result.scaleY, 2.0f);
    EXPECT_EQ(result.zOrder, 7);
    EXPECT_FLOAT_EQ(result.tweenRotation, 2.0f);
    // The result's own colour flag counts too: both channels are 255, so the difference is 0.
    EXPECT_TRUE(result.hasColor);

    // Neither record has colour: the channels are zeroed even though the result had colour before.
    result.hasColor = false;
    // A leftover value, so that the 0 expected below can come only from subtract writing the
    // channel.
    result.alpha = 9;
    result.subtract(&from, &to, false);
    EXPECT_FALSE(result.hasColor);
    EXPECT_EQ(result.alpha, 0);
    EXPECT_EQ(result.red, 0);

    // Colour on one record is enough to subtract the channels. They are signed differences, not
    // clamped colours: 55 - 100 = -45.
    to.hasColor = true;
    to.red = 55;
    from.red = 100;
    result.subtract(&from, &to, false);
    EXPECT_TRUE(result.hasColor);
    EXPECT_EQ(result.red, -45);
    EXPECT_EQ(result.alpha, 0);
}

TEST(ArmatureBaseData, SubtractTakesTheShortWayRoundThenAddsWholeTurns) {
    BaseData from, to, result;
    // The two angles lie 20 degrees apart across the half turn. Plain subtraction gives -170 - 170
    // = -340; with the last argument true, a whole turn is added to give 20. skewY runs the
    // opposite way and gives -20.
    from.skewX = 170 * kDegree;
    to.skewX = -170 * kDegree;
    from.skewY = -170 * kDegree;
    to.skewY = 170 * kDegree;
    result.subtract(&from, &to, false);
    EXPECT_NEAR(result.skewX, -340 * kDegree, 1e-5);
    result.subtract(&from, &to, true);
    EXPECT_NEAR(result.skewX, 20 * kDegree, 1e-5);
    EXPECT_NEAR(result.skewY, -20 * kDegree, 1e-5);

    // The whole turn read from the target record extends each skew in the direction it already
    // goes, so the positive one gains 2 pi and the negative one loses 2 pi.
    to.tweenRotation = 1;
    result.subtract(&from, &to, true);
    EXPECT_NEAR(result.skewX, 20 * kDegree + 2 * M_PI, 1e-5);
    EXPECT_NEAR(result.skewY, -20 * kDegree - 2 * M_PI, 1e-5);
}

TEST(ArmatureFrameData, CopyTakesEasingAsItsOwnArrayAndKeepsIndexAndNames) {
    FrameData source, copy;
    const float params[] = {0.1f, 0.2f, 0.3f};
    source.setEasingParams(params, 3);
    source.x = 5;
    source.duration = 4;
    source.displayIndex = 2;
    source.easingType = -1;
    source.tweened = false;
    source.blendFunc = bolt::BlendFunc::ADDITIVE;
    source.frameIndex = 12;
    source.eventName = "hit";
    // Preset to differ from the source, so that an overwrite of either would show.
    copy.frameIndex = 3;
    copy.eventName = "own";
    copy.copy(&source);

    EXPECT_FLOAT_EQ(copy.x, 5.0f);
    EXPECT_EQ(copy.duration, 4);
    EXPECT_EQ(copy.displayIndex, 2);
    EXPECT_EQ(copy.easingType, -1);
    EXPECT_FALSE(copy.tweened);
    EXPECT_EQ(copy.blendFunc, bolt::BlendFunc::ADDITIVE);
    EXPECT_EQ(copy.frameIndex, 3);
    EXPECT_EQ(copy.eventName, "own");
    ASSERT_EQ(copy.easingParamCount, 3);
    // A shared array would let an edit to one frame's easing change the other's.
    ASSERT_NE(copy.easingParams.get(), source.easingParams.get());
    copy.easingParams[1] = 9.0f;
    EXPECT_FLOAT_EQ(source.easingParams[1], 0.2f);

    // From a plain BaseData only the base fields come over; from a frame without easing the
    // array goes.
    BaseData plain;
    plain.x = -1;
    copy.copy(&plain);
    EXPECT_FLOAT_EQ(copy.x, -1.0f);
    EXPECT_EQ(copy.easingParamCount, 3);
    FrameData noEasing;
    copy.copy(&noEasing);
    EXPECT_EQ(copy.easingParamCount, 0);
    EXPECT_EQ(copy.easingParams, nullptr);
}

TEST(ArmatureDisplayData, KindsCopiesAndTextureNames) {
    SpriteDisplayData sprite;
    ArmatureDisplayData armature;
    EXPECT_EQ(sprite.displayType, DISPLAY_SPRITE);
    EXPECT_EQ(armature.displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(ParticleDisplayData().displayType, DISPLAY_PARTICLE);
    EXPECT_EQ(DisplayData().displayType, DISPLAY_UNSET);

    // The display type is copied along with the name, so a sprite record can end up marked as an
    // armature. The skin transform has no counterpart in the armature record and stays.
    sprite.skinTransform.x = 8;
    armature.displayName = "weapon";
    sprite.copy(&armature);
    EXPECT_EQ(sprite.displayName, "weapon");
    EXPECT_EQ(sprite.displayType, DISPLAY_ARMATURE);
    EXPECT_FLOAT_EQ(sprite.skinTransform.x, 8.0f);

    // Between two sprite records the whole transform is replaced: x falls from 8 back to the
    // default 0.
    SpriteDisplayData other;
    other.skinTransform.scaleX = 2;
    sprite.copy(&other);
    EXPECT_EQ(sprite.displayType, DISPLAY_SPRITE);
    EXPECT_FLOAT_EQ(sprite.skinTransform.x, 0.0f);
    EXPECT_FLOAT_EQ(sprite.skinTransform.scaleX, 2.0f);

    // Names with and without an extension: "a.b.png" loses its ending but keeps the inner dot, and
    // "plain" passes through unchanged.
    const struct {
        const char* name;
        const char* texture;
    } names[] = {{"hero.png", "hero"}, {"a.b.png", "a.b"}, {"plain", "plain"}, {"", ""}, {".png", ""}};
    for (const auto& c : names) EXPECT_EQ(DisplayData::changeDisplayToTexture(c.name), c.texture) << c.name;
}

TEST(ArmatureRecords, ContainersRetainAndReplaceByName) {
    AnimationData* animation = AnimationData::create();
    MovementData* first = MovementData::create();
    MovementData* second = MovementData::create();
    first->name = second->name = "walk";
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->getMovementCount(), 1);
    // The name list grows with each add, even when the record replaces one of the same name, so
    // its length is not the movement count.
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(animation->getMovement("run"), nullptr);

    // Storing a record again under its own name keeps it alive.
    ArmatureData* armature = ArmatureData::create();
    BoneData* bone = BoneData::create();
    bone->name = "arm";
    armature->addBoneData(bone);
    // Taken after the first add. Replacing the bone with itself must balance its retain and
    // release, leaving this count unchanged.
    const unsigned int held = bone->getReferenceCount();
    armature->addBoneData(bone);
    EXPECT_EQ(bone->getReferenceCount(), held);
    EXPECT_EQ(armature->getBoneData("arm"), bone);

    bone->addDisplayData(SpriteDisplayData::create());
    EXPECT_NE(bone->getDisplayData(0), nullptr);
    // Display indices come from files: a bad one finds nothing.
    EXPECT_EQ(bone->getDisplayData(1), nullptr);
    EXPECT_EQ(bone->getDisplayData(-1), nullptr);

    MovementBoneData* track = MovementBoneData::create();
    track->addFrameData(FrameData::create());
    EXPECT_EQ(track->duration, 0.0f);
    EXPECT_NE(track->getFrameData(0), nullptr);
    EXPECT_EQ(track->getFrameData(1), nullptr);
}

}  // namespace armature_data_model_test
}  // namespace studio
