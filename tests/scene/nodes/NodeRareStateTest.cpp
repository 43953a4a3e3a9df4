// The state a node keeps out of line: it reads as its defaults until something is set, keeps what
// was set in any order, and a node or sprite stays small enough for the memory a sprite may cost.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_rare_state_tests {

class NodeRareStateTest : public scene_test::SceneGraphTest {};

// Tells whether the node has made its out-of-line record.
class RecordProbe : public Node {
public:
    static RecordProbe* create() {
        auto* node = new (std::nothrow) RecordProbe();
        if (node) node->autorelease();
        return node;
    }
    bool hasRecord() const { return _rare != nullptr; }
    bool keepsWholeMatrix() const { return _transformInRecord; }
};

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool sameBits(const Quaternion& a, const Quaternion& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w);
}

// Reading what moved out of the object, and writing it back at its default, is what every
// script binding and file reader does to every node: none of it may cost a record.
TEST_F(NodeRareStateTest, DefaultReadsAndWritesOfPlacementAndScriptStateMakeNoRecord) {
    struct Case {
        const char* what;
        std::function<void(Node*)> touch;
    };
    const Case cases[] = {
        {"reads",
         [](Node* n) {
             EXPECT_EQ(n->getSkewX(), 0.0f);
             EXPECT_EQ(n->getSkewY(), 0.0f);
             EXPECT_EQ(n->getScaleZ(), 1.0f);
             EXPECT_EQ(n->getPositionZ(), 0.0f);
             EXPECT_TRUE(sameBits(n->getRotationQuat(), Quaternion()));
             EXPECT_EQ(n->getRotation3D().x, 0.0f);
             EXPECT_EQ(n->getUpdateScriptHandler(), 0);
             EXPECT_EQ(n->getScriptType(), 0);
             n->getNodeToParentTransform();
         }},
        {"skews at zero",
         [](Node* n) {
             n->setSkewX(0.0f);
             n->setSkewY(-0.0f);
         }},
        {"Z scale and position at their defaults",
         [](Node* n) {
             n->setScaleZ(1.0f);
             n->setPosition3D(Vec3(3.0f, 4.0f, 0.0f));
         }},
        {"one scale for all axes", [](Node* n) { n->setScale(2.5f); }},
        {"a turn in the plane",
         [](Node* n) {
             n->setRotation(45.0f);
             n->setRotationSkewX(10.0f);
             n->setRotation3D(Vec3(0.0f, 0.0f, 30.0f));
         }},
        {"the identity quaternion", [](Node* n) { n->setRotationQuat(Quaternion()); }},
        {"no update handler",
         [](Node* n) {
             n->scheduleUpdateWithPriorityLua(0, 0);
             n->unscheduleUpdate();
         }},
    };
    for (const Case& c : cases) {
        RecordProbe* node = RecordProbe::create();
        c.touch(node);
        node->getNodeToParentTransform();
        EXPECT_FALSE(node->hasRecord()) << c.what;
    }

    // A physics step walks every node under the world: unrotated ones stay without a record.
    RecordProbe* parent = RecordProbe::create();
    RecordProbe* child = RecordProbe::create();
    parent->addChild(child);
    parent->pushTransformToPhysicsBody(Mat4::IDENTITY, 0, 1.0f, 1.0f);
    EXPECT_FALSE(parent->hasRecord());
    EXPECT_FALSE(child->hasRecord());
}

