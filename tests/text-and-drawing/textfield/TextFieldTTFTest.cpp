#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/ime/IMERouter.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/text-and-drawing/TextFieldTTF.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace text_field_test {

using namespace label_test;

bool isRed(const Color4B& c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool isBlue(const Color4B& c) {
    return c.b > 150 && c.r < 80 && c.g < 80;
}

// A view that records what the fields ask of the keyboard.
class KeyboardView : public GLView {
public:
    std::vector<bool> keyboard;
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool open) override { keyboard.push_back(open); }
};

// Records every question and answers as told.
class RecordingDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> inserted;
    std::vector<std::string> deleted;
    int attachAsked = 0;
    int detachAsked = 0;
    bool refuseAttach = false;
    bool refuseDetach = false;
    bool refuseInsert = false;
    bool refuseDelete = false;
    bool drawsItself = false;

    bool onAttachWithIME(TextFieldTTF*) override {
        ++attachAsked;
        return refuseAttach;
    }
    bool onDetachWithIME(TextFieldTTF*) override {
        ++detachAsked;
        return refuseDetach;
    }
    bool onInsertText(TextFieldTTF*, const char* text, size_t length) override {
        inserted.emplace_back(text, length);
        return refuseInsert;
    }
    bool onDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
        deleted.emplace_back(text, length);
        return refuseDelete;
    }
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override { return drawsItself; }
};

class TextFieldTTFTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        if (HasFatalFailure()) return;
        // The fields open and close the keyboard of the director's view: a real one here.
        view = new KeyboardView();
        director->setOpenGLView(view);
    }
    void TearDown() override {
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (director) director->setOpenGLView(renderer_test::testView());
        if (view) view->release();
        LabelTest::TearDown();
    }

    TextFieldTTF* field(const std::string& placeholder = "Name") {
        TextFieldTTF* made = TextFieldTTF::create(placeholder, "DejaVu Sans", 24);
        EXPECT_NE(made, nullptr);
        return made;
    }
    static void type(const std::string& text) { IMERouter::forwardInsertText(text.data(), text.size()); }
    static void backspace() { IMERouter::forwardDeleteBackward(); }
    static IMEDelegate* focused() { return IMERouter::getInstance()->getFocusedDelegate(); }
    // What the label shows, rather than the field's input text.
    static const std::string& shown(TextFieldTTF* f) { return f->Label::getString(); }

    KeyboardView* view = nullptr;
};

