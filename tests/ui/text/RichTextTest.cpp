#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/RichElement.h"
#include "bolt/ui/text/RichText.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace rich_text_test {

using ui::RichElementCustomNode;
using ui::RichElementImage;
using ui::RichElementText;
using ui::RichText;

// Every character of a monospaced font is equally wide, so the character split is exact.
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const Color3B kWhite3(255, 255, 255);

// What one renderer of a formatted rich text shows and where.
struct Piece {
    std::string text;  // a label's string; empty for other nodes
    Vec2 position;
};

class RichTextTest : public label_test::LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        if (HasFatalFailure()) return;
        Label* one = Label::createWithTTF("a", kMono, 20);
        ASSERT_NE(one, nullptr);
        charWidth = one->getContentSize().width;
        lineHeight = one->getContentSize().height;
        ASSERT_GT(charWidth, 0.0f);
        Label* ten = Label::createWithTTF("aaaaaaaaaa", kMono, 20);
        ASSERT_NEAR(ten->getContentSize().width, 10 * charWidth, 0.01f) << "the font is not monospaced";
    }

    static RichElementText* mono(const std::string& text, int tag = 0) {
        return RichElementText::create(tag, kWhite3, 255, text, kMono, 20);
    }
    // A wrapping rich text of the given size.
    static RichText* wrapping(float width, float height) {
        RichText* rich = RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(width, height));
        return rich;
    }
    static Node* box(float width, float height) {
        Node* node = Node::create();
        node->setContentSize(Size(width, height));
        return node;
    }
    static Node* container(RichText* rich) {
        EXPECT_EQ(rich->getProtectedChildren().size(), 1u);
        return rich->getProtectedChildren().front();
    }
    // The renderers in the order they were placed.
    static std::vector<Piece> pieces(RichText* rich) {
        std::vector<Piece> out;
        for (Node* child : container(rich)->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            out.push_back({label ? label->getString() : std::string(), child->getPosition()});
        }
        return out;
    }
    void expectPieces(RichText* rich, const std::vector<Piece>& expected) {
        const std::vector<Piece> actual = pieces(rich);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE("renderer " + std::to_string(i));
            EXPECT_EQ(actual[i].text, expected[i].text);
            EXPECT_NEAR(actual[i].position.x, expected[i].position.x, 0.01f);
            EXPECT_NEAR(actual[i].position.y, expected[i].position.y, 0.01f);
        }
    }

    float charWidth = 0.0f;
    float lineHeight = 0.0f;
};

// ---- one line ----