// Each value survives a round trip through the record, in company of the others, and back to
// its default; a matrix built from it equals one built on a node that never had a record.
TEST_F(NodeRareStateTest, PlacementValuesRoundTripThroughTheRecord) {
    const Quaternion tilted(0.1f, 0.2f, 0.3f, 0.9f);  // not of unit length: kept as given anyway
    struct Case {
        const char* what;
        std::function<void(Node*)> set;
        std::function<void(Node*)> check;
    };
    const Case cases[] = {
        {"skews",
         [](Node* n) {
             n->setSkewX(12.5f);
             n->setSkewY(-3.0f);
         },
         [](Node* n) {
             EXPECT_EQ(n->getSkewX(), 12.5f);
             EXPECT_EQ(n->getSkewY(), -3.0f);
         }},
        {"Z scale of its own", [](Node* n) { n->setScaleZ(3.0f); },
         [](Node* n) {
             EXPECT_EQ(n->getScaleZ(), 3.0f);
             EXPECT_EQ(n->getScaleX(), 1.0f);
         }},
        {"Z scale kept when the X scale it came with changes",
         [](Node* n) {
             n->setScale(2.0f);
             n->setScaleX(5.0f);
             n->setScale(6.0f, 7.0f);
         },
         [](Node* n) {
             EXPECT_EQ(n->getScaleZ(), 2.0f);
             EXPECT_EQ(n->getScaleX(), 6.0f);
         }},
        {"Z scale given again by one scale for all",
         [](Node* n) {
             n->setScaleZ(4.0f);
             n->setScale(0.5f);
         },
         [](Node* n) { EXPECT_EQ(n->getScaleZ(), 0.5f); }},
        {"rotations about X and Y", [](Node* n) { n->setRotation3D(Vec3(10.0f, -20.0f, 30.0f)); },
         [](Node* n) {
             EXPECT_EQ(n->getRotation3D().x, 10.0f);
             EXPECT_EQ(n->getRotation3D().y, -20.0f);
         }},
        {"explicit quaternion", [tilted](Node* n) { n->setRotationQuat(tilted); },
         [tilted](Node* n) { EXPECT_TRUE(sameBits(n->getRotationQuat(), tilted)); }},
        {"a negative zero skew, as set",
         [](Node* n) {
             n->setSkewX(5.0f);
             n->setSkewX(-0.0f);
         },
         [](Node* n) { EXPECT_TRUE(std::signbit(n->getSkewX())); }},
        {"update handler", [](Node* n) { n->scheduleUpdateWithPriorityLua(7, 0); },
         [](Node* n) { EXPECT_EQ(n->getUpdateScriptHandler(), 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Alone, and beside other rarely used state already in the record.
        for (bool withOtherState : {false, true}) {
            RecordProbe* node = RecordProbe::create();
            int payload = 0;
            if (withOtherState) node->setUserPointer(&payload);
            c.set(node);
            c.check(node);
            EXPECT_TRUE(node->hasRecord());
            if (withOtherState) EXPECT_EQ(node->getUserPointer(), &payload);
        }
    }

    // Back at the defaults, the node places its children as a node that never left them.
    RecordProbe* node = RecordProbe::create();
    node->setPosition(10.0f, 20.0f);
    node->setRotation(30.0f);
    node->setScale(2.0f, 3.0f);
    node->setSkewX(12.0f);
    node->setScaleZ(4.0f);
    node->setRotation3D(Vec3(5.0f, 6.0f, 30.0f));
    node->getNodeToParentTransform();
    node->setSkewX(0.0f);
    node->setScaleZ(1.0f);
    node->setRotation3D(Vec3(0.0f, 0.0f, 30.0f));
    RecordProbe* plain = RecordProbe::create();
    plain->setPosition(10.0f, 20.0f);
    plain->setRotation(30.0f);
    plain->setScale(2.0f, 3.0f);
    EXPECT_FALSE(plain->hasRecord());
    EXPECT_TRUE(sameBits(node->getRotationQuat(), plain->getRotationQuat()));
    const Mat4& m = node->getNodeToParentTransform();
    const Mat4& expected = plain->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(sameBits(m.m[i], expected.m[i])) << "element " << i;
}

// An explicit quaternion is kept until an Euler angle is set; from then on the quaternion is the
// one the angles give, as for a node that was never given one.
TEST_F(NodeRareStateTest, AnExplicitQuaternionLastsUntilAnAngleIsSet) {
    const Quaternion tilted(0.1f, 0.2f, 0.3f, 0.9f);
    Node* node = Node::create();
    node->setRotationQuat(tilted);
    const Vec3 angles = node->getRotation3D();
    node->setRotation3D(angles);  // the same angles: nothing changes
    EXPECT_TRUE(sameBits(node->getRotationQuat(), tilted));

    node->setRotationSkewY(angles.z + 10.0f);
    node->setRotationSkewY(angles.z);
    Node* fromAngles = Node::create();
    fromAngles->setRotation3D(angles);
    EXPECT_TRUE(sameBits(node->getRotationQuat(), fromAngles->getRotationQuat()));
    EXPECT_FALSE(sameBits(node->getRotationQuat(), tilted));
}

TEST_F(NodeRareStateTest, DefaultsHoldUntilSetAndEmptyValuesChangeNothing) {
    Node* node = Node::create();
    // Setting the defaults again is what the readers of files and the script bindings do.
    node->setUserPointer(nullptr);
    node->setUserObject(nullptr);
    node->setCustomProperty("");
    node->setCallbackName("");
    node->setCallbackType("");
    node->setOnEnterCallback(nullptr);
    node->setAdditionalTransform(nullptr);
    node->setRotation3D(Vec3(0.0f, 0.0f, 30.0f));

    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getUserPointer(), nullptr);
    EXPECT_EQ(node->getUserObject(), nullptr);
    EXPECT_EQ(node->getCustomProperty(), "");
    EXPECT_EQ(node->getCallbackName(), "");
    EXPECT_EQ(node->getCallbackType(), "");
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_EQ(node->getComponent("any"), nullptr);
    EXPECT_FALSE(node->removeComponent("any"));
    EXPECT_EQ(node->getNormalizedPosition(), Vec2::ZERO);
    EXPECT_EQ(node->getRotation3D().x, 0.0f);
    EXPECT_EQ(node->getRotation3D().y, 0.0f);
    EXPECT_EQ(node->getRotation3D().z, 30.0f);

    node->setPosition(40.0f, 10.0f);
    const Mat4 product = node->getParentToNodeTransform() * node->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Mat4::IDENTITY.m[i], 1e-5f) << "element " << i;
}

TEST_F(NodeRareStateTest, ValuesSetInAnyOrderAreKeptAndCanBeCleared) {
    Node* node = Node::create();
    int enters = 0;
    node->setOnEnterCallback([&enters] { ++enters; });
    node->setCustomProperty("prop");
    int payload = 0;
    node->setUserPointer(&payload);
    node->setName("hero");
    node->setCallbackName("onTap");
    node->setCallbackType("Click");
    node->setRotation3D(Vec3(10.0f, 20.0f, 30.0f));

    EXPECT_EQ(node->getName(), "hero");
    EXPECT_EQ(node->getCustomProperty(), "prop");
    EXPECT_EQ(node->getUserPointer(), &payload);
    EXPECT_EQ(node->getCallbackName(), "onTap");
    EXPECT_EQ(node->getCallbackType(), "Click");
    EXPECT_EQ(node->getRotation3D().x, 10.0f);
    EXPECT_EQ(node->getRotation3D().y, 20.0f);
    node->onEnter();
    node->onExit();
    EXPECT_EQ(enters, 1);

    node->setUserPointer(nullptr);
    node->setCustomProperty("");
    node->setOnEnterCallback(nullptr);
    node->setRotation3D(Vec3(0.0f, 0.0f, 30.0f));
    node->onEnter();
    node->onExit();
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(node->getUserPointer(), nullptr);
    EXPECT_EQ(node->getCustomProperty(), "");
    EXPECT_EQ(node->getRotation3D().x, 0.0f);
    EXPECT_EQ(node->getName(), "hero");
}

// Only a node whose name was set, even to nothing, is found by name; an empty name set before
// anything else went out of line must still be found once something does.
TEST_F(NodeRareStateTest, LookupByAnEmptyNameFindsOnlyNodesWhoseNameWasSet) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    parent->addChild(tagged, 0, 3);  // the tag form leaves the name unset
    EXPECT_EQ(parent->getChildByName(""), nullptr);

    Node* unnamed = Node::create();
    parent->addChild(unnamed);  // the plain form sets the (empty) name
    EXPECT_EQ(parent->getChildByName(""), unnamed);

    int payload = 0;
    unnamed->setUserPointer(&payload);
    EXPECT_EQ(parent->getChildByName(""), unnamed);

    unnamed->setName("named");
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    EXPECT_EQ(parent->getChildByName("named"), unnamed);
    unnamed->setName("");
    EXPECT_EQ(parent->getChildByName(""), unnamed);
    EXPECT_EQ(parent->getChildByName("named"), nullptr);
}

