/*
 * Checks rays: how they are built and transformed, and how they meet axis-aligned and oriented
 * boxes. Each table gives origin, direction, the expected answer and the distance written through
 * the optional pointer. Directions are kept at unit length, so the distances are in world units. A
 * miss writes 0, while a start inside the box counts as a hit and writes nothing.
 */
#include <gtest/gtest.h>

#include "bolt/3d/geometry/Ray.h"
#include "bolt/foundation/math/Quaternion.h"
#include "tests/3d/GeometryTestSupport.h"

namespace bolt {
namespace ray_tests {

using geometry_test::expectVec3Near;

TEST(RayTest, ConstructorsNormaliseTheDirectionAndTransformMovesBoth) {
    const Ray forward;
    expectVec3Near(forward._direction, Vec3(0, 0, 1));
    Ray ray(Vec3(1, 2, 3), Vec3(0, 3, 4));
    expectVec3Near(ray._direction, Vec3(0, 0.6f, 0.8f));

    Mat4 m;
    Mat4::createTranslation(10, 0, 0, &m);
    // The scale applies to a point before the translation: (1, 2, 3) becomes (2, 4, 6), then (12,
    // 4, 6). The direction takes the scale but not the translation.
    m.scale(2, 2, 2);
    ray.transform(m);
    expectVec3Near(ray._origin, Vec3(12, 4, 6));
    expectVec3Near(ray._direction, Vec3(0, 0.6f, 0.8f));  // scaled, then unit length again
}

TEST(RayTest, RayAgainstAxisAlignedBoxTable) {
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    struct Case {
        const char* name;
        Vec3 origin, direction;
        bool hits;
        float distance;  // what the out-parameter receives
    };
    // The slanted ray needs 2 / 0.8 = 2.5 to get from z = -3 to z = -1, and by then x is -1.5 +
    // 0.6 * 2.5 = 0, inside the face.
    const Case cases[] = {
        {"straight at the -x face", {-5, 0, 0}, {1, 0, 0}, true, 4},
        {"straight at the +y face", {0, 7, 0}, {0, -1, 0}, true, 6},
        {"slanted at the -z face", {-1.5f, 0, -3}, {0.6f, 0, 0.8f}, true, 2.5f},
        {"grazing an edge", {-5, 1, 1}, {1, 0, 0}, true, 4},
        {"passing beside", {-5, 1.5f, 0}, {1, 0, 0}, false, 0},
        {"pointing away", {-5, 0, 0}, {-1, 0, 0}, false, 0},
        {"on a face, pointing away", {1, 0, 0}, {1, 0, 0}, false, 0},
        {"on a face, pointing in", {1, 0, 0}, {-1, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a miss really writes its 0.
        float distance = -1.0f;
        EXPECT_EQ(Ray(c.origin, c.direction).intersects(box, &distance), c.hits) << c.name;
        EXPECT_NEAR(distance, c.distance, 1e-4f) << c.name;
        EXPECT_EQ(Ray(c.origin, c.direction).intersects(box), c.hits) << c.name << " (no distance)";
    }
}

TEST(RayTest, RayStartingInsideHitsAndLeavesTheDistanceAlone) {
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    float distance = 42.0f;
    EXPECT_TRUE(Ray(Vec3(0.5f, 0, 0), Vec3(1, 0, 0)).intersects(box, &distance));
    EXPECT_EQ(distance, 42.0f);
}

TEST(RayTest, RayAgainstOrientedBoxTestsInTheBoxFrame) {
    // A 2 x 2 x 2 box turned 45 degrees about z at (5, 0, 0): seen from above, the diamond
    // |x - 5| + |y| <= 1.414.
    OBB box(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    Mat4 m;
    Mat4::createTranslation(5, 0, 0, &m);
    m.rotate(Quaternion(Vec3(0, 0, 1), 0.7853982f));
    box.transform(m);

    struct Case {
        const char* name;
        Vec3 origin, direction;
        bool hits;
        float distance;
    };
    // At y = 0.3 the diamond starts at x = 5 - (1.414 - 0.3), about 3.886. Inside the box x + y is
    // at most 6.414, so the line at 7 misses it, though the corner of the bounds reaches 7.83.
    const Case cases[] = {
        {"at a slanted face", {0, 0.3f, 0}, {1, 0, 0}, true, 5 - 1.4142136f + 0.3f},
        // The line x + y = 7 crosses the turned box's world-aligned bounds but not the box.
        {"across the corner of its bounds", {8, -1, 0}, {-1, 1, 0}, false, 0},
        {"away from it", {0, 0, 0}, {-1, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        float distance = -1.0f;
        EXPECT_EQ(Ray(c.origin, c.direction).intersects(box, &distance), c.hits) << c.name;
        EXPECT_NEAR(distance, c.distance, 1e-4f) << c.name;
    }
}

}  // namespace ray_tests
}  // namespace bolt
