/*
 * Turns drags of a ball into a whole percentage and shows it as the ball's place and the filled
 * part of a bar. A touch point passes through percentAt to setPercent, and percentChangedEvent
 * then reports the result. Loading a bar or progress image, switching slicing or changing the size
 * marks renderers dirty; adaptRenderers refits them before the next draw and applies the stored
 * percentage again. Both directions of the conversion share _barLength, which the bar's fit sets,
 * so that fit has to come before the progress image's.
 */
#include "bolt/ui/widgets/Slider.h"

#include <cmath>
#include <new>

#include "bolt/director/events/Touch.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create sliders by class name.
const ObjectFactory::TypeInfo kSliderTypeInfo("Slider", &Slider::createInstance);

constexpr int kSliderRendererTag = -1;

}  // namespace

Slider::Slider() {
    setTouchEnabled(true);
}

Slider::~Slider() = default;

Slider* Slider::create() {
    auto* slider = new (std::nothrow) Slider();
    if (slider && slider->init()) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName) {
    auto* slider = new (std::nothrow) Slider();
    if (slider && slider->init()) {
        slider->loadBarTexture(barTextureName, TextureSource::LOCAL);
        slider->loadSlidBallTextureNormal(normalBallTextureName, TextureSource::LOCAL);
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

Ref* Slider::createInstance() {
    return create();
}

std::string Slider::getDescription() const {
    return "Slider";
}

void Slider::createRenderers() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge, the image grows rightwards from x 0 as the
    // percentage rises.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // The progress draws above the bar.
    addProtectedChild(_barRenderer.get(), -2, kSliderRendererTag);
    addProtectedChild(_progressBarRenderer.get(), -2, kSliderRendererTag);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    // The three looks hang under one node, so setPercent moves a single node whichever sprite is
    // visible.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer.get());
    _slidBallRenderer->addChild(_slidBallPressedRenderer.get());
    _slidBallRenderer->addChild(_slidBallDisabledRenderer.get());
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer.get(), -1, kSliderRendererTag);
}

// ---- images ----

void Slider::loadBarTexture(const std::string& fileName, TextureSource texType) {
    if (!takeWidgetImage(_barRenderer.get(), _textureFile, _barTexType, fileName, texType, RepeatedImage::RELOAD))
        return;
    refreshDisplayedColorAndOpacity();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    fitContentSizeToRenderer(_barRenderer->getContentSize());
    _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureSource texType) {
    if (!takeWidgetImage(_progressBarRenderer.get(), _progressBarTextureFile, _progressBarTexType, fileName,
                         texType, RepeatedImage::RELOAD)) {
        return;
    }
    refreshDisplayedColorAndOpacity();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // setPercent takes its crop width from this full size, so repeated crops do not shrink each
    // other.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureSource texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

// A ball image changes neither the slider's size nor the bar length, so unlike the bar loads this
// marks nothing dirty.
bool Slider::loadBall(Sprite* renderer, std::string& storedName, TextureSource& storedType,
                      const std::string& name, TextureSource texType) {
    if (!takeWidgetImage(renderer, storedName, storedType, name, texType, RepeatedImage::RELOAD))
        return false;
    refreshDisplayedColorAndOpacity();
    return true;
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureSource texType) {
    loadBall(_slidBallNormalRenderer.get(), _slidBallNormalTextureFile, _ballNTexType, normal, texType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureSource texType) {
    loadBall(_slidBallPressedRenderer.get(), _slidBallPressedTextureFile, _ballPTexType, pressed, texType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureSource texType) {
    loadBall(_slidBallDisabledRenderer.get(), _slidBallDisabledTextureFile, _ballDTexType, disabled, texType);
}

// ---- slicing ----

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    // Stored before the calls below: the override of ignoreContentAdaptWithSize refuses true while
    // this flag is set, so switching slicing off could not bring the old mode back otherwise.
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    if (enabled) {
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        // The call above has just overwritten _prevIgnoreSize with false. Putting the earlier mode
        // back lets a slider that ignored its custom size return to that when slicing ends.
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    // The restricted rect replaces the one given, so the result depends on the renderer's size at
    // this moment; load the image before setting insets.
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer =
        Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (_scale9Enabled) _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

// ---- percent ----

void Slider::setPercent(int percent) {
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    _percent = percent;
    const float fraction = static_cast<float>(percent) / 100.0f;
    // With a bar length of 300 and 40 percent the ball's node goes to x 120. Before the first fit
    // the length is 0 and the ball stays at the left end until adaptRenderers leads to this method
    // again.
    const float distance = _barLength * fraction;
    _slidBallRenderer->setPosition(distance, _contentSize.height * 0.5f);
    if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(distance, _contentSize.height));
        return;
    }
    Sprite* sprite = _progressBarRenderer->getSprite();
    // Without a sprite there is nothing to crop; the percentage is already stored and is applied
    // once an image is loaded and fitted.
    if (!sprite) return;
    Rect rect = sprite->getTextureRect();
    // Counted in the image's own width and not the bar's: an image 250 wide at 40 percent is cut
    // to 100. The rect's origin stays, so the left part remains visible.
    rect.size.width = _progressBarTextureSize.width * fraction;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

// The reverse of setPercent, with the fraction cut off: on a bar of 300, x 100 gives 33.3 and so
// 33, and setPercent then puts the ball at 99. The y coordinate plays no part.
int Slider::percentAt(const Vec2& nodePoint) const {
    // The share is clamped while it is still a float: a finger far off the bar, or a bar not yet
    // fitted (length 0), must not reach the integer conversion out of range.
    if (!(_barLength > 0.0f) || !std::isfinite(_barLength)) return nodePoint.x > 0.0f ? 100 : 0;
    const float share = nodePoint.x / _barLength * 100.0f;
    if (!(share > 0.0f)) return 0;  // also not a number
    if (share >= 100.0f) return 100;
    return static_cast<int>(share);
}

void Slider::percentChangedEvent() {
    // Copies: a callback may replace itself.
    const ccSliderCallback callback = _eventCallbackSlider;
    const EventCallback eventCallback = _eventCallback;
    callOut([&] {
        if (callback) callback(this, EventType::PERCENT_CHANGED);
        if (eventCallback) eventCallback(this, static_cast<int>(EventType::PERCENT_CHANGED));
    });
}

// ---- touch ----

bool Slider::hitTest(const Vec2& worldPoint) {
    // Testing in the sprite's own space takes its position and scale into account, so a ball
    // enlarged while pressed has a larger touch area. The normal sprite is measured even while
    // another look is shown.
    const Vec2 local = _slidBallNormalRenderer->convertToNodeSpace(worldPoint);
    const Size& size = _slidBallNormalRenderer->getContentSize();
    return Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
}

bool Slider::handleTouchBegan(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    const bool claimed = Widget::handleTouchBegan(touch, event);
    // The base handler may run callbacks that release the slider, so no member may be read before
    // this check.
    if (guard.isGone()) return claimed;
    if (_hit) {
        setPercent(percentAt(convertToNodeSpace(_touchBeganPosition)));
        // Reported last, since a listener may release the slider; the code after it reads only a
        // local.
        percentChangedEvent();
    }
    return claimed;
}

void Slider::handleTouchMoved(Touch* touch, Event* event) {
    // The base handler is not called: the drag goes on though the finger has left the ball.
    _touchMovePosition = touch->getLocation();
    setPercent(percentAt(convertToNodeSpace(_touchMovePosition)));
    percentChangedEvent();
}

// ---- press looks: the ball shows them ----

void Slider::showNormalState() {
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    // Undoes the gray program that showDisabledState may have set, as the next line undoes the
    // zoom of a press.
    _slidBallNormalRenderer->setGLProgramState(getNormalProgramState());
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScale.x, _sliderBallNormalTextureScale.y);
}

void Slider::showPressedState() {
    _slidBallNormalRenderer->setGLProgramState(getNormalProgramState());
    if (!_slidBallPressedTextureFile.empty()) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    } else {
        // Without a pressed image the ball grows instead: a resting scale of 1.0 and the default
        // zoom of 0.1 give 1.1. The zoom is added to the resting scale, not to the current one, so
        // repeated presses do not build up.
        _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScale.x + _zoomScale,
                                          _sliderBallNormalTextureScale.y + _zoomScale);
    }
}

