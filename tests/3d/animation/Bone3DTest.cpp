/*
 * Checks how a bone blends the animation values deposited on it and how world matrices pass from
 * parent to child. Values are deposited per owner with setAnimationValue and wait as blend entries
 * until getWorldMatrix uses them up, so entry counts have to be read before the matrix is asked
 * for. Without deposits a bone keeps its local matrix.
 */
#include <gtest/gtest.h>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/3d/GeometryTestSupport.h"

namespace bolt {
namespace bone3d_tests {

using geometry_test::expectVec3Near;

class Bone3DTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    // Matrices are stored by columns, so the translation sits in elements 12 to 14.
    static Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }
    // The diagonal equals the scale only while the matrix holds no rotation. The quarter-turn test
    // below therefore reads single elements instead.
    static Vec3 scaleOf(const Mat4& m) { return Vec3(m.m[0], m.m[5], m.m[10]); }
};

TEST_F(Bone3DTest, DepositsBlendByWeightIntoTheLocalMatrixOnce) {
    struct Deposit {
        Vec3 translation;
        float weight;
    };
    struct Case {
        const char* name;
        std::vector<Deposit> deposits;
        Vec3 translation;
        Vec3 scale;
    };
    const Case cases[] = {
        // A lone value is used as it is: its weight does not scale it.
        {"one entry of weight 0.5", {{{4, 0, 0}, 0.5f}}, {4, 0, 0}, {1, 1, 1}},
        {"weights 1 and 3", {{{4, 0, 0}, 1}, {{0, 4, 0}, 3}}, {1, 3, 0}, {1, 1, 1}},
        // Weights summing to 0 collapse the bone to zero scale at the origin.
        {"weights summing to 0", {{{4, 0, 0}, 0}, {{0, 4, 0}, 0}}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bone3D* bone = Bone3D::create("b");
        // Only the addresses matter: each element stands for a different owner, so each deposit
        // gets an entry of its own. The ints are never read.
        int owner[2];
        for (size_t i = 0; i < c.deposits.size(); ++i) {
            const Vec3& t = c.deposits[i].translation;
            const float translation[3] = {t.x, t.y, t.z};
            bone->setAnimationValue(translation, nullptr, nullptr, &owner[i], c.deposits[i].weight);
        }
        EXPECT_EQ(bone->getBlendEntryCount(), c.deposits.size()) << c.name;
        // Asking for the world matrix performs the blend. For weights 1 and 3 the x value is (4 *
        // 1 + 0 * 3) / 4 = 1 and the y value is (0 * 1 + 4 * 3) / 4 = 3.
        const Mat4& world = bone->getWorldMatrix();
        expectVec3Near(translationOf(world), c.translation);
        expectVec3Near(scaleOf(world), c.scale);
        EXPECT_EQ(bone->getBlendEntryCount(), 0u) << c.name;  // consumed
    }
}

TEST_F(Bone3DTest, OneEntryPerOwnerAndOppositeQuaternionsDoNotCancel) {
    Bone3D* bone = Bone3D::create("b");
    int first = 0;
    int second = 0;
    // A quarter turn about z: the sine and cosine of 45 degrees are both 0.7071068.
    const float quarterZ[4] = {0, 0, 0.7071068f, 0.7071068f};
    const float sameNegated[4] = {0, 0, -0.7071068f, -0.7071068f};
    const float big[3] = {2, 2, 2};
    bone->setAnimationValue(nullptr, quarterZ, big, &first, 1);
    bone->setAnimationValue(nullptr, sameNegated, nullptr, &first, 1);  // replaces the rotation only
    EXPECT_EQ(bone->getBlendEntryCount(), 1u);
    bone->setAnimationValue(nullptr, quarterZ, big, &second, 1);
    EXPECT_EQ(bone->getBlendEntryCount(), 2u);

    // q and -q are one rotation: the blend is a quarter turn, scaled by 2.
    const Mat4& world = bone->getWorldMatrix();
    // The x axis turns into y and doubles, giving (0, 2, 0) in the first column; the y axis turns
    // into -x, giving -2 in element 4.
    EXPECT_NEAR(world.m[0], 0.0f, 1e-5f);
    EXPECT_NEAR(world.m[1], 2.0f, 1e-5f);
    EXPECT_NEAR(world.m[4], -2.0f, 1e-5f);
}

TEST_F(Bone3DTest, WithoutDepositsTheLocalMatrixStaysAndChildrenFollowTheParent) {
    Bone3D* parent = Bone3D::create("parent");
    Bone3D* child = Bone3D::create("child");
    parent->addChildBone(child);
    parent->addChildBone(child);  // once only
    // The link has two sides, the parent's child list and the child's parent pointer, and the test
    // sets both.
    child->setParentBone(parent);
    EXPECT_EQ(parent->getChildBoneCount(), 1);

    Mat4 lift;
    Mat4::createTranslation(0, 5, 0, &lift);
    Mat4 reach;
    Mat4::createTranslation(2, 0, 0, &reach);
    parent->setOriPose(lift);
    child->setOriPose(reach);
    parent->resetToRestPose();

    // The second pass has no deposits either and must give the same result, (0, 5, 0) + (2, 0, 0)
    // = (2, 5, 0), so nothing may add up from frame to frame.
    for (int frame = 0; frame < 2; ++frame) {
        parent->markWorldDirty(true);
        parent->updateWorldMatrixTree();
        expectVec3Near(translationOf(child->getWorldMatrix()), Vec3(2, 5, 0));
    }
}

}  // namespace bone3d_tests
}  // namespace bolt
