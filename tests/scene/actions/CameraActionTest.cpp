/*
 * Checks the camera actions by working out where the eye should be and comparing that with the
 * stored eye, the transform given to the target node, or both. Orbit angles go in as degrees and
 * come back from sphericalRadius as radians; radii are counted in FLT_EPSILON units while eyes are
 * in world units. One test drives an orbit through runAction and frames. The others call
 * startWithTarget and then update or the setters directly, so they choose the progress themselves
 * and need no clock.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/scene/actions/ActionCamera.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace camera_action_test {

using action_test::ActionFixture;

using CameraActionTest = ActionFixture;

constexpr double kPi = 3.14159265358979323846;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A radius of this many FLT_EPSILON units is one unit of world space.
constexpr float kUnitRadius = 8388608.0f;

ActionCamera* makeCamera() {
    auto* camera = new ActionCamera();
    camera->autorelease();
    return camera;
}

// A tolerance of 0 demands exact equality, which the clone test uses for the default vectors. A
// NaN component fails at any tolerance, because no comparison with NaN holds.
void expectVec3Near(const Vec3& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

void expectMatNear(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4) << "element " << i;
}

Mat4 lookAt(const Vec3& eye, const Vec3& center, const Vec3& up) {
    Mat4 m;
    Mat4::createLookAt(eye, center, up, &m);
    return m;
}

// The matrix is written row by row, so x and y close the first and second rows.
Mat4 translation(float x, float y) {
    return Mat4(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The eye reached by an orbit at progress t, from the spherical form worked in double.
Vec3 orbitEye(double radius, double deltaRadius, double angleZ, double deltaAngleZ, double angleX,
              double deltaAngleX, double t) {
    // FLT_EPSILON is 2^-23 and kUnitRadius is 2^23, so their product is exactly 1. With radius and
    // deltaRadius both kUnitRadius, zenith 0 + 90 and azimuth 0 + 45, t = 1 gives r = 2 and the
    // eye (2 cos 45, 2 sin 45, 0), about (1.414, 1.414, 0).
    const double r = (radius + deltaRadius * t) * FLT_EPSILON;
    const double za = (angleZ + deltaAngleZ * t) * kPi / 180.0;
    const double xa = (angleX + deltaAngleX * t) * kPi / 180.0;
    return Vec3(static_cast<float>(r * std::sin(za) * std::cos(xa)),
                static_cast<float>(r * std::sin(za) * std::sin(xa)), static_cast<float>(r * std::cos(za)));
}

// Zenith is measured from +Z and azimuth from +X towards +Y, both in radians. Azimuth keeps its
// quadrant and sign: -Y gives -pi/2 and (-1, 1, 0) gives 3 pi/4, which y over the planar distance
// alone could not tell from pi/4.
TEST_F(CameraActionTest, SphericalRadiusOfTheEye) {
    struct Case {
        const char* name;
        Vec3 eye;
        double radius, zenith, azimuth;
    };
    const float e = FLT_EPSILON;
    // Rounding near the centre makes z / r a hair above 1 here, which would give a NaN zenith.
    const float tinyZ = 1.00026361e-21f;
    // The diagonal case has length sqrt(1 + 1 + 2) = 2 and z / r = sqrt(2) / 2, hence a radius of
    // two units and a zenith of pi/4.
    const Case cases[] = {
        {"default eye", Vec3(0, 0, e), 1, 0, 0},
        {"below the centre", Vec3(0, 0, -5 * e), 5, kPi, 0},
        {"on +Y", Vec3(0, 2 * e, 0), 2, kPi / 2, kPi / 2},
        {"on -X", Vec3(-3 * e, 0, 0), 3, kPi / 2, kPi},
        {"on -Y", Vec3(0, -1, 0), kUnitRadius, kPi / 2, -kPi / 2},
        {"diagonal", Vec3(1, 1, std::sqrt(2.0f)), 2 * kUnitRadius, kPi / 4, kPi / 4},
        {"second quadrant", Vec3(-1, 1, 0), std::sqrt(2.0) * kUnitRadius, kPi / 2, 3 * kPi / 4},
        {"tiny distance above", Vec3(0, 0, tinyZ), tinyZ / e, 0, 0},
        {"tiny distance below", Vec3(0, 0, -tinyZ), tinyZ / e, kPi, 0},
    };
    Node* node = makeNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The orbit's own numbers play no part here: no update runs, so the eye set below is what
        // sphericalRadius measures.
        OrbitCamera* camera = OrbitCamera::create(1.0f, 0, 0, 0, 0, 0, 0);
        camera->startWithTarget(node);
        camera->setEye(c.eye);
        // No case expects -1 for any of the three, so an output left unwritten fails.
        float radius = -1, zenith = -1, azimuth = -1;
        camera->sphericalRadius(&radius, &zenith, &azimuth);
        // The radius tolerance is relative because the cases run from about 8e-15 to over 1e7
        // units; a fixed one would be meaningless at one end.
        EXPECT_NEAR(radius, c.radius, c.radius * 1e-5);
        EXPECT_NEAR(zenith, c.zenith, 1e-5);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5);
    }
}

TEST_F(CameraActionTest, OrbitMovesTheEyeOverTheSphereAndLeavesTheLastView) {
    // From one unit above the centre down to the equator, an eighth of a turn round Z, doubling the
    // radius.
    Node* node = makeNode();
    node->runAction(OrbitCamera::create(1.0f, kUnitRadius, kUnitRadius, 0, 90, 0, 45));
    // The orbit was given no tag, so the lookup by INVALID_TAG finds it on the node.
    auto* camera = static_cast<OrbitCamera*>(manager->getActionByTag(Action::INVALID_TAG, node));
    ASSERT_NE(camera, nullptr);
    // Keeps the orbit alive for the eye checks made after it has finished and the node no longer
    // runs it.
    camera->retain();

    // The first frame only starts the clock; each later one advances a quarter.
    const double progress[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (double t : progress) {
        SCOPED_TRACE(t);
        frames(1, 0.25f);
        const Vec3 expected = orbitEye(kUnitRadius, kUnitRadius, 0, 90, 0, 45, t);
        expectVec3Near(camera->getEye(), expected.x, expected.y, expected.z, 1e-5);
        // The node has no offset of its own here, so its whole transform is the view matrix.
        expectMatNear(node->getNodeToParentTransform(), lookAt(camera->getEye(), Vec3(), Vec3(0, 1, 0)));
    }
    expectVec3Near(camera->getEye(), std::sqrt(2.0), std::sqrt(2.0), 0, 1e-5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // Nothing takes the view back when the action ends.
    frames(1, 0.25f);
    expectMatNear(node->getNodeToParentTransform(), lookAt(camera->getEye(), Vec3(), Vec3(0, 1, 0)));
    camera->release();
}

TEST_F(CameraActionTest, OrbitOverTheTopEndsBehindTheNode) {
    Node* node = makeNode();
    OrbitCamera* camera = OrbitCamera::create(2.0f, kUnitRadius, 0, 0, 180, 0, 0);
    camera->startWithTarget(node);
    // Progress is passed in directly, so the 2 s duration has no effect. At 1 the zenith has gone
    // from 0 to 180 degrees and the eye from (0, 0, 1) to (0, 0, -1).
    camera->update(1.0f);
    float radius = 0, zenith = 0, azimuth = 0;
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_NEAR(zenith, kPi, 1e-5);
    expectVec3Near(camera->getEye(), 0, 0, -1, 1e-5);
    // Seen from behind, the node's x axis points the other way.
    Vec3 xAxis;
    node->getNodeToParentTransform().transformVector(Vec3(1, 0, 0), &xAxis);
    EXPECT_NEAR(xAxis.x, -1.0, 1e-5);
}

TEST_F(CameraActionTest, NaNStartValuesComeFromTheEyeAtStart) {
    // The eye is placed before the action starts: three units out on +Y (zenith 90, azimuth 90).
    struct Case {
        const char* name;
        float radius, angleZ, angleX;
        Vec3 expectedEye;  // at progress 0, in world units
    };
    // A NaN argument is replaced by the eye's own value, and the other arguments stand. With only
    // the radius NaN, the eye's distance of 3 is combined with zenith 0 and gives (0, 0, 3); with
    // none NaN, the placed eye is ignored.
    const Case cases[] = {
        {"radius", kNaN, 0, 0, Vec3(0, 0, 3)},
        {"zenith", kUnitRadius, kNaN, 90, Vec3(0, 1, 0)},
        {"azimuth", kUnitRadius, 90, kNaN, Vec3(0, 1, 0)},
        {"all three", kNaN, kNaN, kNaN, Vec3(0, 3, 0)},
        {"none", kUnitRadius, 90, 0, Vec3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        OrbitCamera* camera = OrbitCamera::create(1.0f, c.radius, 0, c.angleZ, 0, c.angleX, 0);
        // This has to come before startWithTarget, which is when the NaN values are filled in.
        camera->setEye(0, 3, 0);
        // Without a target the eye is only stored.
        EXPECT_EQ(node->getNodeToParentTransform(), Mat4::IDENTITY);
        camera->startWithTarget(node);
        camera->update(0.0f);
        expectVec3Near(camera->getEye(), c.expectedEye.x, c.expectedEye.y, c.expectedEye.z, 1e-5);
    }
}

TEST_F(CameraActionTest, LookAtPivotsAboutTheAnchorPoint) {
    struct Case {
        const char* name;
        Size contentSize;
        Vec2 anchor;
    };
    const Case cases[] = {
        {"anchor at the origin", Size(100, 50), Vec2(0, 0)},
        {"anchor in the middle", Size(100, 50), Vec2(0.5f, 0.5f)},
        {"anchor off the node", Size(40, 40), Vec2(2, -1)},
    };
    const Vec3 eye(3, 4, 12);
    const Vec3 center(1, 2, 0);
    const Vec3 up(0, 0.8f, 0.6f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        node->setContentSize(c.contentSize);
        node->setAnchorPoint(c.anchor);
        // Taken after the size and anchor are set, since both can alter the node's own transform.
        const Mat4 own = node->getNodeToParentTransform();
        ActionCamera* camera = makeCamera();
        camera->startWithTarget(node);
        // A fresh camera that was only started leaves the node alone.
        EXPECT_EQ(node->getNodeToParentTransform(), own);
        // No update follows, so each setter must bring the node's transform up to date by itself.
        camera->setEye(eye);
        camera->setCenter(center);
        camera->setUp(up);
        const Vec2 a(c.contentSize.width * c.anchor.x, c.contentSize.height * c.anchor.y);
        // Read from the right: the anchor point is moved to the origin, the view is applied, the
        // anchor is moved back, and the node's own transform comes last. Size (40, 40) with anchor
        // (2, -1) pivots about (80, -40).
        const Mat4 expected = own * translation(a.x, a.y) * lookAt(eye, center, up) * translation(-a.x, -a.y);
        expectMatNear(node->getNodeToParentTransform(), expected);
    }
}

TEST_F(CameraActionTest, CloneAndReverse) {
    Node* node = makeNode();
    ActionCamera* camera = makeCamera();
    camera->startWithTarget(node);
    camera->setEye(5, 6, 7);
    camera->setCenter(Vec3(1, 1, 1));

    // A camera's vectors are running state: its clone starts from the defaults.
    ActionCamera* copy = camera->clone();
    ASSERT_NE(copy, nullptr);
    // The default eye sits FLT_EPSILON from the centre rather than on it, as a view needs a
    // direction to look in.
    expectVec3Near(copy->getEye(), 0, 0, FLT_EPSILON, 0);
    expectVec3Near(copy->getCenter(), 0, 0, 0, 0);
    expectVec3Near(copy->getUp(), 0, 1, 0, 0);

    ActionInterval* reversed = camera->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(dynamic_cast<ActionCamera*>(reversed), nullptr);
    EXPECT_NE(dynamic_cast<ReverseTime*>(reversed), nullptr);

    // An orbit's clone replays the same path, and its reverse walks it backwards.
    OrbitCamera* orbit = OrbitCamera::create(3.0f, kUnitRadius, kUnitRadius, 30, 60, 10, -90);
    // Both the copy and the reverse are taken before the orbit starts, so they can draw only on
    // the values given to create.
    OrbitCamera* orbitCopy = orbit->clone();
    ASSERT_NE(orbitCopy, nullptr);
    EXPECT_FLOAT_EQ(orbitCopy->getDuration(), 3.0f);
    ActionInterval* orbitBack = orbit->reverse();
    ASSERT_NE(orbitBack, nullptr);
    // Each action gets its own node, so one action's view cannot hide another's.
    orbit->startWithTarget(makeNode());
    orbitCopy->startWithTarget(makeNode());
    orbitBack->startWithTarget(makeNode());
    for (float t : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(t);
        orbit->update(t);
        orbitCopy->update(t);
        const Vec3 expected = orbitEye(kUnitRadius, kUnitRadius, 30, 60, 10, -90, t);
        expectVec3Near(orbit->getEye(), expected.x, expected.y, expected.z, 1e-5);
        expectVec3Near(orbitCopy->getEye(), expected.x, expected.y, expected.z, 1e-5);
        // The reverse at 1 - t must show what the orbit shows at t. For t = 0.3 that is radius
        // 1.3, zenith 48 and azimuth -17 degrees.
        orbitBack->update(1.0f - t);
        // The reverse is known only as an ActionInterval, which offers no eye to read, so it is
        // checked through its target's transform.
        expectMatNear(orbitBack->getTarget()->getNodeToParentTransform(),
                      lookAt(expected, Vec3(), Vec3(0, 1, 0)));
    }
}

}  // namespace camera_action_test
}  // namespace bolt
