/*
 * Draws a toggle from five sprites (normal, pressed and disabled backgrounds, normal and disabled
 * crosses) and flips its selection at the end of a touch. Loading an image or changing the size
 * only marks sprites dirty; adaptRenderers fits them later and keeps the background's scale, which
 * the press looks use for both background and cross. The stored file names also steer the looks:
 * where a pressed or disabled name is empty, the look falls back to a zoom or to the gray program.
 */
#include "bolt/ui/widgets/CheckBox.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create check boxes by class name.
const ObjectFactory::TypeInfo kCheckBoxTypeInfo("CheckBox", &CheckBox::createInstance);

constexpr int kCheckBoxRendererTag = -1;
constexpr int kCheckBoxRendererZOrder = -1;

}  // namespace

CheckBox::CheckBox() {
    setTouchEnabled(true);
}

CheckBox::~CheckBox() = default;

// Returns null if allocation or init fails. A successful box is autoreleased, so the caller must
// retain it or give it a parent to keep it.
CheckBox* CheckBox::create() {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureSource texType) {
    auto* box = new (std::nothrow) CheckBox();
    if (box &&
        box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

// Leaves the pressed and disabled names empty, so such a box zooms when pressed and uses the gray
// program when disabled.
CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureSource texType) {
    return create(backGround, "", cross, "", "", texType);
}

Ref* CheckBox::createInstance() {
    return create();
}

std::string CheckBox::getDescription() const {
    return "CheckBox";
}

bool CheckBox::init() {
    if (!Widget::init()) return false;
    // Whatever value the field starts with, a box leaves init unselected and with its cross
    // hidden.
    if (_isSelected) {
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
    }
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected,
                    const std::string& cross, const std::string& backGroundDisabled,
                    const std::string& frontCrossDisabled, TextureSource texType) {
    // The qualified call runs this class's own init even if a subclass overrides it. It must
    // succeed before the images are loaded into the sprites.
    if (!CheckBox::init()) return false;
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

// All five sprites share one z-order, so the order of the adds below decides what covers what.
// Each cross is added after the backgrounds it is shown on; adding a background later would hide
// the mark.
void CheckBox::createRenderers() {
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    // Later ones draw above earlier ones.
    addProtectedChild(_backGroundBoxRenderer.get(), kCheckBoxRendererZOrder, kCheckBoxRendererTag);
    addProtectedChild(_backGroundSelectedBoxRenderer.get(), kCheckBoxRendererZOrder, kCheckBoxRendererTag);
    addProtectedChild(_frontCrossRenderer.get(), kCheckBoxRendererZOrder, kCheckBoxRendererTag);
    addProtectedChild(_backGroundBoxDisabledRenderer.get(), kCheckBoxRendererZOrder, kCheckBoxRendererTag);
    addProtectedChild(_frontCrossDisabledRenderer.get(), kCheckBoxRendererZOrder, kCheckBoxRendererTag);
}

// ---- images ----

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureSource texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// Common part of the five loaders. The stored name and source are the caller's own fields, passed
// by reference. On false the caller returns at once and leaves its dirty flag as it was, so an
// image that was not taken causes no refit.
bool CheckBox::loadInto(Sprite* renderer, std::string& storedName, TextureSource& storedType,
                        const std::string& name, TextureSource texType) {
    if (!takeWidgetImage(renderer, storedName, storedType, name, texType, RepeatedImage::SKIP)) return false;
    refreshDisplayedColorAndOpacity();
    return true;
}

void CheckBox::loadTextureBackGround(const std::string& backGround, TextureSource texType) {
    if (!loadInto(_backGroundBoxRenderer.get(), _backGroundFileName, _backGroundTexType, backGround, texType))
        return;
    // The normal background alone gives the box its natural size; the other four loaders never
    // touch the content size.
    fitContentSizeToRenderer(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

// The name stored here is also a switch: once it is not empty, showPressedState swaps backgrounds
// instead of zooming.
void CheckBox::loadTextureBackGroundSelected(const std::string& backGroundSelected, TextureSource texType) {
    if (!loadInto(_backGroundSelectedBoxRenderer.get(), _backGroundSelectedFileName, _backGroundSelectedTexType,
                  backGroundSelected, texType)) {
        return;
    }
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCross(const std::string& cross, TextureSource texType) {
    if (!loadInto(_frontCrossRenderer.get(), _frontCrossFileName, _frontCrossTexType, cross, texType)) return;
    _frontCrossRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& backGroundDisabled, TextureSource texType) {
    if (!loadInto(_backGroundBoxDisabledRenderer.get(), _backGroundDisabledFileName, _backGroundDisabledTexType,
                  backGroundDisabled, texType)) {
        return;
    }
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureSource texType) {
    if (!loadInto(_frontCrossDisabledRenderer.get(), _frontCrossDisabledFileName, _frontCrossDisabledTexType,
                  frontCrossDisabled, texType)) {
        return;
    }
    _frontCrossDisabledRendererAdaptDirty = true;
}

// ---- selection ----

void CheckBox::setSelected(bool selected) {
    if (selected == _isSelected) return;
    _isSelected = selected;
    _frontCrossRenderer->setVisible(selected);
}

void CheckBox::notifyTouchEnded() {
    CallbackGuard guard(this);
    // The click callback runs first and sees the selection from before the touch. The flag is read
    // only afterwards, so if that callback calls setSelected(true) on an unselected box, the code
    // below flips it back to false and reports UNSELECTED.
    Widget::notifyTouchEnded();
    // A click callback that took the box away leaves it as it was.
    if (guard.isGone()) return;
    if (_isSelected) {
        // Flag and cross change before the event goes out, so the callback finds the new state in
        // place. Nothing follows sendEvent, since a callback may take the box away.
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
        sendEvent(EventType::UNSELECTED);
    } else {
        _isSelected = true;
        _frontCrossRenderer->setVisible(true);
        sendEvent(EventType::SELECTED);
    }
}

void CheckBox::sendEvent(EventType type) {
    // Copies: a callback may replace itself.
    const ccCheckBoxCallback callback = _checkBoxEventCallback;
    const EventCallback eventCallback = _eventCallback;
    // Both callbacks get the event, the typed one first and then the general one with the type as
    // an int. The lambda holds the two local copies by reference, so callOut has to run it before
    // this method returns.
    callOut([&] {
        if (callback) callback(this, type);
        if (eventCallback) eventCallback(this, static_cast<int>(type));
    });
}

// ---- press looks ----

void CheckBox::showNormalState() {
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    // Undoes what the other looks may have left behind: the gray program of the disabled look and
    // the zoomed scale of the pressed one.
    _backGroundBoxRenderer->setGLProgramState(getNormalProgramState());
    _frontCrossRenderer->setGLProgramState(getNormalProgramState());
    _backGroundBoxRenderer->setScale(_backgroundTextureScale.x, _backgroundTextureScale.y);
    _frontCrossRenderer->setScale(_backgroundTextureScale.x, _backgroundTextureScale.y);
    // Needed after the disabled look, which hides this cross even on a selected box. There is no
    // opposite case, because the code that clears the selection hides the cross itself.
    if (_isSelected) _frontCrossRenderer->setVisible(true);
}

void CheckBox::showPressedState() {
    _backGroundBoxRenderer->setGLProgramState(getNormalProgramState());
    _frontCrossRenderer->setGLProgramState(getNormalProgramState());
    if (!_backGroundSelectedFileName.empty()) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
    } else {
        // Computed from the remembered scale and not from the sprite's current one, so repeated
        // presses do not add up: with a fitted scale of 2 and a zoom of 0.1 each press gives 2.1.
        // The scale is set at once, without an action.
        const float zoomX = _backgroundTextureScale.x + _zoomScale;
        const float zoomY = _backgroundTextureScale.y + _zoomScale;
        _backGroundBoxRenderer->setScale(zoomX, zoomY);
        _frontCrossRenderer->setScale(zoomX, zoomY);
    }
}

void CheckBox::showDisabledState() {
    // The disabled background is used only if both disabled images are present. With just one of
    // them the normal background stays in use and is drawn with the gray program.
    if (!_backGroundDisabledFileName.empty() && !_frontCrossDisabledFileName.empty()) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    } else {
        // Without a gray program the sprites keep the one they have.
        if (GLProgramState* gray = getGrayProgramState()) {
            _backGroundBoxRenderer->setGLProgramState(gray);
            _frontCrossRenderer->setGLProgramState(gray);
        }
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    _frontCrossRenderer->setVisible(false);
    _backGroundBoxRenderer->setScale(_backgroundTextureScale.x, _backgroundTextureScale.y);
    _frontCrossRenderer->setScale(_backgroundTextureScale.x, _backgroundTextureScale.y);
    if (_isSelected) _frontCrossDisabledRenderer->setVisible(true);
}

// ---- size ----

Node* CheckBox::getVirtualRenderer() {
    return _backGroundBoxRenderer.get();
}

Size CheckBox::getVirtualRendererSize() const {
    // Answers zero while the background sprite has not been created yet.
    return _backGroundBoxRenderer.get() ? _backGroundBoxRenderer->getContentSize() : Size::ZERO;
}

// A new size affects every sprite, so all five are marked; a sprite left out here would keep the
// fit of the old size.
void CheckBox::handleSizeChanged() {
    Widget::handleSizeChanged();
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

void CheckBox::fitRenderer(Sprite* renderer, bool isBackground) {
    // Each image is fitted to its own size; only the background's scale is remembered.
    const RendererFit fit{renderer, renderer->getContentSize(), !_ignoreSize, nullptr};
    const FittedRenderer fitted =
        fitWidgetRenderer(fit, _contentSize, Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    // This scale is the resting value for the looks, which apply it to the cross as well, so that
    // background and cross zoom and return together.
    if (isBackground) _backgroundTextureScale = fitted.scale;
}

void CheckBox::adaptRenderers() {
    struct Entry {
        Sprite* renderer;
        bool* dirty;
    };
    // Pairs each sprite with the address of its flag, so clearing through the pointer clears the
    // member itself. A further sprite needs an entry here as well as a line in handleSizeChanged.
    const Entry entries[] = {
        {_backGroundBoxRenderer.get(), &_backGroundBoxRendererAdaptDirty},
        {_backGroundSelectedBoxRenderer.get(), &_backGroundSelectedBoxRendererAdaptDirty},
        {_frontCrossRenderer.get(), &_frontCrossRendererAdaptDirty},
        {_backGroundBoxDisabledRenderer.get(), &_backGroundBoxDisabledRendererAdaptDirty},
        {_frontCrossDisabledRenderer.get(), &_frontCrossDisabledRendererAdaptDirty},
    };
    for (const Entry& entry : entries) {
        if (!*entry.dirty) continue;
        // The comparison is true for the normal background only, so no other sprite's fit can
        // overwrite the remembered scale.
        fitRenderer(entry.renderer, entry.renderer == _backGroundBoxRenderer.get());
        *entry.dirty = false;
    }
}

// ---- cloning ----

Widget* CheckBox::createCloneInstance() {
    return create();
}

// Copies nothing from a widget that is not a CheckBox. The selection goes through setSelected, so
// the cross follows the flag and no event is sent.
void CheckBox::copyOwnProperties(Widget* widget) {
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box) return;
    loadTextureBackGround(box->_backGroundFileName, box->_backGroundTexType);
    loadTextureBackGroundSelected(box->_backGroundSelectedFileName, box->_backGroundSelectedTexType);
    loadTextureFrontCross(box->_frontCrossFileName, box->_frontCrossTexType);
    loadTextureBackGroundDisabled(box->_backGroundDisabledFileName, box->_backGroundDisabledTexType);
    loadTextureFrontCrossDisabled(box->_frontCrossDisabledFileName, box->_frontCrossDisabledTexType);
    setSelected(box->_isSelected);
    // The clone calls the same functions as its model, but passes itself as the sender.
    _checkBoxEventCallback = box->_checkBoxEventCallback;
    _eventCallback = box->_eventCallback;
    _zoomScale = box->_zoomScale;
    // Gives the looks a usable scale at once; the clone's own value replaces it when
    // adaptRenderers next fits the background.
    _backgroundTextureScale = box->_backgroundTextureScale;
}

}  // namespace ui
}  // namespace bolt
