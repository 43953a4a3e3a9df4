// The state a node keeps out of line: it reads as its defaults until something is set, keeps what
// was set in any order, and a node or sprite stays small enough for the memory a sprite may cost.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_rare_state_tests {

class NodeRareStateTest : public scene_test::SceneGraphTest {};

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

// A sprite may cost at most 1.2 KB in all: its object with the allocator's header, its atlas slot
// and child-list entry, and the renderer's and the driver's share of its vertices.
TEST(NodeFootprintTest, NodesAndSpritesStaySmall) {
    std::printf("sizeof(Node)=%zu sizeof(Sprite)=%zu\n", sizeof(Node), sizeof(Sprite));
    EXPECT_LE(sizeof(Node), 384u);
    EXPECT_LE(sizeof(Sprite), 704u);
}

}  // namespace node_rare_state_tests
}  // namespace bolt
