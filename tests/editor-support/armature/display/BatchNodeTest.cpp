/*
 * Checks how a batch node queues its armatures for drawing and how armatures keep track of the
 * batch they are in. The fixture registers one in-memory character with a single red body sprite.
 * The first test visits a batch by hand, looks at the queued commands before anything is drawn,
 * then draws and reads pixels back. The second follows the armature's pointer to its batch through
 * adding, removal and the batch's destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/editor-support/armature/display/BatchNode.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/renderer/commands/RenderQueue.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/editor-support/armature/display/DisplayTestSupport.h"

namespace studio {
namespace batch_node_tests {

using bolt::RenderCommand;
using bolt::RenderCommandQueue;
using bolt::renderer_test::kBlue;
using bolt::renderer_test::kRed;
using display_test::spriteDisplay;

class BatchNodeTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // frames would be registered on a fixture that is not ready.
        if (HasFatalFailure()) return;
        addFrame("body.png", kRed, 20, 20);
        addFrame("cover.png", kBlue, 10, 10);
        addCharacter("knight", {{"body", "", 0, 0, {spriteDisplay("body.png")}}});
    }

    Armature* knightAt(float x, float y) { return armatureAt("knight", x, y); }

    // Looks only at commands with a global z of 0; a command queued with another global z would
    // not be counted.
    static const std::vector<RenderCommand*>& flatCommands(const bolt::Renderer* renderer, int32_t queue) {
        return renderer->getRenderQueue(queue).getSubQueue(RenderCommandQueue::GLOBALZ_ZERO);
    }
};

TEST_F(BatchNodeTest, EachRunOfArmaturesDrawsInAGroupOfItsOwn) {
    BatchNode* batch = BatchNode::create();
    ASSERT_NE(batch, nullptr);
    Armature* first = knightAt(300, 200);
    Armature* second = knightAt(600, 200);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A blue cover over the first knight's middle, between the two in child order.
    bolt::Sprite* cover = bolt::Sprite::createWithSpriteFrameName("cover.png");
    cover->setPosition(300, 200);
    batch->addChild(first, 0, 1);
    batch->addChild(cover, 0, 2);
    batch->addChild(second, 0, 3);

    renderer->clearFrame();
    batch->visit(renderer, bolt::Mat4::IDENTITY, bolt::Node::FLAGS_TRANSFORM_DIRTY);
    // What is queued after the batch node lands in the main queue again.
    bolt::Sprite* after = bolt::Sprite::createWithSpriteFrameName("cover.png");
    after->setPosition(600, 200);
    after->visit(renderer, bolt::Mat4::IDENTITY, bolt::Node::FLAGS_TRANSFORM_DIRTY);

    const std::vector<RenderCommand*>& main = flatCommands(renderer, 0);
    // The cover splits the knights into two runs: group, quad for the cover, group, quad for the
    // sprite visited afterwards.
    ASSERT_EQ(main.size(), 4u);
    EXPECT_EQ(main[0]->getType(), RenderCommand::Type::GROUP_COMMAND);
    EXPECT_EQ(main[1]->getType(), RenderCommand::Type::QUAD_COMMAND);
    EXPECT_EQ(main[2]->getType(), RenderCommand::Type::GROUP_COMMAND);
    EXPECT_EQ(main[3]->getType(), RenderCommand::Type::QUAD_COMMAND);
    const int32_t firstQueue = static_cast<bolt::GroupCommand*>(main[0])->getRenderQueueId();
    const int32_t secondQueue = static_cast<bolt::GroupCommand*>(main[2])->getRenderQueueId();
    EXPECT_NE(firstQueue, secondQueue);
    // Each knight has one body sprite, so its group's own queue holds one command.
    EXPECT_EQ(flatCommands(renderer, firstQueue).size(), 1u);
    EXPECT_EQ(flatCommands(renderer, secondQueue).size(), 1u);

    renderer->drawAllQueues();
    // The cover is drawn after the first knight, and the last sprite after the second.
    EXPECT_TRUE(bolt::renderer_test::colorNear(at(300, 200), kBlue));
    // Eight points from the centre is inside the body's half width of 10 but outside the cover's
    // 5, so red still shows.
    EXPECT_TRUE(bolt::renderer_test::colorNear(at(292, 192), kRed));
    EXPECT_TRUE(bolt::renderer_test::colorNear(at(600, 200), kBlue));
    EXPECT_TRUE(bolt::renderer_test::colorNear(at(592, 192), kRed));
}

TEST_F(BatchNodeTest, ArmaturesKnowTheBatchNodeTheyAreIn) {
    BatchNode* batch = BatchNode::create();
    Armature* knight = knightAt(0, 0);
    Armature* other = knightAt(0, 0);
    ASSERT_NE(knight, nullptr);
    batch->addChild(knight);
    batch->addChild(other, 0, "other");
    EXPECT_EQ(knight->getBatchNode(), batch);
    EXPECT_EQ(other->getBatchNode(), batch);

    batch->removeChild(knight, true);
    EXPECT_EQ(knight->getBatchNode(), nullptr);

    // Kept by someone else, an armature does not point at a batch node that is gone.
    other->retain();
    batch->removeAllChildren();
    EXPECT_EQ(other->getBatchNode(), nullptr);
    // Added again so that this time the batch's destruction, not a removal, has to clear the
    // pointer.
    batch->addChild(other);
    // The pool held the batch node's only reference.
    bolt::scene_test::drainAutoreleasePool();
    // The retain above keeps this armature readable; batch is dangling by now and must not be
    // used.
    EXPECT_EQ(other->getBatchNode(), nullptr);
    other->release();
}

}  // namespace batch_node_tests
}  // namespace studio
