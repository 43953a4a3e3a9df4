#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_layout_test {

using namespace label_test;

class LabelLayoutTest : public LabelTest {
protected:
    Label* boxLabel(const std::string& text, float maxLineWidth = 0.0f) {
        Label* label = Label::createWithBMFont(writeBoxFont(), text, TextHAlignment::LEFT,
                                               static_cast<int>(maxLineWidth));
        EXPECT_NE(label, nullptr);
        return label;
    }
    static std::u16string laidOut(Label* label) {
        label->getStringNumLines();
        return label->getLaidOutText();
    }
};

TEST_F(LabelLayoutTest, LineFeedGetsAnInvalidRecordAndTheNextLineIsOneLineLower) {
    Label* label = boxLabel("a\nb");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringNumLines(), 2);
    const auto& records = label->getLetterRecords();
    ASSERT_EQ(label->getShownLetterCount(), 3);
    EXPECT_TRUE(records[0].definition.validDefinition);
    EXPECT_FALSE(records[1].definition.validDefinition);
    EXPECT_TRUE(records[2].definition.validDefinition);
    // Two lines of 16: the first letter's top is the offset below 32, the second's 16 lower.
    EXPECT_EQ(records[0].position, Vec2(kOffsetX, 2 * kLineHeight - kOffsetY));
    EXPECT_EQ(records[2].position, Vec2(kOffsetX, kLineHeight - kOffsetY));
    EXPECT_EQ(label->getContentSize(), Size(kAdvance, 2 * kLineHeight));
    // The line feed has no quad.
    EXPECT_EQ(label->getTextureAtlas()->getQuadCount(), 2);
}

// The record functions are reachable from scripts with any index: one outside the laid-out text
// stores nothing (no write before the records, no growth to the index asked for), one inside it
// still does.
TEST_F(LabelLayoutTest, RecordIndexesOutsideTheTextStoreNothing) {
    Label* label = boxLabel("abc");
    ASSERT_NE(label, nullptr);
    label->getStringNumLines();
    const size_t records = label->getLetterRecords().size();
    const int shown = label->getShownLetterCount();
    ASSERT_EQ(shown, 3);
    FontLetterDefinition definition;
    definition.validDefinition = true;
    for (int index : {-1, -1000, INT_MIN, 3, 1000000000, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(label->storeLineBreakRecord(index));
        EXPECT_FALSE(label->storeLetterRecord(Vec2(1, 2), definition, index));
        EXPECT_EQ(label->getLetterRecords().size(), records);
        EXPECT_EQ(label->getShownLetterCount(), shown);
    }
    EXPECT_FALSE(label->storeLineBreakRecord(2));
    EXPECT_FALSE(label->getLetterRecords()[2].definition.validDefinition);
    EXPECT_EQ(label->getShownLetterCount(), shown + 1);
}

TEST_F(LabelLayoutTest, AFinalLineFeedAddsNoLineAndEndsPlacement) {
    Label* label = boxLabel("ab\n");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getShownLetterCount(), 3);
    EXPECT_EQ(label->getContentSize().height, kLineHeight);
}

TEST_F(LabelLayoutTest, WrappingFollowsTheMaximumLineWidth) {
    struct Case {
        const char* name;
        std::string text;
        bool breakWithoutSpace;
        float maxWidth;
        std::u16string expected;
    };
    const Case cases[] = {
        // Each 7-letter word is 55 points wide: two never fit on a line of 100.
        {"words", "aaaaaaa bbbbbbb ccccccc", false, 100, u"aaaaaaa\nbbbbbbb\nccccccc"},
        {"long word alone", "aaaaaaaaaaaaaaa", false, 100, u"aaaaaaaaaaaaaaa"},
        {"long word moves", "ab aaaaaaaaaaaaaaa", false, 100, u"ab\naaaaaaaaaaaaaaa"},
        // The 13th letter's right edge is at 103: the word is cut before it.
        {"cut without spaces", "aaaaaaaaaaaaaaa", true, 100, u"aaaaaaaaaaaa\naaa"},
        // No line is ever left empty, even when a letter is wider than the line (each such letter
        // ends its own line; a final line feed adds no line).
        {"narrower than a letter", "aaa", true, 4, u"a\na\na\n"},
        {"CJK breaks anywhere", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x80\xE4\xBA\x8C", false, 20,
         u"\u4E00\u4E8C\n\u4E00\u4E8C"},
        {"ASCII after CJK is a new word",
         "\xE4\xB8\x80"
         "abc",
         false, 20, u"\u4E00\nabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = boxLabel(c.text, c.maxWidth);
        ASSERT_NE(label, nullptr);
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        EXPECT_EQ(laidOut(label), c.expected);
        int lines = 1;
        for (size_t i = 0; i + 1 < c.expected.size(); ++i) lines += c.expected[i] == u'\n';
        EXPECT_EQ(label->getStringNumLines(), lines);
    }
}

TEST_F(LabelLayoutTest, AHeightPlacesOnlyTheLinesThatFit) {
    Label* label = boxLabel("a\nb\nc\nd\ne");
    ASSERT_NE(label, nullptr);
    label->setLineHeight(20);
    label->setDimensions(0, 40);
    EXPECT_EQ(label->getStringNumLines(), 5);
    // Top alignment starts at 40; after the second line there is no room for a third.
    EXPECT_EQ(label->getShownLetterCount(), 4);
    EXPECT_EQ(label->getLetterRecords()[0].position.y, 40 - kOffsetY);
    EXPECT_EQ(label->getLetterRecords()[2].position.y, 20 - kOffsetY);
    EXPECT_EQ(label->getContentSize().height, 40);
    EXPECT_EQ(label->getLetter(4), nullptr);
}

TEST_F(LabelLayoutTest, AlignmentsPlaceLinesWithinTheDimensions) {
    Label* right = boxLabel("ab\nabc");
    ASSERT_NE(right, nullptr);
    right->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP);
    right->setDimensions(200, 0);
    right->getStringNumLines();
    const auto& records = right->getLetterRecords();
    for (int last : {1, 5}) {
        EXPECT_FLOAT_EQ(records[last].position.x + records[last].size.width, 200) << last;
    }
    EXPECT_EQ(right->getContentSize().width, 200);

    Label* centre = boxLabel("ab\nab");
    ASSERT_NE(centre, nullptr);
    centre->setLineHeight(20);
    centre->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    centre->setDimensions(100, 100);
    centre->getStringNumLines();
    const auto& lines = centre->getLetterRecords();
    // The first line's top at (100 + 40) / 2, the letter's box an offset below.
    EXPECT_FLOAT_EQ(lines[0].position.y, 70 - kOffsetY);
    // "ab" ends 15 points after the pen: centred, the line moves by 50 - 7.5.
    EXPECT_FLOAT_EQ(lines[0].position.x, 50 - 15 / 2.0f + kOffsetX);
}