TEST_F(TextFieldTTFTest, AttachTypeAndALineFeedGoThroughTheRouterAndTheKeyboard) {
    TextFieldTTF* name = field();
    ASSERT_NE(name, nullptr);
    RecordingDelegate delegate;
    name->setDelegate(&delegate);
    EXPECT_TRUE(IMERouter::getInstance()->isListed(name));
    EXPECT_EQ(name->getString(), "");
    EXPECT_EQ(shown(name), "Name");
    EXPECT_EQ(name->getTextColor(), Color4B(127, 127, 127, 255));

    // Typed text reaches only the field holding the focus.
    type("x");
    EXPECT_EQ(name->getString(), "");
    ASSERT_TRUE(name->attachWithIME());
    EXPECT_EQ(focused(), name);
    EXPECT_EQ(delegate.attachAsked, 1);
    EXPECT_EQ(view->keyboard, std::vector<bool>({true}));

    type("ab\ncd");
    EXPECT_EQ(name->getString(), "ab");
    EXPECT_EQ(name->getContentText(), "ab");
    EXPECT_EQ(shown(name), "ab");
    EXPECT_EQ(name->getTextColor(), Color4B(255, 255, 255, 255));
    EXPECT_EQ(delegate.inserted, std::vector<std::string>({"ab", "\n"}));
    EXPECT_EQ(focused(), nullptr);
    EXPECT_EQ(delegate.detachAsked, 1);
    EXPECT_EQ(view->keyboard, std::vector<bool>({true, false}));

    // A line feed alone inserts nothing and ends the input.
    ASSERT_TRUE(name->attachWithIME());
    delegate.inserted.clear();
    type("\n");
    EXPECT_EQ(name->getString(), "ab");
    EXPECT_EQ(delegate.inserted, std::vector<std::string>({"\n"}));
    EXPECT_EQ(focused(), nullptr);

    // A second field takes the focus from the first; a refused attach leaves focus and keyboard.
    TextFieldTTF* other = field("Other");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(name->attachWithIME());
    ASSERT_TRUE(other->attachWithIME());
    EXPECT_EQ(focused(), other);
    type("z");
    EXPECT_EQ(other->getString(), "z");
    EXPECT_EQ(name->getString(), "ab");
    delegate.refuseAttach = true;
    const size_t keyboardCalls = view->keyboard.size();
    EXPECT_FALSE(name->attachWithIME());
    EXPECT_EQ(focused(), other);
    EXPECT_EQ(view->keyboard.size(), keyboardCalls);

    // A field that refuses to leave keeps the focus.
    delegate.refuseAttach = false;
    ASSERT_TRUE(name->attachWithIME());
    delegate.refuseDetach = true;
    EXPECT_FALSE(other->attachWithIME());
    EXPECT_FALSE(name->detachWithIME());
    EXPECT_EQ(focused(), name);
    delegate.refuseDetach = false;
    EXPECT_TRUE(name->detachWithIME());
    EXPECT_FALSE(name->detachWithIME());

    // A field that goes away is forgotten by the router, focused or not.
    ASSERT_TRUE(other->attachWithIME());
    name->setDelegate(nullptr);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(focused(), nullptr);
    type("lost");
    backspace();
}

