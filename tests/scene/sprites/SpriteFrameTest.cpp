/*
 * Checks that a sprite frame keeps its rectangle, offset and original size in step between points
 * and pixels, and checks how it holds or finds its texture. The unit tests set the content scale
 * factor to 2 before making frames, so a pixel value is expected to be twice its point value. The
 * texture tests follow the two kinds of frame: one made from a file name goes to the texture cache
 * when asked, one made from a texture holds a reference to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace sprite_frame_tests {

class SpriteFrameTest : public sprite_frame_test::FrameFilesTest {
protected:
    // Runs even when an ASSERT ends a test early, so a factor of 2 is undone on that path too.
    void TearDown() override {
        director->setContentScaleFactor(1.0f);
        FrameFilesTest::TearDown();
    }
};

// Every value of a frame, in both units.
struct Geometry {
    // The cases fill these members by position, each point value before its pixel value, so the
    // order must stay as it is.
    Rect rect;
    Rect rectInPixels;
    Vec2 offset;
    Vec2 offsetInPixels;
    Size originalSize;
    Size originalSizeInPixels;
};

::testing::AssertionResult hasGeometry(const SpriteFrame* frame, const Geometry& want) {
    const auto rectText = [](const Rect& r) {
        return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
               std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
    };
    // The first mismatch ends the check and names the value that is off.
    if (!frame->getRect().equalsWithin(want.rect)) {
        return ::testing::AssertionFailure() << "rect " << rectText(frame->getRect());
    }
    if (!frame->getRectInPixels().equalsWithin(want.rectInPixels)) {
        return ::testing::AssertionFailure() << "rect in pixels " << rectText(frame->getRectInPixels());
    }
    if (!frame->getOffset().equalsWithin(want.offset)) return ::testing::AssertionFailure() << "offset";
    if (!frame->getOffsetInPixels().equalsWithin(want.offsetInPixels)) {
        return ::testing::AssertionFailure() << "offset in pixels";
    }
    if (!frame->getOriginalSize().equalsWithin(want.originalSize)) {
        return ::testing::AssertionFailure() << "original size";
    }
    if (!frame->getOriginalSizeInPixels().equalsWithin(want.originalSizeInPixels)) {
        return ::testing::AssertionFailure() << "original size in pixels";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SpriteFrameTest, PointsAndPixelsFollowTheContentScaleFactor) {
    writePng("pic.png", 8, 8);
    Texture2D* texture = textureOf("pic.png");
    ASSERT_NE(texture, nullptr);
    // Set before the frames are made, so that (10, 10, 20, 20) in points must give (20, 20, 40,
    // 40) in pixels.
    director->setContentScaleFactor(2.0f);

    struct Case {
        const char* name;
        // A callable, so that each frame is made inside the loop, under its own trace name, and
        // not while the table is built.
        std::function<SpriteFrame*()> make;
        Geometry want;
    };
    // The short forms take points and give a zero offset and an original size equal to the
    // rectangle's. The long forms take pixels: offset (4, -2) becomes (2, -1) points, and size
    // 50x60 becomes 25x30.
    const std::vector<Case> cases = {
        {"texture, points",
         [&] { return SpriteFrame::createWithTexture(texture, Rect(10, 10, 20, 20)); },
         {Rect(10, 10, 20, 20), Rect(20, 20, 40, 40), Vec2(0, 0), Vec2(0, 0), Size(20, 20), Size(40, 40)}},
        {"texture, pixels",
         [&] {
             return SpriteFrame::createWithTexture(texture, Rect(20, 20, 40, 40), true, Vec2(4, -2),
                                                   Size(50, 60));
         },
         {Rect(10, 10, 20, 20), Rect(20, 20, 40, 40), Vec2(2, -1), Vec2(4, -2), Size(25, 30), Size(50, 60)}},
        {"file, points",
         [&] { return SpriteFrame::create("pic.png", Rect(1, 2, 3, 4)); },
         {Rect(1, 2, 3, 4), Rect(2, 4, 6, 8), Vec2(0, 0), Vec2(0, 0), Size(3, 4), Size(6, 8)}},
        {"file, pixels",
         [&] { return SpriteFrame::create("pic.png", Rect(2, 4, 6, 8), false, Vec2(-6, 2), Size(10, 12)); },
         {Rect(1, 2, 3, 4), Rect(2, 4, 6, 8), Vec2(-3, 1), Vec2(-6, 2), Size(5, 6), Size(10, 12)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SpriteFrame* frame = test.make();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(hasGeometry(frame, test.want));
        // Clones carry every value over unchanged.
        SpriteFrame* copy = frame->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, frame);
        EXPECT_TRUE(hasGeometry(copy, test.want));
        // Geometry has no rotation flag, so the clone is compared with its source; the second case
        // is the rotated one.
        EXPECT_EQ(copy->isRotated(), frame->isRotated());
    }
}

TEST_F(SpriteFrameTest, SettersUpdateBothUnitsExceptTheOriginalSizeAndRotation) {
    director->setContentScaleFactor(2.0f);
    // No picture is written here, because the test never asks for the texture.
    SpriteFrame* frame = SpriteFrame::create("pic.png", Rect(0, 0, 10, 10));
    ASSERT_NE(frame, nullptr);

    frame->setRect(Rect(1, 2, 3, 4));
    EXPECT_TRUE(frame->getRectInPixels().equalsWithin(Rect(2, 4, 6, 8)));
    // Each setter is checked through the other unit: (10, 20, 30, 40) pixels halve to (5, 10, 15,
    // 20) points.
    frame->setRectInPixels(Rect(10, 20, 30, 40));
    EXPECT_TRUE(frame->getRect().equalsWithin(Rect(5, 10, 15, 20)));
    frame->setOffset(Vec2(3, -5));
    EXPECT_TRUE(frame->getOffsetInPixels().equalsWithin(Vec2(6, -10)));
    frame->setOffsetInPixels(Vec2(8, 2));
    EXPECT_TRUE(frame->getOffset().equalsWithin(Vec2(4, 1)));

    // The two original sizes are independent. The pixel size stays at the 20x20 that creation
    // derived from 10x10 points, and the point size stays 7x7 when the pixel size becomes 1x1.
    frame->setOriginalSize(Size(7, 7));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equalsWithin(Size(20, 20)));
    frame->setOriginalSizeInPixels(Size(1, 1));
    EXPECT_TRUE(frame->getOriginalSize().equalsWithin(Size(7, 7)));
    frame->setRotated(true);
    EXPECT_TRUE(frame->isRotated());
    // Rotation changes the flag alone; width and height are not swapped.
    EXPECT_TRUE(frame->getRect().equalsWithin(Rect(5, 10, 15, 20)));
}

TEST_F(SpriteFrameTest, AFrameMadeFromAFileAsksTheTextureCacheOnEveryCall) {
    writePng("late.png", 4, 4);
    SpriteFrame* frame = SpriteFrame::create("late.png", Rect(0, 0, 4, 4));
    ASSERT_NE(frame, nullptr);
    // Nothing is loaded or stored until asked: the clone, too, only knows the file name.
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    // The file exists, so null here shows that neither create nor clone loaded it.
    EXPECT_EQ(textures->getTextureForKey("late.png"), nullptr);

    Texture2D* loaded = copy->getTexture();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, textures->getTextureForKey("late.png"));
    // The clone's request filled the cache, and the first frame now finds the same texture there.
    EXPECT_EQ(frame->getTexture(), loaded);
    // The frame holds no reference: dropping the cache's texture makes the frame load it afresh.
    textures->removeTexture(loaded);
    Texture2D* reloaded = frame->getTexture();
    ASSERT_NE(reloaded, nullptr);
    // Compared with the cache and not with the old pointer, which may be dead by now and whose
    // address a new texture could reuse.
    EXPECT_EQ(reloaded, textures->getTextureForKey("late.png"));

    // Creation succeeds for a file that is not there; the failure shows only when the texture is
    // asked for.
    EXPECT_EQ(SpriteFrame::create("missing.png", Rect(0, 0, 1, 1))->getTexture(), nullptr);
    EXPECT_EQ(SpriteFrame::create("", Rect(0, 0, 1, 1))->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, AFrameRetainsItsTextureAndItsCloneSharesIt) {
    writePng("held.png", 4, 4);
    Texture2D* texture = textureOf("held.png");
    Texture2D* other = textureOf("other.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(other, nullptr);  // never written
    writePng("other.png", 2, 2);
    // The earlier failed request is not remembered: once the file exists, the same name loads.
    other = textureOf("other.png");
    ASSERT_NE(other, nullptr);
    // Others hold references too, so the counts below are relative to this one.
    const unsigned int base = texture->getReferenceCount();

    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4));
    EXPECT_EQ(texture->getReferenceCount(), base + 1);
    SpriteFrame* copy = frame->clone();
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), base + 2);

    copy->setTexture(texture);  // the same texture: no second reference
    EXPECT_EQ(texture->getReferenceCount(), base + 2);
    // The swap gives back the clone's reference to the old texture, leaving only the one of the
    // first frame.
    copy->setTexture(other);
    EXPECT_EQ(texture->getReferenceCount(), base + 1);
    EXPECT_EQ(copy->getTexture(), other);

    // The extra reference carries this frame through the clearing of the pool. The clone has none
    // and goes, but it holds the other texture by then, so this count does not move.
    frame->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), base + 1);
    frame->release();
    EXPECT_EQ(texture->getReferenceCount(), base);
}

}  // namespace sprite_frame_tests
}  // namespace bolt
