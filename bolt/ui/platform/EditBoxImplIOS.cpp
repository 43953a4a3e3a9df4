/*
 * Runs an edit box on a native text field, with engine labels standing in while nobody edits. The
 * implementation keeps the labels and a wrapper; the wrapper holds the field and acts as its
 * delegate. Opening the keyboard hides the labels, shows the field and makes it first responder.
 * Delegate calls then report to the script handler, and the end of editing leads to finishEditing,
 * which hides the field and brings back the text or placeholder label. The text itself lives in
 * the native field, and engine sizes are converted to points on their way to it.
 */
#include "bolt/ui/platform/EditBoxImplIOS.h"

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/text-and-drawing/Label.h"
#include "sim/RunLoop.h"

namespace bolt {
namespace ui {

namespace {

// The secure-entry dot the labels show, one per byte of the text.
const char kSecureDot[] = "\xE2\x97\x8F";
// The object replacement character the platform puts for attachments; never part of the text.
const char kObjectReplacement[] = "\xEF\xBF\xBC";
// The native field calls its delegate from inside its own code and goes on with its own state once
// the delegate returns: a box that a script handler removes must outlive the call, so the delegate
// calls that report hold the box until the end of the frame.
constexpr Widget::CallbackGuard::Release kUntilFrameEnd = Widget::CallbackGuard::Release::AT_FRAME_END;
// The system font's name on this platform.
const char kSystemFontName[] = "Helvetica";
// The labels sit this far from the box's left edge and leave as much room on the right.
constexpr float kLabelInset = 5.0f;

// Null while there is no director or no view. The scale helpers below then answer 1, so sizes can
// still be worked out without a window.
GLView* glView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

BTEAGLView* eaglView() {
    GLView* view = glView();
    return view ? view->getEAGLView() : nullptr;
}

float scaleX() {
    GLView* view = glView();
    return view ? view->getScaleX() : 1.0f;
}

float scaleY() {
    GLView* view = glView();
    return view ? view->getScaleY() : 1.0f;
}

// Pixels per point of the device view.
float contentScale() {
    BTEAGLView* view = eaglView();
    const float scale = view ? view->contentScaleFactor() : 1.0f;
    // Callers divide by this value, so a zero or negative factor is replaced by 1.
    return scale > 0.0f ? scale : 1.0f;
}

// An empty name, or one the platform has no font for, falls back to the system font at the same
// point size.
sim::NativeFont nativeFont(const std::string& name, double pointSize) {
    sim::NativeFont font;
    if (!name.empty() && sim::NativeTextField::fontWithName(name, pointSize, &font)) return font;
    return sim::NativeFont{kSystemFontName, pointSize};
}

}  // namespace

// ---- the native wrapper ----

UIEditBoxWrapperIos::UIEditBoxWrapperIos(const sim::ViewRect& frame, EditBoxImplIOS* editBox)
    : _textField(new sim::NativeTextField(frame, "UICustomUITextField")), _editBox(editBox) {
    _textField->setTextColor(sim::NativeColor{1.0, 1.0, 1.0, 1.0});
    // Two thirds of the field's height, in points: a field 30 points high starts with a 20-point
    // font.
    _textField->setFont(sim::NativeFont{kSystemFontName, frame.height * 2.0 / 3.0});
    _textField->setDelegate(this);
    // Hidden until openKeyboard. The label methods read this flag to tell whether the native field
    // or the engine labels are on show.
    _textField->setHidden(true);
    _textField->setReturnKeyType(sim::ReturnKeyType::Default);
}

UIEditBoxWrapperIos::~UIEditBoxWrapperIos() {
    // The box is going away: end the editing without reporting it to a handler of a dying box.
    _textField->setDelegate(nullptr);
    _textField->abandonEditing();
    _textField->removeFromSuperview();
}

void UIEditBoxWrapperIos::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (BTEAGLView* view = eaglView()) view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

// Moves the frame's origin and keeps its size; setContentSize does the reverse. Both take points,
// already converted by the implementation.
void UIEditBoxWrapperIos::setPosition(const Vec2& point) {
    sim::ViewRect frame = _textField->frame();
    frame.x = point.x;
    frame.y = point.y;
    _textField->setFrame(frame);
}

void UIEditBoxWrapperIos::setContentSize(const Size& size) {
    sim::ViewRect frame = _textField->frame();
    frame.width = size.width;
    frame.height = size.height;
    _textField->setFrame(frame);
}

// The field joins the surface view before it asks for the keyboard, since on this platform a field
// outside the view tree cannot become first responder.
void UIEditBoxWrapperIos::openKeyboard() {
    if (BTEAGLView* view = eaglView()) _textField->addToSuperview(&view->surfaceView());
    _textField->becomeFirstResponder();
}

void UIEditBoxWrapperIos::closeKeyboard() {
    // Resigning runs textFieldShouldEndEditing and with it the script handler, which may remove
    // the box. The guard taken there holds the box until the end of the frame, so the field still
    // exists for the next line.
    _textField->resignFirstResponder();
    _textField->removeFromSuperview();
}

void UIEditBoxWrapperIos::animationSelector() {
    if (BTEAGLView* view = eaglView()) view->doAnimationWhenAnotherEditBeClicked();
}

bool UIEditBoxWrapperIos::textFieldShouldBeginEditing(sim::NativeTextField*) {
    Widget::CallbackGuard guard(_editBox->getEditBox(), kUntilFrameEnd);
    // Set before "began" is reported, so a handler that asks finds the box editing. It also lets
    // doAnimationWhenKeyboardMove accept an upward slide for this box.
    _editState = true;
    BTEAGLView* view = eaglView();
    if (view && view->isKeyboardShown()) {
        // Another field had the keyboard: once this one holds it, every box measures again.
        std::weak_ptr<int> alive = _alive;
        // The task runs later, when this wrapper may have been destroyed. The weak pointer then
        // fails to lock and the captured this is left alone.
        sim::RunLoop::main().post([this, alive] {
            if (alive.lock()) animationSelector();
        });
    }
    _editBox->reportEvent("began");
    if (guard.isGone()) {
        // A box that is gone edits nothing.
        _editState = false;
        return false;
    }
    return true;
}

// Decides whether an edit may go ahead, counting in UTF-16 units; a negative limit means no limit.
// With a limit of 5 and "hello" in the field, replacing two units with three gives 5 - 2 + 3 = 6
// and is refused, while replacing two with two gives 5 and passes.
bool UIEditBoxWrapperIos::shouldChangeCharacters(sim::NativeTextField* field, sim::TextRangeUTF16 range,
                                                 const std::string& replacement) {
    const int maxLength = _editBox->getMaxLength();
    if (maxLength < 0) return true;
    const std::size_t newLength = field->lengthUTF16() - range.length + sim::utf16Length(replacement);
    return newLength <= static_cast<std::size_t>(maxLength);
}

void UIEditBoxWrapperIos::textChanged(sim::NativeTextField*) {
    Widget::CallbackGuard guard(_editBox->getEditBox(), kUntilFrameEnd);
    // The label is brought up to date before the report, so a handler already finds the new text
    // shown. If the handler calls setText, that refreshes the label again.
    _editBox->refreshNativeFieldLabel();
    _editBox->reportEvent("changed");
}

// The return key ends the editing: resigning leads to textFieldShouldEndEditing, which sends both
// "ended" and "return". False tells the field to do nothing further with the key.
bool UIEditBoxWrapperIos::textFieldShouldReturn(sim::NativeTextField* field) {
    if (field == _textField.get()) field->resignFirstResponder();
    return false;
}

bool UIEditBoxWrapperIos::textFieldShouldEndEditing(sim::NativeTextField*) {
    // A handler that removes the box closes its keyboard, which ends the editing again while it is
    // being reported: that inner end is let through without a second report.
    if (_endingEditing) return true;
    Widget::CallbackGuard guard(_editBox->getEditBox(), kUntilFrameEnd);
    // Must be set before the reports, because a handler can close the keyboard and come back into
    // this method. It is cleared after both, so that the next edit is reported again.
    _endingEditing = true;
    _editState = false;
    _editBox->refreshLabels();
    // "ended" and "return" are one report of the end: both are made even when the first handler
    // removes the box, and nothing more of it is touched afterwards.
    _editBox->reportEvent("ended");
    _editBox->reportEvent("return");
    _endingEditing = false;
    // A removed box needs no labels brought back, but its editing may still end, hence true.
    if (guard.isGone()) return true;
    _editBox->finishEditing();
    return true;
}

// ---- the implementation ----

EditBoxImpl* createPlatformEditBox(EditBox* editBox) {
    return new EditBoxImplIOS(editBox);
}

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS() = default;

// The wrapper comes first because createLabels reads the font name from its field, and
// setContentSize comes last because it positions the labels. The frame is in points: a width of
// 200 at view scale 1.5 and content scale 2 gives 200 * 1.5 / 2 = 150.
bool EditBoxImplIOS::initWithSize(const Size& size) {
    const float c = contentScale();
    const sim::ViewRect frame{0.0, 0.0, size.width * scaleX() / c, size.height * scaleY() / c};
    _systemControl.reset(new UIEditBoxWrapperIos(frame, this));
    createLabels(size);
    setContentSize(size);
    return true;
}

// Makes three labels: the text, the placeholder, and a mirror of what the native field shows while
// editing. Each is anchored at the middle of its left edge, so setContentSize can line them up at
// half the box's height.
void EditBoxImplIOS::createLabels(const Size& size) {
    const std::string fontName = _systemControl->textField()->font().name;
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.0f, 0.5f));
    _label->setColor(Color3B(255, 255, 255));
    _label->setVisible(false);
    _editBox->addChild(_label.get(), 9999);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 0.5f));
    _labelPlaceHolder->setColor(Color3B(166, 166, 166));
    _editBox->addChild(_labelPlaceHolder.get(), 9999);

    _nativeFieldLabel = Label::create();
    _nativeFieldLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
    _nativeFieldLabel->setVisible(false);
    // One step above the other two labels, so the mirror draws over them during editing.
    _editBox->addChild(_nativeFieldLabel.get(), 10000);

    // The same two-thirds rule as the native field, but in engine units: a box 30 high gets size
    // 20. Both setters run after the labels exist, since they skip missing ones.
    const int fontSize = clampToInteger<int>(size.height * 2.0f / 3.0f);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