TEST_F(RichTextTest, ByDefaultEverythingGoesOnOneColouredLineThatSizesTheWidget) {
    RichText* rich = RichText::create();
    ASSERT_NE(rich, nullptr);
    EXPECT_TRUE(rich->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(rich->getDescription(), "RichText");
    rich->setContentSize(Size(10, 10));  // no wrapping in this mode

    Node* node = box(30, 50);
    rich->pushBackElement(RichElementText::create(1, Color3B(255, 0, 0), 200, "abcdef", kMono, 20));
    rich->pushBackElement(RichElementCustomNode::create(2, Color3B(0, 255, 0), 100, node));
    rich->pushBackElement(RichElementText::create(3, kWhite3, 255, "gh", "DejaVu Sans", 20));
    rich->formatText();

    const std::vector<Piece> placed = pieces(rich);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_NEAR(placed[1].position.x, 6 * charWidth, 0.01f);
    const float systemWidth = container(rich)->getChildren()[2]->getContentSize().width;
    for (const Piece& p : placed) EXPECT_FLOAT_EQ(p.position.y, 0.0f);
    EXPECT_NEAR(rich->getContentSize().width, 6 * charWidth + 30 + systemWidth, 0.01f);
    float tallest = 0;
    for (Node* child : container(rich)->getChildren())
        tallest = std::max(tallest, child->getContentSize().height);
    EXPECT_GE(tallest, 50.0f);
    EXPECT_FLOAT_EQ(rich->getContentSize().height, tallest);
    EXPECT_TRUE(rich->getContentSize().equalsWithin(rich->getVirtualRendererSize()));

    // Every element takes its colour and opacity in this mode, custom nodes included.
    EXPECT_EQ(container(rich)->getChildren()[0]->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(container(rich)->getChildren()[0]->getOpacity(), 200);
    EXPECT_EQ(node->getColor(), Color3B(0, 255, 0));
    EXPECT_EQ(node->getOpacity(), 100);
    EXPECT_TRUE(node->getAnchorPoint().equalsWithin(Vec2::ZERO));
    EXPECT_EQ(node->getLocalZOrder(), 1);

    // A font file is read as a font file; any other name is a system font.
    auto* fileLabel = static_cast<Label*>(container(rich)->getChildren()[0]);
    auto* systemLabel = static_cast<Label*>(container(rich)->getChildren()[2]);
    EXPECT_EQ(fileLabel->getFontKind(), LabelFontKind::TTF);
    EXPECT_EQ(systemLabel->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(systemLabel->getSystemFontName(), "DejaVu Sans");

    // The container covers the widget: centred, with the widget's anchor.
    EXPECT_TRUE(container(rich)->getPosition().equalsWithin(
        Vec2(rich->getContentSize().width / 2, rich->getContentSize().height / 2)));
}

// ---- wrapping ----

TEST_F(RichTextTest, TextRunsSplitBetweenCharactersAcrossAsManyLinesAsNeeded) {
    const float height = 200;
    RichText* rich = wrapping(10.5f * charWidth, height);
    rich->setVerticalSpace(4);
    rich->pushBackElement(mono("abcd"));
    // 8 characters with room for 6.5 left: six on this line, two on the next, cut inside the word.
    rich->pushBackElement(mono("efghijkl"));
    // 25 characters: the 8.5 left hold 8, then 10 and 7.
    rich->pushBackElement(mono("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    rich->formatText();

    const float l1 = height - (lineHeight + 4), l2 = l1 - (lineHeight + 4), l3 = l2 - (lineHeight + 4),
                l4 = l3 - (lineHeight + 4);
    expectPieces(rich, {{"abcd", {0, l1}},
                        {"efghij", {4 * charWidth, l1}},
                        {"kl", {0, l2}},
                        {"ABCDEFGH", {2 * charWidth, l2}},
                        {"IJKLMNOPQR", {0, l3}},
                        {"STUVWXY", {0, l4}}});
    // With wrapping the widget keeps its size.
    EXPECT_TRUE(rich->getContentSize().equalsWithin(Size(10.5f * charWidth, height)));
    EXPECT_TRUE(container(rich)->getContentSize().equalsWithin(rich->getContentSize()));
}

TEST_F(RichTextTest, NodesWiderThanTheLineTakeALineOfTheirOwnAndTextFollowsOnTheNext) {
    const float height = 300;
    RichText* rich = wrapping(100, height);
    Node* wide = box(300, 20);
    Node* small = box(10, 40);
    rich->pushBackElement(RichElementCustomNode::create(0, Color3B(255, 0, 0), 10, wide));
    // Not even one character fits what is left: the run starts whole on a new line.
    rich->pushBackElement(mono("ab"));
    rich->pushBackElement(RichElementCustomNode::create(0, kWhite3, 255, small));
    rich->formatText();

    // The line before the wide node stays empty (height 0). The small node shares the text's line,
    // which takes its height.
    const float tall = std::max(40.0f, lineHeight);
    expectPieces(
        rich,
        {{"", {0, height - 20}}, {"ab", {0, height - 20 - tall}}, {"", {2 * charWidth, height - 20 - tall}}});
    // In wrapping mode images and custom nodes keep their own colour.
    EXPECT_EQ(wide->getColor(), kWhite3);
    EXPECT_EQ(wide->getOpacity(), 255);
}

TEST_F(RichTextTest, LinesTooNarrowForOneCharacterStillTakeOneAndEnd) {
    for (float width : {1.0f, 0.0f}) {
        SCOPED_TRACE(width);
        RichText* rich = wrapping(width, 100);
        rich->pushBackElement(mono("xyz"));
        rich->formatText();
        expectPieces(rich, {{"x", {0, 100 - lineHeight}},
                            {"y", {0, 100 - 2 * lineHeight}},
                            {"z", {0, 100 - 3 * lineHeight}}});
    }

    // Text that is not valid UTF-8 cannot be cut: it is placed whole rather than lost or looped on.
    RichText* rich = wrapping(5, 100);
    rich->pushBackElement(mono("ab"));
    rich->pushBackElement(mono(std::string("\xff\xfe\xfd", 3)));
    rich->formatText();
    const std::vector<Piece> placed = pieces(rich);
    ASSERT_GE(placed.size(), 2u);
    EXPECT_LE(placed.size(), 3u);
    EXPECT_EQ(placed[0].text, "a");
    EXPECT_EQ(placed[1].text, "b");
}

// ---- elements ----

TEST_F(RichTextTest, ElementsInsertAndRemoveAndFormatOnlyWhenAsked) {
    RichText* rich = RichText::create();
    RichElementText* a = mono("a");
    RichElementText* b = mono("b");
    rich->pushBackElement(a);
    rich->pushBackElement(b);
    rich->insertElement(mono("c"), 1);
    rich->formatText();
    const auto strings = [&] {
        std::string out;
        for (const Piece& p : pieces(rich)) out += p.text;
        return out;
    };
    EXPECT_EQ(strings(), "acb");

    rich->removeElement(0);
    rich->removeElement(b);
    rich->removeElement(b);  // no longer there: nothing happens
    // Out-of-range indexes are refused, not followed.
    rich->insertElement(mono("z"), 5);
    rich->insertElement(mono("z"), -1);
    rich->removeElement(7);
    rich->removeElement(-1);
    // Nothing changes on screen until the next format.
    EXPECT_EQ(strings(), "acb");
    rich->formatText();
    EXPECT_EQ(strings(), "c");

    // The vertical space and a new size wait for a format that something else asks for.
    RichText* wrapped = wrapping(200, 100);
    wrapped->pushBackElement(mono("q"));
    wrapped->formatText();
    wrapped->setVerticalSpace(10);
    wrapped->formatText();
    expectPieces(wrapped, {{"q", {0, 100 - lineHeight}}});
    wrapped->pushBackElement(mono("r"));
    wrapped->formatText();
    expectPieces(wrapped, {{"q", {0, 90 - lineHeight}}, {"r", {charWidth, 90 - lineHeight}}});

    // No elements: an empty container, and a wrapping widget keeps its size.
    RichText* empty = wrapping(120, 80);
    empty->formatText();
    EXPECT_TRUE(container(empty)->getChildren().empty());
    EXPECT_TRUE(empty->getContentSize().equalsWithin(Size(120, 80)));
}

TEST_F(RichTextTest, CustomNodesAreReusedAcrossFormatsAndElementsOwnTheirNodes) {
    Node* node = box(20, 20);
    node->retain();
    {
        RichText* rich = RichText::create();
        RichElementCustomNode* element = RichElementCustomNode::create(0, kWhite3, 255, node);
        rich->pushBackElement(element);
        rich->formatText();
        EXPECT_EQ(node->getParent(), container(rich));
        rich->pushBackElement(mono("x"));
        rich->formatText();
        EXPECT_EQ(node->getParent(), container(rich));
        EXPECT_EQ(container(rich)->getChildren().front(), node);

        // Giving the element another node lets go of the first.
        const unsigned before = node->getReferenceCount();
        element->init(0, kWhite3, 255, box(5, 5));
        EXPECT_EQ(node->getReferenceCount(), before - 1);
        element->init(0, kWhite3, 255, element->getCustomNode());  // the same node again
        EXPECT_NE(element->getCustomNode(), nullptr);
    }
    node->release();
}

TEST_F(RichTextTest, UnloadableImagesAreLeftOutAndImagesAreSprites) {
    const std::string image = writeImage("red.png", 40, 20, [](int, int) { return renderer_test::kRed; });
    RichText* rich = wrapping(100, 100);
    rich->pushBackElement(RichElementImage::create(0, kWhite3, 255, "no/such/image.png"));
    rich->pushBackElement(RichElementImage::create(0, kWhite3, 255, image));
    rich->pushBackElement(mono("a"));
    rich->formatText();
    const std::vector<Piece> placed = pieces(rich);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NE(dynamic_cast<Sprite*>(container(rich)->getChildren()[0]), nullptr);
    EXPECT_NEAR(placed[1].position.x, 40, 0.01f);

    RichText* line = RichText::create();
    line->pushBackElement(RichElementImage::create(0, kWhite3, 255, "no/such/image.png"));
    line->formatText();
    EXPECT_TRUE(container(line)->getChildren().empty());
}

// ---- drawing ----

TEST_F(RichTextTest, DrawnTextAndImagesWrapWhereTheLayoutSays) {
    const std::string image = writeImage("red.png", 40, 20, [](int, int) { return renderer_test::kRed; });
    RichText* rich = wrapping(60, 100);
    rich->setAnchorPoint(Vec2(0.5f, 0.5f));
    rich->setPosition(Vec2(300, 300));  // the rectangle spans (270, 250) to (330, 350)
    rich->pushBackElement(RichElementImage::create(0, kWhite3, 255, image));
    rich->pushBackElement(RichElementText::create(0, Color3B(0, 255, 0), 255, "WWWWWW", kMono, 20));

    // Formatted by the draw itself.
    render(rich);
    // The image stands on the first line's baseline: the line is as tall as the text.
    const float top = 350;
    const float base1 = top - std::max(20.0f, lineHeight);
    const label_test::PixelBox red =
        findBox([](const Color4B& c) { return c.r > 200 && c.g < 60 && c.b < 60; });
    EXPECT_EQ(red.left, 270);
    EXPECT_EQ(red.right, 309);
    EXPECT_NEAR(red.bottom, base1, 1);
    EXPECT_NEAR(red.top, base1 + 19, 1);

    // Green text: the head beside the image on the first line, the rest below, nothing outside
    // the widget's width.
    const label_test::PixelBox green = findBox([](const Color4B& c) { return c.g > 120 && c.r < 80; });
    ASSERT_FALSE(green.empty());
    EXPECT_GE(green.left, 270);
    EXPECT_LE(green.right, 330);
    EXPECT_LT(green.bottom, base1 - 2);
    EXPECT_GT(green.top, base1 + 2);
    EXPECT_GE(green.bottom, top - 3 * lineHeight - 1);
    const int besideImage = countPixels(311, static_cast<int>(base1), 340, 349,
                                        [](const Color4B& c) { return c.g > 120 && c.r < 80; });
    EXPECT_GT(besideImage, 0);
}

}  // namespace rich_text_test
}  // namespace bolt
