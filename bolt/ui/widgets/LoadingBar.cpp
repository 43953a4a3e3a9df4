/*
 * Draws progress with one Scale9Sprite whose visible length follows _percent. The percentage
 * becomes either a cut texture rectangle or, when sliced, a preferred width taken from
 * _totalLength. barRendererScaleChangedWithSize sets _totalLength, so a fit has to come before the
 * sliced width or the right-hand position is worked out; loadTexture fits at once, while size
 * changes and slicing switches leave it to adaptRenderers through the dirty flag. Direction
 * affects only anchor, position and mirroring, so it can change without touching the percentage.
 */
#include "bolt/ui/widgets/LoadingBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create loading bars by class name.
const ObjectFactory::TypeInfo kLoadingBarTypeInfo("LoadingBar", &LoadingBar::createInstance);

}  // namespace

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureSource::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureSource texType, float percentage) {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar && bar->init()) {
        bar->autorelease();
        bar->loadTexture(textureName, texType);
        // Set after the load, whose fitting gives _totalLength, so the cut shows immediately. The
        // default argument makes such a bar start at 0, whereas the create without arguments keeps
        // the initial 100.
        bar->setPercent(percentage);
        return bar;
    }
    delete bar;
    return nullptr;
}

Ref* LoadingBar::createInstance() {
    return create();
}

std::string LoadingBar::getDescription() const {
    return "LoadingBar";
}

void LoadingBar::createRenderers() {
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer.get(), -1, -1);
    // The look of the initial LEFT direction, needed here because setDirection(LEFT) on a new bar
    // returns early.
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

// ---- image ----

void LoadingBar::applyDirectionLook() {
    // Null while sliced or without an image, in which case only the anchor changes. loadTexture
    // calls this method again, so a direction chosen before the image arrived still mirrors it.
    Sprite* sprite = _scale9Enabled ? nullptr : _barRenderer->getSprite();
    switch (_direction) {
        case FillDirection::LEFT:
            _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
            if (sprite) sprite->setFlippedX(false);
            break;
        case FillDirection::RIGHT:
            // Anchored at the right end and mirrored, so the kept part of the image is drawn there.
            _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
            if (sprite) sprite->setFlippedX(true);
            break;
        default:
            break;
    }
}

Vec2 LoadingBar::barPosition() const {
    switch (_direction) {
        case FillDirection::LEFT:
            return Vec2(0.0f, _contentSize.height * 0.5f);
        case FillDirection::RIGHT:
            // With the anchor at the right end, shrinking moves the left end. A sliced bar of
            // length 200 and height 20 sits at (200, 10); at 25 percent it is 50 wide and covers x
            // from 150 to 200.
            return Vec2(_totalLength, _contentSize.height * 0.5f);
        default:
            return _barRenderer->getPosition();
    }
}

void LoadingBar::placeBar() {
    _barRenderer->setPosition(barPosition());
}

void LoadingBar::loadTexture(const std::string& texture, TextureSource texType) {
    if (!takeWidgetImage(_barRenderer.get(), _textureFile, _renderBarTexType, texture, texType,
                         RepeatedImage::RELOAD))
        return;
    // Taken while the image is still uncut; refreshBarLength works out later cuts from this full
    // width.
    _barRendererTextureSize = _barRenderer->getContentSize();
    applyDirectionLook();
    _barRenderer->setCapInsets(_capInsets);
    refreshDisplayedColorAndOpacity();
    // Fitted now so that _totalLength is known to refreshBarLength below. The size call in between
    // may change the content size, so the dirty flag set at the end asks for another fit.
    barRendererScaleChangedWithSize();
    fitContentSizeToRenderer(_barRendererTextureSize);
    refreshBarLength();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(FillDirection direction) {
    if (_direction == direction) return;
    _direction = direction;
    applyDirectionLook();
    placeBar();
}

void LoadingBar::setPercent(float percent) {
    // Not a number would spread into the bar's geometry: the stored value stays.
    if (std::isnan(percent)) return;
    percent = std::max(std::min(percent, 100.0f), 0.0f);
    if (percent == _percent) return;
    _percent = percent;
    // No length to fill yet. The stored value is drawn when loadTexture fits the bar and calls
    // refreshBarLength.
    if (_totalLength <= 0.0f) return;
    refreshBarLength();
}

void LoadingBar::refreshBarLength() {
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        _barRenderer->setPreferredSize(Size(fraction * _totalLength, _contentSize.height));
        return;
    }
    Sprite* sprite = _barRenderer->getSprite();
    if (!sprite) return;
    Rect rect = sprite->getTextureRect();
    // Computed from the full width, not from the current rectangle, so cuts do not compound: a 200
    // wide image goes to 50 at 25 percent and back to 100 at 50 percent. The origin stays, which
    // keeps the image's left part.
    rect.size.width = _barRendererTextureSize.width * fraction;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

// ---- slicing ----

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    // Changed before the adaption calls below: ignoreContentAdaptWithSize refuses true while this
    // flag is set, so restoring that mode would fail if the flag were cleared later.
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    if (enabled) {
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        // Undoes the overwrite made by the call above, keeping the mode from before slicing for
        // the switch back.
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    // The percentage is the same, but it is now shown the other way, as a width instead of a cut
    // or the reverse.
    refreshBarLength();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsets);
}

// ---- size ----

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    // A sliced bar always takes its custom size.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* LoadingBar::getVirtualRenderer() {
    return _barRenderer.get();
}

void LoadingBar::handleSizeChanged() {
    Widget::handleSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (!_barRendererAdaptDirty) return;
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
}

void LoadingBar::barRendererScaleChangedWithSize() {
    const Size& size = _contentSize;
    if (_unifySize) {
        // Sized as a group: the bar spans the content width and keeps its own size and scale.
        _totalLength = size.width;
        placeBar();
        return;
    }
    // In a 300 wide widget with a 200 wide image, 100 percent means 300 with a custom size and 200
    // when the unsliced image sets the size.
    if (!_ignoreSize) {
        _totalLength = size.width;
    } else if (!_scale9Enabled) {
        _totalLength = _barRendererTextureSize.width;
    }
    const RendererFit fit{_barRenderer.get(), _barRendererTextureSize, !_ignoreSize,
                          _scale9Enabled ? _barRenderer.get() : nullptr};
    // barPosition is read only now because the RIGHT direction places the bar at the _totalLength
    // just set.
    fitWidgetRenderer(fit, size, barPosition());
    // Stretched and sliced, the bar shows only its filled part of the length.
    if (_scale9Enabled && !_ignoreSize) refreshBarLength();
}

// ---- cloning ----

Widget* LoadingBar::createCloneInstance() {
    return create();
}

void LoadingBar::copyOwnProperties(Widget* widget) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar) return;
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    // Comes before the insets, percentage and direction: the insets are clamped to this image, and
    // the other two use the bar length that the load establishes.
    loadTexture(bar->_textureFile, bar->_renderBarTexType);
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    setDirection(bar->_direction);
}

}  // namespace ui
}  // namespace bolt
