#include <gtest/gtest.h>

#include "bolt/particle3d/render/PUBillboardChain.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace billboard_chain_tests {

using purender_test::screenOf;
using renderer_test::colorNear;
using renderer_test::pixel;
using Element = PUBillboardChain::Element;

Element at(float x, float width = 1.0f, float texCoord = 0.0f) {
    return Element(Vec3(x, 0, 0), width, texCoord, Vec4(1, 0, 0, 1), Quaternion());
}

// Draws the chain in the test camera's view at every visit.
class ChainProbe : public Node {
public:
    ChainProbe(PUBillboardChain* chain, ParticleSystem3D* system) : _chain(chain), _system(system) {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        _chain->render(renderer, transform, _system);
    }

private:
    PUBillboardChain* _chain;
    ParticleSystem3D* _system;
};

class BillboardChainTest : public purender_test::RenderTest {
protected:
    void showChain(PUBillboardChain* chain) {
        // Elements lie in the space of the transform the chain is drawn with.
        auto* probe = new ChainProbe(chain, technique);
        probe->setPosition3D(Vec3(0, 0, -10));
        probe->autorelease();
        add(probe);
    }
};

TEST_F(BillboardChainTest, EachChainIsARingThatKeepsItsNewestElements) {
    PUBillboardChain chain("ring", "", 4, 2);
    EXPECT_EQ(chain.getElementCount(0), 0u);
    for (int i = 0; i < 5; ++i) chain.addElement(1, at(static_cast<float>(i)));
    EXPECT_EQ(chain.getElementCount(1), 4u);
    EXPECT_EQ(chain.getElementCount(0), 0u);
    EXPECT_FLOAT_EQ(chain.getElement(1, 0).position.x, 4.0f);  // the newest
    EXPECT_FLOAT_EQ(chain.getElement(1, 3).position.x, 1.0f);  // the first one added is gone

    chain.updateElement(1, 1, at(9));
    EXPECT_FLOAT_EQ(chain.getElement(1, 1).position.x, 9.0f);
    chain.removeElement(1);
    EXPECT_EQ(chain.getElementCount(1), 3u);
    chain.clearChain(1);
    EXPECT_EQ(chain.getElementCount(1), 0u);
    chain.removeElement(1);  // nothing to drop
    EXPECT_EQ(chain.getElementCount(1), 0u);
    chain.addElement(0, at(0));
    chain.removeElement(0);
    EXPECT_EQ(chain.getElementCount(0), 0u);

    // Out of range chains and a chain of no slots are refused rather than written past.
    chain.addElement(2, at(0));
    EXPECT_EQ(chain.getElementCount(2), 0u);
    chain.setMaxElements(0);
    EXPECT_EQ(chain.getMaxElements(), 4u);
    chain.setChainCount(100000);
    EXPECT_EQ(chain.getChainCount(), PUBillboardChain::kMaxSlots / 4);
}

TEST_F(BillboardChainTest, ChainsDrawAQuadBetweenEachPairOfElements) {
    PUBillboardChain chain("strip", "", 10, 2);
    chain.setOtherTexCoordRange(0, 1);
    showChain(&chain);
    chain.addElement(0, at(-2, 1.0f, 0.5f));
    render();
    EXPECT_EQ(chain.getIndexCount(), 0u);  // one element draws nothing
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    chain.addElement(0, at(0));
    chain.addElement(0, at(2));
    chain.addElement(1, at(-3));
    chain.addElement(1, at(-3.5f));
    render();
    EXPECT_EQ(chain.getIndexCount(), 18u);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    // Along u, across from the range's start to its end.
    const auto& v = chain.getVertices();
    const size_t oldest = (0 + 9) * 2;  // chain 0's first element sits in its last slot
    EXPECT_EQ(v[oldest].uv, Vec2(0.5f, 0));
    EXPECT_EQ(v[oldest + 1].uv, Vec2(0.5f, 1));
    const auto middle = screenOf(1, 0);
    const auto above = screenOf(1, 1);
    EXPECT_TRUE(colorNear(pixel(middle.x, middle.y), renderer_test::kRed, 40));
    EXPECT_TRUE(colorNear(pixel(above.x, above.y), renderer_test::kBlack, 40));

    // Shrunk to two elements: one quad's indices remain.
    chain.removeElement(0);
    render();
    EXPECT_EQ(chain.getIndexCount(), 12u);
    EXPECT_EQ(chain.getMeshCommand()->getIndexCount(), 12);
    const auto dropped = screenOf(-1, 0);
    EXPECT_TRUE(colorNear(pixel(dropped.x, dropped.y), renderer_test::kBlack, 40));
}

}  // namespace billboard_chain_tests
}  // namespace bolt
