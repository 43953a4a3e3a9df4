/*
 * Keeps a text-entry widget in step with the platform text field behind it. Most setters pass
 * their values on to that field when there is one, and the node operations update the widget
 * first, because the field's screen place is worked out from the widget's transform. A finished
 * tap opens the keyboard; the keyboard's show and hide notices then slide the view or go to an
 * installed callback. Initialisation must create the field before it sets size and position. The
 * box owns its script handler id until that is replaced, unregistered or the box is destroyed.
 */
#include "bolt/ui/platform/EditBox.h"

#include <new>

#include "bolt/director/ime/IMERouter.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {

namespace {
// How far below the box the keyboard may reach before the box counts as covered.
constexpr float kKeyboardMargin = 4.0f;
}  // namespace

EditBox::EditBox() = default;

EditBox::~EditBox() {
    // The native field goes first, so that nothing it reports reaches a handler being released.
    _editBoxImpl.reset();
    unregisterScriptEditBoxHandler();
}

// Returns an autoreleased box, so the caller has to retain it or add it to a parent to keep it, or
// null when allocation or initialisation fails. A null normal sprite is accepted and gives a box
// without a background.
EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite*, Scale9Sprite*) {
    auto* box = new (std::nothrow) EditBox();
    if (box && box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureSource texType) {
    auto* box = new (std::nothrow) EditBox();
    if (box && box->initWithSizeAndBackgroundSprite(size, normalImage, texType)) {
        box->autorelease();
        return box;
    }
    // Reached when the background did not load as well as when allocation failed; deleting a null
    // pointer does nothing.
    delete box;
    return nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                              TextureSource texType) {
    // A box without its background would have nothing to show and fit: refuse it, whether the
    // image was to come from a file or from a sprite frame.
    Scale9Sprite* background = Scale9Sprite::create();
    if (!background || !loadWidgetImage(background, normalImage, texType)) return false;
    return initWithSizeAndBackgroundSprite(size, background);
}

// Fails only when Widget::init does: a missing platform field or a null sprite still gives true,
// which is why the methods below test both pointers before use.
bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite) {
    if (!Widget::init()) return false;
    // Must precede setContentSize and setPosition below: both overrides forward to the field and
    // would skip it while the pointer is still null.
    _editBoxImpl.reset(createPlatformEditBox(this));
    if (_editBoxImpl) {
        _editBoxImpl->initWithSize(size);
        _editBoxImpl->setInputMode(static_cast<int>(InputMode::ANY));
    }
    _backgroundSprite = normalSprite;
    setContentSize(size);
    setPosition(Vec2(0.0f, 0.0f));
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        _backgroundSprite->setContentSize(size);
        addProtectedChild(_backgroundSprite.get());
    }
    setTouchEnabled(true);
    // The handler acts on the widget that was touched, not on this box: a clone or a widget given
    // this box's properties takes the handler with it and may outlive the box.
    addTouchEventListener([](Ref* sender, TouchEventType type) {
        if (auto* box = dynamic_cast<EditBox*>(sender)) box->touchDownAction(sender, type);
    });
    return true;
}

// ---- settings ----

void EditBox::setText(const char* text) {
    if (!text) return;
    if (_editBoxImpl) _editBoxImpl->setText(text);
}

// The pointer comes from the implementation's own storage, so copy the text before calling again.
// Callers get an empty string, not null, when there is no field or it has no text to give.
const char* EditBox::getText() const {
    if (_editBoxImpl) {
        const char* text = _editBoxImpl->getText();
        if (text) return text;
    }
    return "";
}

// A null name is stored as empty and not forwarded, so the field keeps its present font. The size
// is remembered all the same, and a later setFontName sends the new name with it.
void EditBox::setFont(const char* fontName, int fontSize) {
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    if (fontName && _editBoxImpl) _editBoxImpl->setFont(fontName, fontSize);
}

