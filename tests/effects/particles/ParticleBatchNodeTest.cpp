#include <cstring>
#include <vector>

#include "tests/effects/particles/ParticleTestSupport.h"

namespace bolt {
namespace {

using particle_test::ParticleTest;
using renderer_test::colorNear;
using renderer_test::pixel;

class ParticleBatchTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        if (HasFatalFailure()) return;
        texture = whiteTexture();
        ASSERT_NE(texture, nullptr);
        batch = ParticleBatchNode::createWithTexture(texture, 10);
        ASSERT_NE(batch, nullptr);
    }

    // A system that emits all its particles, still and of one colour, at its first update.
    ParticleSystemQuad* system(int capacity, const Color4F& color = Color4F(1, 1, 1, 1)) {
        ParticleSystemQuad* s = ParticleSystemQuad::createWithTotalParticles(capacity);
        s->setTexture(texture);
        s->setLife(10);
        s->setEmissionRate(1e6f);
        s->setDuration(ParticleSystem::DURATION_INFINITY);
        s->setStartSize(20);
        s->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        s->setStartColor(color);
        s->setEndColor(color);
        s->setPositionType(ParticleSystem::PositionType::GROUPED);
        return s;
    }

    std::vector<int> totals() const {
        std::vector<int> out;
        for (Node* child : batch->getChildren())
            out.push_back(static_cast<ParticleSystem*>(child)->getTotalParticles());
        return out;
    }
    std::vector<int> atlasIndices() const {
        std::vector<int> out;
        for (Node* child : batch->getChildren())
            out.push_back(static_cast<ParticleSystem*>(child)->getAtlasIndex());
        return out;
    }
    const ColorTexQuad& quad(int index) const { return batch->getTextureAtlas()->getQuads()[index]; }
    static bool isZero(const ColorTexQuad& q) {
        const ColorTexQuad zero{};
        return std::memcmp(&q, &zero, sizeof(q)) == 0;
    }

    Texture2D* texture = nullptr;
    ParticleBatchNode* batch = nullptr;
};

TEST_F(ParticleBatchTest, ChildrenKeepZOrderAndContiguousRanges) {
    batch->addChild(system(150), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCapacity(), 150) << "grown to exactly what is needed";
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 0);

    batch->addChild(system(100), 0);
    batch->addChild(system(50), 0);
    batch->addChild(system(200), -1);
    EXPECT_EQ(totals(), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 200, 300}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 350);
    for (Node* child : batch->getChildren()) {
        auto* s = static_cast<ParticleSystemQuad*>(child);
        EXPECT_EQ(s->getBatchNode(), batch);
        EXPECT_EQ(s->getQuads(), nullptr) << "a batched system owns no quads";
    }
}

TEST_F(ParticleBatchTest, RemovingAChildRenumbersAndZeroesTheFreedQuads) {
    ParticleSystemQuad* middle = system(20);
    batch->addChild(system(10), 0);
    batch->addChild(middle, 1);
    batch->addChild(system(5), 2);
    for (Node* child : batch->getChildren()) static_cast<ParticleSystem*>(child)->update(0.01f);
    middle->retain();
    batch->removeChild(middle, true);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 10}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 15);
    for (int i = 15; i < 35; ++i) EXPECT_TRUE(isZero(quad(i))) << i;
    for (int i = 10; i < 15; ++i) EXPECT_FALSE(isZero(quad(i))) << "the last child's quads moved down, " << i;

    // Back on its own, the system draws itself again over the whole texture.
    EXPECT_EQ(middle->getBatchNode(), nullptr);
    ASSERT_NE(middle->getQuads(), nullptr);
    EXPECT_FLOAT_EQ(middle->getQuads()[19].br.texCoords.u, 1.0f);
    middle->update(0.01f);
    EXPECT_EQ(middle->getParticleIndex(), 20);
    middle->release();
}

TEST_F(ParticleBatchTest, ReorderingMovesTheChildsQuads) {
    ParticleSystemQuad* first = system(4, Color4F(1, 0, 0, 1));
    batch->addChild(first, 0);
    batch->addChild(system(6, Color4F(0, 1, 0, 1)), 0);
    batch->addChild(system(8, Color4F(0, 0, 1, 1)), 0);
    for (Node* child : batch->getChildren()) static_cast<ParticleSystem*>(child)->update(0.01f);

    batch->reorderChild(first, 0);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 4, 10}));

    batch->reorderChild(first, 5);
    EXPECT_EQ(batch->getChildren().back(), first);
    EXPECT_EQ(first->getLocalZOrder(), 5);
    EXPECT_EQ(totals(), (std::vector<int>{6, 8, 4}));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 6, 14}));
    EXPECT_EQ(quad(0).tl.colors.g, 255);
    EXPECT_EQ(quad(6).tl.colors.b, 255);
    for (int i = 14; i < 18; ++i) EXPECT_EQ(quad(i).tl.colors.r, 255) << i;
}