::testing::AssertionResult sameBits(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) {
        if (!sameBits(a.m[i], b.m[i]))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    }
    return ::testing::AssertionSuccess();
}

// A flat node keeps six entries of its node-to-parent matrix in the object and builds the rest
// from its Z scale and Z position; any other matrix is kept whole in the record. Either way the
// matrix read back from the cache, the model-view built on it and a matrix set from outside are
// the ones computed or given, bit for bit (negative zeros and NaNs included).
TEST_F(NodeRareStateTest, NodeToParentMatrixIsKeptExactlyAndOnlyNonFlatOnesInTheRecord) {
    Mat4 deep;
    deep.m[14] = 7.0f;
    deep.m[2] = 0.25f;
    Mat4 odd(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f,
             16.0f);
    odd.m[5] = std::nanf("");
    Mat4 flatWithNegativeZeros;
    flatWithNegativeZeros.m[0] = -2.0f;
    flatWithNegativeZeros.m[2] = -0.0f;
    flatWithNegativeZeros.m[6] = -0.0f;
    flatWithNegativeZeros.m[8] = -0.0f;
    flatWithNegativeZeros.m[9] = -0.0f;
    flatWithNegativeZeros.m[12] = 40.0f;
    Mat4 negativeZeroInLastRow;
    negativeZeroInLastRow.m[3] = -0.0f;

    struct Case {
        const char* what;
        std::function<void(Node*)> set;
        bool flat;
        bool record;
    };
    const Case cases[] = {
        {"untouched", [](Node*) {}, true, false},
        {"moved, turned and scaled",
         [](Node* n) {
             n->setPosition(12.5f, -3.0f);
             n->setRotation(33.0f);
             n->setScale(1.5f, 0.75f);
         },
         true, false},
        // Negative scales turn zeros of the Z column and row negative: still flat.
        {"mirrored on every axis",
         [](Node* n) {
             n->setScale(-1.0f);
             n->setScaleY(-2.0f);
             n->setRotation(200.0f);
             n->setPosition(-5.0f, -6.0f);
         },
         true, false},
        {"anchored, sized and placed by its anchor",
         [](Node* n) {
             n->setContentSize(Size(30.0f, 20.0f));
             n->setAnchorPoint(Vec2(0.5f, 0.25f));
             n->ignoreAnchorPointForPosition(true);
             n->setScale(2.0f);
             n->setRotationSkewX(10.0f);
             n->setRotationSkewY(-25.0f);
         },
         true, false},
        {"at a depth, scaled in depth",
         [](Node* n) {
             n->setPosition3D(Vec3(1.0f, 2.0f, -9.0f));
             n->setScaleZ(-3.0f);
         },
         true, true},
        {"skewed",
         [](Node* n) {
             n->setContentSize(Size(10.0f, 10.0f));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setSkewX(20.0f);
             n->setSkewY(-5.0f);
         },
         true, true},
        {"an additional transform in the plane",
         [](Node* n) { n->setAdditionalTransform(AffineTransform(1.0f, 0.5f, 0.0f, 1.0f, 3.0f, 4.0f)); },
         true, true},
        {"a flat matrix set from outside",
         [&](Node* n) { n->setNodeToParentTransform(flatWithNegativeZeros); }, true, false},
        {"turned about X", [](Node* n) { n->setRotation3D(Vec3(30.0f, 0.0f, 10.0f)); }, false, true},
        {"turned about Y",
         [](Node* n) {
             n->setScale(2.0f);
             n->setRotation3D(Vec3(0.0f, -45.0f, 0.0f));
         },
         false, true},
        {"an explicit quaternion out of the plane",
         [](Node* n) { n->setRotationQuat(Quaternion(0.1f, 0.2f, 0.3f, 0.9f)); }, false, true},
        {"an additional transform in depth", [&](Node* n) { n->setAdditionalTransform(&deep); }, false, true},
        {"any matrix set from outside", [&](Node* n) { n->setNodeToParentTransform(odd); }, false, true},
        {"a negative zero where a flat matrix has a constant",
         [&](Node* n) { n->setNodeToParentTransform(negativeZeroInLastRow); }, false, true},
    };

    Mat4 parent;
    Mat4::createTranslation(100.0f, 50.0f, -2.0f, &parent);
    parent.m[0] = -1.0f;
    for (const Case& c : cases) {
        RecordProbe* node = RecordProbe::create();
        c.set(node);
        const Mat4 computed = node->getNodeToParentTransform();
        EXPECT_EQ(node->keepsWholeMatrix(), !c.flat) << c.what;
        EXPECT_EQ(node->hasRecord(), c.record) << c.what;
        EXPECT_TRUE(sameBits(node->getNodeToParentTransform(), computed)) << c.what;

        node->visit(nullptr, parent, Node::FLAGS_TRANSFORM_DIRTY);
        EXPECT_TRUE(sameBits(node->getModelViewTransform(), parent * computed)) << c.what;

        // The matrix given back to a fresh node reads back unchanged.
        RecordProbe* copy = RecordProbe::create();
        copy->setPosition3D(Vec3(0.0f, 0.0f, node->getPositionZ()));
        copy->setScaleZ(node->getScaleZ());
        copy->setNodeToParentTransform(computed);
        EXPECT_TRUE(sameBits(copy->getNodeToParentTransform(), computed)) << c.what;
        EXPECT_EQ(copy->keepsWholeMatrix(), !c.flat) << c.what;
    }

    // A node that stops being flat, and becomes flat again, drops back to the six entries.
    RecordProbe* node = RecordProbe::create();
    node->setRotation3D(Vec3(30.0f, 0.0f, 10.0f));
    node->getNodeToParentTransform();
    EXPECT_TRUE(node->keepsWholeMatrix());
    node->setRotation3D(Vec3(0.0f, 0.0f, 10.0f));
    node->setScale(-1.0f);
    const Mat4 flatAgain = node->getNodeToParentTransform();
    EXPECT_FALSE(node->keepsWholeMatrix());
    RecordProbe* plain = RecordProbe::create();
    plain->setRotation(10.0f);
    plain->setScale(-1.0f);
    EXPECT_TRUE(sameBits(flatAgain, plain->getNodeToParentTransform()));
    EXPECT_TRUE(sameBits(node->getNodeToParentTransform(), flatAgain));
    EXPECT_FALSE(plain->hasRecord());
}

// A sprite may cost at most 1.2 KB in all: its object with the allocator's header, its atlas slot
// and child-list entry, and the renderer's and the driver's share of its vertices.
TEST(NodeFootprintTest, NodesAndSpritesStaySmall) {
    std::printf("sizeof(Node)=%zu sizeof(Sprite)=%zu\n", sizeof(Node), sizeof(Sprite));
    EXPECT_LE(sizeof(Node), 248u);
    // 8 of these are the weak link to the batch node, which a script can free under the sprite.
    EXPECT_LE(sizeof(Sprite), 352u);
}

}  // namespace node_rare_state_tests
}  // namespace bolt
