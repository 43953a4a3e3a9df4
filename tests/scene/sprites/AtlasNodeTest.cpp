/*
 * Checks a node that draws items of one texture as quads from an atlas. One test subclass fills
 * the atlas with a grid of cells so that drawn pixels can be compared, and another adds nothing,
 * so the base behaviour can be checked directly. Drawing tests create the node, fill its quads
 * with updateAtlasValues, then visit it and run the render queues; without the fill there would be
 * no item geometry to look at. The other tests cover item counts, opacity in colours, failed
 * initialisation and atlas ownership.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/AtlasNode.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace atlas_node_tests {

using renderer_test::colorNear;
using renderer_test::pixel;

// Lays its items out as a grid of cells on screen, item i of the texture in cell i.
class GridAtlas : public AtlasNode {
public:
    // Returns an autoreleased node, or null after deleting the half-made one when initialisation
    // fails. The caller must still call updateAtlasValues before drawing.
    static GridAtlas* create(Texture2D* texture, int itemWidth, int itemHeight, int items, int columns,
                             float cell) {
        auto* node = new (std::nothrow) GridAtlas(columns, cell);
        if (node && node->initWithTexture(texture, itemWidth, itemHeight, items)) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }

    // Takes the row and column of each item in the texture from _itemsPerRow, and its place on
    // screen from _columns, so the two grids may differ. Both are divisors and must not be zero.
    // With 2 items per row, 4 columns and cells of 50, item 2 has row 1 and column 0 in the
    // texture but sits at x = 100, y = 0.
    void updateAtlasValues() override {
        Texture2D* texture = getTexture();
        const float texWide = static_cast<float>(texture->getPixelsWide());
        const float texHigh = static_cast<float>(texture->getPixelsHigh());
        // The atlas was made with one slot per item, so its capacity is the number of items to lay
        // out.
        const int items = static_cast<int>(_textureAtlas->getQuadCapacity());
        ColorTexQuad* quads = _textureAtlas->editQuads();
        for (int i = 0; i < items; ++i) {
            const int row = i / _itemsPerRow;
            const int column = i % _itemsPerRow;
            // The texture size is a float, which keeps these divisions from truncating to whole
            // numbers.
            const float left = column * _itemWidth / texWide;
            const float right = (column + 1) * _itemWidth / texWide;
            const float top = row * _itemHeight / texHigh;
            const float bottom = (row + 1) * _itemHeight / texHigh;
            const float x = (i % _columns) * _cell;
            const float y = (i / _columns) * _cell;
            const Color4B white(255, 255, 255, 255);
            // Texture rows count downwards from the top while screen y grows upwards, so the upper
            // vertices take the smaller texture coordinate.
            quads[i].tl = {Vec3(x, y + _cell, 0), white, Tex2F(left, top)};
            quads[i].bl = {Vec3(x, y, 0), white, Tex2F(left, bottom)};
            quads[i].tr = {Vec3(x + _cell, y + _cell, 0), white, Tex2F(right, top)};
            quads[i].br = {Vec3(x + _cell, y, 0), white, Tex2F(right, bottom)};
        }
        // The quads were written through a raw pointer, so the count is set separately. Clearing
        // first means a second call ends with the same count and not with twice as many.
        _textureAtlas->clearQuads();
        _textureAtlas->addToQuadCount(items);
    }

private:
    GridAtlas(int columns, float cell) : _columns(columns), _cell(cell) {}
    int _columns;
    float _cell;
};

// The base class as it is, made directly so that each initialiser's answer can be checked.
class PlainAtlas : public AtlasNode {
public:
    PlainAtlas() = default;
};

class AtlasNodeTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        // The assertion returns from SetUp at once, so nothing below runs without a director.
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        installSceneGraphHooks();
    }
    void TearDown() override {
        // The scale belongs to the director and not to a node, so a value left by one test would
        // change the item counts in the next, also when an assertion ended that test early.
        director->setContentScaleFactor(1.0f);
        RenderingTest::TearDown();
    }

    // An RGBA texture from rows of texels given top row first; nearest sampling.
    Texture2D* texture(int wide, int high, const std::vector<Color4B>& texels, bool premultiplied = false) {
        std::vector<unsigned char> bytes;
        // Each texel is written out byte by byte as red, green, blue, alpha, the order the raw
        // image data needs, whatever the layout of Color4B is.
        for (const Color4B& c : texels) bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), wide, high, 8,
                                           premultiplied));
        auto* made = new Texture2D();
        EXPECT_TRUE(made->initWithImage(image));
        image->release();
        made->setAliasTexParameters();
        made->autorelease();
        return made;
    }

    // A blank texture of the given size in pixels.
    Texture2D* blank(int wide, int high, bool premultiplied = false) {
        return texture(wide, high, std::vector<Color4B>(wide * high, Color4B(255, 255, 255, 255)),
                       premultiplied);
    }

    // Draws one frame containing just this node. The statistics are reset first, so the draw call
    // count afterwards belongs to this frame alone.
    void drawFrame(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }
};

TEST_F(AtlasNodeTest, ItemCountsAreWholeItemsThatFitTheTexture) {
    struct Case {
        int itemWidth, itemHeight;
        float contentScale;
        bool scaleIgnored;
        int perRow, perColumn;
    };
    // A 256x64-pixel texture.
    const Case cases[] = {
        {16, 32, 1.0f, false, 16, 2}, {20, 30, 1.0f, false, 12, 2}, {16, 32, 2.0f, false, 8, 1},
        {16, 32, 2.0f, true, 16, 2},  {0, 32, 1.0f, false, 0, 2},   {16, -4, 1.0f, false, 16, 0},
    };
    // Fractions are dropped: 256 / 20 = 12.8 gives 12 items per row. At scale 2 the texture counts
    // as 128x32, so 16x32 items fit 8 by 1, unless the scale is ignored. A zero or negative item
    // size gives a count of 0 on that axis only.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.itemWidth << "x" << c.itemHeight << " at scale "
                                        << c.contentScale << (c.scaleIgnored ? " ignored" : ""));
        director->setContentScaleFactor(c.contentScale);
        auto* node = new PlainAtlas();
        node->setContentScaleIgnored(c.scaleIgnored);
        ASSERT_TRUE(node->initWithTexture(blank(256, 64), c.itemWidth, c.itemHeight, 4));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        // The number of quads is the one asked for, also in the cases where an item count came out
        // as 0.
        EXPECT_EQ(node->getQuadsToDraw(), 4);
        EXPECT_EQ(node->getTextureAtlas()->getQuadCapacity(), 4);
        node->release();
    }
}

TEST_F(AtlasNodeTest, TheQuadCommandDrawsTheGridOfItemsInOneCall) {
    // Four items in a 2x2 texture: red, green on top, blue, white below.
    Texture2D* tex = texture(
        2, 2, {renderer_test::kRed, renderer_test::kGreen, renderer_test::kBlue, renderer_test::kWhite});
    GridAtlas* node = GridAtlas::create(tex, 1, 1, 4, 4, 50.0f);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getItemsPerRow(), 2);
    EXPECT_EQ(node->getItemsPerColumn(), 2);
    node->updateAtlasValues();
    node->setPosition(100, 100);

    // The node stands at x = 100 and cells are 50 wide, so their centres are at 125, 175, 225 and
    // 275. At 325, past the last cell, the background must show.
    drawFrame(node);
    EXPECT_TRUE(colorNear(pixel(125, 125), renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(175, 125), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(225, 125), renderer_test::kBlue));
    EXPECT_TRUE(colorNear(pixel(275, 125), renderer_test::kWhite));
    EXPECT_TRUE(colorNear(pixel(325, 125), renderer_test::kBlack));
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(node->getQuadCommand().getTextureName(), tex->getName());
    EXPECT_EQ(node->getQuadCommand().getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // Only the first quads are drawn.
    node->setQuadsToDraw(2);
    drawFrame(node);
    EXPECT_TRUE(colorNear(pixel(175, 125), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(225, 125), renderer_test::kBlack));

    // With zero quads even the first cell goes back to the background colour, though the atlas
    // still holds all four items.
    node->setQuadsToDraw(0);
    drawFrame(node);
    EXPECT_EQ(node->getQuadCommand().getQuadCount(), 0);
    EXPECT_TRUE(colorNear(pixel(125, 125), renderer_test::kBlack));
}

TEST_F(AtlasNodeTest, NeverMoreQuadsThanTheAtlasHoldsAreHandedToTheRenderer) {
    // Three cells of 10 put the last item at x 20 to 30, so the pixel at (25, 5) shows that the
    // third quad is drawn.
    GridAtlas* node = GridAtlas::create(blank(4, 4), 1, 1, 3, 3, 10.0f);
    node->updateAtlasValues();
    // The setter accepts any number, and the limit shows in the command: 1000 becomes the 3 quads
    // the atlas holds, and -5 becomes 0.
    node->setQuadsToDraw(1000);
    drawFrame(node);
    EXPECT_EQ(node->getQuadCommand().getQuadCount(), 3);
    EXPECT_TRUE(colorNear(pixel(25, 5), renderer_test::kWhite));

    node->setQuadsToDraw(-5);
    drawFrame(node);
    EXPECT_EQ(node->getQuadCommand().getQuadCount(), 0);
}

TEST_F(AtlasNodeTest, OpacityIsCarriedInTheColourOfPremultipliedTextures) {
    auto* premultiplied = new PlainAtlas();
    ASSERT_TRUE(premultiplied->initWithTexture(blank(4, 4, true), 1, 1, 1));
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    premultiplied->setOpacity(128);
    premultiplied->setColor(Color3B(255, 100, 0));
    // Each channel is scaled by opacity / 255: 255 becomes 128, and 100 * 128 / 255 = 50.2 becomes
    // 50. The colour as set is kept apart from the shown one.
    EXPECT_EQ(premultiplied->getDisplayedColor(), Color3B(128, 50, 0));
    EXPECT_EQ(premultiplied->getColor(), Color3B(255, 100, 0));
    // Full opacity must bring back exactly 100. Working back from the rounded 50 would give less,
    // so the shown colour has to be made from the stored one.
    premultiplied->setOpacity(255);
    EXPECT_EQ(premultiplied->getDisplayedColor(), Color3B(255, 100, 0));

    // Switching the flag off keeps the colour as set and shows it unscaled.
    premultiplied->setOpacity(128);
    premultiplied->setOpacityModifyRGB(false);
    EXPECT_EQ(premultiplied->getColor(), Color3B(255, 100, 0));
    EXPECT_EQ(premultiplied->getDisplayedColor(), Color3B(255, 100, 0));

    // A texture without premultiplied alpha blends by source alpha and leaves colours alone; taking
    // a premultiplied texture switches both.
    auto* plain = new PlainAtlas();
    ASSERT_TRUE(plain->initWithTexture(blank(4, 4), 1, 1, 1));
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    plain->setOpacity(128);
    plain->setColor(Color3B(255, 100, 0));
    EXPECT_EQ(plain->getDisplayedColor(), Color3B(255, 100, 0));
    plain->setTexture(blank(4, 4, true));
    EXPECT_TRUE(plain->isOpacityModifyRGB());
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // Neither colour nor opacity was set again, so taking the texture must itself refresh the
    // shown colour.
    EXPECT_EQ(plain->getDisplayedColor(), Color3B(128, 50, 0));

    premultiplied->release();
    plain->release();
}

TEST_F(AtlasNodeTest, WithoutATextureOrAnAtlasThereIsNoNode) {
    auto* node = new PlainAtlas();
    EXPECT_FALSE(node->initWithTexture(nullptr, 1, 1, 1));
    // More items than 16-bit indices can reach.
    EXPECT_FALSE(node->initWithTexture(blank(4, 4), 1, 1, 20000));
    // At four vertices an item, 20000 items need 80000 vertices, above the 65536 that a 16-bit
    // index can tell apart. The failed attempt leaves no atlas behind.
    EXPECT_EQ(node->getTextureAtlas(), nullptr);
    node->release();
    EXPECT_EQ(AtlasNode::create("no-such-atlas-image.png", 8, 8, 4), nullptr);
}

TEST_F(AtlasNodeTest, SetTextureAtlasTakesTheNewAtlasAndLetsGoOfTheOld) {
    auto* node = new PlainAtlas();
    ASSERT_TRUE(node->initWithTexture(blank(4, 4), 1, 1, 2));
    TextureAtlas* old = node->getTextureAtlas();
    // The node is about to drop this atlas, so the test needs its own reference to read the count
    // afterwards.
    old->retain();
    auto* replacement = new TextureAtlas();
    ASSERT_TRUE(replacement->prepareForTexture(blank(2, 2), 1));

    node->setTextureAtlas(replacement);
    // One reference is the test's from new and the other the node's.
    EXPECT_EQ(replacement->getReferenceCount(), 2u);
    EXPECT_EQ(old->getReferenceCount(), 1u);
    node->setTextureAtlas(replacement);  // the same atlas again survives
    EXPECT_EQ(replacement->getReferenceCount(), 2u);
    // Destroying the node gives up its reference to the atlas, leaving just the test's.
    node->release();
    EXPECT_EQ(replacement->getReferenceCount(), 1u);
    replacement->release();
    old->release();
}

}  // namespace atlas_node_tests
}  // namespace bolt
