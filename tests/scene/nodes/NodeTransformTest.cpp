/*
 * Checks how a node turns position, anchor, scale, rotation, skew and an extra matrix into its
 * node-to-parent matrix, and how conversions to and from world space build on it. Typically a test
 * sets properties on a fresh node, sends a point through the matrix and compares the result with
 * hand-worked numbers through pointNear or matrixNear. Others store a marker matrix to see which
 * setters cause a rebuild, or read angles back from a quaternion. Y points up, so a clockwise turn
 * takes the X axis towards negative Y. Normalized positions are resolved during a visit, so that
 * test visits the parent before reading the child.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <string>

#include "bolt/scene/nodes/Node.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_transform_tests {

// An absolute tolerance, not a relative one, so it suits coordinates of up to a few hundred. Tests
// with larger numbers pass their own.
constexpr float kTolerance = 1e-3f;

::testing::AssertionResult pointNear(const Vec2& actual, const Vec2& expected, float tolerance = kTolerance) {
    // Each axis is checked on its own. A NaN coordinate makes its comparison false, so it ends in
    // the failure branch.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of ("
                                         << expected.x << ", " << expected.y << ")";
}

::testing::AssertionResult matrixNear(const Mat4& actual, const Mat4& expected,
                                      float tolerance = kTolerance) {
    for (int i = 0; i < 16; ++i) {
        // Written as a negated "within tolerance" so that a NaN element counts as a mismatch; a
        // plain "greater than tolerance" test would let NaN through.
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual.m[i] << " instead of " << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Uses the node's own matrix alone, so the result is in the parent's space and ancestors play no
// part.
Vec2 toParent(const Node* node, const Vec2& point) {
    return applyTransformToPoint(point, node->getNodeToParentTransform());
}

class NodeTransformTest : public scene_test::SceneGraphTest {
protected:
    // Content (100, 50), anchor in the middle, at (200, 100).
    static Node* centredBox() {
        Node* node = Node::create();
        node->setContentSize(Size(100, 50));
        // With this size the anchor is (50, 25) in points, so the unscaled, unturned box has its
        // origin at (200 - 50, 100 - 25) = (150, 75).
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(200, 100);
        return node;
    }
};

TEST_F(NodeTransformTest, TheAnchorPointLandsOnThePosition) {
    // The change is made to a fresh centredBox; local is a point in the node's space and parent is
    // where it must land.
    struct Case {
        const char* what;
        std::function<void(Node*)> change;
        Vec2 local;
        Vec2 parent;
    };
    // Doubling about the anchor puts the origin at (200 - 2*50, 100 - 2*25) = (100, 50). For the
    // quarter turn, (100, 25) lies 50 to the right of the anchor, and clockwise that becomes 50
    // below it: (200, 50). The rows that use (50, 25) must give the position whatever the scale,
    // skew or Z.
    const Case cases[] = {
        {"origin", [](Node*) {}, Vec2(0, 0), Vec2(150, 75)},
        {"anchor", [](Node*) {}, Vec2(50, 25), Vec2(200, 100)},
        {"ignoring the anchor", [](Node* n) { n->ignoreAnchorPointForPosition(true); }, Vec2(0, 0),
         Vec2(200, 100)},
        {"scaled about the anchor", [](Node* n) { n->setScale(2.0f); }, Vec2(0, 0), Vec2(100, 50)},
        {"scaled anchor stays", [](Node* n) { n->setScale(3.0f, 0.5f); }, Vec2(50, 25), Vec2(200, 100)},
        {"turned about the anchor", [](Node* n) { n->setRotation(90); }, Vec2(100, 25), Vec2(200, 50)},
        {"skewed anchor stays", [](Node* n) { n->setSkewX(30); }, Vec2(50, 25), Vec2(200, 100)},
        {"skewed Y anchor stays", [](Node* n) { n->setSkewY(20); }, Vec2(50, 25), Vec2(200, 100)},
        {"position Z", [](Node* n) { n->setPositionZ(7); }, Vec2(50, 25), Vec2(200, 100)},
    };
    for (const Case& c : cases) {
        Node* node = centredBox();
        c.change(node);
        EXPECT_TRUE(pointNear(toParent(node, c.local), c.parent)) << c.what;
    }
}

// A skew of 45 degrees has a tangent of 1, so X skew adds the full y to x and (0, 10) goes to (10,
// 10); Y skew does the same with the axes swapped.
TEST_F(NodeTransformTest, SkewShearsAlongTheOtherAxis) {
    Node* node = Node::create();
    node->setSkewX(45);
    EXPECT_TRUE(pointNear(toParent(node, Vec2(0, 10)), Vec2(10, 10)));
    // Back to 0 first, so that the second check measures the Y skew by itself.
    node->setSkewX(0);
    node->setSkewY(45);
    EXPECT_TRUE(pointNear(toParent(node, Vec2(10, 0)), Vec2(10, 10)));
}

TEST_F(NodeTransformTest, RotationIsClockwiseInDegreesAndKeptAsAQuaternion) {
    Node* node = Node::create();
    node->setRotation(30);
    EXPECT_TRUE(pointNear(Vec2(node->getRotation3D().x, node->getRotation3D().y), Vec2(0, 0)));
    // The angle reads back as it was set, clockwise and positive, while the quaternion below holds
    // the opposite sign.
    EXPECT_FLOAT_EQ(node->getRotation3D().z, 30.0f);
    const Quaternion q = node->getRotationQuat();
    // -30 degrees about Z.
    EXPECT_NEAR(q.z, std::sin(-15.0f * 0.017453292f), 1e-5f);
    // A quaternion stores half the angle, hence 15 for a turn of 30; the factor converts degrees
    // to radians.
    EXPECT_NEAR(q.w, std::cos(-15.0f * 0.017453292f), 1e-5f);
    // 0.5235988 is 30 degrees in radians, so (1, 0) must land at about (0.866, -0.5), below the X
    // axis.
    EXPECT_TRUE(pointNear(toParent(node, Vec2(1, 0)), Vec2(std::cos(0.5235988f), -std::sin(0.5235988f))));
}

TEST_F(NodeTransformTest, UnequalZPartsAreAppliedAsARotationSkew) {
    Node* node = Node::create();
    node->setRotationSkewX(30);
    // While the X and Y parts differ, the turn is not in the quaternion at all: it shows up in the
    // matrix only.
    EXPECT_TRUE(node->getRotationQuat().isIdentity());
    // Elements 0 and 1 are where the X axis goes, 4 and 5 where the Y axis goes. With an X part of
    // 30 the Y axis becomes (sin 30, cos 30), about (0.5, 0.866).
    const Mat4& m = node->getNodeToParentTransform();
    // The Y axis leans by the X part; the X axis is untouched while the Y part is 0.
    EXPECT_NEAR(m.m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[1], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[4], 0.5f, 1e-5f);
    EXPECT_NEAR(m.m[5], std::cos(0.5235988f), 1e-5f);

    // Equal parts become a plain rotation again.
    node->setRotationSkewY(30);
    // A second node turned the ordinary way gives the matrix to compare with, so no element has to
    // be worked out by hand.
    Node* turned = Node::create();
    turned->setRotation(30);
    EXPECT_TRUE(matrixNear(node->getNodeToParentTransform(), turned->getNodeToParentTransform()));
}

// Angles beyond a quarter turn matter because a sine alone cannot tell them apart: 150 and 30
// degrees both give 0.5, so reading the angle has to use the cosine too.
TEST_F(NodeTransformTest, AnglesReadFromAQuaternionCoverEveryTurn) {
    struct Case {
        Vec3 rotation;  // degrees, as set through setRotation3D
    };
    const Case cases[] = {
        {Vec3(0, 0, 150)},  {Vec3(0, 0, -150)},  {Vec3(0, 0, 179)},   {Vec3(0, 0, 95)},
        {Vec3(20, 0, 120)}, {Vec3(0, 30, -100)}, {Vec3(10, -20, 30)},
    };
    for (const Case& c : cases) {
        Node* source = Node::create();
        source->setRotation3D(c.rotation);
        Node* copy = Node::create();
        // Only the quaternion is handed over, so the angles read from the copy must be derived
        // from it rather than remembered from a setter.
        copy->setRotationQuat(source->getRotationQuat());
        const Vec3 read = copy->getRotation3D();
        // Z is compared directly, in degrees; X and Y are covered by the matrix comparison that
        // follows.
        EXPECT_NEAR(read.z, c.rotation.z, 1e-2f)
            << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z;
        EXPECT_TRUE(matrixNear(copy->getNodeToParentTransform(), source->getNodeToParentTransform()))
            << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z;
    }
}

TEST_F(NodeTransformTest, AQuarterTurnAboutYSurvivesRounding) {
    // A slightly long quaternion: its sine term lands just above 1.
    Node* node = Node::create();
    // The sine term is 2 * 0.7072 * 0.7072, about 1.00026. An arcsine of a number above 1 is NaN,
    // so the term has to be limited to 1 before the angle is taken.
    node->setRotationQuat(Quaternion(0.0f, 0.7072f, 0.0f, 0.7072f));
    const Vec3 rotation = node->getRotation3D();
    EXPECT_FALSE(std::isnan(rotation.y));
    EXPECT_NEAR(rotation.y, 90.0f, 1e-3f);
}

TEST_F(NodeTransformTest, SettersThatChangeNothingLeaveTheMatrixAlone) {
    // A hand-set matrix survives until something marks the transform.
    struct Case {
        // The preparation runs before the marker is stored, so whatever it marks does not count;
        // only the change under test can cause a rebuild.
        const char* what;
        std::function<void(Node*)> prepare;
        std::function<void(Node*)> change;
        bool marks;
    };
    // setScale with one number sets Z as well, so going from 2,2,1 to 2,2,2 is a real change,
    // while the two-number form leaves Z at 1. A quaternion or an additional transform marks the
    // matrix without comparing values, and so does showing a hidden node, but hiding one does not.
    const Case cases[] = {
        {"setScale(2) at 2,2,2", [](Node* n) { n->setScale(2); }, [](Node* n) { n->setScale(2); }, false},
        {"setScale(2,2) at 2,2,1", [](Node* n) { n->setScale(2, 2); }, [](Node* n) { n->setScale(2, 2); },
         false},
        {"setScale(2) at 2,2,1", [](Node* n) { n->setScale(2, 2); }, [](Node* n) { n->setScale(2); }, true},
        {"same position", [](Node* n) { n->setPosition(3, 4); }, [](Node* n) { n->setPosition(3, 4); },
         false},
        {"new position", [](Node*) {}, [](Node* n) { n->setPositionY(1); }, true},
        {"hiding", [](Node*) {}, [](Node* n) { n->setVisible(false); }, false},
        {"showing again", [](Node* n) { n->setVisible(false); }, [](Node* n) { n->setVisible(true); }, true},
        {"same rotation", [](Node* n) { n->setRotation(10); }, [](Node* n) { n->setRotation(10); }, false},
        {"same 3D rotation", [](Node* n) { n->setRotation3D(Vec3(1, 2, 3)); },
         [](Node* n) { n->setRotation3D(Vec3(1, 2, 3)); }, false},
        {"quaternion, even the same", [](Node*) {}, [](Node* n) { n->setRotationQuat(Quaternion()); }, true},
        {"same content size", [](Node* n) { n->setContentSize(Size(5, 5)); },
         [](Node* n) { n->setContentSize(Size(5, 5)); }, false},
        {"anchor", [](Node*) {}, [](Node* n) { n->setAnchorPoint(Vec2(1, 1)); }, true},
        {"additional transform", [](Node*) {}, [](Node* n) { n->setAdditionalTransform(nullptr); }, true},
    };
    // The marker moves X by 1234, a value that no case here would produce by rebuilding.
    Mat4 marker;
    Mat4::createTranslation(1234, 0, 0, &marker);
    for (const Case& c : cases) {
        Node* node = Node::create();
        c.prepare(node);
        node->setNodeToParentTransform(marker);
        c.change(node);
        // Reading the matrix is what triggers a pending rebuild. Element 12 is the X translation,
        // so it still holds 1234 only if nothing was marked.
        const bool rebuilt = node->getNodeToParentTransform().m[12] != 1234.0f;
        EXPECT_EQ(rebuilt, c.marks) << c.what;
    }
}

TEST_F(NodeTransformTest, AStoredMatrixAlsoReplacesTheCachedInverse) {
    Node* node = Node::create();
    // This read has to come first: it makes the node work out an inverse, which the stored matrix
    // must then replace. Without it, a stale inverse would go unnoticed.
    EXPECT_TRUE(pointNear(applyTransformToPoint(Vec2(10, 0), node->getParentToNodeTransform()), Vec2(10, 0)));
    Mat4 moved;
    Mat4::createTranslation(10, 0, 0, &moved);
    node->setNodeToParentTransform(moved);
    // The inverse of a move by 10 takes (10, 0) back to (0, 0); the old inverse would have left it
    // at (10, 0).
    EXPECT_TRUE(pointNear(applyTransformToPoint(Vec2(10, 0), node->getParentToNodeTransform()), Vec2(0, 0)));
}

TEST_F(NodeTransformTest, WorldTransformsComposeUpTheTree) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    root->setPosition(5, 5);
    parent->setPosition(100, 0);
    parent->setScale(2);
    child->setPosition(10, 10);

    // From the child upwards: 10 * 2 + 100 + 5 = 125 in x and 10 * 2 + 0 + 5 = 25 in y.
    EXPECT_TRUE(pointNear(child->convertToWorldSpace(Vec2(0, 0)), Vec2(125, 25)));
    // One unit in the child is two in the world, because the parent's scale applies to everything
    // below it.
    EXPECT_TRUE(pointNear(child->convertToWorldSpace(Vec2(1, 0)), Vec2(127, 25)));
    EXPECT_TRUE(pointNear(child->convertToNodeSpace(Vec2(125, 25)), Vec2(0, 0)));

    // The affine chain agrees with the matrix chain.
    parent->setRotation(30);
    // Turn and skew fill the off-diagonal elements, where the two chains could differ in order or
    // sign unnoticed under plain moves and scales.
    child->setSkewY(10);
    const AffineTransform affine = child->getNodeToWorldAffineTransform();
    const Vec2 p(3, -7);
    EXPECT_TRUE(pointNear(applyAffineTransformToPoint(p, affine), child->convertToWorldSpace(p)));
    EXPECT_TRUE(pointNear(
        applyAffineTransformToPoint(child->convertToWorldSpace(p), child->getWorldToNodeAffineTransform()),
        p));
}

TEST_F(NodeTransformTest, ConversionsRoundTripThroughTurnedScaledAndSkewedParents) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    parent->setPosition(40, -20);
    parent->setRotation(37);
    // An uneven scale above a skewed, turned child means the inverse cannot be had by transposing
    // or by dividing by one scale.
    parent->setScale(1.5f, 0.75f);
    child->setContentSize(Size(30, 20));
    child->setAnchorPoint(Vec2(0.25f, 0.75f));
    child->setPosition(12, 8);
    child->setSkewX(15);
    child->setRotation3D(Vec3(0, 0, -20));

    const Vec2 points[] = {Vec2(0, 0), Vec2(100, 50), Vec2(-33.5f, 12.25f), Vec2(1e3f, -1e3f)};
    for (const Vec2& p : points) {
        // The looser tolerance allows for float rounding, which grows with coordinates as large as
        // 1000. The plain pair starts from a world point, the AR pair from a node point, so both
        // orders are covered.
        EXPECT_TRUE(pointNear(child->convertToWorldSpace(child->convertToNodeSpace(p)), p, 1e-2f));
        EXPECT_TRUE(pointNear(child->convertToNodeSpaceAR(child->convertToWorldSpaceAR(p)), p, 1e-2f));
    }
    // The node's own anchor, in world space, is the origin of its AR space.
    EXPECT_TRUE(
        pointNear(child->convertToNodeSpaceAR(child->convertToWorldSpace(child->getAnchorPointInPoints())),
                  Vec2(0, 0)));
}

// Answers its anchor in points from a size it works out only when asked, as a widget that still
// owes its fit does: the stored field lags behind until then.
class LateAnchorNode : public Node {
public:
    static LateAnchorNode* create() {
        auto* node = new (std::nothrow) LateAnchorNode();
        if (node) node->autorelease();
        return node;
    }
    const Vec2& getAnchorPointInPoints() const override {
        // Filled in at each call, so code that reads the base class's stored anchor instead of
        // calling this gets (0, 0).
        _late = Vec2(40, 20);
        return _late;
    }

private:
    // Mutable because the const getter writes it, and a member because the getter returns a
    // reference that must outlive the call.
    mutable Vec2 _late;
};

TEST_F(NodeTransformTest, AnchorRelativeConversionsAskForTheAnchor) {
    LateAnchorNode* node = LateAnchorNode::create();
    node->setPosition(Vec2(100, 50));
    // The stored anchor is (0,0): the node's own origin is its position.
    EXPECT_EQ(node->convertToWorldSpaceAR(Vec2::ZERO), Vec2(140, 70));
    EXPECT_EQ(node->convertToNodeSpaceAR(Vec2(140, 70)), Vec2::ZERO);
}

TEST_F(NodeTransformTest, BoundingBoxesSpanTheTransformedContent) {
    struct Case {
        const char* what;
        std::function<void(Node*)> place;
        Rect box;
    };
    // Turned clockwise about its origin, the width of 100 runs downwards and the height of 50 to
    // the right, so the box starts at (0, -100) and measures 50 by 100. Centred and doubled, it
    // reaches 100 and 50 to either side of the origin.
    const Case cases[] = {
        {"plain", [](Node*) {}, Rect(0, 0, 100, 50)},
        {"turned a quarter", [](Node* n) { n->setRotation(90); }, Rect(0, -100, 50, 100)},
        {"centred and doubled",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setScale(2);
         },
         Rect(-100, -50, 200, 100)},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setContentSize(Size(100, 50));
        c.place(node);
        const Rect box = node->getBoundingBox();
        EXPECT_TRUE(pointNear(box.origin, c.box.origin)) << c.what;
        EXPECT_TRUE(
            pointNear(Vec2(box.size.width, box.size.height), Vec2(c.box.size.width, c.box.size.height)))
            << c.what;
    }
}

// The extra matrix sits on the node's side of the product, so a point passes through it before
// scale and position.
TEST_F(NodeTransformTest, TheAdditionalTransformIsAppliedLast) {
    Node* node = Node::create();
    node->setPosition(10, 0);
    node->setScale(2);
    Mat4 extra;
    Mat4::createTranslation(0, 5, 0, &extra);
    node->setAdditionalTransform(&extra);
    // Inside the node's space: (0, 5) scaled by 2 then moved by 10.
    EXPECT_TRUE(pointNear(toParent(node, Vec2(0, 0)), Vec2(10, 10)));
    // A null pointer takes the extra matrix off again, leaving the plain position.
    node->setAdditionalTransform(nullptr);
    EXPECT_TRUE(pointNear(toParent(node, Vec2(0, 0)), Vec2(10, 0)));
    // The affine overload follows the same order: 3 * 2 + 10 = 16.
    node->setAdditionalTransform(AffineTransform(1, 0, 0, 1, 3, 0));
    EXPECT_TRUE(pointNear(toParent(node, Vec2(0, 0)), Vec2(16, 0)));
}

TEST_F(NodeTransformTest, ANormalizedPositionFollowsTheParentsSizeAtTheVisit) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    // The visit turns the fraction into points: 0.5 * 200 = 100 and 0.25 * 100 = 25.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(pointNear(child->getPosition(), Vec2(100, 25)));

    parent->setContentSize(Size(400, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(pointNear(child->getPosition(), Vec2(200, 25)));

    // A plain position ends it.
    child->setPosition(1, 1);
    // Were the fraction still in force, this visit would move the child to (5, 2.5).
    parent->setContentSize(Size(10, 10));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(pointNear(child->getPosition(), Vec2(1, 1)));
}

}  // namespace node_transform_tests
}  // namespace bolt