TEST_F(LabelLayoutTest, LetterSpritesFollowTheTextAndLeaveWhenTheirIndexDoes) {
    Label* label = boxLabel("abcdefgh");
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(5);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(label->getLetter(5), letter);
    EXPECT_EQ(letter->getTag(), 5);
    const Vec2 record = label->getLetterRecords()[5].position;
    EXPECT_EQ(letter->getPosition(), Vec2(record.x + kBoxWidth / 2.0f, record.y - kBoxHeight / 2.0f));
    EXPECT_EQ(label->getLetter(8), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);

    letter->retain();
    label->setString("abcdefghij");
    EXPECT_EQ(label->getLetter(5), letter);
    EXPECT_EQ(letter->getParent(), label);
    label->setString("abc");
    label->getStringNumLines();
    EXPECT_EQ(letter->getParent(), nullptr);
    EXPECT_EQ(label->getLetter(5), nullptr);
    letter->release();
}

TEST_F(LabelLayoutTest, ClipMarginTakesTheEmptySpaceAboveAndBelowTheLetters) {
    TTFConfig config(kLabelSans, 40);
    Label* plain = Label::createWithTTF(config, "ace");
    Label* clipped = Label::createWithTTF(config, "ace");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(clipped, nullptr);
    clipped->setClipMarginEnabled(true);
    const float full = plain->getContentSize().height;
    const float tight = clipped->getContentSize().height;
    // Lower-case letters without descenders leave room both above and below.
    EXPECT_LT(tight, full - 10);
    EXPECT_GT(tight, 10);
    EXPECT_EQ(tight, static_cast<float>(static_cast<int>(tight)));
    // The letters stay inside the clipped box.
    const auto& records = clipped->getLetterRecords();
    for (int i = 0; i < clipped->getShownLetterCount(); ++i) {
        EXPECT_LE(records[i].position.y, tight + 1) << i;
        EXPECT_GE(records[i].position.y - records[i].size.height, -1) << i;
    }
}

TEST_F(LabelLayoutTest, AnyTextAndSettingsLayOutWithinTheRecords) {
    // Texts of letters, spaces, line feeds and CJK under random settings: every layout keeps its
    // records and quads consistent (the sanitizers watch the indices).
    Label* label = boxLabel("");
    ASSERT_NE(label, nullptr);
    const char* pieces[] = {"a", "b", " ", "\n", "\xE4\xB8\x80", "abc", "  ", "\n\n"};
    unsigned seed = 12345;
    const auto next = [&seed](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int round = 0; round < 150; ++round) {
        std::string text;
        const unsigned length = next(12);
        for (unsigned i = 0; i < length; ++i) text += pieces[next(8)];
        label->setString(text);
        label->setLineBreakWithoutSpace(next(2) == 1);
        label->setDimensions(static_cast<float>(next(3) * 20), static_cast<float>(next(3) * 24));
        label->setAlignment(static_cast<TextHAlignment>(next(3)), static_cast<TextVAlignment>(next(3)));
        if (next(4) == 0) label->getLetter(static_cast<int>(next(8)));
        label->getStringNumLines();
        const int shown = label->getShownLetterCount();
        EXPECT_LE(shown, label->getStringLength()) << round;
        int quads = 0;
        for (int i = 0; i < shown; ++i) quads += label->getLetterRecords()[i].definition.validDefinition;
        EXPECT_EQ(label->getTextureAtlas()->getQuadCount(), quads) << round;
        render(label);
    }
}

}  // namespace label_layout_test
}  // namespace bolt
