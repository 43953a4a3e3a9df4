/*
 * Drives a native text field through the shared simulated keyboard and checks what its delegate is
 * asked and told, and in what order. The journal delegate turns its callbacks into strings while
 * its flags set the answers, so a whole conversation can be compared at once. Other tests cover
 * replacement by UTF-16 range, font lookup, and what happens when the field or the view it sits on
 * is destroyed first. The keyboard is shared by the whole process, so the fixture resets it before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Keyboard.h"
#include "sim/NativeTextField.h"
#include "sim/SurfaceView.h"

namespace sim {
namespace native_text_field_test {

// Writes down every question and notice, answering as told.
class FieldJournal : public NativeTextFieldDelegate {
public:
    std::vector<std::string> journal;
    bool allowBegin = true;
    bool allowChange = true;
    bool allowEnd = true;

    bool textFieldShouldBeginEditing(NativeTextField*) override {
        journal.push_back("begin?");
        return allowBegin;
    }
    bool shouldChangeCharacters(NativeTextField*, TextRangeUTF16 range, const std::string& text) override {
        // Written before the answer is given, so a refused change still leaves an entry. A
        // deletion has empty text and ends in a blank, as in "change 1+1 ".
        journal.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) +
                          " " + text);
        return allowChange;
    }
    void textChanged(NativeTextField* field) override { journal.push_back("changed " + field->text()); }
    bool textFieldShouldReturn(NativeTextField* field) override {
        journal.push_back("return");
        // Resigning from inside the callback makes "end?" follow "return" in the journal.
        field->resignFirstResponder();
        return false;
    }
    bool textFieldShouldEndEditing(NativeTextField*) override {
        journal.push_back("end?");
        return allowEnd;
    }
};

class NativeTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override { Keyboard::shared().reset(); }
    void TearDown() override { Keyboard::shared().reset(); }
};

TEST_F(NativeTextFieldTest, EditingFollowsTheKeyboardAndAsksBeforeEachStep) {
    NativeTextField field({10, 20, 100, 30});
    FieldJournal delegate;
    field.setDelegate(&delegate);
    EXPECT_EQ(field.className(), "UICustomUITextField");

    // The refusal is journaled too, which is why the expected list starts with two "begin?"
    // entries.
    delegate.allowBegin = false;
    EXPECT_FALSE(field.becomeFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isShown());
    delegate.allowBegin = true;
    ASSERT_TRUE(field.becomeFirstResponder());
    EXPECT_TRUE(field.isEditing());
    EXPECT_TRUE(Keyboard::shared().isShown());

    // The bytes C3 A9 form one character and one UTF-16 unit, so the delete arrives as range 1+1
    // and leaves "a".
    Keyboard::shared().typeText("a\xC3\xA9");
    Keyboard::shared().typeDeleteBackward();
    delegate.allowChange = false;
    // Refused: "change 1+0 x" is journaled, but no "changed" entry follows and the text stays "a".
    Keyboard::shared().typeText("x");
    EXPECT_EQ(field.text(), "a");

    // Editing that the delegate keeps open goes on; the return key asks it to end.
    delegate.allowEnd = false;
    // A newline goes to the return callback and is not offered as a change of characters.
    Keyboard::shared().typeText("\n");
    EXPECT_TRUE(field.isFirstResponder());
    delegate.allowEnd = true;
    Keyboard::shared().typeText("\n");
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_FALSE(field.isEditing());
    EXPECT_FALSE(Keyboard::shared().isShown());

    EXPECT_EQ(delegate.journal,
              std::vector<std::string>({"begin?", "begin?", "change 0+0 a\xC3\xA9", "changed a\xC3\xA9",
                                        "change 1+1 ", "changed a", "change 1+0 x", "return", "end?",
                                        "return", "end?"}));
}

TEST_F(NativeTextFieldTest, RangesCountUTF16UnitsAndSurrogatePairsCountTwo) {
    EXPECT_EQ(utf16Length("ab"), 2u);
    // Three bytes of UTF-8 but a single unit; the four-byte character below needs a surrogate
    // pair.
    EXPECT_EQ(utf16Length("\xE4\xB8\x80"), 1u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);

    NativeTextField field({0, 0, 10, 10});
    // The literal is split because a hex escape takes in every hex digit after it, and b is one.
    field.setText(
        "a\xF0\x9F\x98\x80"
        "b");
    EXPECT_EQ(field.lengthUTF16(), 4u);
    // Units are a=0, the pair=1 and 2, b=3, so range 1+2 takes out the whole pair.
    EXPECT_TRUE(field.replaceRange({1, 2}, "-"));
    EXPECT_EQ(field.text(), "a-b");
    // A range past the end is clamped to the text.
    EXPECT_TRUE(field.replaceRange({10, 5}, "!"));
    EXPECT_EQ(field.text(), "a-b!");
}

TEST_F(NativeTextFieldTest, AFieldLivesInItsViewUntilRemovedAndGoingAwayEndsEditingQuietly) {
    SurfaceView view({0, 0, 320, 480});
    FieldJournal delegate;
    {
        NativeTextField field({0, 0, 10, 10});
        field.setDelegate(&delegate);
        field.addToSuperview(&view);
        EXPECT_EQ(view.subviews().size(), 1u);
        ASSERT_TRUE(field.becomeFirstResponder());
        // Drops the "begin?" entry, so the empty journal at the end speaks for the teardown alone.
        delegate.journal.clear();
        // Detached while editing is still on: the destructor must give up the keyboard without
        // asking this delegate.
        field.setDelegate(nullptr);
    }
    EXPECT_TRUE(view.subviews().empty());
    EXPECT_EQ(Keyboard::shared().firstResponder(), nullptr);
    EXPECT_TRUE(delegate.journal.empty());

    EXPECT_TRUE(NativeTextField::fontWithName("Helvetica", 12, nullptr));
    EXPECT_FALSE(NativeTextField::fontWithName("", 12, nullptr));
    EXPECT_FALSE(NativeTextField::fontWithName("No Such Font", 12, nullptr));
}

// The surface view can go first (a script let go of its GL view while an edit box lives on): the
// field forgets it, and removing the field afterwards touches nothing.
TEST_F(NativeTextFieldTest, AFieldOutlivesTheViewItWasOn) {
    NativeTextField field({0, 0, 10, 10});
    {
        SurfaceView view({0, 0, 320, 480});
        field.addToSuperview(&view);
        EXPECT_EQ(field.superview(), &view);
    }
    EXPECT_EQ(field.superview(), nullptr);
    field.removeFromSuperview();
}

}  // namespace native_text_field_test
}  // namespace sim
