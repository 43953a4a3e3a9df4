/*
 * Checks that a skeleton built from a tree of node records orders, finds and links its bones, and
 * that its world matrices follow first the rest poses and then the animation values. The fixture
 * builds the same four records before each test, and each skeleton makes its own bones from them.
 * Values deposited on a bone take effect at the next updateBoneMatrix, which carries them down to
 * the children.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/3d/GeometryTestSupport.h"

namespace bolt {
namespace skeleton3d_tests {

using geometry_test::expectVec3Near;

// The offset becomes the record's whole transform, relative to its parent, with no rotation or
// scale.
std::unique_ptr<NodeData> boneRecord(const std::string& id, const Vec3& offset) {
    auto record = std::make_unique<NodeData>();
    record->id = id;
    Mat4::createTranslation(offset, &record->transform);
    return record;
}

class Skeleton3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        // root at (0, 1, 0) with children "left" (1, 0, 0) and "right" (-1, 0, 0); a second root.
        auto root = boneRecord("root", Vec3(0, 1, 0));
        root->children.push_back(boneRecord("left", Vec3(1, 0, 0)));
        root->children.push_back(boneRecord("right", Vec3(-1, 0, 0)));
        roots.push_back(std::move(root));
        roots.push_back(boneRecord("tail", Vec3(0, 0, 5)));
    }
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    static Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }

    std::vector<std::unique_ptr<NodeData>> roots;
};

TEST_F(Skeleton3DTest, BonesComeInPostOrderAndAreFoundByIndexAndName) {
    Skeleton3D* skeleton = Skeleton3D::create(roots);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->getBoneCount(), 4);
    // Children come before their parent, and the first root's tree is finished before the second
    // root starts.
    const char* order[] = {"left", "right", "root", "tail"};
    for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(skeleton->getBoneByIndex(i)->getName(), order[i]);
    EXPECT_EQ(skeleton->getBoneByIndex(4), nullptr);
    EXPECT_EQ(skeleton->getRootCount(), 2);
    EXPECT_EQ(skeleton->getRootBone(0)->getName(), "root");
    EXPECT_EQ(skeleton->getRootBone(5), nullptr);

    Bone3D* root = skeleton->getBoneByName("root");
    // Root has index 2 because both of its children precede it.
    EXPECT_EQ(skeleton->getBoneIndex(root), 2);
    EXPECT_EQ(skeleton->getBoneByName("Root"), nullptr);  // exact names only
    EXPECT_EQ(skeleton->getBoneByName("left")->getParentBone(), root);
    EXPECT_EQ(root->getParentBone(), nullptr);

    // The second skeleton has a bone of the same name, but the index lookup goes by the bone
    // object and not by its name, so a foreign bone gives -1.
    Skeleton3D* other = Skeleton3D::create(roots);
    EXPECT_EQ(skeleton->getBoneIndex(other->getBoneByName("root")), -1);
}

TEST_F(Skeleton3DTest, WorldMatricesFollowTheRestPosesUntilAnimationValuesArrive) {
    Skeleton3D* skeleton = Skeleton3D::create(roots);
    Bone3D* left = skeleton->getBoneByName("left");
    expectVec3Near(translationOf(left->getLocalMatrix()), Vec3(1, 0, 0));  // rest pose at creation

    // World positions add up along the chain: (0, 1, 0) from the root plus (1, 0, 0) gives (1, 1,
    // 0).
    skeleton->updateBoneMatrix();
    expectVec3Near(translationOf(left->getWorldMatrix()), Vec3(1, 1, 0));

    // The root moves by an animation value; its children follow in the same update.
    const float lifted[3] = {0, 3, 0};
    // The animation value replaces the rest translation and is not added to it, so the root ends
    // at y = 3 and not 4. The fixture's address serves as the owner key.
    skeleton->getBoneByName("root")->setAnimationValue(lifted, nullptr, nullptr, this, 1.0f);
    skeleton->updateBoneMatrix();
    expectVec3Near(translationOf(left->getWorldMatrix()), Vec3(1, 3, 0));
    expectVec3Near(translationOf(skeleton->getBoneByName("right")->getWorldMatrix()), Vec3(-1, 3, 0));

    // Without new values the local matrices stay where the last blend left them.
    skeleton->updateBoneMatrix();
    // A fall back to the rest pose would give (1, 1, 0) here.
    expectVec3Near(translationOf(left->getWorldMatrix()), Vec3(1, 3, 0));
}

}  // namespace skeleton3d_tests
}  // namespace bolt
