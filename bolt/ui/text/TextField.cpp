/*
 * Implements text entry in two layers: a label that stores, limits and masks the typed text, and a
 * widget that owns it and deals with touches, size and listeners. A touch that hits the widget
 * attaches the label to the input method, whose callbacks raise flags on the label; the widget's
 * update reads those flags each frame, fires the matching events and lowers them. Stored text and
 * shown text differ in password mode, so the mask has to be drawn again after each change to the
 * stored text. Size changes raise an adapt flag that adaptRenderers consumes.
 */
#include "bolt/ui/text/TextField.h"

#include <new>

#include "bolt/director/events/Touch.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/scene/actions/ActionVisualFade.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/text/WidgetFont.h"

namespace bolt {
namespace ui {

namespace {
const ObjectFactory::TypeInfo kTextFieldTypeInfo("TextField", &TextField::createInstance);

// Limits and masks count characters rather than bytes, so an "é" stored as two UTF-8 bytes uses up
// one unit of the maximum length.
int characterCount(const std::string& text) {
    return TextUtils::utf8CharacterCount(text);
}
}  // namespace

// ---- UIBTTextField ----

UIBTTextField::UIBTTextField() = default;

UIBTTextField::~UIBTTextField() = default;

UIBTTextField* UIBTTextField::create(const std::string& placeholder, const std::string& fontName,
                                     float fontSize) {
    auto* field = new (std::nothrow) UIBTTextField();
    if (!field) return nullptr;
    // The field starts with an empty placeholder; the real one is set below, once initialisation
    // has succeeded.
    if (!field->initWithPlaceHolderText("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty()) field->setPlaceHolder(placeholder);
    // Its own delegate from the start, so that input reaching it before it enters a scene is
    // counted and limited as well.
    field->setDelegate(field);
    return field;
}

void UIBTTextField::onEnter() {
    LifecycleHold hold(this);
    TextFieldTTF::onEnter();
    // Entering can run code that lets go of this field, so the hold is asked before any member is
    // used again.
    if (hold.isReleased()) return;
    // Repeated on every entry, so a delegate installed before the field enters a scene is replaced
    // by the field itself.
    setDelegate(this);
}

void UIBTTextField::removeFromParent() {
    // The cursor is a sibling of this field, not a child, so it would stay on screen if it were
    // not removed here. Clearing the pointer also lets createCursor build a new one under the next
    // parent. This comes before the base call, which may drop the last reference to the field.
    if (_cursorLabel) {
        _cursorLabel->removeFromParent();
        _cursorLabel = nullptr;
    }
    TextFieldTTF::removeFromParent();
}

bool UIBTTextField::onAttachWithIME(TextFieldTTF*) {
    // Raised before updateCursor, which reads it to decide whether the cursor may show.
    _attachWithIME = true;
    updateCursor(getString());
    return false;
}

bool UIBTTextField::onDetachWithIME(TextFieldTTF*) {
    _detachWithIME = true;
    if (_cursorLabel) _cursorLabel->setVisible(false);
    return false;
}

bool UIBTTextField::onInsertText(TextFieldTTF*, const char* text, size_t length) {
    // A lone newline leaves before the flag is raised, so it produces no insert event, and the
    // length limit is not applied to it.
    if (length == 1 && text[0] == '\n') return false;
    _insertText = true;
    // With a maximum of 5, five stored characters answer true and four answer false; without the
    // limit the answer is false.
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIBTTextField::onDeleteBackward(TextFieldTTF*, const char*, size_t length) {
    _deleteBackward = true;
    // Both sides are byte counts. When the deleted piece covers the whole stored text, the cursor
    // goes back to the start of the line.
    if (length >= getString().size()) updateCursor("");
    return false;
}

int UIBTTextField::getCharCount() const {
    return characterCount(getString());
}

// Trims the input to the room that is left, passes it to the base class, then covers the result
// with the mask in password mode. Input that is a single newline skips the trimming.
void UIBTTextField::insertText(const char* text, size_t length) {
    if (!text || length == 0) return;
    std::string input(text, length);
    if (input != "\n" && _maxLengthEnabled) {
        const int count = getCharCount();
        if (count >= _maxLength) {
            // Nothing is added to a full field, but the mask is drawn again so that the label
            // keeps hiding the stored text.
            if (_passwordEnabled) showPasswordText(getString());
            return;
        }
        if (count + characterCount(input) > _maxLength) {
            // The count is below the maximum here, so the difference is positive before the cast.
            // With a maximum of 5 and 3 characters stored, "abcd" would make 7 and is cut to its
            // first 2, "ab".
            input = Helper::getSubStringOfUTF8String(input, 0, static_cast<size_t>(_maxLength - count));
        }
    }
    if (input.empty()) return;
    TextFieldTTF::insertText(input.data(), input.size());
    // The count is taken again after the insertion, and an empty field is left unmasked so that
    // its placeholder is not overwritten by an empty mask.
    if (_passwordEnabled && getCharCount() > 0) showPasswordText(getString());
}

void UIBTTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    // The mask is rebuilt from the shortened text. Once the last character is gone no mask is
    // drawn, and the label keeps what the base class put there.
    if (getCharCount() > 0 && _passwordEnabled) showPasswordText(getString());
}

void UIBTTextField::setString(const std::string& text) {
    TextFieldTTF::setString(text);
    // A hidden cursor stays hidden when text is set from code; a visible one is moved to the new
    // end of the text.
    if (_cursorLabel && _cursorLabel->isVisible()) updateCursor(getString());
}

void UIBTTextField::setPasswordStyleText(const std::string& styleText) {
    // A rejected style leaves the earlier mask in force. Length is tested in bytes, so a
    // multi-byte character fails here and the accepted mask is one byte long.
    if (styleText.size() != 1) return;
    const unsigned char c = static_cast<unsigned char>(styleText[0]);
    if (c < 33 || c > 126) return;
    _passwordStyleText = styleText;
}

std::string UIBTTextField::maskFor(const std::string& text) const {
    int count = characterCount(text);
    // With a maximum of 5, a text of 7 characters gives "*****". A negative maximum makes the loop
    // run zero times and gives an empty mask.
    if (_maxLengthEnabled && count > _maxLength) count = _maxLength;
    std::string mask;
    for (int i = 0; i < count; ++i) mask += _passwordStyleText;
    return mask;
}

void UIBTTextField::showPasswordText(const std::string& text) {
    // The label shows the mask while the stored text keeps the real characters.
    Label::setString(maskFor(text));
}

void UIBTTextField::createCursor() {
    if (_cursorLabel) return;
    Node* parent = getParent();
    // The cursor lives beside the field; without a parent there is nowhere to put it yet.
    if (!parent) return;
    _cursorLabel = Label::createWithSystemFont("|", getSystemFontName(), getSystemFontSize(), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    if (!_cursorLabel) return;
    // The cursor starts as a system-font label and takes over the field's font-file settings, so
    // that its height matches the text beside it.
    if (getFontKind() == LabelFontKind::TTF) _cursorLabel->setTTFConfig(getTTFConfig());
    // Anchored at its left edge and vertical middle, which is what the position computed in
    // updateCursor assumes.
    _cursorLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
    _cursorLabel->setTextColor(Color4B(0, 255, 0, 255));
    parent->addChild(_cursorLabel.get());
    // One blink lasts half a second: 0.25 to fade out and 0.25 to fade back in.
    _cursorLabel->runAction(
        RepeatForever::create(Sequence::create(FadeOut::create(0.25f), FadeIn::create(0.25f))));
    // Stays hidden until updateCursor has worked out a position and shows it.
    _cursorLabel->setVisible(false);
}

// Places the cursor behind the given text, building it on first use. Nothing happens while the
// cursor is disabled or while the field has no parent to hold it.
void UIBTTextField::updateCursor(const std::string& text) {
    if (!_cursorEnabled) return;
    createCursor();
    if (!_cursorLabel) return;
    // False in one case: a detach flag is waiting to be reported and no attach, insert or delete
    // flag is raised with it.
    const bool active = _attachWithIME || _insertText || _deleteBackward || !_detachWithIME;
    // The offset below is the width of a single line, so the cursor is hidden as soon as the text
    // takes two.
    if (!active || getStringNumLines() >= 2) {
        _cursorLabel->setVisible(false);
        return;
    }
    float width = 0.0f;
    if (!text.empty()) {
        // What is measured has to be what is shown: in password mode "iii" and "WWW" both put the
        // cursor after three mask characters.
        const std::string shown = _passwordEnabled ? maskFor(text) : text;
        // A throwaway label without a size limit gives the plain width of the text; it is not
        // added to any parent.
        Label* measure = Label::createWithSystemFont(shown, getSystemFontName(), getSystemFontSize(),
                                                     Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
        if (measure) {
            if (getFontKind() == LabelFontKind::TTF) measure->setTTFConfig(getTTFConfig());
            width = measure->getContentSize().width;
        }
    }
    const Vec2& p = getPosition();
    const Vec2& a = getAnchorPoint();
    const Size& d = getDimensions();
    const float cursorHeight = _cursorLabel->getContentSize().height;
    // Starts at the field's left edge and adds the text width, then hangs the cursor from the top
    // edge. With position (100, 50), anchor (0.5, 0.5), dimensions 80 by 40, text width 30 and
    // cursor height 20, it lands at x = 100 - 40 + 30 = 90 and y = 50 + 20 - 10 = 60.
    _cursorLabel->setPosition(p.x - a.x * d.width + width,
                              p.y + (1.0f - a.y) * d.height - cursorHeight / 2.0f);
    _cursorLabel->setVisible(true);
}

// ---- TextField ----

TextField::TextField() = default;

TextField::~TextField() = default;

TextField* TextField::create() {
    auto* widget = new (std::nothrow) TextField();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    auto* widget = new (std::nothrow) TextField();
    if (widget && widget->init()) {
        // The name goes before the size because it settles _fontType, which setFontSize reads to
        // choose how the size is applied.
        widget->setFontName(fontName);
        widget->setFontSize(fontSize);
        widget->_textFieldRenderer->setPlaceHolder(placeholder);
        widget->_textFieldRendererAdaptDirty = true;
        widget->fitContentSizeToRenderer(widget->_textFieldRenderer->getContentSize());
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Ref* TextField::createInstance() {
    return create();
}

bool TextField::init() {
    if (!Widget::init()) return false;
    // Touches attach and detach the keyboard in handleTouchBegan, so the widget has to receive
    // them from the start.
    setTouchEnabled(true);
    return true;
}

std::string TextField::getDescription() const {
    return "TextField";
}

void TextField::createRenderers() {
    _textFieldRenderer = UIBTTextField::create("input words here", "Thonburi", 20);
    addProtectedChild(_textFieldRenderer.get(), -1, -1);
}

void TextField::setFontName(const std::string& name) {
    // The helper is told whether a font file is in use now and answers whether one is in use
    // afterwards; that answer is kept for later size changes.
    _fontType = applyWidgetFont(_textFieldRenderer.get(), name, static_cast<float>(_fontSize), _fontType == 1,
                                "TextField")
                    ? 1
                    : 0;
    _fontName = name;
    _textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
}

void TextField::setFontSize(int size) {
    applyWidgetFontSize(_textFieldRenderer.get(), static_cast<float>(size), _fontType == 1);
    _fontSize = size;
    _textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
}

void TextField::setPlaceHolder(const std::string& value) {
    _textFieldRenderer->setPlaceHolder(value);
    _textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
}

const std::string& TextField::getPlaceHolder() const {
    return _textFieldRenderer->getPlaceHolder();
}

void TextField::setPlaceHolderColor(const Color3B& color) {
    _textFieldRenderer->setPlaceHolderColor(color);
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    _textFieldRenderer->setPlaceHolderColor(color);
}

const Color4B& TextField::getPlaceHolderColor() const {
    return _textFieldRenderer->getPlaceHolderColor();
}

void TextField::setTextColor(const Color4B& color) {
    _textFieldRenderer->setTextColor(color);
}

void TextField::setString(const std::string& text) {
    // The copy matters: setMaxLength and setPasswordStyleText pass the label's own stored string,
    // which is cleared further down in password mode.
    std::string shown = text;
    if (_textFieldRenderer->isMaxLengthEnabled()) {
        const int max = _textFieldRenderer->getMaxLength();
        if (characterCount(shown) + _textFieldRenderer->getCharCount() > max) {
            // Keeps the first characters up to the maximum: with 5, "abcdefg" becomes "abcde". A
            // negative maximum counts as 0, since the cast would turn it into a huge length.
            shown = Helper::getSubStringOfUTF8String(shown, 0, static_cast<size_t>(max < 0 ? 0 : max));
        }
    }
    if (_textFieldRenderer->isPasswordEnabled()) {
        _textFieldRenderer->showPasswordText(shown);
        // insertText appends and counts what is already stored against the limit, so the old text
        // has to be gone first.
        _textFieldRenderer->setString("");
        // Through the insertion, so the limits apply and an insert event follows.
        _textFieldRenderer->insertText(shown.data(), shown.size());
    } else {
        _textFieldRenderer->setString(shown);
    }
    _textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
}

const std::string& TextField::getString() const {
    return _textFieldRenderer->getString();
}

int TextField::getStringLength() const {
    return _textFieldRenderer->getStringLength();
}

void TextField::setMaxLengthEnabled(bool enable) {
    _textFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled() const {
    return _textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length) {
    _textFieldRenderer->setMaxLength(length);
    // Setting the text again cuts one that is longer than the new maximum at once, provided the
    // limit is enabled.
    setString(getString());
}

int TextField::getMaxLength() const {
    return _textFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enable) {
    // Switches the mode without redrawing; the label changes with the next setString, insertion or
    // deletion.
    _textFieldRenderer->setPasswordEnabled(enable);
}

bool TextField::isPasswordEnabled() const {
    return _textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const std::string& styleText) {
    _textFieldRenderer->setPasswordStyleText(styleText);
    // Kept as given, while the label takes over a style only if it passes its own check, so the
    // two strings can differ.
    _passwordStyleText = styleText;
    // Draws the current text again, so that in password mode a new mask character shows
    // immediately.
    setString(getString());
}

void TextField::setAttachWithIME(bool attach) {
    _textFieldRenderer->setAttachWithIME(attach);
}
bool TextField::getAttachWithIME() const {
    return _textFieldRenderer->getAttachWithIME();
}
void TextField::setDetachWithIME(bool detach) {
    _textFieldRenderer->setDetachWithIME(detach);
}
bool TextField::getDetachWithIME() const {
    return _textFieldRenderer->getDetachWithIME();
}
void TextField::setInsertText(bool insertText) {
    _textFieldRenderer->setInsertText(insertText);
}
bool TextField::getInsertText() const {
    return _textFieldRenderer->getInsertText();
}
void TextField::setDeleteBackward(bool deleteBackward) {
    _textFieldRenderer->setDeleteBackward(deleteBackward);
}
bool TextField::getDeleteBackward() const {
    return _textFieldRenderer->getDeleteBackward();
}

void TextField::attachWithIME() {
    _textFieldRenderer->attachWithIME();
}

void TextField::didNotSelectSelf() {
    _textFieldRenderer->detachWithIME();
}

void TextField::setCursorEnabled(bool enabled) {
    _textFieldRenderer->setCursorEnabled(enabled);
}

void TextField::setTextAreaSize(const Size& size) {
    // Sets the widget's size; the label receives it as its dimensions in adaptRenderers when
    // content adaption is not ignored.
    setContentSize(size);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    // Both alignments are set in one call, so the vertical one is read back to leave it unchanged.
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

Size TextField::getAutoRenderSize() {
    Size size = _textFieldRenderer->getContentSize();
    if (!_ignoreSize) {
        // Zero dimensions lift the layout limits for the time of the measurement. The widget's
        // size is put back afterwards, the same value adaptRenderers sets.
        _textFieldRenderer->setDimensions(0, 0);
        size = _textFieldRenderer->getContentSize();
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    return size;
}

bool TextField::hitTest(const Vec2& worldPoint) {
    if (!_useTouchArea) return Widget::hitTest(worldPoint);
    const Vec2 point = convertToNodeSpace(worldPoint);
    // The touch area is laid out around the anchor, edges included. A touch size of 100 by 40 with
    // anchor (0.5, 0.5) covers x from -50 to 50 and y from -20 to 20.
    const float left = -_touchSize.width * _anchorPoint.x;
    const float bottom = -_touchSize.height * _anchorPoint.y;
    return point.x >= left && point.x <= left + _touchSize.width && point.y >= bottom &&
           point.y <= bottom + _touchSize.height;
}

bool TextField::handleTouchBegan(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    const bool pass = Widget::handleTouchBegan(touch, event);
    // The base class may run callbacks that take this widget away; its members, _hit among them,
    // must not be read after that.
    if (guard.isGone()) return pass;
    if (_hit) {
        attachWithIME();
    } else {
        // A touch that misses the field ends its input, which is how tapping elsewhere closes the
        // keyboard.
        didNotSelectSelf();
    }
    return pass;
}

void TextField::onEnter() {
    LifecycleHold hold(this);
    Widget::onEnter();
    if (hold.isReleased()) return;
    // Events are fired from update alone, so without this the flags would be raised and no
    // listener would hear of them.
    scheduleUpdate();
}

bool TextField::fireEvent(EventType type) {
    // Copies: a callback may replace itself.
    const TextFieldCallback callback = _textFieldEventCallback;
    const EventCallback eventCallback = _eventCallback;
    return callOut([&] {
        // The typed listener runs first and the general one receives the same event as an int.
        if (callback) callback(this, type);
        if (eventCallback) eventCallback(this, static_cast<int>(type));
    });
}

// Turns the label's flags into events. A flag records that something happened, not how often, so
// several insertions between two frames give one INSERT_TEXT. Each flag is lowered after its
// event, and is therefore still raised while the listeners run.
void TextField::update(float) {
    // Each event may take the field away: what follows it is then left alone.
    if (getDetachWithIME()) {
        if (!fireEvent(EventType::DETACH_WITH_IME)) return;
        setDetachWithIME(false);
    }
    if (getAttachWithIME()) {
        if (!fireEvent(EventType::ATTACH_WITH_IME)) return;
        setAttachWithIME(false);
    }
    if (getInsertText()) {
        _textFieldRendererAdaptDirty = true;
        // The widget is fitted before the event so that a listener reading its size sees the one
        // for the new text.
        fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
        if (!fireEvent(EventType::INSERT_TEXT)) return;
        setInsertText(false);
    }
    if (getDeleteBackward()) {
        _textFieldRendererAdaptDirty = true;
        fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
        if (!fireEvent(EventType::DELETE_BACKWARD)) return;
        setDeleteBackward(false);
    }
}

Node* TextField::getVirtualRenderer() {
    return _textFieldRenderer.get();
}

Size TextField::getVirtualRendererSize() const {
    return _textFieldRenderer->getContentSize();
}

void TextField::handleSizeChanged() {
    Widget::handleSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_textFieldRendererAdaptDirty) return;
    _textFieldRendererAdaptDirty = false;
    // Unlike the other text widgets here, the label is not stretched: it lays its text out within
    // the widget's size.
    if (!_ignoreSize) _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* TextField::createCloneInstance() {
    return create();
}

// Replays the model's settings in an order that matters: the text before limit and password mode,
// and the event flags after the last setString.
void TextField::copyOwnProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (!field) return;
    UIBTTextField* other = field->_textFieldRenderer.get();
    setString(other->getString());
    _textFieldRenderer->setPlaceHolder(other->getPlaceHolder());
    _textFieldRendererAdaptDirty = true;
    fitContentSizeToRenderer(_textFieldRenderer->getContentSize());
    // Size before name here: setFontName applies the font with the stored _fontSize, which by then
    // is the model's.
    setFontSize(field->_fontSize);
    setFontName(field->_fontName);
    _textFieldRenderer->setMaxLengthEnabled(other->isMaxLengthEnabled());
    // Set on the label directly, so the text is cut once by the setString below, with both limit
    // values in place.
    _textFieldRenderer->setMaxLength(other->getMaxLength());
    setString(getString());
    _textFieldRenderer->setPasswordEnabled(other->isPasswordEnabled());
    // Also masks the text, as it ends in setString. A style never set on the model is empty; the
    // label turns it down and keeps its own mask character.
    setPasswordStyleText(field->_passwordStyleText);
    // Copied after the text, because setting text in password mode goes through the insertion and
    // can raise the insert flag. The clone ends with the model's pending events.
    setAttachWithIME(other->getAttachWithIME());
    setDetachWithIME(other->getDetachWithIME());
    setInsertText(other->getInsertText());
    setDeleteBackward(other->getDeleteBackward());
    _textFieldEventCallback = field->_textFieldEventCallback;
    _eventCallback = field->_eventCallback;
}

}  // namespace ui
}  // namespace bolt
