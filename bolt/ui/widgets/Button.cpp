/*
 * Shows one of three images with a title over them and gives feedback while pressed. A load
 * records the image's size, sets a loaded flag and marks the renderer dirty; adaptRenderers later
 * fits each dirty renderer and keeps the resulting scale. The press looks read both results: the
 * loaded flags choose between swapping images and shrinking the button, and the kept scales are
 * what a zoom starts from and returns to. Title changes feed into the same size logic, because the
 * title can decide the button's size.
 */
#include "bolt/ui/widgets/Button.h"

#include <algorithm>
#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/text/WidgetFont.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create buttons by class name.
const ObjectFactory::TypeInfo kButtonTypeInfo("Button", &Button::createInstance);

constexpr float kButtonZoomDuration = 0.05f;
constexpr int kButtonRendererTag = -1;
constexpr int kButtonImageZOrder = -2;
constexpr int kButtonTitleZOrder = -1;

}  // namespace

Button::Button() {
    setTouchEnabled(true);
    // Its natural size may be its title's, which is rasterised to be measured.
    setMeasuresRendererLazily(true);
}

Button::~Button() = default;

// Returns null if the allocation or init fails; a half-built button is deleted here. On success
// the button is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent.
Button* Button::create() {
    auto* button = new (std::nothrow) Button();
    if (button && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureSource texType) {
    auto* button = new (std::nothrow) Button();
    if (button && button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Ref* Button::createInstance() {
    return create();
}

std::string Button::getDescription() const {
    return "Button";
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureSource texType) {
    // The base goes first: the loads below work on the renderers, which createRenderers must have
    // made by then.
    if (!Widget::init()) return false;
    loadTextureNormal(normalImage, texType);
    loadTexturePressed(selectedImage, texType);
    loadTextureDisabled(disableImage, texType);
    return true;
}

void Button::createRenderers() {
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonPressedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    // Slicing starts off to match _scale9Enabled. setScale9Enabled returns early on an equal
    // value, so a renderer that started out differently would not be corrected by a call with
    // false.
    _buttonPressedRenderer->setScale9Enabled(false);
    _buttonNormalRenderer->setScale9Enabled(false);
    _buttonDisabledRenderer->setScale9Enabled(false);

    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));

    // The images always draw below the title.
    addProtectedChild(_buttonNormalRenderer.get(), kButtonImageZOrder, kButtonRendererTag);
    addProtectedChild(_buttonPressedRenderer.get(), kButtonImageZOrder, kButtonRendererTag);
    addProtectedChild(_buttonDisabledRenderer.get(), kButtonImageZOrder, kButtonRendererTag);
    addProtectedChild(_titleRenderer.get(), kButtonTitleZOrder, kButtonRendererTag);
}

// ---- images ----

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureSource texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureSource texType) {
    // Fitted to the image next, or to the custom size an owed title fit is still to set.
    settleBeforeRendererChange();
    // When no new image is taken, the recorded size, the loaded flag and the content size all stay
    // as they were.
    if (!takeWidgetImage(_buttonNormalRenderer.get(), _normalFileName, _normalTexType, normal, texType,
                         RepeatedImage::SKIP)) {
        return;
    }
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    // Marked loaded before the size is taken: the natural size is the title's until an image is,
    // and a titled button would otherwise take the title's size from its first image.
    _normalTextureLoaded = true;
    // Three cases: a button sized on its own is offered the image's size, an unsliced group-sized
    // one the larger of title and image, and a sliced group-sized one keeps its size, because
    // there the custom size rules.
    if (!_unifySize) {
        fitContentSizeToRenderer(_normalTextureSize);
    } else if (!_scale9Enabled) {
        fitContentSizeToRenderer(getUnifiedSize());
    }
    _normalTextureAdaptDirty = true;
}

// Unlike the normal image, this one never changes the button's size. Setting _pressedTextureLoaded
// has a wider effect: from then on a press swaps images instead of shrinking the whole button.
void Button::loadTexturePressed(const std::string& selected, TextureSource texType) {
    if (!takeWidgetImage(_buttonPressedRenderer.get(), _pressedFileName, _pressedTexType, selected, texType,
                         RepeatedImage::SKIP)) {
        return;
    }
    _pressedTextureSize = _buttonPressedRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    _pressedTextureLoaded = true;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureSource texType) {
    if (!takeWidgetImage(_buttonDisabledRenderer.get(), _disabledFileName, _disabledTexType, disabled, texType,
                         RepeatedImage::SKIP)) {
        return;
    }
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    _disabledTextureLoaded = true;
    _disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// Clamps against the image size known at the time of the call, so load the image first; a later
// load does not clamp the stored insets again. They are stored even while slicing is off, and
// setScale9Enabled sends them on when it is turned on.
void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled) _buttonPressedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

