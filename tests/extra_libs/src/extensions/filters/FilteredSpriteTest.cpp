/*
 * Tests the two sprites that carry filters, and the mask filter. The single sprite draws with its
 * first filter's program directly, so one render call shows the effect. The multi sprite works
 * through its list over several frames, tracked by its pass index, and then swaps in the resulting
 * texture; its tests therefore step a running scene on a virtual clock. Clearing the filters must
 * bring back the usual program or the source texture.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bolt/extra_libs/src/extensions/filters/Filters.h"
#include "bolt/renderer/commands/RenderQueue.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/extra_libs/src/extensions/filters/FilterTestSupport.h"

namespace bolt {
namespace filter_test {
namespace {

using namespace extension;

class FilteredSpriteTest : public FilterTest {
protected:
    // Runs the sprite in a scene for that many frames of 1/60 s.
    void runFrames(Node* node, int frames) {
        // Only the first call builds a scene and adds the node. Later calls draw the scene already
        // running and ignore their node argument, so a test can step one node only.
        if (!director->getRunningScene()) {
            Scene* scene = Scene::create();
            scene->addChild(node);
            director->runWithScene(scene);
        }
        for (int i = 0; i < frames; ++i) {
            // Time moves before each draw, so each frame sees a step of 1/60 s.
            clock.advance(1.0 / 60.0);
            director->drawScene();
        }
    }

    // A member of the fixture, so time is already virtual when SetUp runs.
    sim::ScopedVirtualClock clock{1000.0};
};

TEST_F(FilteredSpriteTest, CreatorsAnswerNullWhenTheyFail) {
    EXPECT_EQ(FilteredSpriteWithOne::create("missing.png"), nullptr);
    EXPECT_EQ(FilteredSpriteWithOne::create("missing.png", Rect(0, 0, 4, 4)), nullptr);
    EXPECT_EQ(FilteredSpriteWithOne::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(FilteredSpriteWithOne::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(FilteredSpriteWithMulti::create("missing.png"), nullptr);
    EXPECT_EQ(FilteredSpriteWithMulti::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(FilteredSpriteWithMulti::createWithSpriteFrameName("no such frame"), nullptr);

    // The image is written only now, after the failing cases, none of which needs a file.
    solidImage("input.png", kInput, 16, 8);
    FilteredSpriteWithOne* one = FilteredSpriteWithOne::create("input.png");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getContentSize(), Size(16, 8));
    frames->addSpriteFrame(SpriteFrame::createWithTexture(textures->addImage("input.png"), Rect(0, 0, 8, 8)),
                           "half");
    EXPECT_NE(FilteredSpriteWithOne::createWithSpriteFrameName("half"), nullptr);
    FilteredSpriteWithMulti* multi = FilteredSpriteWithMulti::createWithSpriteFrameName("half");
    ASSERT_NE(multi, nullptr);
    // -1 means that no passes are under way.
    EXPECT_EQ(multi->getPassIndex(), -1);
}

TEST_F(FilteredSpriteTest, OneFilterDrawsLiveAndClearsBackToTheUsualProgram) {
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(solidImage("input.png", kInput));
    sprite->setPosition(kX, kY);
    // Another program before the filter: clearing goes back to the sprite's usual one.
    sprite->setGLProgram(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));

    RGBFilter* rgb = RGBFilter::create(0.5f, 1.0f, 1.0f);
    BrightnessFilter* brightness = BrightnessFilter::create(0.1f);
    Vector<Filter*> list{rgb, brightness};
    sprite->setFilters(list);
    EXPECT_EQ(sprite->getFilters().size(), 2);
    EXPECT_EQ(sprite->getFilter(5), rgb);  // the first, whatever the index
    // Only the first filter of the list takes effect. Red is halved from 204 to 102; the
    // brightness filter would have added about 26 to each channel.
    EXPECT_EQ(sprite->getGLProgramState(), rgb->getGLProgramState());
    render(sprite);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY), Color4B(102, 102, 51, 255), 3));

    // Parameters show at the next draw.
    rgb->setParameter(1.0f, 0.5f, 1.0f);
    sprite->applyFilters();
    render(sprite);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY), Color4B(204, 51, 51, 255), 3));

    GLProgramState* before = sprite->getGLProgramState();
    // An empty list is not the same as clearing: applyFilters answers false and the sprite keeps
    // the program state it had.
    sprite->setFilters(Vector<Filter*>());
    EXPECT_FALSE(sprite->applyFilters());
    EXPECT_EQ(sprite->getGLProgramState(), before);
    EXPECT_EQ(sprite->getFilter(0), nullptr);

    sprite->setFilter(nullptr);  // nothing to apply: nothing changes
    EXPECT_EQ(sprite->getGLProgramState(), before);
    // A filter is put back first, so that clearFilter has something to remove.
    sprite->setFilter(rgb);
    sprite->clearFilter();
    EXPECT_TRUE(sprite->getFilters().empty());
    // The usual program is the NO_MVP one, not the program set by hand at the start of the test.
    EXPECT_EQ(sprite->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(
                                          GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    render(sprite);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY), kInput, 2));
}

TEST_F(FilteredSpriteTest, FilteredQuadsStayTwoDimensionalUnderA3DCamera) {
    Texture2D* texture = solidImage("input.png", kInput);
    const auto queuedAs = [&](Node* node) {
        node->setPosition(kX, kY);
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY | Node::FLAGS_RENDER_AS_3D);
        const RenderCommandQueue& queue = renderer->getRenderQueue(0);
        // The sizes are read between visit, which queues the command, and drawAllQueues, which
        // uses the queue up. Drawing inside the helper lets the next node start from an empty
        // queue.
        const size_t flat = queue.getSubQueueSize(RenderCommandQueue::GLOBALZ_ZERO);
        // Either 3D queue counts as deep, so the check does not depend on whether the sprite is
        // taken for opaque or transparent.
        const size_t deep = queue.getSubQueueSize(RenderCommandQueue::OPAQUE_3D) +
                            queue.getSubQueueSize(RenderCommandQueue::TRANSPARENT_3D);
        renderer->drawAllQueues();
        return std::make_pair(flat, deep);
    };
    // The control case: under the same flags a plain sprite does go to a 3D queue, so the result
    // below comes from the filter.
    EXPECT_EQ(queuedAs(Sprite::createWithTexture(texture)), std::make_pair(size_t(0), size_t(1)));
    FilteredSpriteWithOne* filtered = FilteredSpriteWithOne::createWithTexture(texture);
    filtered->setFilter(GrayFilter::create());
    EXPECT_EQ(queuedAs(filtered), std::make_pair(size_t(1), size_t(0)));
}

TEST_F(FilteredSpriteTest, SeveralFiltersRenderOnePassAFrameThenShowTheResult) {
    // Top half one colour, bottom half another: the result must keep the image upright.
    Texture2D* source = imageOf("halves.png", 20, 20, [](int, int y) {
        return y < 10 ? Color4B(204, 102, 51, 255) : Color4B(51, 153, 204, 255);
    });
    FilteredSpriteWithMulti* sprite = FilteredSpriteWithMulti::createWithTexture(source);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(kX, kY);
    // At four times its size the image covers 80 pixels, so the probes 20 above and below the
    // centre fall in the middle of each half.
    sprite->setScale(4.0f);
    // One frame first, so that the sprite is in the running scene before its filters are set.
    runFrames(sprite, 1);

    // Halve the red, then add 0.2: the order shows in the result.
    Vector<Filter*> list{RGBFilter::create(0.5f, 1.0f, 1.0f), BrightnessFilter::create(0.2f)};
    sprite->setFilters(list);
    EXPECT_EQ(sprite->getPassIndex(), 0);
    // An index past the end gives null here, unlike the single sprite, which answers with its
    // first filter.
    EXPECT_EQ(sprite->getFilter(5), nullptr);
    EXPECT_EQ(sprite->getFilter(1), list.at(1));
    // Each frame advances the index by one, from 0 to 2, the number of filters. One more frame
    // then collects the result and sets the index back to -1.
    runFrames(sprite, 2);  // the two passes
    EXPECT_EQ(sprite->getPassIndex(), 2);
    runFrames(sprite, 1);  // the result collected
    EXPECT_EQ(sprite->getPassIndex(), -1);
    ASSERT_NE(sprite->getTexture(), source);
    EXPECT_EQ(sprite->getContentSize(), Size(20, 20));
    // A further frame draws the sprite with its new texture before the pixels are read.
    runFrames(sprite, 1);
    // Red is 204 / 2 + 51 = 153, while adding first would give (204 + 51) / 2, about 128. Green is
    // 102 + 51 = 153 and blue 51 + 51 = 102.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY + 20), Color4B(153, 153, 102, 255), 4));
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY - 20), Color4B(77, 204, 255, 255), 4));

    // The source stays: clearing shows it again.
    sprite->clearFilter();
    EXPECT_EQ(sprite->getTexture(), source);
    runFrames(sprite, 1);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY + 20), Color4B(204, 102, 51, 255), 2));
}

TEST_F(FilteredSpriteTest, MultiSpriteRenderTextureCoversTheWholeSourceTexture) {
    // The sprite shows only 50 x 25 of a 101 x 51 texture, so the two sizes cannot be confused.
    solidImage("source.png", kInput, 101, 51);
    FilteredSpriteWithMulti* sprite = FilteredSpriteWithMulti::create("source.png", Rect(0, 0, 50, 25));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTSRect().size, Size(50, 25));
    runFrames(sprite, 1);
    sprite->setFilters(Vector<Filter*>{GrayFilter::create()});
    // One filter needs two frames: one for its pass and one to collect the result.
    runFrames(sprite, 2);
    EXPECT_EQ(sprite->getPassIndex(), -1);
    EXPECT_EQ(sprite->getContentSize(), Size(101, 51));
    sprite->clearFilter();
    // Clearing restores the sprite's own rectangle along with the source texture.
    EXPECT_EQ(sprite->getContentSize(), Size(50, 25));

    // A sprite without a texture or filters has nothing to apply: the call answers false and no
    // pass starts.
    FilteredSpriteWithMulti* empty = FilteredSpriteWithMulti::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->applyFilters());
    EXPECT_EQ(empty->getPassIndex(), -1);
}

// ---- the mask filter ----

class MaskFilterTest : public FilteredSpriteTest {
protected:
    void SetUp() override {
        FilteredSpriteTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before its members are used.
        if (HasFatalFailure()) return;
        // Opaque on the left half, clear on the right.
        mask = imageOf("mask.png", 32, 32,
                       [](int x, int) { return x < 16 ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 0); });
        image = solidImage("input.png", kInput);
        ASSERT_TRUE(mask && image);
    }

    // The sprite's colour left and right of its middle after the filter.
    void expectMasked(MaskFilter* filter) {
        // The masked result is a new texture of the same size, which the sprite holds as soon as
        // setFilter returns, before anything is rendered.
        FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(image);
        sprite->setPosition(kX, kY);
        sprite->setFilter(filter);
        EXPECT_NE(sprite->getTexture(), image);
        EXPECT_EQ(sprite->getContentSize(), Size(32, 32));
        render(sprite);
        EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX - 8, kY), kInput, 3));
        // Where the mask is clear the sprite leaves nothing, and the black of the cleared frame
        // shows. The probes lie 8 pixels either side of the middle, well away from the mask's
        // edge.
        EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX + 8, kY), Color4B(0, 0, 0, 255), 3));
    }

    Texture2D* mask = nullptr;
    Texture2D* image = nullptr;
};

TEST_F(MaskFilterTest, MasksTheSpritesOwnImageFromAFile) {
    std::string name = "mask.png";
    MaskFilter* filter = MaskFilter::create(name);
    // Changing the string after create shows that the filter holds its own copy of the name.
    name = "changed by the caller";
    EXPECT_FALSE(filter->isSpriteFrame());
    EXPECT_EQ(filter->getMaskName(), "mask.png");
    expectMasked(filter);
}

TEST_F(MaskFilterTest, MasksWithASpriteFrameThatIsNoFile) {
    // The frame covers the whole mask texture under a name that matches no file, so the mask can
    // be found only through the frame cache.
    frames->addSpriteFrame(SpriteFrame::createWithTexture(mask, Rect(0, 0, 32, 32)), "mask frame");
    MaskFilter* filter = MaskFilter::createWithSpriteFrameName("mask frame");
    EXPECT_TRUE(filter->isSpriteFrame());
    expectMasked(filter);
}

TEST_F(MaskFilterTest, AMissingMaskLeavesTheSpriteAlone) {
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(image);
    // SetUp did write mask.png, but a lookup by frame name does not fall back to files, so the
    // sprite keeps its texture.
    sprite->setFilter(MaskFilter::createWithSpriteFrameName("mask.png"));  // a file, not a frame
    EXPECT_EQ(sprite->getTexture(), image);
    // A filter created without any mask name leaves the texture in place as well.
    sprite->setFilter(MaskFilter::create());
    EXPECT_EQ(sprite->getTexture(), image);
}

}  // namespace
}  // namespace filter_test
}  // namespace bolt