TEST_F(ParticleBatchTest, ADeadParticleLeavesNoQuadBehind) {
    ParticleSystemQuad* s = system(3);
    s->setLife(0.5f);
    s->setPosition(40, 40);
    batch->addChild(s, 0);
    s->update(0.01f);
    ASSERT_EQ(s->getParticleCount(), 3u);
    EXPECT_FLOAT_EQ(quad(0).tr.vertices.x, 50.0f) << "batched quads carry the system's position";
    s->stopSystem();
    s->update(1.0f);
    EXPECT_EQ(s->getParticleCount(), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quad(i).bl.vertices.x, 0.0f);
        EXPECT_EQ(quad(i).tr.vertices.x, 0.0f);
        EXPECT_EQ(quad(i).tr.vertices.y, 0.0f);
    }
}

// A batched system's capacity change used to write its quads past its range, into the next
// child's quads and past the atlas.
TEST_F(ParticleBatchTest, CapacityChangesOfABatchedSystemStayInsideItsRange) {
    ParticleSystemQuad* grown = system(10, Color4F(1, 0, 0, 1));
    ParticleSystemQuad* neighbour = system(10, Color4F(0, 1, 0, 1));
    batch->addChild(grown, 0);
    batch->addChild(neighbour, 1);
    grown->update(0.01f);
    neighbour->update(0.01f);

    grown->setTotalParticles(30);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 30}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 40);
    EXPECT_GE(batch->getTextureAtlas()->getQuadCapacity(), 40);
    grown->setEmissionRate(1e6f);
    grown->update(0.01f);
    EXPECT_EQ(grown->getParticleCount(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(quad(i).tl.colors.r, 255) << i;
    for (int i = 30; i < 40; ++i) {
        EXPECT_EQ(quad(i).tl.colors.g, 255) << i;
        EXPECT_EQ(quad(i).tl.colors.r, 0) << i;
    }

    grown->setTotalParticles(5);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 5}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 15);
    grown->setEmissionRate(1e6f);
    grown->update(0.01f);
    neighbour->update(0.01f);
    for (int i = 5; i < 15; ++i) EXPECT_EQ(quad(i).tl.colors.g, 255) << i;

    // Reading a property list into a batched system sizes its range the same way.
    ValueMap list = particle_test::gravityList();
    list["maxParticles"] = Value(12);
    ASSERT_TRUE(grown->initFromDictionary(list));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 12}));
    EXPECT_EQ(grown->getQuads(), nullptr);
    grown->setEmissionRate(1e6f);
    grown->update(0.01f);
    for (int i = 12; i < 22; ++i) EXPECT_EQ(quad(i).tl.colors.g, 255) << i;
    ASSERT_TRUE(grown->initWithCapacity(5));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 5}));

    // Past what the atlas can hold the change is refused.
    grown->setTotalParticles(int(TextureAtlas::MAX_QUADS));
    EXPECT_EQ(grown->getTotalParticles(), 5);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 15);
    grown->update(0.01f);
    EXPECT_LE(grown->getParticleCount(), 5u);
}

// Batch membership and the atlas index are scripts' to set too: a system that is not the batch
// node's child gets no range, and an index past the atlas is never written through.
TEST_F(ParticleBatchTest, ScriptSetMembershipAndIndicesStayInsideTheAtlas) {
    ParticleSystemQuad* stranger = system(8);
    stranger->setBatchNode(batch);
    EXPECT_EQ(stranger->getBatchNode(), nullptr);
    ASSERT_NE(stranger->getQuads(), nullptr);

    ParticleSystemQuad* child = system(8);
    batch->addChild(child, 0);
    child->setAtlasIndex(1000);
    child->update(0.01f);
    child->setTexture(texture);
    child->setAtlasIndex(4);  // half of its range is past the atlas's eight quads
    child->update(0.01f);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 8);
}

