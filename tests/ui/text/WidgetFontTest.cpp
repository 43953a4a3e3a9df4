/*
 * Runs the same font steps on Text, TextField and the title of Button: the name decides between
 * font file and system font, and the size last set has to survive each switch. A table hides the
 * differing setters behind closures, and one loop drives them and reads the label.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextField.h"
#include "bolt/ui/widgets/Button.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace widget_font_test {

using ui::Widget;

using WidgetFontTest = widget_test::WidgetTest;

// Every text-showing widget reads a font name alike, and a system font that replaces a font file
// takes the widget's size: the label never keeps another kind's size.
TEST_F(WidgetFontTest, ASystemFontAfterAFontFileTakesTheWidgetsSize) {
    // The closures hold raw widget pointers, so they are good only while the widget made in the
    // same pass lives.
    struct Fonts {
        std::function<void(const std::string&)> name;
        std::function<void(int)> size;
    };
    const struct {
        const char* widget;
        // Hands the widget and its setters back through the references and returns the label that
        // shows the text.
        std::function<Label*(Widget*&, Fonts&)> make;
    } widgets[] = {
        {"text",
         [](Widget*& w, Fonts& f) {
             auto* text = ui::Text::create();
             w = text;
             f = {[text](const std::string& n) { text->setFontName(n); },
                  [text](int s) { text->setFontSize(s); }};
             return static_cast<Label*>(text->getVirtualRenderer());
         }},
        {"text field",
         [](Widget*& w, Fonts& f) {
             auto* field = ui::TextField::create();
             w = field;
             f = {[field](const std::string& n) { field->setFontName(n); },
                  [field](int s) { field->setFontSize(s); }};
             return static_cast<Label*>(field->getVirtualRenderer());
         }},
        {"button title",
         [](Widget*& w, Fonts& f) {
             auto* button = ui::Button::create();
             w = button;
             // The title size is a float, so the shared int is cast.
             f = {[button](const std::string& n) { button->setTitleFontName(n); },
                  [button](int s) { button->setTitleFontSize(static_cast<float>(s)); }};
             return button->getTitleRenderer();
         }},
    };
    for (const auto& w : widgets) {
        SCOPED_TRACE(w.widget);
        Widget* widget = nullptr;
        Fonts fonts;
        Label* label = w.make(widget, fonts);
        ASSERT_NE(label, nullptr);
        fonts.name(label_test::kLabelSans);
        fonts.size(40);
        EXPECT_EQ(label->getFontKind(), LabelFontKind::TTF);
        EXPECT_EQ(label->getTTFConfig().fontSize, 40);

        // No size call follows the name, so the 40 must come from the widget.
        fonts.name("Some System Font");
        EXPECT_EQ(label->getSystemFontName(), "Some System Font");
        EXPECT_FLOAT_EQ(label->getSystemFontSize(), 40.0f);
        // And back: the font file takes the size too.
        fonts.size(24);
        // 24 was set while the system font was in use. Finding it here, not the earlier 40, shows
        // that the latest size goes along.
        fonts.name(label_test::kLabelSans);
        EXPECT_EQ(label->getTTFConfig().fontSize, 24);
    }
}

}  // namespace widget_font_test
}  // namespace bolt
