/*
 * Checks that sprites drawn through a batch node look the same as sprites drawing themselves, and
 * that the batch's bookkeeping holds while sprites come, go, move and hide. A batch keeps a flat
 * list of descendants in drawing order and an atlas of quads, and the two must agree slot by slot;
 * expectAtlasMatchesDescendants tests this after changes. Several changes reach the atlas only at
 * the next draw, so the tests render before they read positions, order or hidden quads. The last
 * tests fill the atlas to its limit and check that a refused sprite leaves everything as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/scene/SpriteTestSupport.h"

namespace bolt {
namespace sprite_batch_node_tests {

using sprite_test::kCell;
using sprite_test::makeSheet;
using sprite_test::makeSolid;

class SpriteBatchNodeTest : public sprite_test::SpriteRenderingTest {
protected:
    // Compares the raw bytes, so the quads must be identical to the last bit, with no tolerance
    // for rounding.
    static bool sameQuad(const ColorTexQuad& a, const ColorTexQuad& b) {
        return std::memcmp(&a, &b, sizeof(ColorTexQuad)) == 0;
    }

    // Descendant i owns slot i, and slot i holds that sprite's quad.
    static void expectAtlasMatchesDescendants(SpriteBatchNode* batch) {
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        TextureAtlas* atlas = batch->getTextureAtlas();
        // The sizes must agree before the loop indexes the quads. A failed assertion leaves only
        // this helper, and the calling test goes on.
        ASSERT_EQ(atlas->getQuadCount(), static_cast<int64_t>(descendants.size()));
        const ColorTexQuad* quads = atlas->editQuads();
        for (std::size_t i = 0; i < descendants.size(); ++i) {
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i));
            EXPECT_TRUE(sameQuad(quads[i], descendants[i]->getQuad())) << "slot " << i;
        }
    }

    // Column and row count in whole cells, so column 2, row 1 starts at (2 * kCell, kCell) in the
    // sheet.
    Sprite* cellSprite(Texture2D* sheet, int col, int row) {
        return Sprite::createWithTexture(sheet, Rect(col * kCell, row * kCell, kCell, kCell));
    }

    std::vector<uint8_t> frame() const { return renderer_test::surface()->readPixels(); }
};

// ---- same pixels either way ----

// A picture that uses what batching must reproduce: sub-rectangles, rotated and trimmed frames,
// flips, scale, rotation, skew, colour, opacity, overlaps decided by Z, and nested sprites on both
// sides of their parent.
struct Picture {
    // Keeps plain pointers to the sprites that changePicture alters later. The tree owns them, so
    // they are good only as long as the root keeps its children.
    Sprite* scaled = nullptr;
    Sprite* flipped = nullptr;
    Sprite* parent = nullptr;
    Sprite* front = nullptr;
    Sprite* overlapTop = nullptr;
};

// Builds the same tree under either kind of root, so that any difference in pixels comes from the
// way it is drawn. Both roots must get the same sheet, since a batch draws with one texture.
Picture buildPicture(Node* root, Texture2D* sheet) {
    Picture p;
    const auto add = [sheet](Node* to, const Rect& rect, bool rotated, const Vec2& position, int z) {
        Sprite* sprite = Sprite::createWithTexture(sheet, rect, rotated);
        sprite->setPosition(position);
        to->addChild(sprite, z);
        return sprite;
    };
    p.scaled = add(root, Rect(0, 0, 32, 32), false, Vec2(100, 100), 0);
    p.scaled->setScale(2.0f);
    p.flipped = add(root, Rect(16, 16, 32, 32), false, Vec2(300, 100), 1);
    p.flipped->setFlippedX(true);
    p.flipped->setRotation(30);
    // A rotated and trimmed sheet frame.
    SpriteFrame* turned =
        SpriteFrame::createWithTexture(sheet, Rect(48, 0, 32, 16), true, Vec2(1, 2), Size(36, 22));
    Sprite* rotated = Sprite::createWithSpriteFrame(turned);
    rotated->setPosition(500, 100);
    root->addChild(rotated, -1);
    // Flip, colour and opacity are set after the sprite has joined the root, so in a batch they
    // must also reach a quad that already has a slot.
    rotated->setFlippedY(true);
    rotated->setColor(Color3B(255, 128, 0));
    rotated->setOpacity(200);

    // Children added while the parent is already in place.
    p.parent = add(root, Rect(0, 32, 32, 32), false, Vec2(200, 400), 2);
    p.parent->setRotation(-20);
    p.parent->setScale(1.5f);
    // The negative Z puts this child behind its parent, while front at Z 1 lies over it. A batch
    // has to place their quads on both sides of the parent's.
    add(p.parent, Rect(32, 32, 32, 32), false, Vec2(0, 0), -1);
    p.front = add(p.parent, Rect(32, 48, 16, 16), false, Vec2(32, 32), 1);
    p.front->setSkewX(10);

    // A tree assembled first and then added as a whole.
    SpriteFrame* trimmed =
        SpriteFrame::createWithTexture(sheet, Rect(16, 32, 20, 30), false, Vec2(2, -3), Size(40, 50));
    Sprite* holder = Sprite::createWithSpriteFrame(trimmed);
    holder->setPosition(600, 450);
    Sprite* inner = Sprite::createWithTexture(sheet, Rect(48, 48, 16, 16));
    inner->setPosition(40, 50);
    // The inner sprite joins while its holder has no root yet, so adding the holder must bring the
    // whole subtree into the batch.
    holder->addChild(inner, -3);
    root->addChild(holder, 0);

    p.overlapTop = add(root, Rect(0, 48, 16, 16), false, Vec2(800, 300), 3);
    // Scaled by 4, the two 16-wide sprites are 64 wide and stand 20 apart on each axis, so they
    // overlap and their Z decides which one shows.
    p.overlapTop->setScale(4);
    Sprite* overlapBottom = add(root, Rect(48, 48, 16, 16), false, Vec2(820, 320), 2);
    overlapBottom->setScale(4);
    return p;
}

// Must be applied to both pictures before they are compared again. Each line tests another way a
// change has to find its way into quads already in the atlas.
void changePicture(const Picture& p) {
    p.parent->setPosition(260, 380);  // its children must follow
    p.flipped->setVisible(false);
    p.overlapTop->setLocalZOrder(1);  // now under its neighbour
    p.front->setFlippedY(true);
    p.scaled->setOpacity(90);
}

TEST_F(SpriteBatchNodeTest, BatchedAndSelfRenderingTreesDrawTheSamePixels) {
    Texture2D* sheet = makeSheet();
    Node* plain = Node::create();
    const Picture plainPicture = buildPicture(plain, sheet);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    ASSERT_NE(batch, nullptr);
    const Picture batchedPicture = buildPicture(batch, sheet);
    // The eight sprites placed under the root or its parent sprite by hand or by helper, plus
    // holder and inner, make 10, nested ones included.
    EXPECT_EQ(batch->getDescendants().size(), 10u);

    const auto expectSamePixels = [&](const char* stage) {
        SCOPED_TRACE(stage);
        // Both trees draw to the same surface, so the first result is copied out before the second
        // overwrites it.
        render(plain);
        const std::vector<uint8_t> expected = frame();
        render(batch);
        EXPECT_EQ(renderer->getDrawCallCount(), 1);
        const std::vector<uint8_t> actual = frame();
        ASSERT_EQ(actual.size(), expected.size());

        std::size_t covered = 0, different = 0;
        // Pixels are four bytes each. Only the three colour bytes are compared, and a pixel counts
        // as covered when one of them is not zero.
        for (std::size_t i = 0; i < expected.size(); i += 4) {
            covered += (expected[i] | expected[i + 1] | expected[i + 2]) != 0;
            for (int c = 0; c < 3; ++c) {
                // A difference of up to 2 in a channel is accepted as rounding. The break counts a
                // pixel once, however many of its channels differ.
                if (std::abs(int(expected[i + c]) - int(actual[i + c])) > 2) {
                    ++different;
                    break;
                }
            }
        }
        // Two black frames would also be equal, so the comparison means something only if enough
        // of the picture was drawn.
        EXPECT_GT(covered, 10000u) << "the picture must show something to compare";
        EXPECT_EQ(different, 0u);
    };

    expectSamePixels("as built");
    changePicture(plainPicture);
    changePicture(batchedPicture);
    expectSamePixels("after moving, hiding, reordering and recolouring");
    expectAtlasMatchesDescendants(batch);
}

// ---- atlas bookkeeping ----

TEST_F(SpriteBatchNodeTest, TheAtlasGrowsByAboutAThird) {
    // The sizes follow from adding a third to the number needed and dropping the fraction: 30 * 4
    // / 3 = 40 and 41 * 4 / 3 = 54. An atlas that is exactly full, as with 40 sprites, has not
    // grown yet.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(makeSheet(), 0);
    ASSERT_NE(batch, nullptr);
    const struct {
        int sprites;
        int64_t capacity;
    } steps[] = {{29, 29}, {30, 40}, {40, 40}, {41, 54}};
    Texture2D* sheet = batch->getTexture();
    int added = 0;
    for (const auto& step : steps) {
        // The counter lives outside the loop over the steps, so each step adds only the sprites
        // still lacking.
        for (; added < step.sprites; ++added) batch->addChild(cellSprite(sheet, added % 4, 0));
        EXPECT_EQ(batch->getTextureAtlas()->getQuadCapacity(), step.capacity) << step.sprites << " sprites";
    }
    expectAtlasMatchesDescendants(batch);
}

TEST_F(SpriteBatchNodeTest, SortingPutsTheQuadsInDrawingOrder) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* two = cellSprite(sheet, 0, 0);
    Sprite* minusOne = cellSprite(sheet, 1, 0);
    Sprite* zero = cellSprite(sheet, 2, 0);
    // The sprites are added out of Z order on purpose, so arrival order alone would give a wrong
    // result.
    batch->addChild(two, 2);
    batch->addChild(minusOne, -1);
    batch->addChild(zero, 0);

    // A child with a grandchild on each side of it.
    Sprite* child = cellSprite(sheet, 0, 1);
    batch->addChild(child, 5);
    Sprite* behind = cellSprite(sheet, 1, 1);
    Sprite* infront = cellSprite(sheet, 2, 1);
    child->addChild(infront, 1);
    child->addChild(behind, -1);

    render(batch);

    // Siblings come by rising Z, and each sprite's subtree stays together: children with negative
    // Z first, then the sprite, then the others. So the child at Z 5 comes after all its siblings,
    // with its own two children around it.
    const std::vector<Sprite*> expected = {minusOne, zero, two, behind, child, infront};
    EXPECT_EQ(batch->getDescendants(), expected);
    for (Sprite* sprite : expected) EXPECT_EQ(sprite->getOrderOfArrival(), 0);
    expectAtlasMatchesDescendants(batch);
}

TEST_F(SpriteBatchNodeTest, RemovingSpritesRenumbersTheRestAndFreesThem) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* first = cellSprite(sheet, 0, 0);
    Sprite* second = cellSprite(sheet, 1, 0);
    Sprite* third = cellSprite(sheet, 2, 0);
    // This sprite is used again after its removal, so the test holds a reference of its own until
    // it is done.
    first->retain();
    batch->addChild(first);
    batch->addChild(second);
    batch->addChild(third);
    render(batch);

    // Removing null is accepted and leaves the batch as it was. Removing the first sprite then
    // moves the others down a slot, from 1 and 2 to 0 and 1.
    batch->removeChild(nullptr, true);
    batch->removeChild(first, true);
    EXPECT_EQ(second->getAtlasIndex(), 0);
    EXPECT_EQ(third->getAtlasIndex(), 1);
    expectAtlasMatchesDescendants(batch);
    // A removed sprite must forget both the batch and its slot, or a later change would write into
    // a quad that now belongs to another sprite.
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);

    // Self-rendering again: it draws on its own at its place.
    first->setPosition(50, 50);
    render(first);
    EXPECT_TRUE(renderer_test::colorNear(at(50, 50), sprite_test::cellColor(0, 0)));
    first->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 0);
    EXPECT_EQ(second->getReferenceCount(), 1u) << "held only by the autorelease pool";
    render(batch);
    EXPECT_EQ(renderer->getDrawCallCount(), 0) << "an empty batch queues nothing";
}

TEST_F(SpriteBatchNodeTest, HidingABatchedSpriteCollapsesItsTreeOnTheNextDraw) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* parent = cellSprite(sheet, 0, 0);
    Sprite* child = cellSprite(sheet, 1, 0);
    parent->setPosition(100, 100);
    batch->addChild(parent);
    parent->addChild(child);
    render(batch);
    // Copied by value, because the sprite's own quad may change while it is hidden.
    const ColorTexQuad shown = child->getQuad();

    parent->setVisible(false);
    render(batch);
    const ColorTexQuad* quads = batch->getTextureAtlas()->editQuads();
    // Only the parent was hidden, yet the child's quad must collapse too. Both keep their slots,
    // but with all four corners in one point they cover no pixels, so the other slots need not
    // move.
    for (Sprite* sprite : {parent, child}) {
        const ColorTexQuad& q = quads[sprite->getAtlasIndex()];
        for (const ColorTexVertex* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            EXPECT_TRUE(v->vertices == Vec3(0, 0, 0));
        }
    }
    EXPECT_TRUE(renderer_test::colorNear(at(100, 100), renderer_test::kBlack));

    parent->setVisible(true);
    render(batch);
    // The child comes back byte for byte, so hiding must not lose anything its quad is made from.
    EXPECT_TRUE(sameQuad(child->getQuad(), shown));
    EXPECT_TRUE(renderer_test::colorNear(at(100, 100), sprite_test::cellColor(0, 0)));
}

// Each batched quad sits where the chain of node-to-parent matrices up to the batch puts it, also
// when only a descendant moved and its parents kept the matrices of an earlier draw.
TEST_F(SpriteBatchNodeTest, NestedQuadsFollowEveryLevelThatMoved) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* parent = cellSprite(sheet, 0, 0);
    Sprite* child = cellSprite(sheet, 1, 0);
    Sprite* grandchild = cellSprite(sheet, 0, 1);
    batch->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setPosition(300, 200);
    parent->setRotation(30);
    child->setPosition(40, 10);
    child->setScale(1.5f);
    grandchild->setPosition(-8, 20);

    // Draws, then works out each sprite's matrix afresh by multiplying from the top sprite down,
    // and compares the result with the quad's bottom left corner. The list must run from parent to
    // child, because toBatch carries over from one sprite to the next.
    const auto expectQuadsInBatchSpace = [&](const char* stage) {
        SCOPED_TRACE(stage);
        render(batch);
        Mat4 toBatch;
        for (Sprite* sprite : {parent, child, grandchild}) {
            toBatch = toBatch * sprite->getNodeToParentTransform();
            // This is the quad's bottom left corner in the sprite's own space, which the product
            // of matrices carries into the space of the batch.
            const Vec2 offset = sprite->getOffsetPosition();
            const Vec2 corner = applyTransformToPoint(offset, toBatch);
            const Vec3& bl = sprite->getQuad().bl.vertices;
            EXPECT_NEAR(bl.x, corner.x, 1e-3f);
            EXPECT_NEAR(bl.y, corner.y, 1e-3f);
        }
        expectAtlasMatchesDescendants(batch);
    };

    expectQuadsInBatchSpace("as built");
    grandchild->setPosition(12, -6);
    expectQuadsInBatchSpace("only the grandchild moved");
    // The grandchild is not touched here, so its quad can be right only if the turn of its parent
    // is passed down.
    child->setRotation(-45);
    expectQuadsInBatchSpace("the middle sprite turned");
    parent->setPosition(500, 300);
    expectQuadsInBatchSpace("the top sprite moved");
}

TEST_F(SpriteBatchNodeTest, ABatchedSpriteDrawsWithTheAtlasTexture) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* sprite = cellSprite(sheet, 3, 3);
    sprite->setPosition(60, 60);
    batch->addChild(sprite);
    // A batch draws all its quads with the atlas texture, so a batched sprite keeps reporting the
    // sheet, and its cell is still what appears on screen.
    sprite->setTexture(makeSolid(renderer_test::kRed));
    EXPECT_EQ(sprite->getTexture(), sheet);
    render(batch);
    EXPECT_TRUE(renderer_test::colorNear(at(60, 60), sprite_test::cellColor(3, 3)));
}

// A sprite handed to another batch node (as a label moves one sprite from page to page) keeps no
// slot from before: until it is given one, it writes none, so another sprite's quad stays intact.
TEST_F(SpriteBatchNodeTest, ASpriteGivenABatchNodeWritesNoSlotUntilItIsGivenOne) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* from = SpriteBatchNode::createWithTexture(sheet);
    SpriteBatchNode* to = SpriteBatchNode::createWithTexture(sheet);
    Sprite* mover = cellSprite(sheet, 0, 0);
    Sprite* resident = cellSprite(sheet, 1, 0);
    // Each sprite gets slot 0 of its own batch. The equal numbers matter: if the mover kept its 0
    // after changing batch, its writes would land on the resident's quad.
    from->addChild(mover);
    to->addChild(resident);
    render(to);
    ASSERT_EQ(mover->getAtlasIndex(), 0);
    const ColorTexQuad before = to->getTextureAtlas()->getQuads()[0];

    mover->setBatchNode(to);
    EXPECT_EQ(mover->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    // Opacity, texture rectangle and transform are three separate ways for a sprite to write its
    // quad, and none may touch the atlas while it has no slot.
    mover->setOpacity(7);
    mover->setTextureRect(Rect(0, kCell, kCell, kCell));
    mover->updateTransform();
    EXPECT_TRUE(sameQuad(to->getTextureAtlas()->getQuads()[0], before));
    expectAtlasMatchesDescendants(to);
    mover->setBatchNode(from);  // back where its slot is, for the batch node's clean-up
}

// The batch node's atlas can be replaced: its sprites write into the one it has now.
TEST_F(SpriteBatchNodeTest, BatchedSpritesWriteIntoTheBatchNodesCurrentAtlas) {
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
    Sprite* sprite = cellSprite(sheet, 2, 1);
    sprite->setPosition(40, 40);
    batch->addChild(sprite);
    render(batch);

    auto* replacement = new TextureAtlas();
    ASSERT_TRUE(replacement->prepareForTexture(sheet, 4));
    // The sprite keeps slot 0 when the atlas is exchanged, so the new atlas needs a quad there
    // before the sprite writes to it.
    replacement->insertQuadAt(ColorTexQuad{}, 0);
    batch->setTextureAtlas(replacement);  // the batch node now holds the only reference to either
    replacement->release();
    EXPECT_EQ(sprite->getTextureAtlas(), replacement);

    // Read back without a draw in between, so a colour change has to go straight into the batch's
    // present atlas.
    sprite->setOpacity(128);
    EXPECT_EQ(replacement->getQuads()[0].tl.colors.a, 128);
    // Full opacity is restored so that the pixel below can match the cell's plain colour.
    sprite->setOpacity(255);
    sprite->setPosition(80, 80);
    render(batch);
    EXPECT_TRUE(renderer_test::colorNear(at(80, 80), sprite_test::cellColor(2, 1)));
}

// ---- the atlas limit ----

TEST_F(SpriteBatchNodeTest, GrowthStopsAtTheAtlasLimitAndStillUsesIt) {
    const int64_t limit = TextureAtlas::MAX_QUADS;
    Texture2D* sheet = makeSheet();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, limit - 1);
    ASSERT_NE(batch, nullptr);
    // Setting the last slot, index limit - 2, brings the count to limit - 1. The atlas is then
    // full, and the next sprite forces it to grow.
    batch->getTextureAtlas()->setQuadAt(ColorTexQuad{}, limit - 2);  // slots the sprite does not own

    Sprite* sprite = cellSprite(sheet, 0, 0);
    batch->addChild(sprite);
    // A third more would pass the limit; the step stops at it.
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCapacity(), limit);
    EXPECT_EQ(sprite->getBatchNode(), batch);
    // The count was limit - 1 and the new sprite took the one slot gained, so the atlas is used to
    // its very end.
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), limit);
}

// One way of adding to a full atlas, with the text its refusal must log. The add function gets the
// batch, a sprite already in it and the newcomer, and uses the ones it needs; plainNode chooses a
// newcomer that is not a sprite.
struct FullAtlasCase {
    const char* name;
    std::function<void(SpriteBatchNode* batch, Sprite* batched, Node* newcomer)> add;
    bool plainNode;
    const char* logged;
};

TEST_F(SpriteBatchNodeTest, AFullAtlasRefusesNewSpritesWithoutWritingPastIt) {
    int64_t limit = TextureAtlas::MAX_QUADS;  // captured by the cases below
    const FullAtlasCase cases[] = {
        {"child of the batch node", [](SpriteBatchNode* b, Sprite*, Node* n) { b->addChild(n); }, false,
         "cannot hold"},
        {"child of a batched sprite", [](SpriteBatchNode*, Sprite* s, Node* n) { s->addChild(n); }, false,
         "cannot grow"},
        {"quad placed past the limit",
         [limit](SpriteBatchNode* b, Sprite*, Node* n) {
             // The cast relies on plainNode being false for this case, which makes the newcomer a
             // sprite.
             b->insertQuadFromSprite(static_cast<Sprite*>(n), limit);
         },
         false, "no room"},
        {"a node that is not a sprite", [](SpriteBatchNode* b, Sprite*, Node* n) { b->addChild(n); }, true,
         "only sprites"},
    };
    Texture2D* sheet = makeSheet();
    for (const FullAtlasCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, limit);
        ASSERT_NE(batch, nullptr);
        Sprite* batched = cellSprite(sheet, 0, 0);
        batch->addChild(batched);
        // Writing the last slot raises the count to the limit, so one real sprite is enough to
        // have the atlas full.
        batch->getTextureAtlas()->setQuadAt(ColorTexQuad{}, limit - 1);  // the rest of the atlas in use
        // The cast gives both branches the type Node*, which the conditional operator needs here.
        Node* newcomer = c.plainNode ? Node::create() : static_cast<Node*>(cellSprite(sheet, 1, 0));

        // Started after the setup and renewed for each case, so the text found can come only from
        // the refused add.
        LogCapture log;
        c.add(batch, batched, newcomer);
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        // A refusal must leave no trace: the newcomer has no parent and no batch, and the counts,
        // the descendants and the batched sprite's children are as before.
        EXPECT_EQ(newcomer->getParent(), nullptr);
        if (!c.plainNode) {
            EXPECT_EQ(static_cast<Sprite*>(newcomer)->getBatchNode(), nullptr);
        }
        EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), limit);
        EXPECT_EQ(batch->getTextureAtlas()->getQuadCapacity(), limit);
        EXPECT_EQ(batch->getDescendants().size(), 1u);
        EXPECT_TRUE(batched->getChildren().empty());
    }
}

TEST_F(SpriteBatchNodeTest, CreationNeedsATexture) {
    // A missing texture and a file that cannot be loaded both give null, not a batch without a
    // texture.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(SpriteBatchNode::create("no/such/sheet.png"), nullptr);
    SpriteBatchNode* premultiplied = SpriteBatchNode::createWithTexture(makeSolid(renderer_test::kRed, true));
    ASSERT_NE(premultiplied, nullptr);
    // The blend function follows from the texture's alpha: premultiplied here, and plain source
    // alpha for the sheet below.
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(premultiplied->getTextureAtlas()->getQuadCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
    SpriteBatchNode* straight = SpriteBatchNode::createWithTexture(makeSheet());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

}  // namespace sprite_batch_node_tests
}  // namespace bolt
