/*
 * Checks the object that carries an element's custom text and action tag, first alone and then
 * attached to a node as its user object. Each test ends with or passes through a clearing of the
 * current autorelease pool, which makes object lifetimes part of what is tested.
 */
#include <gtest/gtest.h>

#include "bolt/editor-support/layout/readers/ObjectExtensionData.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace {

TEST(ObjectExtensionData, HoldsTheTextAndTheLastActionTag) {
    ObjectExtensionData* data = ObjectExtensionData::create();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 0);
    EXPECT_EQ(data->getCustomProperty(), "");
    // The later call wins, and a negative tag is kept as it is.
    data->setActionTag(12);
    data->setActionTag(-3);
    data->setCustomProperty("score=10");
    EXPECT_EQ(data->getActionTag(), -3);
    EXPECT_EQ(data->getCustomProperty(), "score=10");
    // Back to 0 after a real tag, and 0 set first, read as 0.
    data->setActionTag(0);
    EXPECT_EQ(data->getActionTag(), 0);
    ObjectExtensionData* untagged = ObjectExtensionData::create();
    ASSERT_NE(untagged, nullptr);
    untagged->setActionTag(0);
    EXPECT_EQ(untagged->getActionTag(), 0);
    // Having stored 0 first must not block a real tag afterwards.
    untagged->setActionTag(7);
    EXPECT_EQ(untagged->getActionTag(), 7);
    // No pointer from create() may be used after this, since the pool held the objects.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ObjectExtensionData, AttachingReplacesTheNodesUserObject) {
    bolt::Node* node = bolt::Node::create();
    // Without this reference the pool clearing below would destroy the node along with the rest;
    // the release at the end balances it.
    node->retain();
    ASSERT_TRUE(ObjectExtensionData::attachTo(node, "first", 1));
    ASSERT_TRUE(ObjectExtensionData::attachTo(node, "second", 2));
    auto* data = dynamic_cast<ObjectExtensionData*>(node->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getCustomProperty(), "second");
    EXPECT_EQ(data->getActionTag(), 2);
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The node keeps its user object alive after the pool let go of it.
    EXPECT_EQ(dynamic_cast<ObjectExtensionData*>(node->getUserObject())->getActionTag(), 2);
    // A null node is refused with false and not dereferenced.
    EXPECT_FALSE(ObjectExtensionData::attachTo(nullptr, "x", 1));
    node->release();
}

}  // namespace
}  // namespace studio