// Name and size may arrive in either order, but the field takes them as a pair: nothing is sent
// until the size has left its initial -1. setFontSize makes the matching check for an empty name.
void EditBox::setFontName(const char* fontName) {
    _fontName = fontName ? fontName : "";
    if (_fontSize != -1 && _editBoxImpl) _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    if (!_fontName.empty() && _editBoxImpl) _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontColor(const Color3B& color) {
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color) {
    if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (fontName && _editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

// Waits for a size just as setFontName does; the placeholder's name and size are stored apart from
// those of the text.
void EditBox::setPlaceholderFontName(const char* fontName) {
    _placeholderFontName = fontName ? fontName : "";
    if (_placeholderFontSize != -1 && _editBoxImpl) {
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
    }
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    if (!_placeholderFontName.empty() && _editBoxImpl) {
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
    }
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

// The copy kept here is what getPlaceHolder returns, so that getter works without a platform
// field.
void EditBox::setPlaceHolder(const char* text) {
    if (!text) return;
    _placeHolder = text;
    if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

// The enum crosses to the implementation as a plain int, so its values must stay matched to the
// cases of the switch there. The input flag and return type travel the same way.
void EditBox::setInputMode(InputMode inputMode) {
    if (_editBoxImpl) _editBoxImpl->setInputMode(static_cast<int>(inputMode));
}

void EditBox::setInputFlag(InputFlag inputFlag) {
    if (_editBoxImpl) _editBoxImpl->setInputFlag(static_cast<int>(inputFlag));
}

void EditBox::setReturnType(ReturnType returnType) {
    if (_editBoxImpl) _editBoxImpl->setReturnType(static_cast<int>(returnType));
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::autoOpenKeyboard() {
    if (_editBoxImpl) _editBoxImpl->openKeyboard();
}

// Acts when the touch ends, so pressing alone does not open the keyboard.
void EditBox::touchDownAction(Ref*, TouchEventType controlEvent) {
    if (controlEvent == TouchEventType::ENDED && _editBoxImpl) _editBoxImpl->openKeyboard();
}

// ---- script handler ----

void EditBox::registerScriptEditBoxHandler(int handler) {
    // One handler at a time: the old id is released before the new one overwrites it, or nothing
    // would be left to release it by.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

// Zero stands for no handler, which makes a repeated call harmless. The id is cleared even when
// there is no engine to release it to.
void EditBox::unregisterScriptEditBoxHandler() {
    if (_scriptEditBoxHandler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
        engine->releaseScriptHandler(_scriptEditBoxHandler);
    }
    _scriptEditBoxHandler = 0;
}

// ---- node operations ----

void EditBox::setPosition(const Vec2& position) {
    Widget::setPosition(position);
    if (_editBoxImpl) _editBoxImpl->setPosition(position);
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_editBoxImpl) _editBoxImpl->setContentSize(size);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Widget::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl) _editBoxImpl->visit();
}

void EditBox::onEnter() {
    LifecycleHold hold(this);
    Widget::onEnter();
    // If the box was let go during Widget::onEnter, it must not be given a native field on screen
    // or a timer.
    if (hold.isReleased()) return;
    if (_editBoxImpl) _editBoxImpl->onEnter();
    // Moving a parent shifts the box on screen without calling any setter of the box, so the
    // native field is placed afresh every tenth of a second.
    scheduleWithInterval(static_cast<SEL_SCHEDULE>(&EditBox::refreshNativePosition), 0.1f);
}

// Closing the keyboard ends an edit in progress and so can run the script handler; the hold is
// taken first so that it spans both calls.
void EditBox::onExit() {
    LifecycleHold hold(this);
    Widget::onExit();
    if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

std::string EditBox::getDescription() const {
    return "EditBox";
}

void EditBox::refreshNativePosition(float elapsed) {
    if (_editBoxImpl) _editBoxImpl->refreshNativePosition(elapsed);
}

// Works only after a size change. The background fills the box and sits at its middle: a box of
// 200 by 40 puts it at (100, 20).
void EditBox::adaptRenderers() {
    if (!_contentSizeDirty || !_backgroundSprite) return;
    _backgroundSprite->setContentSize(_contentSize);
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

// ---- keyboard ----

void EditBox::keyboardWillShow(IMEKeyboardInfo& info) {
    Rect rect = applyAffineTransformToRect(Rect(0, 0, _contentSize.width, _contentSize.height),
                                           getNodeToWorldAffineTransform());
    rect.origin.y -= kKeyboardMargin;
    if (_keyboardAdjustCallback) {
        // The call goes through a copy because the callback may install another one, which would
        // destroy the stored function while it runs. This branch is taken whether or not the
        // keyboard covers the box.
        const KeyboardAdjustCallback callback = _keyboardAdjustCallback;
        callOut([&] { callback(info.duration, info.end.getMaxY()); });
        return;
    }
    if (!rect.intersectsRect(info.end)) return;
    // The slide lifts the box's lowered bottom edge to the keyboard's top. With the box's bottom
    // at 120 the margin makes it 116, and a keyboard top of 300 gives 184.
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

// Reverses the slide by sending the stored height negated, so 184 goes back as -184. An installed
// callback hears a keyboard top of 0 instead.
void EditBox::keyboardWillHide(IMEKeyboardInfo& info) {
    if (_keyboardAdjustCallback) {
        const KeyboardAdjustCallback callback = _keyboardAdjustCallback;
        callOut([&] { callback(info.duration, 0.0f); });
        return;
    }
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

}  // namespace ui
}  // namespace bolt