TEST_F(TextFieldTTFTest, BackspaceDeletesWholeUtf8CharactersAndNeverPastTheStart) {
    struct Case {
        const char* name;
        std::string text;
        std::string deleted;  // the bytes of the one step
        std::string left;
    };
    const Case cases[] = {
        {"ascii", "ab", "b", "a"},
        {"two bytes", "a\xC3\xA9", "\xC3\xA9", "a"},
        {"three bytes", "x\xE2\x82\xAC", "\xE2\x82\xAC", "x"},
        {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", ""},
        // Continuation bytes with nothing before them: the whole text, and no further.
        {"lone continuation byte", "\x80", "\x80", ""},
        {"only continuation bytes", "\x80\xBF\x80", "\x80\xBF\x80", ""},
        {"continuation after ascii", "ab\x80", "b\x80", "a"},
    };
    TextFieldTTF* f = field();
    ASSERT_NE(f, nullptr);
    RecordingDelegate delegate;
    f->setDelegate(&delegate);
    ASSERT_TRUE(f->attachWithIME());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->setString(c.text);
        delegate.deleted.clear();
        backspace();
        EXPECT_EQ(delegate.deleted, std::vector<std::string>({c.deleted}));
        EXPECT_EQ(f->getString(), c.left);
        backspace();
        backspace();
        EXPECT_EQ(f->getString(), "");
        EXPECT_EQ(f->getCharCount(), 0);
    }

    // Characters are counted, not bytes; the placeholder comes back in grey after the last one.
    f->setString("a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(f->getCharCount(), 3);
    backspace();
    EXPECT_EQ(f->getCharCount(), 2);
    backspace();
    backspace();
    EXPECT_EQ(shown(f), "Name");
    EXPECT_EQ(f->getTextColor(), Color4B(127, 127, 127, 255));
    delegate.deleted.clear();
    backspace();
    EXPECT_TRUE(delegate.deleted.empty());
}

TEST_F(TextFieldTTFTest, ADelegateRefusalChangesNothing) {
    TextFieldTTF* f = field();
    ASSERT_NE(f, nullptr);
    RecordingDelegate delegate;
    f->setDelegate(&delegate);
    ASSERT_TRUE(f->attachWithIME());
    type("ok");

    delegate.refuseInsert = true;
    type("more\n");
    EXPECT_EQ(f->getString(), "ok");
    EXPECT_EQ(shown(f), "ok");
    // The line feed of a refused input is not handled either: the field keeps the focus.
    EXPECT_EQ(focused(), f);
    EXPECT_EQ(delegate.inserted.back(), "more");

    delegate.refuseDelete = true;
    backspace();
    EXPECT_EQ(f->getString(), "ok");
    EXPECT_EQ(delegate.deleted, std::vector<std::string>({"k"}));
}

TEST_F(TextFieldTTFTest, PlaceholderAndTextColoursShowOnTheFrame) {
    TextFieldTTF* f = field("Type here");
    ASSERT_NE(f, nullptr);
    placeAt(f, 100, 100);
    f->setPlaceHolderColor(Color3B(255, 0, 0));
    EXPECT_EQ(f->getPlaceHolderColor(), Color4B(255, 0, 0, 255));
    // The text colour waits for the first typed character.
    f->setTextColor(Color4B(0, 0, 255, 255));
    EXPECT_EQ(f->getTextColor(), Color4B(255, 0, 0, 255));
    render(f);
    EXPECT_GT(countPixels(90, 90, 400, 160, isRed), 20);
    EXPECT_EQ(countPixels(90, 90, 400, 160, isBlue), 0);

    ASSERT_TRUE(f->attachWithIME());
    type("Hi");
    EXPECT_EQ(f->getTextColor(), Color4B(0, 0, 255, 255));
    render(f);
    EXPECT_GT(countPixels(90, 90, 400, 160, isBlue), 20);
    EXPECT_EQ(countPixels(90, 90, 400, 160, isRed), 0);

    // A placeholder colour set while text shows waits for the field to empty.
    f->setPlaceHolderColor(Color4B(255, 0, 0, 128));
    EXPECT_EQ(f->getPlaceHolderColor(), Color4B(255, 0, 0, 128));
    EXPECT_EQ(f->getTextColor(), Color4B(0, 0, 255, 255));
    f->setPlaceHolder("Again");
    EXPECT_EQ(shown(f), "Hi");
    backspace();
    backspace();
    EXPECT_EQ(shown(f), "Again");
    EXPECT_EQ(f->getTextColor(), Color4B(255, 0, 0, 128));

    // A delegate that draws the field itself leaves the frame to it.
    RecordingDelegate delegate;
    delegate.drawsItself = true;
    f->setDelegate(&delegate);
    render(f);
    EXPECT_TRUE(litBox().empty());
    delegate.drawsItself = false;
    render(f);
    EXPECT_FALSE(litBox().empty());
}

TEST_F(TextFieldTTFTest, SecureEntryShowsABulletPerByteAndKeepsTheText) {
    const std::string bullet = "\xE2\x80\xA2";
    TextFieldTTF* f = field();
    ASSERT_NE(f, nullptr);
    f->setSecureTextEntry(true);
    EXPECT_TRUE(f->isSecureTextEntry());
    EXPECT_EQ(shown(f), "Name");
    ASSERT_TRUE(f->attachWithIME());
    type("\xC3\xA9");
    EXPECT_EQ(f->getString(), "\xC3\xA9");
    EXPECT_EQ(shown(f), bullet + bullet);
    EXPECT_EQ(f->getCharCount(), 1);
    type("a");
    EXPECT_EQ(shown(f), bullet + bullet + bullet);
    f->setSecureTextEntry(false);
    EXPECT_EQ(shown(f),
              "\xC3\xA9"
              "a");
    f->setSecureTextEntry(true);
    backspace();
    EXPECT_EQ(shown(f), bullet + bullet);

    // The bullets are drawn: something shows, and more of it than for one bullet.
    placeAt(f, 100, 100);
    render(f);
    const PixelBox two = litBox();
    ASSERT_FALSE(two.empty());
    f->setString("x");
    render(f);
    EXPECT_LT(litBox().width(), two.width());
}

}  // namespace text_field_test
}  // namespace bolt
