/*
 * Checks what a Label holds between its setters and its next layout or draw: its font kind, its
 * dirty flag, its atlas, and the sprite or batches that show its text. The tests create a label,
 * change it, read its state at once, then call the fixture's render, whose visit rebuilds the
 * content, and read the state again. Created labels belong to the current autorelease pool and
 * live until it is cleared; the fixture does that in TearDown, and two tests do it early to watch
 * labels die. The director's scale and the script engine outlast a label, so the tests that change
 * them put them back.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_model_test {

using namespace label_test;

using LabelModelTest = LabelTest;

TEST_F(LabelModelTest, ASystemFontLabelTakesTheSizeOfItsRenderedText) {
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    label->setString("Hello");
    // Setting the text only marks the content; the sprite read below exists once a visit has built
    // it.
    EXPECT_TRUE(label->isContentDirty());
    render(label);
    ASSERT_NE(label->getSystemFontSprite(), nullptr);
    // The expected size is read from the texture itself, so the check does not depend on the
    // metrics of the font that gets used.
    const Size textSize = label->getSystemFontSprite()->getTexture()->getContentSize();
    EXPECT_GT(textSize.width, 10);
    EXPECT_EQ(label->getContentSize(), textSize);
    // The whole text is one sprite here, so there are no single letters to hand out and no line
    // height from an atlas.
    EXPECT_EQ(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getLineHeight(), 0);
}

TEST_F(LabelModelTest, SettersMarkTheContentDirtyOnlyWhenTheValueChanges) {
    Label* label = Label::createWithBMFont(writeBoxFont(), "ab");
    ASSERT_NE(label, nullptr);
    // Called for its side effect: it lays the text out without drawing, which leaves the dirty
    // flag clear for the checks below.
    label->getStringNumLines();
    ASSERT_FALSE(label->isContentDirty());
    // Each of these calls repeats a value the label already has, from the create call or by
    // default, so none may mark it.
    label->setString("ab");
    label->setDimensions(0, 0);
    label->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    label->setAdditionalKerning(0);
    label->setClipMarginEnabled(true);
    EXPECT_FALSE(label->isContentDirty());
    label->setString("abc");
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_EQ(label->getStringLength(), 3);

    // A width set by the dimensions is the maximum line width, and wins over a later one.
    label->setDimensions(200, 0);
    label->setMaxLineWidth(100);
    EXPECT_EQ(label->getMaxLineWidth(), 200);

    // Invalid UTF-8 changes the stored text, not the laid-out one.
    label->setString("x\xFFy");
    // The byte 0xFF never occurs in UTF-8, so the text can't be converted. The two getters then
    // disagree: one gives the raw bytes, the other still the "abc" set before.
    EXPECT_EQ(label->getString(), "x\xFFy");
    EXPECT_EQ(label->getLaidOutText(), u"abc");
}

TEST_F(LabelModelTest, AMissingFontFileGivesNullOrAHelveticaSystemFontLabel) {
    EXPECT_EQ(Label::createWithTTF("x", "/no/such/font.ttf", 20), nullptr);
    EXPECT_EQ(Label::createWithBMFont("no-such.fnt", "x"), nullptr);
    EXPECT_EQ(Label::createWithCharMap("no-such.png", 16, 32, '0'), nullptr);

    Label* label = Label::createWithTTF("x", kLabelSans, 20);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::TTF);
    // Set first so that the "Helvetica" found below must come from the fallback resetting the
    // name, not from an untouched default.
    label->setSystemFontName("Courier");
    // A failed call returns false but still changes the label: it loses its atlas and its font
    // path and becomes a 12-point system font label.
    EXPECT_FALSE(label->setTTFConfig(TTFConfig("/no/such/font.ttf", 20)));
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "");
}

TEST_F(LabelModelTest, DistanceFieldScaleAndOutlineConfiguration) {
    // Doubling the content scale doubles the expected font scale: the same size 25 goes from 0.5
    // to 1.
    struct Case {
        float contentScale;
        float fontScale;
    };
    for (const Case& c : {Case{1.0f, 0.5f}, Case{2.0f, 1.0f}}) {
        SCOPED_TRACE(c.contentScale);
        director->setContentScaleFactor(c.contentScale);
        Label* label =
            Label::createWithTTF(TTFConfig(kLabelSans, 25, GlyphCollection::DYNAMIC, nullptr, true), "A");
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isDistanceFieldUsed());
        EXPECT_FLOAT_EQ(label->getFontScale(), c.fontScale);
        label->setScale(2);
        // The Node part stores the caller's scale times the font scale, 2 * 0.5 = 1 in the first
        // case and 2 * 1 = 2 in the second, while the Label getters give back the plain 2.
        EXPECT_FLOAT_EQ(label->Node::getScaleX(), 2 * c.fontScale);
        EXPECT_FLOAT_EQ(label->getScaleX(), 2);
        EXPECT_FLOAT_EQ(label->getScaleY(), 2);
    }
    // The director is shared, so its scale goes back to 1 before the next label is made.
    director->setContentScaleFactor(1.0f);

    // An outline wins over the distance field.
    TTFConfig both(kLabelSans, 20, GlyphCollection::DYNAMIC, nullptr, true, 2);
    // Set again after construction, so that the label is sure to be given both an outline and a
    // distance field, whatever the constructor made of the pair.
    both.distanceFieldEnabled = true;
    Label* outlined = Label::createWithTTF(both, "A");
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->getLabelEffectKind(), LabelEffectKind::OUTLINE);
    EXPECT_FALSE(outlined->getTTFConfig().distanceFieldEnabled);
    EXPECT_FALSE(outlined->isDistanceFieldUsed());
}

TEST_F(LabelModelTest, MissingLettersFallBackToTheSystemFont) {
    {
        // The inner block ends the capture before the bitmap font case starts.
        LogCapture log;
        // DejaVu Sans has no CJK ideographs.
        Label* label = Label::createWithTTF("a\xE4\xB8\x80", kLabelSans, 30);
        // The bytes E4 B8 80 are the one character U+4E00, so the text has two letters, and a
        // single missing one moves the whole label to the system font.
        ASSERT_NE(label, nullptr);
        render(label);
        EXPECT_TRUE(log.contains("WARNING: can't find letter definition in font file for letter:"));
        EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
        EXPECT_EQ(label->getFontAtlas(), nullptr);
        EXPECT_EQ(label->getSystemFontSize(), 30);
        EXPECT_NE(label->getSystemFontSprite(), nullptr);
        EXPECT_EQ(label->getLetter(0), nullptr);
    }
    // The box font has letters, digits, the space and two CJK characters, but no "!".
    Label* bitmap = Label::createWithBMFont(writeBoxFont(), "a!");
    ASSERT_NE(bitmap, nullptr);
    render(bitmap);
    EXPECT_EQ(bitmap->getFontKind(), LabelFontKind::SYSTEM_FONT);
    // The system font size is derived from the line height here: 16 * 0.85 = 13.6.
    EXPECT_FLOAT_EQ(bitmap->getSystemFontSize(), kLineHeight * 0.85f);
}

TEST_F(LabelModelTest, ASystemFontChangeTurnsAnAtlasLabelIntoASystemFontLabelAtTheNextVisit) {
    Label* label = Label::createWithTTF("abc", kLabelSans, 20);
    ASSERT_NE(label, nullptr);
    render(label);
    EXPECT_NE(label->getFontAtlas(), nullptr);
    // The change is only noted here. Until the next visit the label still reports its TTF kind,
    // yet it already hands out no letters.
    label->setSystemFontSize(18);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::TTF);
    EXPECT_EQ(label->getLetter(0), nullptr);
    render(label);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_NE(label->getSystemFontSprite(), nullptr);
}

TEST_F(LabelModelTest, AnExplicitFontDefinitionIsKeptAndRenderedOnceInEachColour) {
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 30;
    definition.fillColor = Color3B(255, 0, 0);
    definition.shadowEnabled = true;
    definition.shadowOpacity = 0.5f;
    definition.shadowOffset = Size(3, -3);
    label->applyFontDefinition(definition);
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_TRUE(label->isShadowEnabled());
    // The label takes the shadow over as its own setting, so the definition it gives back has the
    // shadow switched off.
    EXPECT_FALSE(label->getFontDefinition().shadowEnabled);
    EXPECT_EQ(label->getTextColor(), Color4B(255, 0, 0, 255));

    label->setString("Hi");
    placeAt(label, 100, 100);
    render(label);
    // The sprite's address shows whether the text was rendered anew. It is only compared later,
    // never followed, because the label replaces the sprite when the colour changes.
    Sprite* red = label->getSystemFontSprite();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(label->getFontDefinition().fontSize, 30);
    render(label);
    EXPECT_EQ(label->getSystemFontSprite(), red);

    label->setTextColor(Color4B(0, 255, 0, 255));
    render(label);
    Sprite* green = label->getSystemFontSprite();
    EXPECT_NE(green, red);
    EXPECT_EQ(label->getFontDefinition().fillColor, Color3B(0, 255, 0));
    render(label);
    EXPECT_EQ(label->getSystemFontSprite(), green);
}

TEST_F(LabelModelTest, DescriptionShowsTheTagAndTheLaidOutText) {
    // Each character advances by 8, so "ab" takes 16 of the 20 points and "ab cd" would take 40.
    // The line breaks at the space, and a newline stands in its place in the laid-out text.
    Label* label = Label::createWithBMFont(writeBoxFont(), "ab cd", TextHAlignment::LEFT, 20);
    ASSERT_NE(label, nullptr);
    label->setTag(5);
    label->getStringNumLines();
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 5, Label = 'ab\ncd'>");
}

TEST_F(LabelModelTest, LabelsShareAtlasesAndGiveThemBack) {
    const std::string font = writeBoxFont();
    // Counts are compared with this starting value, as the registry may already hold other
    // atlases.
    const size_t before = FontAtlasRegistry::getAtlasCount();
    Label* first = Label::createWithBMFont(font, "a");
    Label* second = Label::createWithBMFont(font, "b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
    EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), before + 1);
    // Setting the same font again keeps one reference.
    EXPECT_TRUE(first->setBMFontFilePath(font));
    // One reference for each label; a third would keep the atlas registered after both are gone.
    EXPECT_EQ(first->getFontAtlas()->getReferenceCount(), 2u);
    // This destroys both labels, so neither pointer may be used afterwards.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontAtlasRegistry::getAtlasCount(), before);
}

TEST_F(LabelModelTest, PurgingAMultiPageAtlasMakesItsLabelsRebuildFromAFreshOne) {
    // Large glyphs fill more than one page.
    std::string text;
    // From '!' to '~' there are 94 characters.
    for (char c = '!'; c <= '~'; ++c) text += c;
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    scene->retain();
    Label* first = Label::createWithTTF(text, kLabelSans, 90);
    Label* second = Label::createWithTTF(text + "x", kLabelSans, 90);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    scene->addChild(first);
    scene->addChild(second);
    // The test enters the scene itself; the onExit at the end pairs with this call.
    scene->onEnter();
    render(first);
    render(second);
    FontAtlas* old = first->getFontAtlas();
    ASSERT_EQ(old, second->getFontAtlas());
    ASSERT_GT(old->getPageCount(), 1u);
    ASSERT_GT(first->getBatchNodes().size(), 1u);
    // Asking for a letter creates something the purge has to drop. Index 70 lies well within the
    // 94 characters.
    Sprite* letter = first->getLetter(70);
    ASSERT_NE(letter, nullptr);
    // This extra reference keeps the old atlas alive through the purge, so that its count can
    // still be read.
    old->retain();

    FontAtlasRegistry::purgeCachedData();
    // Both dropped their letters and hold a new atlas; the old one is theirs no more.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    old->release();
    EXPECT_NE(first->getFontAtlas(), nullptr);
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
    // The batches for later pages come back only when the render below fills the new atlas.
    EXPECT_EQ(first->getBatchNodes().size(), 1u);
    EXPECT_TRUE(first->isContentDirty());
    render(first);
    EXPECT_GT(first->getBatchNodes().size(), 1u);
    EXPECT_NE(first->getLetter(70), nullptr);
    scene->onExit();
    scene->release();
}

// The batches of a label's later pages are its children, which a script reaches: a dying label
// lets go of them as of any child, running none of their handlers.
TEST_F(LabelModelTest, ADyingLabelRunsNoneOfItsPageBatchesHandlers) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    std::string text;
    for (char c = '!'; c <= '~'; ++c) text += c;
    Label* label = Label::createWithTTF(text, kLabelSans, 90);
    ASSERT_NE(label, nullptr);
    render(label);
    ASSERT_GT(label->getBatchNodes().size(), 1u);
    // The batch at index 1 belongs to a later page and is thus a child of the label. Retaining it
    // lets it outlive the label for the checks below.
    SpriteBatchNode* page = label->getBatchNodes()[1];
    page->retain();
    // Installed just before the label dies, so events from creating and drawing it do not count as
    // failures.
    engine->onEvent = [](const fake_engine::FakeScriptEngine::Received& event) {
        ADD_FAILURE() << "a handler ran for " << event.object << " (event " << event.action << ")";
    };
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    engine->onEvent = nullptr;
    // The surviving batch must not point at the destroyed label, and the one reference left is the
    // test's own.
    EXPECT_EQ(page->getParent(), nullptr);
    EXPECT_EQ(page->getReferenceCount(), 1u);
    page->release();
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

}  // namespace label_model_test
}  // namespace bolt
