/*
 * Checks that an unusable content scale factor gives the same text and drawing results as a factor
 * of 1. The function work() does one small job with a font, a label, an atlas key, a shadow, a
 * point size and a render texture under the director's current factor, and gathers the results in
 * a Worked. The test takes a baseline at 1, then sets each bad factor before calling work() again
 * and compares field by field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "bolt/text-and-drawing/FontFreeType.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/drawing/DrawPrimitives.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"
#include "tests/text-and-drawing/fonts/FontTestSupport.h"

namespace bolt {
namespace unusable_content_scale_test {

// What the text library works out from the content scale factor.
struct Worked {
    // These starting values remain when an object cannot be created, so a failure shows up as a
    // difference from the baseline.
    bool fontOpens = false;
    float distanceFieldScale = -1.0f;
    std::string distanceFieldKey;
    Size shadowOffset;
    float pointSize = 0.0f;
    int renderTexturePixelsWide = 0;
};

class UnusableContentScaleTest : public font_test::FontTest {
protected:
    void TearDown() override {
        // The point size is static state that work() changes to 2, so it is put back for the tests
        // that follow.
        DrawPrimitives::setPointSize(1);
        FontTest::TearDown();
    }

    static Worked work() {
        Worked worked;
        if (FontFreeType* font =
                FontFreeType::create(font_test::kSans, 20, GlyphCollection::DYNAMIC, nullptr, false, 0)) {
            worked.fontOpens = true;
            font->release();
        }
        const TTFConfig distanceField(font_test::kSans, 25, GlyphCollection::DYNAMIC, nullptr, true);
        if (Label* label = Label::createWithTTF(distanceField, "A"))
            worked.distanceFieldScale = label->getFontScale();
        worked.distanceFieldKey = FontAtlasRegistry::makeTTFAtlasKey(distanceField);
        if (Label* label = Label::create()) {
            label->enableShadow(Color4B(0, 0, 255, 255), Size(6, -6), 0);
            worked.shadowOffset = label->getShadowOffset();
        }
        DrawPrimitives::setPointSize(2);
        worked.pointSize = DrawPrimitives::getPointSize();
        if (RenderTexture* texture = RenderTexture::create(64, 32))
            worked.renderTexturePixelsWide = texture->getSprite()->getTexture()->getPixelsWide();
        return worked;
    }
};

// A factor that is no usable scale (zero, negative, infinite, not a number, past the ceiling) asked
// of the director leaves every part of the library at one pixel a point, as at a factor of 1.
TEST_F(UnusableContentScaleTest, EveryUserWorksAsAtScaleOne) {
    director->setContentScaleFactor(1.0f);
    const Worked atOne = work();
    // Without this check, a font that never opens would compare equal in every round and prove
    // nothing.
    ASSERT_TRUE(atOne.fontOpens);
    EXPECT_FLOAT_EQ(atOne.distanceFieldScale, 0.5f);
    EXPECT_EQ(atOne.renderTexturePixelsWide, 64);

    // Of these only 15 is a finite positive number; it is refused for its size alone.
    for (float scale : {0.0f, -2.0f, HUGE_VALF, std::nanf(""), 15.0f}) {
        SCOPED_TRACE(scale);
        director->setContentScaleFactor(scale);
        const Worked worked = work();
        EXPECT_EQ(worked.fontOpens, atOne.fontOpens);
        EXPECT_FLOAT_EQ(worked.distanceFieldScale, atOne.distanceFieldScale);
        EXPECT_EQ(worked.distanceFieldKey, atOne.distanceFieldKey);
        EXPECT_EQ(worked.shadowOffset, atOne.shadowOffset);
        EXPECT_FLOAT_EQ(worked.pointSize, atOne.pointSize);
        EXPECT_EQ(worked.renderTexturePixelsWide, atOne.renderTexturePixelsWide);
    }
}

}  // namespace unusable_content_scale_test
}  // namespace bolt