// The size is in engine units. The labels take it as it is, while the native field needs points:
// size 20 at view scale 1.5 and content scale 2 becomes 15.
void EditBoxImplIOS::setFont(const char* fontName, int fontSize) {
    const std::string name = fontName ? fontName : "";
    const double pointSize = fontSize * scaleX() / contentScale();
    if (_systemControl) _systemControl->textField()->setFont(nativeFont(name, pointSize));
    for (Label* label : {_label.get(), _nativeFieldLabel.get()}) {
        if (!label) continue;
        label->setSystemFontName(name);
        label->setSystemFontSize(static_cast<float>(fontSize));
    }
}

// Engine colour bytes run from 0 to 255 and native components from 0 to 1, so 51 becomes 0.2.
void EditBoxImplIOS::setFontColor(const Color4B& color) {
    if (_systemControl) {
        _systemControl->textField()->setTextColor(
            sim::NativeColor{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0});
    }
    if (_label) _label->setTextColor(color);
    if (_nativeFieldLabel) _nativeFieldLabel->setTextColor(color);
}

void EditBoxImplIOS::setPlaceholderFont(const char* fontName, int fontSize) {
    if (!_labelPlaceHolder) return;
    _labelPlaceHolder->setSystemFontName(fontName ? fontName : "");
    _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplIOS::setPlaceholderFontColor(const Color4B& color) {
    if (_labelPlaceHolder) _labelPlaceHolder->setTextColor(color);
}

// The numbers are those of EditBox::InputMode. NUMERIC and DECIMAL share the decimal pad, and ANY
// and SINGLE_LINE take the default keyboard. Each call sets the type afresh, so going back to ANY
// undoes an earlier choice.
void EditBoxImplIOS::setInputMode(int inputMode) {
    if (!_systemControl) return;
    sim::KeyboardType type = sim::KeyboardType::Default;
    switch (inputMode) {
        case 1:
            type = sim::KeyboardType::EmailAddress;
            break;
        case 2:
        case 5:
            type = sim::KeyboardType::DecimalPad;
            break;
        case 3:
            type = sim::KeyboardType::PhonePad;
            break;
        case 4:
            type = sim::KeyboardType::URL;
            break;
        default:
            break;
    }
    _systemControl->textField()->setKeyboardType(type);
}

// Unlike the input mode, flags add up: each case changes one property of the field and leaves the
// others. PASSWORD followed by INITIAL_CAPS_WORD gives secure entry with capitalised words.
void EditBoxImplIOS::setInputFlag(int inputFlag) {
    if (!_systemControl) return;
    sim::NativeTextField* field = _systemControl->textField();
    switch (inputFlag) {
        case 0:
            field->setSecureTextEntry(true);
            break;
        case 1:
            field->setAutocorrectionType(sim::AutocorrectionType::No);
            break;
        case 2:
            field->setAutocapitalizationType(sim::AutocapitalizationType::Words);
            break;
        case 3:
            field->setAutocapitalizationType(sim::AutocapitalizationType::Sentences);
            break;
        case 4:
            field->setAutocapitalizationType(sim::AutocapitalizationType::AllCharacters);
            break;
        default:
            break;
    }
}

// DEFAULT and any unknown value give the default key, replacing an earlier choice.
void EditBoxImplIOS::setReturnType(int returnType) {
    if (!_systemControl) return;
    sim::ReturnKeyType key = sim::ReturnKeyType::Default;
    switch (returnType) {
        case 1:
            key = sim::ReturnKeyType::Done;
            break;
        case 2:
            key = sim::ReturnKeyType::Send;
            break;
        case 3:
            key = sim::ReturnKeyType::Search;
            break;
        case 4:
            key = sim::ReturnKeyType::Go;
            break;
        default:
            break;
    }
    _systemControl->textField()->setReturnKeyType(key);
}

bool EditBoxImplIOS::isEditState() {
    return _systemControl && _systemControl->isEditState();
}

void EditBoxImplIOS::setText(const char* text) {
    if (!_systemControl || !text) return;
    sim::NativeTextField* field = _systemControl->textField();
    // Text that is already in the field is not written again. Of the two refreshes below, the
    // first serves a visible field and the second a hidden one, so calling both covers either
    // state.
    if (field->text() != text) field->setText(text);
    refreshNativeFieldLabel();
    refreshLabels();
}

// Returns the field's text without attachment marks. The pointer is into _textBuffer, which the
// next call overwrites, so callers that go on to other methods copy it first.
const char* EditBoxImplIOS::getText() {
    if (!_systemControl) return nullptr;
    _textBuffer = _systemControl->textField()->text();
    std::size_t found;
    while ((found = _textBuffer.find(kObjectReplacement)) != std::string::npos) {
        // The array's size counts the closing null, so one less is the length of the mark itself.
        // The search starts over after each removal until none is left.
        _textBuffer.erase(found, sizeof(kObjectReplacement) - 1);
    }
    return _textBuffer.c_str();
}

void EditBoxImplIOS::setPlaceHolder(const char* text) {
    if (!text) return;
    if (_systemControl) _systemControl->textField()->setPlaceholder(text);
    if (_labelPlaceHolder) _labelPlaceHolder->setString(text);
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (!_systemControl) return;
    // An upward slide is for the box being edited, as other boxes hear the same keyboard notice. A
    // downward one passes regardless, because editing may already have ended when the keyboard
    // hides.
    if (distance < 0.0f || _systemControl->isEditState()) {
        _systemControl->doAnimationWhenKeyboardMove(duration, distance);
    }
}

// Everything on screen is switched before the wrapper opens the keyboard, since that can run the
// "began" handler, which may remove the box. The field must be unhidden before the mirror label is
// refreshed, because the label copies its visibility.
void EditBoxImplIOS::openKeyboard() {
    if (!_systemControl) return;
    if (_label) _label->setVisible(false);
    if (_labelPlaceHolder) _labelPlaceHolder->setVisible(false);
    _systemControl->textField()->setHidden(false);
    refreshNativeFieldLabel();
    _systemControl->openKeyboard();
}

void EditBoxImplIOS::closeKeyboard() {
    if (_systemControl) _systemControl->closeKeyboard();
}

void EditBoxImplIOS::setPosition(const Vec2& position) {
    _position = position;
    placeNativeField();
}

void EditBoxImplIOS::setVisible(bool visible) {
    // A hidden box does not leave its native field editing on screen: the editing ends.
    if (!visible && isEditState()) closeKeyboard();
}

// Labels are placed in the box's own units, 5 from the left and halfway up, while the native field
// receives the size in points.
void EditBoxImplIOS::setContentSize(const Size& size) {
    _contentSize = size;
    if (_label) _label->setPosition(Vec2(kLabelInset, size.height / 2.0f));
    if (_labelPlaceHolder) _labelPlaceHolder->setPosition(Vec2(kLabelInset, size.height / 2.0f));
    if (_nativeFieldLabel) _nativeFieldLabel->setPosition(Vec2(kLabelInset, size.height / 2.0f));
    if (_systemControl) {
        const float c = contentScale();
        _systemControl->setContentSize(Size(size.width * scaleX() / c, size.height * scaleY() / c));
    }
}

// The stored anchor takes no part in the placement: the box's transform already includes it, so
// the call to setPosition is there to place the field again.
void EditBoxImplIOS::setAnchorPoint(const Vec2& anchorPoint) {
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

void EditBoxImplIOS::refreshNativePosition(float) {
    if (_systemControl) placeNativeField();
}

// Puts the native field over the box, wherever its parents have moved it. The place comes from the
// box's world transform, not from _position, so the widget has to be updated before this runs.
void EditBoxImplIOS::placeNativeField() {
    if (!_systemControl) return;
    const Size& size = _editBox->getContentSize();
    const Rect world = applyAffineTransformToRect(Rect(0, 0, size.width, size.height),
                                                  _editBox->getNodeToWorldAffineTransform());
    GLView* view = glView();
    // Takes the box's top left corner, because engine y grows upwards while native frames are
    // measured from the top.
    Vec2 pixel(world.origin.x * scaleX(), (world.origin.y + world.size.height) * scaleY());
    if (view) pixel += view->getViewPortRect().origin;
    const float c = contentScale();
    BTEAGLView* eagl = eaglView();
    float height = 0.0f;
    if (eagl) {
        height = static_cast<float>(eagl->getHeight());
    } else if (view) {
        height = view->getFrameSize().height;
    }
    // Flips y and turns pixels into points. A top edge at 500 with scale 1.5 is pixel 750; in a
    // view 1334 pixels high with content scale 2, y becomes (1334 - 750) / 2 = 292.
    _systemControl->setPosition(Vec2(pixel.x / c, (height - pixel.y) / c));
}

void EditBoxImplIOS::onEnter() {
    placeNativeField();
    if (const char* text = getText()) showLabelText(text);
}

// Does nothing while the native field is visible, as the labels would show through beneath it;
// finishEditing restores them. Otherwise exactly one of the two shows: the text, or the
// placeholder when the text is empty.
void EditBoxImplIOS::refreshLabels() {
    if (!_systemControl || !_systemControl->textField()->isHidden()) return;
    // A copy, not the pointer, because showLabelText calls getText again and rewrites the buffer.
    const std::string text = getText();
    showLabelText(text);
    if (_label) _label->setVisible(!text.empty());
    if (_labelPlaceHolder) _labelPlaceHolder->setVisible(text.empty());
}

void EditBoxImplIOS::finishEditing() {
    if (!_systemControl) return;
    // Hiding comes first: refreshNativeFieldLabel reads this flag and takes the mirror label off
    // the screen before the ordinary labels return.
    _systemControl->textField()->setHidden(true);
    refreshNativeFieldLabel();
    const std::string text = getText();
    if (_label) _label->setVisible(!text.empty());
    if (_labelPlaceHolder) _labelPlaceHolder->setVisible(text.empty());
    if (!text.empty()) showLabelText(text);
}

// Sets the text label's string and width and leaves its visibility to the callers.
void EditBoxImplIOS::showLabelText(const std::string& text) {
    if (!_label || !_systemControl) return;
    if (_systemControl->textField()->isSecureTextEntry()) {
        std::string dots;
        for (std::size_t i = 0; i < text.size(); ++i) dots += kSecureDot;
        _label->setString(dots);
    } else {
        _label->setString(getText());
    }
    // Leaves the inset free on both sides: a box 200 wide allows 190. A label that fits keeps its
    // dimensions.
    const float maxWidth = _editBox->getContentSize().width - 2.0f * kLabelInset;
    if (_label->getContentSize().width > maxWidth) {
        _label->setDimensions(maxWidth, _label->getDimensions().height);
    }
}

// Keeps the mirror label equal to what the native field shows. With the field hidden the label is
// hidden as well and its string is left as it was.
void EditBoxImplIOS::refreshNativeFieldLabel() {
    if (!_nativeFieldLabel || !_systemControl) return;
    sim::NativeTextField* field = _systemControl->textField();
    _nativeFieldLabel->setVisible(!field->isHidden());
    if (field->isHidden()) return;
    std::string shown = getText();
    if (field->isSecureTextEntry()) {
        // The platform's secure field shows one dot per character.
        std::string dots;
        for (unsigned char byte : shown) {
            // UTF-8 continuation bytes have 10 as their top two bits and are skipped, so a
            // two-byte letter such as C3 A9 adds one dot, not two.
            if ((byte & 0xC0) != 0x80) dots += kSecureDot;
        }
        shown = dots;
    }
    _nativeFieldLabel->setString(shown);
    const float maxWidth = _editBox->getContentSize().width - 2.0f * kLabelInset;
    if (_nativeFieldLabel->getContentSize().width > maxWidth) {
        _nativeFieldLabel->setDimensions(maxWidth, _nativeFieldLabel->getDimensions().height);
    }
}

// Sends one named event to the box's script handler, or does nothing without a handler or engine.
// The handler id is read at each call, so one registered during "ended" is the one that hears
// "return".
void EditBoxImplIOS::reportEvent(const char* eventName) {
    if (!_editBox || _editBox->getScriptEditBoxHandler() == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    if (!engine) return;
    // The event data lives on this stack frame and the lambda captures it by reference, so the
    // event has to be sent before this method returns; it must not be queued for later.
    ScriptCommonData data(_editBox->getScriptEditBoxHandler(), eventName, _editBox);
    ScriptEngineEvent event{kScriptEventCommon, &data};
    _editBox->callOut([&] { engine->sendScriptEvent(&event); });
}

}  // namespace ui
}  // namespace bolt