void Button::setScale9Enabled(bool enable) {
    if (_scale9Enabled == enable) return;
    // An owed group fit reads the flag as it was.
    settleContentSize();
    // Must change before the ignoreContentAdaptWithSize calls below, which refuse true for as long
    // as this flag is set; switching slicing off could not restore the old setting otherwise.
    _scale9Enabled = enable;
    _buttonNormalRenderer->setScale9Enabled(enable);
    _buttonPressedRenderer->setScale9Enabled(enable);
    _buttonDisabledRenderer->setScale9Enabled(enable);
    if (enable) {
        // ignoreContentAdaptWithSize(false) may overwrite _prevIgnoreSize with false, so the value
        // from before is put back by hand. A button with _ignoreSize true thus keeps true in
        // _prevIgnoreSize while sliced and gets it back when slicing ends.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Passing the stored insets through the setters clamps them to the present image sizes and, if
    // slicing is now on, hands them to the renderers.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // The current look runs again so that the new slices take its program.
    _brightStyle = LookState::NONE;
    setBright(_bright);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Takes each axis on its own, so the result may match neither part: a 120 x 20 title over an 80 x
// 40 image gives 120 x 40. A renderer that does not exist yet counts as zero.
Size Button::getUnifiedSize() const {
    Size title;
    if (_titleRenderer) title = _titleRenderer->getContentSize();
    Size image;
    if (_buttonNormalRenderer) image = _buttonNormalRenderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

// ---- size ----

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // A group-sized button does not store the requested value; the call only asks for a new size
    // fit.
    if (_unifySize) {
        refreshContentSize();
        return;
    }
    // A sliced button always takes its custom size.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

// With neither flag set nothing is requested, so a fixed size survives a change of title.
void Button::refreshContentSize() {
    if (_unifySize) {
        requestOwnContentSizeFit();
    } else if (_ignoreSize) {
        requestContentSizeFit();
    }
}

void Button::fitContentSizeNow() {
    // Sized as a group: the custom size when sliced, else the larger of title and image.
    ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getUnifiedSize());
    handleSizeChanged();
}

Label* Button::getTitleRenderer() const {
    // The title stands at the centre of the content size.
    settleContentSize();
    return _titleRenderer.get();
}

// The order of the tests is the priority. With an 80 x 40 image and a 120 x 20 title the answer is
// 80 x 40 once the image is loaded and 120 x 20 before that; only group sizing combines the two.
Size Button::getVirtualRendererSize() const {
    if (_unifySize) return getUnifiedSize();
    if (_normalTextureLoaded) return _normalTextureSize;
    if (_titleRenderer && !_titleRenderer->getString().empty()) return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

// Null while the button is bright but has no look yet (LookState::NONE), so callers must check the
// result.
Node* Button::getVirtualRenderer() {
    if (!_bright) return _buttonDisabledRenderer.get();
    switch (_brightStyle) {
        case LookState::NORMAL:
            return _buttonNormalRenderer.get();
        case LookState::PRESSED:
            return _buttonPressedRenderer.get();
        default:
            return nullptr;
    }
}

// The title moves at once, to (100, 30) for a 200 x 60 button, while the images are only marked
// and wait for adaptRenderers.
void Button::handleSizeChanged() {
    Widget::handleSizeChanged();
    if (_titleRenderer) _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::fitRenderer(Scale9Sprite* renderer, const Size& textureSize, Vec2* scaleInSize) {
    // Renderers sized as a group always fill the content size.
    const RendererFit fit{renderer, textureSize, !_ignoreSize || _unifySize,
                          _scale9Enabled ? renderer : nullptr};
    const FittedRenderer fitted =
        fitWidgetRenderer(fit, _contentSize, Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    if (scaleInSize) *scaleInSize = fitted.scale;
}

// Each flag is cleared only after its fit, and a clean renderer is skipped. The disabled image
// passes null because no press look reads its scale.
void Button::adaptRenderers() {
    if (_normalTextureAdaptDirty) {
        fitRenderer(_buttonNormalRenderer.get(), _normalTextureSize, &_normalTextureScaleInSize);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        fitRenderer(_buttonPressedRenderer.get(), _pressedTextureSize, &_pressedTextureScaleInSize);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        fitRenderer(_buttonDisabledRenderer.get(), _disabledTextureSize, nullptr);
        _disabledTextureAdaptDirty = false;
    }
}

// ---- press looks ----

void Button::zoomTo(Node* node, float scaleX, float scaleY) {
    // Without the stop, a quick press and release would leave two scale actions pulling the same
    // node to different targets.
    node->stopAllActions();
    node->runAction(ScaleTo::create(kButtonZoomDuration, scaleX, scaleY));
}

void Button::showNormalState() {
    _buttonNormalRenderer->setVisible(true);
    _buttonPressedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->setState(0);

    if (_pressedTextureLoaded) {
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonPressedRenderer->stopAllActions();
            // Goes back to the fitted scales rather than to 1, since an image stretched to the
            // content size rests at another scale.
            _buttonNormalRenderer->setScale(_normalTextureScaleInSize.x, _normalTextureScaleInSize.y);
            _buttonPressedRenderer->setScale(_pressedTextureScaleInSize.x, _pressedTextureScaleInSize.y);
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                zoomTo(_titleRenderer.get(), 1.0f, 1.0f);
            } else {
                _titleRenderer->setScaleX(1.0f);
                _titleRenderer->setScaleY(1.0f);
            }
        }
    } else {
        _buttonNormalRenderer->stopAllActions();
        // Ends the shrink begun by showPressedState before the scale is restored, or the action
        // would go on changing it. Other actions running on the button itself stop as well.
        stopAllActions();
        // The initial -1 fails this test, so a button that was never pressed keeps the scale its
        // owner gave it.
        if (_savedScale.x > 0.0f && _savedScale.y > 0.0f) setScale(_savedScale.x, _savedScale.y);
        _titleRenderer->stopAllActions();
    }
}

void Button::showPressedState() {
    _buttonNormalRenderer->setState(0);

    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonPressedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonPressedRenderer->stopAllActions();
            // The zoom is added, not multiplied: with _zoomScale 0.1 a fitted scale of 1 goes to
            // 1.1 and one of 2 to 2.1, so a strongly stretched image grows by a smaller share.
            const float zoomX = _pressedTextureScaleInSize.x + _zoomScale;
            const float zoomY = _pressedTextureScaleInSize.y + _zoomScale;
            zoomTo(_buttonPressedRenderer.get(), zoomX, zoomY);
            // The normal image is hidden at this point, so it takes the zoomed scale directly
            // instead of through an action.
            _buttonNormalRenderer->setScale(zoomX, zoomY);
            zoomTo(_titleRenderer.get(), 1.0f + _zoomScale, 1.0f + _zoomScale);
        }
    } else {
        // Without a pressed image the whole button shrinks, whatever the pressed-action flag.
        _buttonNormalRenderer->setVisible(true);
        _buttonPressedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        _buttonNormalRenderer->stopAllActions();
        // Saved before the zoom starts changing the scale, because showNormalState restores from
        // it. At the default factor 0.96 a button scaled to 2 shrinks to 1.92.
        _savedScale = Vec2(getScaleX(), getScaleY());
        zoomTo(this, _savedScale.x * _pressShrinkFactor, _savedScale.y * _pressShrinkFactor);
        _titleRenderer->stopAllActions();
    }
}

void Button::showDisabledState() {
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        // Stands in for a missing disabled image by switching the normal renderer to state 1; the
        // normal and pressed looks set it back to 0.
        _buttonNormalRenderer->setState(1);
    }
    _buttonPressedRenderer->setVisible(false);
    _buttonNormalRenderer->setScale(_normalTextureScaleInSize.x, _normalTextureScaleInSize.y);
    _buttonPressedRenderer->setScale(_pressedTextureScaleInSize.x, _pressedTextureScaleInSize.y);
}

