/*
 * Checks how a skin pairs bones of a skeleton with inverse bind poses and turns them into matrix
 * rows for the shaders. The fixture poses one skeleton, and each test builds skins on it by bone
 * name. The order of the names matters, since it fixes both which pose belongs to a bone and where
 * its rows lie in the palette.
 */
#include "bolt/3d/mesh/MeshSkin.h"

#include <gtest/gtest.h>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/3d/ModelBuilders.h"

namespace bolt {
namespace mesh_skin_tests {

using namespace three_d_test;

// The skeleton has two roots, the arm and a separate bone "other" that is moved off the origin.
class MeshSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::unique_ptr<NodeData>> records;
        records.push_back(armSkeleton());
        auto other = node("other", translation(1, 2, 3));
        records.push_back(std::move(other));
        skeleton = Skeleton3D::create(records);
        ASSERT_NE(skeleton, nullptr);
        // The test holds its own reference because one test clears the autorelease pool halfway
        // and goes on using the skeleton.
        skeleton->retain();
        // The palette is built from the bones' world matrices, so these are brought up to date
        // before a skin is asked for it.
        skeleton->updateBoneMatrix();
    }
    void TearDown() override {
        // An ASSERT failing in SetUp still leads here, possibly with no skeleton.
        if (skeleton) skeleton->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    Skeleton3D* skeleton = nullptr;
};

TEST_F(MeshSkinTest, ThePaletteHoldsTheUpperThreeRowsOfEachBonesSkinningMatrix) {
    // Three rows per bone, in the order of the names: rows 0 to 2 are "other", rows 3 to 5
    // "lower". The translation sits in each row's w.
    MeshSkin* skin = MeshSkin::create(skeleton, {"other", "lower"}, {Mat4::IDENTITY, translation(0, -2, 0)});
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getPaletteRowCount(), 6);
    const Vec4* rows = skin->buildMatrixPalette();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(skin->getPaletteRowCount(), 6);
    // "other" translates by (1, 2, 3); "lower" sits at its rest pose, which its pose undoes.
    const Vec4 expected[6] = {Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 2), Vec4(0, 0, 1, 3),
                              Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(rows[i].x, expected[i].x, 1e-5f) << "row " << i;
        EXPECT_NEAR(rows[i].y, expected[i].y, 1e-5f) << "row " << i;
        EXPECT_NEAR(rows[i].z, expected[i].z, 1e-5f) << "row " << i;
        EXPECT_NEAR(rows[i].w, expected[i].w, 1e-5f) << "row " << i;
    }
}

// Instances of one model share their skins' poses; a skin with other poses keeps its own, and a
// skin made after every holder of a copy went still finds its poses.
TEST_F(MeshSkinTest, SkinsWithTheSamePosesShareOneCopy) {
    Bone3D* lower = skeleton->getBoneByName("lower");
    MeshSkin* first = MeshSkin::create(skeleton, {"lower"}, {translation(0, -2, 0)});
    MeshSkin* second = MeshSkin::create(skeleton, {"lower"}, {translation(0, -2, 0)});
    MeshSkin* other = MeshSkin::create(skeleton, {"lower"}, {translation(0, -3, 0)});
    ASSERT_TRUE(first && second && other);
    // The addresses are compared, not the values: equal poses must be the same object in memory.
    EXPECT_EQ(&first->getInverseBindPose(lower), &second->getInverseBindPose(lower));
    EXPECT_NE(&first->getInverseBindPose(lower), &other->getInverseBindPose(lower));
    EXPECT_EQ(other->getInverseBindPose(lower), translation(0, -3, 0));

    // This drops the three skins, while the skeleton and its bones stay alive through the
    // fixture's reference.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    MeshSkin* later = MeshSkin::create(skeleton, {"lower"}, {translation(0, -2, 0)});
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->getInverseBindPose(lower), translation(0, -2, 0));
}

TEST_F(MeshSkinTest, PosesAreFoundByTheBonesFirstEntry) {
    Bone3D* lower = skeleton->getBoneByName("lower");
    // A bone listed twice keeps both palette positions, but a lookup by bone gives the first pose.
    // A bone outside the skin, such as "upper" here, gets the identity.
    MeshSkin* skin = MeshSkin::create(skeleton, {"lower", "lower"}, {translation(0, -2, 0), translation(5, 5, 5)});
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getBoneCount(), 2);
    EXPECT_EQ(skin->getInverseBindPose(lower), translation(0, -2, 0));
    EXPECT_EQ(skin->getInverseBindPose(skeleton->getBoneByName("upper")), Mat4::IDENTITY);
}

// The blend indices of a mesh name palette rows by position: a skin that cannot give every
// position its bone and pose, or that the shaders cannot hold, is not made.
TEST_F(MeshSkinTest, SkinsWhoseBonesCannotBeMatchedOrHeldAreRefused) {
    // Sixty bones are the limit, which makes 180 palette rows.
    std::vector<std::string> sixtyOne(61, "upper");
    struct Case {
        const char* name;
        std::vector<std::string> bones;
        std::vector<Mat4> poses;
        bool made;
    };
    const Case cases[] = {
        {"sixty bones", std::vector<std::string>(60, "upper"), std::vector<Mat4>(60), true},
        {"sixty-one bones", sixtyOne, std::vector<Mat4>(61), false},
        {"a bone the skeleton lacks", {"upper", "elbow"}, std::vector<Mat4>(2), false},
        {"fewer poses than bones", {"upper", "lower"}, std::vector<Mat4>(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeshSkin::create(skeleton, c.bones, c.poses) != nullptr, c.made);
    }
    EXPECT_EQ(MeshSkin::create(nullptr, {}, {}), nullptr);
}

}  // namespace mesh_skin_tests
}  // namespace bolt
