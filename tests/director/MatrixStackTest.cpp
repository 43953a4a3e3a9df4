/*
 * Checks the director's three matrix stacks, its projections and its conversions between UI and GL
 * coordinates. The fixture makes a director without a view, so a test that needs a window size
 * calls withView() first. Plain stack operations are compared exactly, while perspective matrices
 * and converted points get a tolerance. Many tests first load a matrix that is not the identity,
 * so that a reset, or the lack of one, can be seen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "tests/director/FakeDirectorHooks.h"

namespace bolt {
namespace matrix_stack_test {

using Kind = Director::MatrixStackType;

// Compares element by element with an absolute tolerance, so a failure names the index that is
// off.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

class MatrixStackTest : public fake_director::DirectorFixture {
protected:
    void SetUp() override {
        // The base SetUp installs the hooks, so it has to come before the director is made.
        DirectorFixture::SetUp();
        makeDirector();
    }
};

TEST_F(MatrixStackTest, EachStackPushesLoadsMultipliesAndPopsOnItsOwn) {
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    Mat4 scale;
    Mat4::createScale(2, 3, 4, &scale);

    for (Kind kind : {Kind::MODELVIEW, Kind::PROJECTION, Kind::TEXTURE}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The previous round leaves its translation on its own stack; without this reset the check
        // below that the other stacks hold the identity would fail from the second kind on.
        director->resetMatrixStack();
        director->loadMatrix(kind, translation);
        director->pushMatrix(kind);
        EXPECT_EQ(director->getMatrix(kind), translation);  // the push copies the top

        director->multiplyMatrix(kind, scale);
        EXPECT_EQ(director->getMatrix(kind), translation * scale);
        // With offset (1, 2, 3) and scale (2, 3, 4), one product keeps the offset and the other
        // scales it to (2, 6, 12), so a swapped multiplication cannot pass.
        EXPECT_NE(translation * scale, scale * translation);  // the order is top x m

        for (Kind other : {Kind::MODELVIEW, Kind::PROJECTION, Kind::TEXTURE}) {
            if (other != kind) {
                EXPECT_TRUE(director->getMatrix(other).isIdentity());
            }
        }

        // Loading replaces only the top entry. The pop then uncovers the entry below, which
        // neither the multiplication nor the load may have touched.
        director->loadIdentityMatrix(kind);
        EXPECT_TRUE(director->getMatrix(kind).isIdentity());
        director->popMatrix(kind);
        EXPECT_EQ(director->getMatrix(kind), translation);
    }
}

TEST_F(MatrixStackTest, PoppingTheBottomEntryKeepsItAndResetLeavesOneIdentity) {
    Mat4 translation;
    Mat4::createTranslation(5, 6, 7, &translation);
    director->loadMatrix(Kind::PROJECTION, translation);
    LogCapture log;
    // The stack has one entry here, and getMatrix needs a top to read, so the pop must refuse and
    // log.
    director->popMatrix(Kind::PROJECTION);
    EXPECT_EQ(director->getMatrix(Kind::PROJECTION), translation);
    EXPECT_TRUE(log.contains("popMatrix"));

    // Two pushes make three entries, all holding the translation. If the reset left any of them
    // underneath, the pop after it would bring the translation back.
    director->pushMatrix(Kind::PROJECTION);
    director->pushMatrix(Kind::PROJECTION);
    director->resetMatrixStack();
    EXPECT_TRUE(director->getMatrix(Kind::PROJECTION).isIdentity());
    director->popMatrix(Kind::PROJECTION);
    EXPECT_TRUE(director->getMatrix(Kind::PROJECTION).isIdentity());
}

TEST_F(MatrixStackTest, UnknownKindIsIgnoredByWritersAndReadsTheModelView) {
    Mat4 translation;
    Mat4::createTranslation(1, 1, 1, &translation);
    director->loadMatrix(Kind::MODELVIEW, translation);
    // Outside the three kinds. Reads fall back to the model-view stack but writes must not: a load
    // that fell back would leave the scale of 9 there.
    const auto unknown = static_cast<Kind>(7);
    Mat4 scale;
    Mat4::createScale(9, 9, 9, &scale);
    director->loadMatrix(unknown, scale);
    director->multiplyMatrix(unknown, scale);
    director->pushMatrix(unknown);
    director->popMatrix(unknown);
    EXPECT_EQ(director->getMatrix(unknown), translation);
    EXPECT_EQ(director->getMatrix(Kind::MODELVIEW), translation);
    EXPECT_TRUE(director->getMatrix(Kind::PROJECTION).isIdentity());
    EXPECT_TRUE(director->getMatrix(Kind::TEXTURE).isIdentity());
}

TEST_F(MatrixStackTest, TwoDimensionalProjectionIsTheWindowOrthographic) {
    withView();
    Mat4 translation;
    Mat4::createTranslation(3, 3, 3, &translation);
    // Put there so that the identity expected below can only come from setProjection clearing the
    // model-view stack.
    director->loadMatrix(Kind::MODELVIEW, translation);

    director->setProjection(Director::Projection::_2D);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 1136, 0, 640, -1024, 1024, &orthographic);
    EXPECT_EQ(director->getMatrix(Kind::PROJECTION), orthographic);
    EXPECT_TRUE(director->getMatrix(Kind::MODELVIEW).isIdentity());
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    // Setting the projection also sets the viewport, seen here through the setViewPortInPoints
    // hook.
    EXPECT_EQ(view.viewport, Rect(0, 0, 1136, 640));
}

TEST_F(MatrixStackTest, ThreeDimensionalProjectionLooksAtTheWindowFromZEye) {
    withView();
    // The eye distance follows from the window height: 640 / 1.1566 is about 553.346.
    EXPECT_NEAR(director->getZEye(), 553.346f, 1e-3);

    director->setProjection(Director::Projection::_3D);
    const float zEye = 640 / 1.1566f;
    Mat4 perspective;
    // The far plane lies half a window height beyond the distance to the eye: 553.346 + 320 =
    // 873.346. The eye itself sits above the window centre, (568, 320), looking straight down at z
    // = 0.
    Mat4::createPerspective(60, 1136.0f / 640.0f, 10, zEye + 320, &perspective);
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(568, 320, zEye), Vec3(568, 320, 0), Vec3(0, 1, 0), &lookAt);
    expectMatrixNear(director->getMatrix(Kind::PROJECTION), perspective * lookAt, 1e-5f);
    EXPECT_TRUE(director->getMatrix(Kind::MODELVIEW).isIdentity());
}

TEST_F(MatrixStackTest, CustomProjectionLeavesTheStacks) {
    withView();
    Mat4 translation;
    Mat4::createTranslation(8, 8, 8, &translation);
    // Both stacks get a matrix that neither built-in projection would leave there, so any write by
    // setProjection shows.
    director->loadMatrix(Kind::PROJECTION, translation);
    director->loadMatrix(Kind::MODELVIEW, translation);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getMatrix(Kind::PROJECTION), translation);
    EXPECT_EQ(director->getMatrix(Kind::MODELVIEW), translation);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
}

TEST_F(MatrixStackTest, ConversionFlipsTheYAxisUnderTheTwoDimensionalProjection) {
    withView();
    director->setProjection(Director::Projection::_2D);
    struct Case {
        Vec2 ui;
        Vec2 gl;
    };
    // x stays and y becomes 640 - y, so (100, 40) maps to (100, 600). Each pair is checked in both
    // directions.
    for (const Case& c :
         std::vector<Case>{{{0, 0}, {0, 640}}, {{1136, 640}, {1136, 0}}, {{100, 40}, {100, 600}}}) {
        const Vec2 gl = director->convertToGL(c.ui);
        EXPECT_NEAR(gl.x, c.gl.x, 1e-3);
        EXPECT_NEAR(gl.y, c.gl.y, 1e-3);
        const Vec2 ui = director->convertToUI(c.gl);
        EXPECT_NEAR(ui.x, c.ui.x, 1e-3);
        EXPECT_NEAR(ui.y, c.ui.y, 1e-3);
    }
}

TEST_F(MatrixStackTest, ConversionRoundTripsUnderBothProjections) {
    withView();
    const std::vector<Vec2> points = {{0, 0}, {568, 320}, {1136, 640}, {100.5f, 600.25f}, {1000, 17}};
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        director->setProjection(projection);
        for (const Vec2& p : points) {
            SCOPED_TRACE(testing::Message()
                         << "projection " << static_cast<int>(projection) << " point " << p.x << "," << p.y);
            // A round trip alone would also pass if both conversions did nothing; the flip itself
            // is pinned by the test before this one.
            const Vec2 back = director->convertToUI(director->convertToGL(p));
            EXPECT_NEAR(back.x, p.x, 0.05);
            EXPECT_NEAR(back.y, p.y, 0.05);
        }
        // The window centre is the screen centre in both.
        const Vec2 centre = director->convertToGL(Vec2(568, 320));
        // The centre is the point that the flip leaves alone, as 640 - 320 = 320, so both
        // projections must agree on it.
        EXPECT_NEAR(centre.x, 568, 0.05);
        EXPECT_NEAR(centre.y, 320, 0.05);
    }
}

TEST_F(MatrixStackTest, WithoutAViewConversionAndProjectionLeaveThingsAsTheyAre) {
    // withView() is not called, so there is no window size to convert with and points come back
    // unchanged.
    EXPECT_EQ(director->convertToGL(Vec2(10, 20)), Vec2(10, 20));
    EXPECT_EQ(director->convertToUI(Vec2(10, 20)), Vec2(10, 20));
    LogCapture log;
    // A perspective needs width over height, which has no value for an empty window, so the
    // request is logged and the stack keeps its identity.
    director->setProjection(Director::Projection::_3D);
    EXPECT_TRUE(director->getMatrix(Kind::PROJECTION).isIdentity());
    EXPECT_TRUE(log.contains("window size is empty"));
}

}  // namespace matrix_stack_test
}  // namespace bolt