// ---- title ----

void Button::setTitleText(const std::string& text) {
    if (text == getTitleText()) return;
    // This comes before the label changes and refreshContentSize after it, an order the font name
    // and font size setters share: first what is owed for the old title, then a request for the
    // new one.
    settleBeforeRendererChange(_unifySize);
    _titleRenderer->setString(text);
    refreshContentSize();
}

std::string Button::getTitleText() const {
    return _titleRenderer->getString();
}

void Button::setTitleColor(const Color3B& color) {
    // Alpha is fixed at 255, so getTitleColor can drop it without losing anything set here.
    _titleRenderer->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

Color3B Button::getTitleColor() const {
    const Color4B& color = _titleRenderer->getTextColor();
    return Color3B(color.r, color.g, color.b);
}

void Button::setTitleFontSize(float size) {
    settleBeforeRendererChange(_unifySize);
    applyWidgetFontSize(_titleRenderer.get(), size, _titleFontKind == 1);
    refreshContentSize();
    // Kept as a whole number even when a system font was just given a fraction such as 12.5. The
    // stored value is what getTitleFontSize reports and what a later setTitleFontName applies.
    _titleFontSize = clampToInteger<int32_t>(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    settleBeforeRendererChange(_unifySize);
    // _titleFontKind still describes the old font during this call, which needs it to know whether
    // a font file is being replaced; it is updated only afterwards.
    const bool fontFile = applyWidgetFont(_titleRenderer.get(), fontName, static_cast<float>(_titleFontSize),
                                          _titleFontKind == 1, "Button");
    _titleFontKind = fontFile ? 1 : 0;
    _titleFontName = fontName;
    refreshContentSize();
}

// ---- cloning ----

Widget* Button::createCloneInstance() {
    return create();
}

// The order matters. Slicing comes before the insets, which reach the renderers only while it is
// on; images come before insets, which are clamped to the image sizes; and the font name comes
// before the font size, which is applied according to the kind of font the name set. A model that
// is not a Button changes nothing.
void Button::copyOwnProperties(Widget* widget) {
    auto* button = dynamic_cast<Button*>(widget);
    if (!button) return;
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_pressedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    setTitleText(button->getTitleText());
    setTitleFontName(button->_titleFontName);
    setTitleFontSize(static_cast<float>(button->_titleFontSize));
    setTitleColor(button->getTitleColor());
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

}  // namespace ui
}  // namespace bolt