void Slider::showDisabledState() {
    if (!_slidBallDisabledTextureFile.empty()) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    } else if (GLProgramState* gray = getGrayProgramState()) {
        _slidBallNormalRenderer->setGLProgramState(gray);
    }
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScale.x, _sliderBallNormalTextureScale.y);
    _slidBallPressedRenderer->setVisible(false);
}

// ---- size ----

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    // A sliced slider always takes its custom size.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* Slider::getVirtualRenderer() {
    return _barRenderer.get();
}

Size Slider::getVirtualRendererSize() const {
    return _barRenderer.get() ? _barRenderer->getContentSize() : Size::ZERO;
}

void Slider::handleSizeChanged() {
    Widget::handleSizeChanged();
    // Marking instead of fitting lets several size changes between two draws cost one fit.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    // The bar goes first because its fit sets _barLength, from which the progress fit's setPercent
    // works out its width.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize() {
    const Size& size = _contentSize;
    const Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    _barLength = size.width;
    if (_unifySize) {
        // Sized as a group: the bar takes the content size whether it is sliced or not.
        _barRenderer->setPreferredSize(size);
        _barRenderer->setPosition(centre);
    } else {
        const RendererFit fit{_barRenderer.get(), _barTextureSize, !_ignoreSize,
                              _scale9Enabled ? _barRenderer.get() : nullptr};
        if (!fitWidgetRenderer(fit, size, centre).placed) return;
    }
    // The ball's distance depends on the new length: at 50 percent a bar that grows from 200 to
    // 300 moves it from 100 to 150.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    const Size& size = _contentSize;
    const Vec2 start(0.0f, size.height * 0.5f);
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(size);
        _progressBarRenderer->setPosition(start);
    } else {
        // The progress image always takes the bar's size, which is the content size.
        const RendererFit fit{_progressBarRenderer.get(), _progressBarTextureSize, true,
                              _scale9Enabled ? _progressBarRenderer.get() : nullptr};
        if (!fitWidgetRenderer(fit, size, start).placed) return;
    }
    // The fit above works with the full bar size, so the percentage has to cut the image back
    // afterwards.
    setPercent(_percent);
}

// ---- cloning ----

Widget* Slider::createCloneInstance() {
    return create();
}

void Slider::copyOwnProperties(Widget* widget) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) return;
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    loadBarTexture(slider->_textureFile, slider->_barTexType);
    loadProgressBarTexture(slider->_progressBarTextureFile, slider->_progressBarTexType);
    loadSlidBallTextureNormal(slider->_slidBallNormalTextureFile, slider->_ballNTexType);
    loadSlidBallTexturePressed(slider->_slidBallPressedTextureFile, slider->_ballPTexType);
    loadSlidBallTextureDisabled(slider->_slidBallDisabledTextureFile, slider->_ballDTexType);
    // A fresh clone has no bar length yet, so the ball is placed at 0 for now; the dirty flags let
    // the first draw put it in its place.
    setPercent(slider->_percent);
    _eventCallbackSlider = slider->_eventCallbackSlider;
    _eventCallback = slider->_eventCallback;
}

}  // namespace ui
}  // namespace bolt