// Initialising a batch node again gives it a new atlas: the children it keeps keep their ranges
// there, and taking one out afterwards removes only what the new atlas holds.
TEST_F(ParticleBatchTest, ReinitialisingKeepsTheChildrensRanges) {
    ParticleSystemQuad* first = system(40);
    ParticleSystemQuad* second = system(60);
    batch->addChild(first, 0);
    batch->addChild(second, 1);
    ASSERT_TRUE(batch->initWithTexture(texture, 1));
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 100);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 40}));
    first->update(0.01f);
    second->update(0.01f);
    batch->removeChild(first, true);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 60);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0}));
    batch->removeChild(second, true);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 0);
}

// insertChild is bound: a script's call can only add a new child's range at the index its place
// among the children gives, never a range outside the atlas or one it holds already.
TEST_F(ParticleBatchTest, InsertChildTakesOnlyANewChildsOwnRange) {
    ParticleSystemQuad* child = system(10);
    batch->addChild(child, 0);
    ParticleSystemQuad* stranger = system(10);
    for (int index : {-40, 0, 10, 1000}) {
        SCOPED_TRACE(index);
        batch->insertChild(stranger, index);
        batch->insertChild(child, index);
        EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 10);
        EXPECT_EQ(atlasIndices(), (std::vector<int>{0}));
    }
}

// A system's atlas index is a script's to set: removing or reordering the child finds its range
// from the children, so the atlas is never moved outside its quads.
// resizeSystemRange is bound too: an old total other than what the atlas holds for the child is
// refused, so no range past the atlas is cut or zeroed.
TEST_F(ParticleBatchTest, AResizeWithAnOldTotalTheAtlasDoesNotHoldIsRefused) {
    ParticleSystemQuad* first = system(10, Color4F(1, 0, 0, 1));
    ParticleSystemQuad* second = system(10, Color4F(0, 1, 0, 1));
    batch->addChild(first, 0);
    batch->addChild(second, 1);
    first->update(0.01f);
    second->update(0.01f);
    for (int oldTotal : {100000, -5, 0, 20}) {
        SCOPED_TRACE(oldTotal);
        batch->resizeSystemRange(first, oldTotal);
        EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 20);
        EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 10}));
        EXPECT_EQ(quad(10).tl.colors.g, 255) << "the second child's quads stay";
    }
}

TEST_F(ParticleBatchTest, RemovalAndReorderFollowTheChildrenNotTheirIndices) {
    ParticleSystemQuad* a = system(10, Color4F(1, 0, 0, 1));
    ParticleSystemQuad* b = system(10, Color4F(0, 1, 0, 1));
    ParticleSystemQuad* c = system(10);
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    batch->addChild(c, 2);
    a->update(0.01f);
    b->update(0.01f);
    a->setAtlasIndex(-1000);
    b->setAtlasIndex(1000000);
    batch->reorderChild(b, -1);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(quad(0).tl.colors.g, 255) << "b's quads moved with it";
    EXPECT_EQ(quad(10).tl.colors.r, 255) << "a's quads after them";
    c->setAtlasIndex(-5);
    batch->removeChild(c, true);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 20);
    EXPECT_EQ(quad(0).tl.colors.g, 255) << "the others' quads stay";
}

TEST_F(ParticleBatchTest, OnlyQuadSystemsThatFitAreAdded) {
    batch->addChild(Node::create(), 0);
    batch->addChild(ParticleSystem::createWithTotalParticles(5), 0);
    batch->addChild(system(int(TextureAtlas::MAX_QUADS) + 1), 0);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getQuadCount(), 0);
}

TEST_F(ParticleBatchTest, DrawsEveryChildWithOneCommand) {
    ParticleSystemQuad* left = system(1, Color4F(1, 0, 0, 1));
    ParticleSystemQuad* right = system(1, Color4F(0, 0, 1, 1));
    left->setPosition(100, 100);
    right->setPosition(300, 100);
    batch->addChild(left, 0);
    batch->addChild(right, 0);
    EXPECT_EQ(batch->getBlendFunc(), left->getBlendFunc()) << "the first child's blend function is adopted";
    left->update(0.01f);
    right->update(0.01f);
    batch->setPosition(10, 20);
    render(batch);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_TRUE(colorNear(pixel(110, 120), renderer_test::kRed, 8));
    EXPECT_TRUE(colorNear(pixel(310, 120), renderer_test::kBlue, 8));
    EXPECT_TRUE(colorNear(pixel(210, 120), renderer_test::kBlack, 8));
}

}  // namespace
}  // namespace bolt
