/*
 * Tests how the registry names, shares, releases and purges font atlases. A key is derived from
 * the configuration, and a get whose key is already in the table returns the stored atlas with one
 * more reference, to be given back by a matching release. The purge tests go through the
 * director's event dispatcher: listeners release the atlas on the purge event and may ask for a
 * new one on the reset event that follows. The table is static and outlives a test, so the fixture
 * compares the atlas count before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "tests/text-and-drawing/fonts/FontTestSupport.h"

namespace bolt {
namespace {

using font_test::FontTest;
using font_test::kMono;
using font_test::kSans;

class FontAtlasRegistryTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        // Taken after the base set-up, so only what the test body adds counts as a difference.
        atlasesBefore = FontAtlasRegistry::getAtlasCount();
    }
    void TearDown() override {
        // Every test gives back what it took.
        EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), atlasesBefore);
        FontTest::TearDown();
    }
    size_t atlasesBefore = 0;
};

TEST_F(FontAtlasRegistryTest, KeysNameFileSizeAndKind) {
    struct Case {
        TTFConfig config;
        float scale;
        const char* key;
    };
    // Distance field keys carry 50 divided by the content scale in place of the label's size:
    // scale 2 gives df25 and scale 1 gives df50, though both ask for 24. NEHE and ASCII still read
    // DYNAMIC, since the collection does not tell TTF atlases apart.
    const Case cases[] = {
        {TTFConfig("fonts/a.ttf", 24), 1.0f, "fonts/a.ttf_DYNAMIC_24_outline_0"},
        {TTFConfig("fonts/a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, false, 2), 1.0f,
         "fonts/a.ttf_DYNAMIC_24_outline_2"},
        {TTFConfig("fonts/a.ttf", 24, GlyphCollection::NEHE, nullptr, true), 2.0f,
         "fonts/a.ttf_DYNAMIC_df25_outline_0"},
        {TTFConfig("fonts/a.ttf", 24, GlyphCollection::ASCII, nullptr, true), 1.0f,
         "fonts/a.ttf_DYNAMIC_df50_outline_0"},
        // An outline turns the distance field off: the label's own size, no "df".
        {TTFConfig("fonts/a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, true, 1), 1.0f,
         "fonts/a.ttf_DYNAMIC_24_outline_1"},
    };
    for (const Case& c : cases) {
        // The scale is read when the key is made, so it has to be set before each call.
        director->setContentScaleFactor(c.scale);
        EXPECT_EQ(FontAtlasRegistry::makeTTFAtlasKey(c.config), c.key);
    }
    // The outline also wins when the flag is set on the configuration afterwards.
    TTFConfig both("fonts/a.ttf", 24, GlyphCollection::DYNAMIC, nullptr, false, 1);
    // The constructor gets the flag as false here, so the outline rule has to be applied again
    // when the key is made and not only on construction.
    both.distanceFieldEnabled = true;
    EXPECT_EQ(FontAtlasRegistry::makeTTFAtlasKey(both), "fonts/a.ttf_DYNAMIC_24_outline_1");

    // The general key function, unlike the TTF one, writes the collection it is given and uses the
    // size as it stands.
    EXPECT_EQ(FontAtlasRegistry::makeAtlasKey("x.fnt", 0, GlyphCollection::CUSTOM, false), "x.fnt_CUSTOM_0");
    EXPECT_EQ(FontAtlasRegistry::makeAtlasKey("f", 9, GlyphCollection::NEHE, true), "f_NEHE_df9");
    EXPECT_EQ(FontAtlasRegistry::makeAtlasKey("f", 9, GlyphCollection::ASCII, false), "f_ASCII_9");
}

TEST_F(FontAtlasRegistryTest, CharMapKeysAreWhole) {
    EXPECT_EQ(FontAtlasRegistry::makeCharMapAtlasKey("digits.png", 16, 24, 48),
              "name:digits.png_16_24_48_CUSTOM_0");
    // Two long names that differ only past the 249th character keep different keys.
    const std::string stem(300, 'a');
    // Each name is 305 characters long and differs only at the 301st, so a key cut to a fixed
    // buffer would make the two equal.
    const std::string one = FontAtlasRegistry::makeCharMapAtlasKey(stem + "1.png", 16, 24, 48);
    const std::string two = FontAtlasRegistry::makeCharMapAtlasKey(stem + "2.png", 16, 24, 48);
    EXPECT_NE(one, two);
    EXPECT_EQ(one, "name:" + stem + "1.png_16_24_48_CUSTOM_0");
    // A texture never meets a file whose name is its GL name.
    auto* texture = new Texture2D();
    const unsigned char texel[4] = {255, 255, 255, 255};
    ASSERT_TRUE(texture->initWithRawData(texel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    // The texture key contains the GL name as a number. A file could be called by that same
    // number, so the two kinds of key must differ in what comes before it.
    const std::string byTexture = FontAtlasRegistry::makeCharMapAtlasKey(texture, 16, 24, 48);
    EXPECT_NE(byTexture,
              FontAtlasRegistry::makeCharMapAtlasKey(std::to_string(texture->getName()), 16, 24, 48));
    EXPECT_NE(byTexture.find(std::to_string(texture->getName()) + "_16_24_48_CUSTOM_0"), std::string::npos);
    texture->release();
}

TEST_F(FontAtlasRegistryTest, EqualConfigurationsShareOneAtlas) {
    // The two configurations differ only in their collection, which the TTF key leaves out, so
    // both map to one entry.
    const TTFConfig nehe(kSans, 20, GlyphCollection::NEHE);
    const TTFConfig ascii(kSans, 20, GlyphCollection::ASCII);
    FontAtlas* first = FontAtlasRegistry::getTTFAtlas(nehe);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // Built with the first configuration's collection.
    EXPECT_EQ(first->getLetterCount(), 95u);
    EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), atlasesBefore + 1);

    // Finds the entry made for NEHE. The ASCII collection is not applied to it; only the reference
    // count goes from 1 to 2.
    FontAtlas* second = FontAtlasRegistry::getTTFAtlas(ascii);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasRegistry::findAtlas(FontAtlasRegistry::makeTTFAtlasKey(nehe)), first);

    // Another size or file is another atlas.
    FontAtlas* other = FontAtlasRegistry::getTTFAtlas(TTFConfig(kSans, 21));
    FontAtlas* mono = FontAtlasRegistry::getTTFAtlas(TTFConfig(kMono, 20));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(mono, nullptr);
    EXPECT_NE(other, first);
    EXPECT_NE(mono, first);
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(other));
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(mono));

    // The first release only lowers the count to 1, and the entry stays in the table. The next one
    // takes the last reference and removes the entry, after which the pointer must not be read, so
    // the final check goes through the key.
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(second));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), atlasesBefore + 1);
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(first));
    EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), atlasesBefore);
    EXPECT_EQ(FontAtlasRegistry::findAtlas(FontAtlasRegistry::makeTTFAtlasKey(nehe)), nullptr);

    // The next get builds a new one, here with DYNAMIC's empty start.
    FontAtlas* fresh = FontAtlasRegistry::getTTFAtlas(TTFConfig(kSans, 20));
    ASSERT_NE(fresh, nullptr);
    // Zero letters shows that nothing of the earlier atlas, which held 95, was carried over.
    EXPECT_EQ(fresh->getLetterCount(), 0u);
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(fresh));
}

TEST_F(FontAtlasRegistryTest, DistanceFieldAndOutlineChooseTheAtlasKind) {
    director->setContentScaleFactor(2.0f);
    FontAtlas* field =
        FontAtlasRegistry::getTTFAtlas(TTFConfig(kSans, 13, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(field, nullptr);
    auto* fieldFont = static_cast<FontFreeType*>(field->getFont());
    EXPECT_TRUE(fieldFont->isDistanceFieldEnabled());
    // Size 25 at scale 2: 50-pixel glyphs whatever size the label asked for.
    FontAtlas* sameField =
        FontAtlasRegistry::getTTFAtlas(TTFConfig(kSans, 40, GlyphCollection::DYNAMIC, nullptr, true));
    EXPECT_EQ(sameField, field);

    FontAtlas* outline =
        FontAtlasRegistry::getTTFAtlas(TTFConfig(kSans, 13, GlyphCollection::DYNAMIC, nullptr, true, 1));
    ASSERT_NE(outline, nullptr);
    auto* outlineFont = static_cast<FontFreeType*>(outline->getFont());
    EXPECT_FALSE(outlineFont->isDistanceFieldEnabled());
    // The outline is scaled with the content: 1 at scale 2 gives 2. The distance field flag was
    // also passed as true, but the outline wins.
    EXPECT_EQ(outlineFont->getOutlineSize(), 2.0f);
    EXPECT_EQ(outline->getPage(0)->getPixelFormat(), PixelFormat::AI88);

    for (FontAtlas* atlas : {field, sameField, outline}) EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(atlas));
}

TEST_F(FontAtlasRegistryTest, FailuresLeaveTheTableAlone) {
    // This file exists and can be read, but 4096 equal bytes are no font, so the failure comes
    // from parsing and not from opening.
    const std::string notAFont = writeFile("not-a-font.ttf", std::vector<unsigned char>(4096, 0x41));
    for (const std::string& file : {std::string("/nonexistent/font.ttf"), notAFont, std::string()}) {
        EXPECT_EQ(FontAtlasRegistry::getTTFAtlas(TTFConfig(file, 20)), nullptr) << file;
    }
    EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), atlasesBefore);
    EXPECT_EQ(FontAtlasRegistry::getBMFontAtlas("/nonexistent/font.fnt"), nullptr);
    EXPECT_EQ(FontAtlasRegistry::getCharMapAtlas("/nonexistent/map.plist"), nullptr);
    EXPECT_EQ(FontAtlasRegistry::getCharMapAtlas("/nonexistent/map.png", 8, 8, 32), nullptr);
    // The cast selects the texture overload, as the other overloads take a file name.
    EXPECT_EQ(FontAtlasRegistry::getCharMapAtlas(static_cast<Texture2D*>(nullptr), 8, 8, 32), nullptr);

    EXPECT_FALSE(FontAtlasRegistry::releaseAtlas(nullptr));
    // An atlas the registry did not hand out is not released.
    FontFreeType* font = FontFreeType::create(kSans, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    FontAtlas* own = font->buildFontAtlas();
    // The atlas was built straight from the font and is not in the table. The refused release must
    // leave its count at 1, because the test still owns that reference and drops it itself.
    EXPECT_FALSE(FontAtlasRegistry::releaseAtlas(own));
    EXPECT_EQ(own->getReferenceCount(), 1u);
    own->release();
}

// Labels stand-ins: on the purge event each gives its atlas back, on the reset event it asks again
// for its configuration.
struct PurgeListeningLabel {
    TTFConfig config;
    // Null between the purge and reset events, which marks the label as waiting for a new atlas.
    FontAtlas* atlas = nullptr;
    std::vector<unsigned int> countsSeenOnReset;
};

TEST_F(FontAtlasRegistryTest, PurgeGivesLabelsAFreshAtlasAndKeepsTheOldOneAliveThroughBothEvents) {
    const TTFConfig config(kSans, 100);
    PurgeListeningLabel labels[2] = {{config, nullptr, {}}, {config, nullptr, {}}};
    for (auto& label : labels) label.atlas = FontAtlasRegistry::getTTFAtlas(config);
    FontAtlas* old = labels[0].atlas;
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(labels[1].atlas, old);
    std::u16string text;
    for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
    for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
    // The 52 letters at size 100 need more than one page. That matters because a purge leaves
    // one-page atlases alone, so the page count is asserted before going on.
    ASSERT_TRUE(old->prepareLetters(text));
    ASSERT_GT(old->getPageCount(), 1u);
    // A third user that does not listen keeps the old atlas past the purge.
    FontAtlas* bystander = FontAtlasRegistry::getTTFAtlas(config);
    ASSERT_EQ(bystander, old);

    std::vector<FontAtlas*> handedOnReset;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
        for (auto& label : labels) {
            // The event carries the atlas being purged, and a label using another one must keep
            // it.
            if (label.atlas != event->getUserPointer()) continue;
            EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(label.atlas));
            label.atlas = nullptr;
        }
    });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
        auto* purged = static_cast<FontAtlas*>(event->getUserPointer());
        // Still alive: the purge holds it while its events run.
        EXPECT_GE(purged->getReferenceCount(), 1u);
        EXPECT_EQ(purged->getPageCount(), old->getPageCount());
        for (auto& label : labels) {
            if (label.atlas) continue;
            // The old atlas no longer answers to this key by now. The first label's get therefore
            // builds a new one, and the second label's get finds that and shares it.
            label.atlas = FontAtlasRegistry::getTTFAtlas(label.config);
            handedOnReset.push_back(label.atlas);
        }
    });

    // Both events are dispatched inside this call, so the listeners can be removed right after it.
    // They capture locals by reference and must not outlive the test.
    FontAtlasRegistry::purgeCachedData();
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);

    ASSERT_EQ(handedOnReset.size(), 2u);
    FontAtlas* fresh = labels[0].atlas;
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(labels[1].atlas, fresh);
    // One reference for each label; the purge itself keeps none on the new atlas.
    EXPECT_EQ(fresh->getReferenceCount(), 2u);
    EXPECT_EQ(fresh->getPageCount(), 1u);
    EXPECT_EQ(FontAtlasRegistry::findAtlas(FontAtlasRegistry::makeTTFAtlasKey(config)), fresh);

    // The bystander still holds the old atlas and can give it back.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(bystander));
    EXPECT_FALSE(FontAtlasRegistry::releaseAtlas(nullptr));
    for (auto& label : labels) EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(label.atlas));
}

TEST_F(FontAtlasRegistryTest, PurgeWhereTheLastUserLeavesDestroysTheAtlasAfterItsEvents) {
    const TTFConfig config(kSans, 100);
    FontAtlas* atlas = FontAtlasRegistry::getTTFAtlas(config);
    ASSERT_NE(atlas, nullptr);
    std::u16string text;
    for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
    for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
    ASSERT_TRUE(atlas->prepareLetters(text));
    // A control with too few glyphs to need a second page, which the purge should skip.
    FontAtlas* small = FontAtlasRegistry::getTTFAtlas(TTFConfig(kSans, 12));
    ASSERT_NE(small, nullptr);

    int resets = 0;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* purge = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
        // This gives back the only reference the test holds. From here the atlas lives on the
        // purge's own hold, which ends after the reset event.
        if (event->getUserPointer() == atlas) EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(atlas));
    });
    auto* reset = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
        // Reading the atlas here is safe (AddressSanitizer would say otherwise).
        EXPECT_GT(static_cast<FontAtlas*>(event->getUserPointer())->getPageCount(), 1u);
        ++resets;
    });
    // Through the director, as a memory warning does.
    director->purgeCachedData();
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
    // Two atlases were in use but just one reset came, so the one-page atlas caused no event.
    EXPECT_EQ(resets, 1);
    // No listener asked for the configuration again, so nothing took the purged atlas's place
    // under its key.
    EXPECT_EQ(FontAtlasRegistry::findAtlas(FontAtlasRegistry::makeTTFAtlasKey(config)), nullptr);
    // The one-page atlas was left alone.
    EXPECT_EQ(FontAtlasRegistry::findAtlas(FontAtlasRegistry::makeTTFAtlasKey(TTFConfig(kSans, 12))), small);
    EXPECT_TRUE(FontAtlasRegistry::releaseAtlas(small));
}

}  // namespace
}  // namespace bolt
