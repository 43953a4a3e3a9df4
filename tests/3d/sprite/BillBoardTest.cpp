#include "bolt/3d/sprite/BillBoard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/3d/ThreeDTestSupport.h"

namespace bolt {
namespace billboard_tests {

using renderer_test::colorNear;
using renderer_test::pixel;

Vec3 axis(const Mat4& m, int column) {
    return Vec3(m.m[column * 4], m.m[column * 4 + 1], m.m[column * 4 + 2]);
}

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected) {
    if (actual.distance(expected) < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class BillBoardTest : public three_d_test::ThreeDTest {};

TEST_F(BillBoardTest, TheQuadTurnsToTheCameraByItsMode) {
    using Mode = BillBoard::Mode;
    const Vec3 towardsCamera = Vec3(-5, 0, 10).getNormalized();
    struct Case {
        const char* name;
        Mode mode;
        Vec3 position;
        Vec3 x, y, z;
    };
    const Case cases[] = {
        {"ahead, position", Mode::FACE_CAMERA_POSITION, Vec3(0, 0, -10), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {"ahead, plane", Mode::FACE_CAMERA_PLANE, Vec3(0, 0, -10), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {"aside, plane", Mode::FACE_CAMERA_PLANE, Vec3(5, 0, -10), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
        {"aside, position", Mode::FACE_CAMERA_POSITION, Vec3(5, 0, -10), Vec3(towardsCamera.z, 0, -towardsCamera.x),
         Vec3(0, 1, 0), towardsCamera},
        // No direction from the camera to itself: the camera's own z axis is taken.
        {"at the camera", Mode::FACE_CAMERA_POSITION, Vec3(0, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)},
    };
    // One billboard for every case: the mode and place set between frames rule the next visit.
    BillBoard* billboard = BillBoard::create();
    ASSERT_NE(billboard, nullptr);
    billboard->setRotation3D(Vec3(30, 60, 10));  // discarded by the turn
    add(billboard);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        billboard->setMode(c.mode);
        billboard->setPosition3D(c.position);
        render();
        const Mat4& turned = billboard->getModelViewTransform();
        EXPECT_TRUE(near(axis(turned, 0), c.x));
        EXPECT_TRUE(near(axis(turned, 1), c.y));
        EXPECT_TRUE(near(axis(turned, 2), c.z));
    }
}

TEST_F(BillBoardTest, ItKeepsItsScaleAndItsAnchorsWorldPosition) {
    BillBoard* billboard = BillBoard::createWithTexture(solidTexture2D(renderer_test::kWhite, 4));
    ASSERT_NE(billboard, nullptr);
    billboard->setScale(2.0f);
    billboard->setRotation3D(Vec3(0, 45, 0));
    billboard->setPosition3D(Vec3(3, 1, -10));
    add(billboard);
    render();
    const Mat4& turned = billboard->getModelViewTransform();
    for (int column = 0; column < 3; ++column) EXPECT_NEAR(axis(turned, column).length(), 2.0f, 1e-4f);
    // The anchor (the middle of the 4x4 quad) stays where the node's position puts it.
    Vec3 anchor;
    turned.transformVector(2.0f, 2.0f, 0.0f, 1.0f, &anchor);
    EXPECT_TRUE(near(anchor, Vec3(3, 1, -10)));
}

TEST_F(BillBoardTest, ATurnedBillboardStillShowsItsFaceAndItsChildrenFollow) {
    // Turned 90 degrees about y a plain quad would be seen edge-on.
    BillBoard* billboard = BillBoard::createWithTexture(solidTexture2D(renderer_test::kGreen, 4));
    ASSERT_NE(billboard, nullptr);
    billboard->setRotation3D(Vec3(0, 90, 0));
    billboard->setPosition3D(Vec3(0, 0, -10));
    BillBoard* child = BillBoard::createWithTexture(solidTexture2D(renderer_test::kRed, 4));
    child->setPosition(Vec2(6, 2));  // beside the quad, in its plane
    billboard->addChild(child);
    add(billboard);
    render();
    EXPECT_TRUE(colorNear(pixel(480, 320), renderer_test::kGreen));
    // 4 units right of the anchor at distance 10: about 4 / (10 tan 30) of the half height.
    const int childX = 480 + static_cast<int>(4.0f / (10.0f * std::tan(3.14159265f / 6.0f)) * 320.0f);
    EXPECT_TRUE(colorNear(pixel(childX, 320), renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(40, 40), renderer_test::kBlack));
}

TEST_F(BillBoardTest, CreationFailsForAFileThatCannotBeLoaded) {
    EXPECT_EQ(BillBoard::create("no/such/billboard.png"), nullptr);
    EXPECT_EQ(BillBoard::create("no/such/billboard.png", Rect(0, 0, 2, 2)), nullptr);
    BillBoard* plain = BillBoard::create(BillBoard::Mode::FACE_CAMERA_PLANE);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getMode(), BillBoard::Mode::FACE_CAMERA_PLANE);
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

}  // namespace billboard_tests
}  // namespace bolt
