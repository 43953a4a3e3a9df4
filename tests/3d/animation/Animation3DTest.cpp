/*
 * Checks how an animation record becomes one set of curves per bone, and that creation from a path
 * which cannot be read gives null. RecordAnimation feeds hand-built data straight to initFromData,
 * so the conversion runs without a file. The objects are autoreleased, and the fixture empties the
 * current pool after each test, so no pointer may be kept beyond the test that made it.
 */
#include <gtest/gtest.h>

#include <new>

#include "bolt/3d/animation/Animation3D.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/AutoreleasePool.h"

namespace bolt {
namespace animation3d_tests {

// Exposes the conversion from a model record without a model file.
class RecordAnimation : public Animation3D {
public:
    // The result is already autoreleased, so the caller must not release it. Null comes back only
    // when the allocation fails.
    static RecordAnimation* create(const Animation3DData& data) {
        auto* animation = new (std::nothrow) RecordAnimation();
        if (!animation) return nullptr;
        animation->initFromData(data);
        animation->autorelease();
        return animation;
    }
};

class Animation3DTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(Animation3DTest, RecordsBecomeCurvesPerBone) {
    Animation3DData data;
    data.totalTime = 2.5f;
    data.translationKeys["arm"] = {{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(2, 4, 6)}};
    data.translationKeys["idle"] = {};  // listed without keys: a record without curves
    data.rotationKeys["arm"] = {{0.0f, Quaternion(0, 0, 0, 1)}, {1.0f, Quaternion(0, 0, 1, 0)}};
    data.scaleKeys["leg"] = {{0.5f, Vec3(2, 2, 2)}};

    Animation3D* animation = RecordAnimation::create(data);
    EXPECT_FLOAT_EQ(animation->getDuration(), 2.5f);

    const Animation3D::BoneCurves* arm = animation->findBoneCurves("arm");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->translateCurve, nullptr);
    ASSERT_NE(arm->rotCurve, nullptr);
    EXPECT_EQ(arm->scaleCurve, nullptr);
    float translation[3];
    // A quarter of the way from (0, 0, 0) to (2, 4, 6) is (0.5, 1, 1.5).
    arm->translateCurve->evaluate(0.25f, translation, CurveEvaluation::Linear);
    EXPECT_FLOAT_EQ(translation[0], 0.5f);
    EXPECT_FLOAT_EQ(translation[1], 1.0f);
    EXPECT_FLOAT_EQ(translation[2], 1.5f);
    float rotation[4];
    // Time 1 is the last key, so the stored quaternion (0, 0, 1, 0) is expected back unblended.
    arm->rotCurve->evaluate(1.0f, rotation, CurveEvaluation::QuatSlerp);
    EXPECT_FLOAT_EQ(rotation[2], 1.0f);  // the w component is carried as the fourth value
    EXPECT_FLOAT_EQ(rotation[3], 0.0f);

    // A bone listed without keys still has a record, with null curves; an unlisted name such as
    // "nose" has no record at all.
    const Animation3D::BoneCurves* idle = animation->findBoneCurves("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->translateCurve, nullptr);
    ASSERT_NE(animation->findBoneCurves("leg"), nullptr);
    EXPECT_NE(animation->findBoneCurves("leg")->scaleCurve, nullptr);
    EXPECT_EQ(animation->findBoneCurves("nose"), nullptr);
}

TEST_F(Animation3DTest, UnreadableFilesAndMissingAnimationsGiveNull) {
    EXPECT_EQ(Animation3D::create("no/such/model.c3b"), nullptr);
    EXPECT_EQ(Animation3D::create("no/such/model.c3t", "walk"), nullptr);
}

}  // namespace animation3d_tests
}  // namespace bolt
