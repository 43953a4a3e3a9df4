/*
 * Drives edit boxes from touch to script event and checks both halves of the pair they form: the
 * engine's labels and the native text field that takes over during editing. Taps mostly enter
 * through the device view and text through the simulated keyboard; results are read from the
 * field, the labels and the events that the recording script engine collected. Further tests place
 * the field over the box, lift the view above the keyboard, and remove, destroy or copy boxes.
 * Boxes come from an autorelease pool, so a test that needs one really freed must also clear the
 * pool.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/director/ime/IMERouter.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/ui/platform/EditBoxTestSupport.h"

namespace bolt {
namespace edit_box_test {

TEST_F(EditBoxTest, ATapEditsInTheNativeFieldAndEveryStepReachesTheHandler) {
    ui::EditBox* edit = box(100, 300);
    EXPECT_EQ(edit->getDescription(), "EditBox");
    edit->setPlaceHolder("name");
    edit->registerScriptEditBoxHandler(7);
    sim::NativeTextField* field = nativeField(edit);
    // Before editing, the native field already exists but is hidden, and the engine's own labels
    // show the box.
    EXPECT_TRUE(field->isHidden());
    EXPECT_EQ(field->className(), "UICustomUITextField");
    EXPECT_TRUE(impl(edit)->placeholderLabel()->isVisible());

    // The box covers x 100 to 300 and y 300 to 340, so this tap starts and ends inside it.
    nativeTap(150, 320);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(field->isHidden());
    EXPECT_EQ(field->superview(), &native->surfaceView());
    EXPECT_TRUE(impl(edit)->isEditState());
    EXPECT_FALSE(impl(edit)->placeholderLabel()->isVisible());

    sim::Keyboard::shared().typeText("h");
    sim::Keyboard::shared().typeText("i");
    // The field's own drawing shows what is typed while the box's labels are hidden.
    EXPECT_TRUE(impl(edit)->nativeFieldLabel()->isVisible());
    EXPECT_EQ(impl(edit)->nativeFieldLabel()->getString(), "hi");
    EXPECT_FALSE(impl(edit)->textLabel()->isVisible());
    sim::Keyboard::shared().typeText("\n");  // the return key
    // Each typed letter gives one "changed". The return key adds no text; it ends the editing,
    // which reports "ended" first and "return" after it.
    EXPECT_EQ(engine->names(), std::vector<std::string>({"began", "changed", "changed", "ended", "return"}));
    for (const RecordingEngine::Event& e : engine->events) {
        EXPECT_EQ(e.handler, 7);
        EXPECT_EQ(e.source, edit);
    }
    // The end of editing hands the display back: the native field and its label are hidden, and
    // the box's own label shows the typed text.
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(field->isHidden());
    EXPECT_FALSE(impl(edit)->nativeFieldLabel()->isVisible());
    EXPECT_STREQ(edit->getText(), "hi");
    EXPECT_TRUE(impl(edit)->textLabel()->isVisible());
    EXPECT_EQ(impl(edit)->textLabel()->getString(), "hi");
    EXPECT_FALSE(impl(edit)->placeholderLabel()->isVisible());

    // Text set by the program is no user change: no "changed".
    edit->setText("");
    EXPECT_EQ(engine->events.size(), 5u);
    EXPECT_TRUE(impl(edit)->placeholderLabel()->isVisible());

    // A new handler releases the old one.
    edit->registerScriptEditBoxHandler(8);
    EXPECT_EQ(engine->released, std::vector<int>({7}));
}

TEST_F(EditBoxTest, LiftingOutsideDoesNotOpenAndTouchingElsewhereEndsEditing) {
    ui::EditBox* edit = box(100, 300);
    edit->registerScriptEditBoxHandler(3);
    // The touch starts inside the box but is lifted at (600, 100), outside its area, so it opens
    // no keyboard and reports nothing.
    began(1, 150, 320);
    moved(1, 600, 100);
    ended(1, 600, 100);
    EXPECT_FALSE(nativeField(edit)->isFirstResponder());
    EXPECT_TRUE(engine->events.empty());

    // Editing can start without a touch. The field then becomes first responder and lies on the
    // device view as its only subview.
    edit->autoOpenKeyboard();
    EXPECT_TRUE(nativeField(edit)->isFirstResponder());
    EXPECT_TRUE(native->isKeyboardShown());
    EXPECT_EQ(native->surfaceView().subviews().size(), 1u);
    // A touch on the game elsewhere makes the native field give the keyboard up.
    native->surfaceView().injectTouches(sim::TouchPhase::Began, {{9, 800.0, 50.0}});
    native->surfaceView().injectTouches(sim::TouchPhase::Ended, {{9, 800.0, 50.0}});
    EXPECT_FALSE(nativeField(edit)->isFirstResponder());
    // Nothing was typed, so there is no "changed". "return" closes the report even though no
    // return key was pressed.
    EXPECT_EQ(engine->names(), std::vector<std::string>({"began", "ended", "return"}));

    // Leaving the scene closes the keyboard, which ends the editing too.
    edit->autoOpenKeyboard();
    edit->removeFromParent();
    EXPECT_FALSE(sim::Keyboard::shared().isShown());
    EXPECT_EQ(engine->names().back(), "return");
    // The box may still be read after its removal because the autorelease pool, not yet cleared,
    // holds a reference to it.
    EXPECT_EQ(nativeField(edit)->superview(), nullptr);
}

TEST_F(EditBoxTest, TheLengthLimitRefusesWholeChangesInUTF16Units) {
    ui::EditBox* edit = box(100, 300);
    // With no limit set, the box reports 0 while its implementation reports -1, so the two getters
    // must not be swapped.
    EXPECT_EQ(edit->getMaxLength(), 0);
    EXPECT_EQ(impl(edit)->getMaxLength(), -1);
    edit->setMaxLength(5);
    edit->setText("abcd");
    edit->autoOpenKeyboard();
    sim::NativeTextField* field = nativeField(edit);
    // Four units plus two would make six, over the limit of five. The change is refused as a
    // whole: no "e" slips in from "ef", and typing a single "e" afterwards gives "abcde".
    EXPECT_FALSE(field->replaceRange({4, 0}, "ef"));
    sim::Keyboard::shared().typeText("e");
    EXPECT_STREQ(edit->getText(), "abcde");
    sim::Keyboard::shared().typeText("f");
    EXPECT_STREQ(edit->getText(), "abcde");
    // The length after the change is what counts: five units, less the two replaced, plus two new
    // ones, stay at five. A full field can therefore still be edited.
    EXPECT_TRUE(field->replaceRange({1, 2}, "xy"));
    EXPECT_STREQ(edit->getText(), "axyde");
    // This replaces "de" with a character that takes four bytes in UTF-8 but two units in UTF-16.
    // Three units stay and two come, which makes five; a count in bytes would reach seven and be
    // refused.
    EXPECT_TRUE(field->replaceRange({3, 2}, "\xF0\x9F\x98\x80"));  // one character, two units: 5

    // A negative limit switches the check off, so the insertion passes although the field was
    // full.
    edit->setMaxLength(-1);
    EXPECT_TRUE(field->replaceRange({0, 0}, "any length at all"));
}

TEST_F(EditBoxTest, SecureEntryShowsOneDotPerByteAndFlagsSetOnePropertyEach) {
    ui::EditBox* edit = box(100, 300);
    edit->setInputFlag(ui::EditBox::InputFlag::PASSWORD);
    edit->setText("ab");
    const std::string dot = "\xE2\x97\x8F";
    EXPECT_EQ(impl(edit)->textLabel()->getString(), dot + dot);
    edit->setText("\xE4\xB8\x80\xE4\xBA\x8C");
    // The text is six bytes long, so the label shows six dots, more than the number of characters.
    // Only the label is masked: the getter below still returns the real text.
    EXPECT_EQ(impl(edit)->textLabel()->getString(), dot + dot + dot + dot + dot + dot);
    EXPECT_STREQ(edit->getText(), "\xE4\xB8\x80\xE4\xBA\x8C");

    sim::NativeTextField* field = nativeField(edit);
    // This flag sets capitalisation and leaves the secure entry from PASSWORD in force, so a later
    // flag does not undo an earlier one.
    edit->setInputFlag(ui::EditBox::InputFlag::INITIAL_CAPS_WORD);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_EQ(field->autocapitalizationType(), sim::AutocapitalizationType::Words);

    // NUMERIC and DECIMAL share one keyboard, so a mode cannot be read back from the keyboard
    // type. The rows run on the same field, and SINGLE_LINE comes last so that Default has to be
    // set again and cannot simply be left over from the start.
    struct ModeCase {
        ui::EditBox::InputMode mode;
        sim::KeyboardType type;
    } modes[] = {{ui::EditBox::InputMode::EMAIL_ADDRESS, sim::KeyboardType::EmailAddress},
                 {ui::EditBox::InputMode::NUMERIC, sim::KeyboardType::DecimalPad},
                 {ui::EditBox::InputMode::PHONE_NUMBER, sim::KeyboardType::PhonePad},
                 {ui::EditBox::InputMode::URL, sim::KeyboardType::URL},
                 {ui::EditBox::InputMode::DECIMAL, sim::KeyboardType::DecimalPad},
                 {ui::EditBox::InputMode::SINGLE_LINE, sim::KeyboardType::Default}};
    for (const ModeCase& c : modes) {
        edit->setInputMode(c.mode);
        EXPECT_EQ(field->keyboardType(), c.type) << static_cast<int>(c.mode);
    }
    // DEFAULT stands last for the same reason as SINGLE_LINE above: the key must return from Go to
    // Default.
    struct ReturnCase {
        ui::EditBox::ReturnType type;
        sim::ReturnKeyType key;
    } keys[] = {{ui::EditBox::ReturnType::DONE, sim::ReturnKeyType::Done},
                {ui::EditBox::ReturnType::SEND, sim::ReturnKeyType::Send},
                {ui::EditBox::ReturnType::SEARCH, sim::ReturnKeyType::Search},
                {ui::EditBox::ReturnType::GO, sim::ReturnKeyType::Go},
                {ui::EditBox::ReturnType::DEFAULT, sim::ReturnKeyType::Default}};
    for (const ReturnCase& c : keys) {
        edit->setReturnType(c.type);
        EXPECT_EQ(field->returnKeyType(), c.key) << static_cast<int>(c.type);
    }
}

TEST_F(EditBoxTest, FontsWaitForBothNameAndSizeAndLongTextIsNarrowed) {
    ui::EditBox* edit = box(100, 300, Size(120, 40));
    Label* label = impl(edit)->textLabel();
    const std::string initial = label->getSystemFontName();
    // A name alone is only remembered. The size that follows completes the pair, and then both
    // reach the label and the native field.
    edit->setFontName("Arial");
    EXPECT_EQ(label->getSystemFontName(), initial);
    edit->setFontSize(30);
    EXPECT_EQ(label->getSystemFontName(), "Arial");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 30.0f);
    EXPECT_EQ(nativeField(edit)->font().name, "Arial");
    EXPECT_DOUBLE_EQ(nativeField(edit)->font().pointSize, 30.0);
    // An unknown font falls back to the system font.
    edit->setFont("No Such Font", 12);
    EXPECT_EQ(nativeField(edit)->font().name, "Helvetica");

    Label* placeholder = impl(edit)->placeholderLabel();
    // The placeholder has a font pair of its own: the name and size given to the text above do not
    // complete it.
    edit->setPlaceholderFontName("Courier");
    EXPECT_NE(placeholder->getSystemFontName(), "Courier");
    edit->setPlaceholderFontSize(14);
    EXPECT_EQ(placeholder->getSystemFontName(), "Courier");
    EXPECT_FLOAT_EQ(placeholder->getSystemFontSize(), 14.0f);

    // Null is accepted for both texts and reads back as an empty string.
    edit->setText(nullptr);
    edit->setPlaceHolder(nullptr);
    EXPECT_STREQ(edit->getText(), "");
    EXPECT_STREQ(edit->getPlaceHolder(), "");

    edit->setFont("Helvetica", 20);
    edit->setText("a text far wider than the box can show");
    // The label gets ten less than the box's width of 120. The short text below does not change
    // that width.
    EXPECT_FLOAT_EQ(label->getDimensions().width, 110.0f);
    edit->setText("ok");
    EXPECT_FLOAT_EQ(label->getDimensions().width, 110.0f);
}

TEST_F(EditBoxTest, TheNativeFieldLiesOverTheBoxInViewPoints) {
    ui::EditBox* edit = box(0, 440, Size(200, 40));
    const int height = native->getHeight();
    ASSERT_GT(height, 0);
    // A direct call brings the frame up to date at once, without waiting for the scheduler.
    edit->refreshNativePosition(0.1f);
    const sim::ViewRect frame = nativeField(edit)->frame();
    EXPECT_DOUBLE_EQ(frame.x, 0.0);
    // The box reaches from 440 to 480 above the bottom, while the view counts y downwards from its
    // top. The field's top is therefore the height minus 480, which is 160 in a view 640 high.
    EXPECT_DOUBLE_EQ(frame.y, height - 480.0);
    EXPECT_DOUBLE_EQ(frame.width, 200.0);
    EXPECT_DOUBLE_EQ(frame.height, 40.0);

    // The box's own transform decides, whoever moved it.
    scene->setPosition(Vec2(30, -40));
    // The box itself has not moved, but its parent has, by (30, -40). The top edge drops from 480
    // to 440 and the left edge goes to 30.
    edit->refreshNativePosition(0.1f);
    EXPECT_DOUBLE_EQ(nativeField(edit)->frame().x, 30.0);
    EXPECT_DOUBLE_EQ(nativeField(edit)->frame().y, height - 440.0);
    scene->setPosition(Vec2::ZERO);

    // The background follows the box's size at the next visit.
    edit->setContentSize(Size(300, 50));
    render(scene);
    EXPECT_EQ(edit->getBackground()->getContentSize(), Size(300, 50));
    // Half of 300 x 50: the background stays centred in the resized box.
    EXPECT_EQ(edit->getBackground()->getPosition(), Vec2(150, 25));
    EXPECT_DOUBLE_EQ(nativeField(edit)->frame().width, 300.0);

    // While the box runs, a refresh every 0.1 s keeps the field over it.
    edit->setPosition(Vec2(50, 440));
    scene->setPosition(Vec2(0, -100));
    EXPECT_DOUBLE_EQ(nativeField(edit)->frame().x, 50.0);
    EXPECT_DOUBLE_EQ(nativeField(edit)->frame().y, height - 490.0);
    // Three frames of 0.06 s add up to 0.18 s, past the interval of 0.1 s. The refresh then takes
    // in the scene's move: 490 less 100 puts the top edge at 390.
    for (int i = 0; i < 3; ++i) director->getScheduler()->runFrame(0.06f);
    EXPECT_DOUBLE_EQ(nativeField(edit)->frame().y, height - 390.0);
    scene->setPosition(Vec2::ZERO);
}

TEST_F(EditBoxTest, ABoxDestroyedWhileEditingGivesTheKeyboardUpWithoutReports) {
    ui::EditBox* edit = ui::EditBox::create(Size(100, 30), ui::Scale9Sprite::create());
    ASSERT_NE(edit, nullptr);
    // The extra reference keeps the box alive while the pool is cleared, so that the release
    // further down is what destroys it, in the middle of editing.
    edit->retain();
    edit->registerScriptEditBoxHandler(5);
    edit->autoOpenKeyboard();  // works outside a scene too
    ASSERT_TRUE(sim::Keyboard::shared().isShown());
    EXPECT_EQ(engine->names(), std::vector<std::string>({"began"}));
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    edit->release();
    EXPECT_FALSE(sim::Keyboard::shared().isShown());
    EXPECT_EQ(sim::Keyboard::shared().firstResponder(), nullptr);
    EXPECT_TRUE(native->surfaceView().subviews().empty());
    // Destruction adds no "ended" or "return" to the list, but it does release the script handler.
    EXPECT_EQ(engine->names(), std::vector<std::string>({"began"}));
    EXPECT_EQ(engine->released, std::vector<int>({5}));
}

TEST_F(EditBoxTest, TheBoxDrawsItsPlaceholderInGreyAndItsTextInItsColour) {
    ui::EditBox* edit = box(100, 300, Size(300, 60));
    edit->setPlaceHolder("HHHH");
    edit->setFont("Helvetica", 40);
    edit->setPlaceholderFont("Helvetica", 40);
    render(scene);
    // Grey means medium brightness with the three channels less than 12 apart. The channels are
    // promoted to int before the subtraction, so a negative difference is handled by abs.
    auto grey = [](const Color4B& c) {
        return c.r > 120 && c.r < 200 && std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12;
    };
    const label_test::PixelBox placeholder = findBox(grey);
    ASSERT_FALSE(placeholder.empty());
    // The drawn pixels must lie within the box, which covers 100 to 400 across and 300 to 360
    // upwards.
    EXPECT_GE(placeholder.left, 100);
    EXPECT_LE(placeholder.right, 400);
    EXPECT_GE(placeholder.bottom, 300);
    EXPECT_LE(placeholder.top, 360);

    edit->setFontColor(Color3B(255, 0, 0));
    edit->setText("HHHH");
    render(scene);
    const label_test::PixelBox red =
        findBox([](const Color4B& c) { return c.r > 150 && c.g < 80 && c.b < 80; });
    ASSERT_FALSE(red.empty());
    EXPECT_GE(red.left, 100);
    EXPECT_GE(red.bottom, 300);
    // No grey may remain, which shows that the placeholder is not drawn beneath the text.
    EXPECT_TRUE(findBox(grey).empty());
}

TEST_F(EditBoxTest, TheAdjustCallbackHearsAKeyboardOpenedByATextField) {
    ui::EditBox* edit = box(100, 400);
    std::vector<float> tops;
    edit->addIosKeyboardAdjustCallback([&tops](float, float top) { tops.push_back(top); });
    // An engine-drawn field takes the keyboard through the device view itself.
    native->becomeFirstResponder();
    // The callback hears the keyboard's top although no edit box is being edited. When the
    // keyboard closes it hears 0.
    EXPECT_EQ(tops, std::vector<float>({216.0f}));
    native->resignFirstResponder();
    EXPECT_EQ(tops, std::vector<float>({216.0f, 0.0f}));
    EXPECT_FLOAT_EQ(static_cast<float>(native->surfaceView().frame().y), 0.0f);
}

TEST_F(EditBoxTest, TheKeyboardLiftsTheViewForTheEditedBoxOrHandsItsTopToTheCallback) {
    // The keyboard covers the bottom 216 points.
    ui::EditBox* low = box(100, 216);      // bottom edge right on the keyboard's top: covered
    ui::EditBox* high = box(100, 400);     // well above it
    ui::EditBox* adjusted = box(100, 20);  // scripts handle this one
    std::vector<std::pair<float, float>> heard;
    // This box would be covered as well, but with a callback its own adjust height stays 0, and
    // the callback is told the duration and the keyboard's top.
    adjusted->addIosKeyboardAdjustCallback([&heard](float duration, float top) {
        heard.push_back({duration, top});
    });

    low->autoOpenKeyboard();
    // The box's bottom edge is level with the keyboard's top at 216 and still gets lifted, by 4
    // points. The box at 400 needs no lift.
    EXPECT_FLOAT_EQ(low->getAdjustHeight(), 4.0f);
    EXPECT_FLOAT_EQ(high->getAdjustHeight(), 0.0f);
    EXPECT_FLOAT_EQ(adjusted->getAdjustHeight(), 0.0f);
    // The device view went up by the distance (y grows downwards there).
    EXPECT_FLOAT_EQ(static_cast<float>(native->surfaceView().frame().y), -4.0f);
    // The callback is called though another box is being edited, so it must not assume that its
    // own box has the keyboard.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FLOAT_EQ(heard[0].first, 0.25f);
    EXPECT_FLOAT_EQ(heard[0].second, 216.0f);

    nativeField(low)->resignFirstResponder();
    ASSERT_EQ(heard.size(), 2u);
    // A top of 0 announces that the keyboard is gone, and the view returns to its place.
    EXPECT_FLOAT_EQ(heard[1].second, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(native->surfaceView().frame().y), 0.0f);
}

// An engine whose handler runs code of the test after each event it records.
class HookedEngine : public RecordingEngine {
public:
    std::function<void(const std::string&)> hook;
    int sendScriptEvent(ScriptEngineEvent* event) override {
        // The base class records only common events. Comparing the count before and after keeps
        // the hook from running for an event that was not recorded.
        const std::size_t before = events.size();
        const int answer = RecordingEngine::sendScriptEvent(event);
        if (hook && events.size() > before) {
            // The hook runs from a copy, so code that replaces or clears the member during the
            // call does not destroy the function being executed.
            const auto run = hook;
            run(events.back().name);
        }
        return answer;
    }
};

TEST_F(EditBoxTest, AHandlerThatRemovesTheBoxEndsTheEditingOnce) {
    // A row names the event that triggers the removal and the whole list expected. Removal on
    // "began" suppresses "ended" and "return", while removal on "ended" still lets one "return"
    // through.
    struct Case {
        const char* removeOn;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"began", {"began"}},
        {"ended", {"began", "ended", "return"}},
        {"return", {"began", "ended", "return"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removeOn);
        auto* hooked = new HookedEngine();
        ScriptEngineRegistry::getInstance()->setEngine(hooked);  // deletes the engine before it
        // The fixture's pointer must follow, because its former engine has just been deleted.
        engine = hooked;
        ui::EditBox* edit = box(100, 300);
        edit->registerScriptEditBoxHandler(5);
        // The scene holds the only reference, as in a game: the removal may free the box.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        const std::string removeOn = c.removeOn;
        int removals = 0;
        hooked->hook = [&](const std::string& name) {
            // The name refers into the recorded events, whose storage may move if the removal
            // records more, so it is compared first.
            if (name != removeOn) return;
            ++removals;
            edit->removeFromParent();
        };
        nativeTap(150, 320);
        // After a removal on "began" the keyboard is already closed. The other rows need the
        // return key to reach their event.
        if (sim::Keyboard::shared().isShown()) sim::Keyboard::shared().typeText("\n");
        EXPECT_EQ(removals, 1);
        EXPECT_EQ(hooked->names(), c.heard);
        EXPECT_FALSE(sim::Keyboard::shared().isShown());
        EXPECT_EQ(sim::Keyboard::shared().firstResponder(), nullptr);
        // Whatever the pool still holds is freed here, while the locals that the hook captured by
        // reference exist.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A background image that cannot be loaded refuses the box, whether it was named as a file or as a
// sprite frame (a missing file used to give a box with an empty background); one that can be
// loaded becomes the box's background at the box's size.
TEST_F(EditBoxTest, ABackgroundImageThatCannotBeLoadedRefusesTheBoxFromAFileOrAFrame) {
    const std::string image = writeImage("field.png", 40, 20, [](int, int) { return renderer_test::kRed; });
    Texture2D* texture = textures->addImage(image);
    ASSERT_NE(texture, nullptr);
    // The frame is registered by name so that the SPRITE_FRAME row finds the same 40 x 20 picture
    // as the LOCAL row.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 40, 20)), "field.frame");
    const struct {
        ui::Widget::TextureSource source;
        std::string good, missing;
    } cases[] = {
        {ui::Widget::TextureSource::LOCAL, image, "no/such/field.png"},
        {ui::Widget::TextureSource::SPRITE_FRAME, "field.frame", "no.such.frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.good);
        EXPECT_EQ(ui::EditBox::create(Size(200, 40), c.missing, c.source), nullptr);
        EXPECT_EQ(ui::EditBox::create(Size(200, 40), "", c.source), nullptr);
        ui::EditBox* edit = ui::EditBox::create(Size(200, 40), c.good, c.source);
        ASSERT_NE(edit, nullptr);
        scene->addChild(edit);
        ASSERT_NE(edit->getBackground(), nullptr);
        EXPECT_NE(edit->getBackground()->getSprite(), nullptr);
        // The original size stays that of the picture, while the content size is stretched to the
        // box.
        EXPECT_EQ(edit->getBackground()->getOriginalSize(), Size(40, 20));
        EXPECT_EQ(edit->getBackground()->getContentSize(), Size(200, 40));
    }
    // The cache is shared by the whole process, so the name is taken out again for the tests that
    // follow.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("field.frame");
}

// A copy of a box (a script's clone, or a widget given the box's properties) takes the box's touch
// handler with it. Tapping the copy after the box is gone used to open the freed box's keyboard; the
// handler now acts on the widget that was touched, and only if that is an edit box.
TEST_F(EditBoxTest, ACopyOfTheBoxTouchedAfterTheBoxIsGoneActsOnItselfOnly) {
    ui::EditBox* edit = box(100, 300);
    ui::Widget* copy = edit->clone();
    ASSERT_NE(copy, nullptr);
    copy->setPosition(Vec2(100, 400));
    scene->addChild(copy);
    ui::EditBox* other = box(500, 300);
    // The properties are copied after the box was placed, so its position is set again to make
    // sure the later tap at (550, 320) hits it.
    other->copyWidgetProperties(edit);
    other->setPosition(Vec2(500, 300));
    edit->removeFromParent();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // frees the box

    nativeTap(150, 420);  // on the plain copy: nothing to open
    EXPECT_FALSE(sim::Keyboard::shared().isShown());
    nativeTap(550, 320);  // on the other box: its own field opens
    EXPECT_TRUE(sim::Keyboard::shared().isShown());
    EXPECT_TRUE(nativeField(other)->isFirstResponder());
}

}  // namespace edit_box_test
}  // namespace bolt
