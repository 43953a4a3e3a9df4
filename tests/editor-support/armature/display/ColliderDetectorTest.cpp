/*
 * Checks that a collider detector makes one body per contour and moves the bodies' vertices only
 * while it is active. Both tests feed it the same two contours, call transformBodies with known
 * matrices and compare each body's transformed vertices. The contours, and the detector unless
 * retained, live in the autorelease pool, so the moment the pool is cleared matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/math/Mat4.h"

namespace studio {
namespace collider_detector_tests {

using bolt::Vec2;

class ColliderDetectorTest : public ::testing::Test {
protected:
    // Frees what the test left in the pool, so that nothing is carried into the next one.
    void TearDown() override { bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    // A quadrilateral and a triangle, as a texture with two contours carries them.
    static bolt::Vector<ContourData*> twoContours() {
        bolt::Vector<ContourData*> contours;
        // Four and three vertices, so the size of a body's list shows which contour it came from.
        const std::vector<std::vector<Vec2>> polygons = {{Vec2(0, 0), Vec2(10, 0), Vec2(10, 20), Vec2(0, 20)},
                                                         {Vec2(1, 2), Vec2(3, 4), Vec2(5, 0)}};
        for (const auto& polygon : polygons) {
            ContourData* contour = ContourData::create();
            for (const Vec2& vertex : polygon) contour->addVertex(vertex);
            contours.pushBack(contour);
        }
        return contours;
    }
};

TEST_F(ColliderDetectorTest, OneBodyPerContourWithZeroedVerticesUntilTransformed) {
    ColliderDetector* detector = ColliderDetector::create();
    ASSERT_NE(detector, nullptr);
    // Held in a local so that the body's contour can be compared by pointer below.
    const bolt::Vector<ContourData*> contours = twoContours();
    detector->addContours(contours);

    const bolt::Vector<ColliderBody*>& bodies = detector->getBodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0)->getContourData(), contours.at(0));
    EXPECT_EQ(bodies.at(0)->getTransformedVertices(), std::vector<Vec2>(4, Vec2::ZERO));
    EXPECT_EQ(bodies.at(1)->getTransformedVertices(), std::vector<Vec2>(3, Vec2::ZERO));
    EXPECT_FALSE(detector->getActive());

    // Inactive: a transform changes nothing.
    detector->transformBodies(bolt::Mat4::IDENTITY);
    EXPECT_EQ(bodies.at(1)->getTransformedVertices(), std::vector<Vec2>(3, Vec2::ZERO));
}

TEST_F(ColliderDetectorTest, ActiveDetectorTransformsEveryContourAndAnInactiveOneKeepsTheLast) {
    ColliderDetector* detector = ColliderDetector::create();
    // Without this reference, clearing the pool below would destroy the detector too.
    detector->retain();
    // The bodies keep the contours: nothing else holds them once the pool is drained.
    detector->addContours(twoContours());
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    detector->setActive(true);

    detector->transformBodies(bolt::Mat4::IDENTITY);
    EXPECT_EQ(detector->getBodies().at(0)->getTransformedVertices(),
              (std::vector<Vec2>{Vec2(0, 0), Vec2(10, 0), Vec2(10, 20), Vec2(0, 20)}));
    EXPECT_EQ(detector->getBodies().at(1)->getTransformedVertices(),
              (std::vector<Vec2>{Vec2(1, 2), Vec2(3, 4), Vec2(5, 0)}));

    // x doubled, then moved by (100, 50).
    bolt::Mat4 moved;
    // The matrix is column-major: m[0] scales x, m[12] and m[13] move x and y.
    moved.m[0] = 2.0f;
    moved.m[12] = 100.0f;
    moved.m[13] = 50.0f;
    detector->transformBodies(moved);
    // For example, (3, 4) becomes (3 * 2 + 100, 4 + 50) = (106, 54).
    const std::vector<Vec2> placed = {Vec2(102, 52), Vec2(106, 54), Vec2(110, 50)};
    EXPECT_EQ(detector->getBodies().at(1)->getTransformedVertices(), placed);

    detector->setActive(false);
    // Were the inactive detector still transforming, identity would bring back (1, 2), (3, 4), (5,
    // 0).
    detector->transformBodies(bolt::Mat4::IDENTITY);
    EXPECT_EQ(detector->getBodies().at(1)->getTransformedVertices(), placed);
    detector->release();
}

}  // namespace collider_detector_tests
}  // namespace studio
