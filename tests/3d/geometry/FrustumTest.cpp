/*
 * Checks planes and the six-sided view volume made from a projection matrix. The plane test
 * settles how a point is sorted to a side. The frustum tests rest on the planes facing outwards,
 * so a box is rejected when it lies wholly in front of one of them. The last test reaches the same
 * code through a camera, which needs the hooks installed first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/3d/geometry/Frustum.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/nodes/Camera.h"
#include "tests/3d/GeometryTestSupport.h"

namespace bolt {
namespace frustum_tests {

using geometry_test::expectVec3Near;

TEST(PlaneTest, InitNormalisesAndSideOfTellsTheSides) {
    Plane plane;
    expectVec3Near(plane.getNormal(), Vec3(0, 0, 1));
    // Normal and distance are both divided by the normal's length: (0, 2, 0) and 4 become (0, 1,
    // 0) and 2.
    plane.init(Vec3(0, 2, 0), 4);  // y = 2
    expectVec3Near(plane.getNormal(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(plane.getDist(), 2.0f);

    struct Case {
        Vec3 point;
        PlaneSide side;
    };
    const Case cases[] = {
        {{5, 3, -1}, PlaneSide::Front}, {{0, 1, 0}, PlaneSide::Behind}, {{7, 2, 9}, PlaneSide::OnPlane}};
    for (const Case& c : cases) EXPECT_EQ(plane.sideOf(c.point), c.side) << c.point.y;
    // Comparisons with NaN are false, so such a point must still end in a defined side, the one
    // numbered 0.
    EXPECT_EQ(static_cast<int>(plane.sideOf(Vec3(0, NAN, 0))), 0);
}

Mat4 lookingDownMinusZ() {
    // 90 degrees wide and high, near 1, far 100, from the origin.
    Mat4 projection;
    Mat4::createPerspective(90.0f, 1.0f, 1.0f, 100.0f, &projection);
    return projection;
}

AABB cubeAt(float x, float y, float z, float half = 0.5f) {
    return AABB(Vec3(x - half, y - half, z - half), Vec3(x + half, y + half, z + half));
}

TEST(FrustumTest, BoxesOutsideAnyOfTheSixPlanesAreRejected) {
    Frustum frustum;
    EXPECT_FALSE(frustum.isAABBOutside(cubeAt(0, 0, 500)));  // never initialised: all visible

    frustum.initFromMatrix(lookingDownMinusZ());
    struct Case {
        const char* name;
        AABB box;
        bool outside;
        bool outsideWithoutNearFar;
    };
    // With 90 degrees the volume is as wide as it is deep: at z = -10 it reaches x = 10. The cube
    // at 20 starts at 19.5 and is out, the one at 10 spans 9.5 to 10.5 and counts as visible.
    const Case cases[] = {
        {"ahead", cubeAt(0, 0, -10), false, false},
        {"behind the eye", cubeAt(0, 0, 10), true, true},  // the side planes meet at the eye
        {"between eye and near plane", cubeAt(0, 0, -0.3f, 0.2f), true, false},
        {"beyond the far plane", cubeAt(0, 0, -150), true, false},
        {"left", cubeAt(-20, 0, -10), true, true},
        {"right", cubeAt(20, 0, -10), true, true},
        {"below", cubeAt(0, -20, -10), true, true},
        {"above", cubeAt(0, 20, -10), true, true},
        {"straddling the right plane", cubeAt(10, 0, -10), false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(frustum.isAABBOutside(c.box), c.outside) << c.name;
    // Switching the near and far planes off acts on the planes already built, with no second init.
    frustum.setClipZ(false);
    for (const Case& c : cases) EXPECT_EQ(frustum.isAABBOutside(c.box), c.outsideWithoutNearFar) << c.name;
}

TEST(FrustumTest, PlanesFaceOutwards) {
    Frustum frustum;
    frustum.initFromMatrix(lookingDownMinusZ());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frustum.getPlane(i).sideOf(Vec3(0, 0, -10)), PlaneSide::Behind) << i;
}

// Cameras reach the frustum through the hooks: the view volume follows the camera as it moves.
TEST(FrustumTest, CameraAsksItsFrustumAndRebuildsItAfterAMove) {
    Frustum::installCameraHooks();
    Camera* camera = Camera::createPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_TRUE(camera->isVisibleInFrustum(cubeAt(0, 0, -10)));
    EXPECT_FALSE(camera->isVisibleInFrustum(cubeAt(0, 0, 10)));

    camera->setPosition3D(Vec3(0, 0, 20));  // now (0, 0, 10) is ahead and (0, 0, -90) too far
    EXPECT_TRUE(camera->isVisibleInFrustum(cubeAt(0, 0, 10)));
    // The far plane has moved along to z = 20 - 100 = -80.
    EXPECT_FALSE(camera->isVisibleInFrustum(cubeAt(0, 0, -90)));
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace frustum_tests
}  // namespace bolt
