/*
 * Shows one image through a single Scale9Sprite child, plain or sliced. loadTexture measures the
 * image, offers that size to the widget and marks the renderer dirty; size changes and slicing
 * switches mark it too, and adaptRenderers later does one fit for however many changes came
 * before. Slicing and content adaption are coupled: switching slicing on forces the custom size,
 * and _prevIgnoreSize holds the adaption mode to go back to when slicing is switched off.
 */
#include "bolt/ui/widgets/ImageView.h"

#include <new>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create image views by class name.
const ObjectFactory::TypeInfo kImageViewTypeInfo("ImageView", &ImageView::createInstance);

}  // namespace

ImageView::ImageView() : _imageTextureSize(_contentSize) {}

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, TextureSource texType) {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init(imageFileName, texType)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ImageView::createInstance() {
    return create();
}

std::string ImageView::getDescription() const {
    return "ImageView";
}

bool ImageView::init() {
    if (!Widget::init()) return false;
    _imageTexType = TextureSource::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureSource texType) {
    if (!Widget::init()) return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::createRenderers() {
    _imageRenderer = Scale9Sprite::create();
    // Matches the initial _scale9Enabled: setScale9Enabled returns early when the flag is
    // unchanged, so a mismatch here would persist.
    _imageRenderer->setScale9Enabled(false);
    addProtectedChild(_imageRenderer.get(), -1, -1);
}

void ImageView::loadTexture(const std::string& fileName, TextureSource texType) {
    if (!takeWidgetImage(_imageRenderer.get(), _textureFile, _imageTexType, fileName, texType, RepeatedImage::SKIP))
        return;
    // Stored before the size is offered to the widget, since getVirtualRendererSize and the cap
    // inset clamp read this value.
    _imageTextureSize = _imageRenderer->getContentSize();
    refreshDisplayedColorAndOpacity();
    fitContentSizeToRenderer(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    if (_scale9Enabled) return;
    if (Sprite* sprite = _imageRenderer->getSprite()) sprite->setTextureRect(rect);
}

void ImageView::setCapInsets(const Rect& capInsets) {
    // The clamped rectangle replaces the requested one, so set insets after loading the image they
    // belong to; a later, larger image does not widen them again.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled) _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(enabled);
    if (enabled) {
        // ignoreContentAdaptWithSize(false) also writes false to _prevIgnoreSize, so the earlier
        // mode is saved and put back. If it was true, switching slicing off passes true again.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    // A sliced image always takes its custom size.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    // A false accepted while slicing is on also becomes the mode restored afterwards; a refused
    // true is not remembered.
    _prevIgnoreSize = ignore;
}

Node* ImageView::getVirtualRenderer() {
    return _imageRenderer.get();
}

void ImageView::handleSizeChanged() {
    Widget::handleSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty) return;
    _imageRendererAdaptDirty = false;
    const RendererFit fit{_imageRenderer.get(), _imageTextureSize, !_ignoreSize,
                          _scale9Enabled ? _imageRenderer.get() : nullptr};
    // Centred: a 200 by 80 widget puts the renderer at (100, 40).
    fitWidgetRenderer(fit, _contentSize, Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

Widget* ImageView::createCloneInstance() {
    return create();
}

void ImageView::copyOwnProperties(Widget* widget) {
    auto* view = dynamic_cast<ImageView*>(widget);
    if (!view) return;
    _prevIgnoreSize = view->_prevIgnoreSize;
    setScale9Enabled(view->_scale9Enabled);
    // Loaded before the insets are copied, because setCapInsets clamps them to the size this load
    // measures.
    loadTexture(view->_textureFile, view->_imageTexType);
    setCapInsets(view->_capInsets);
}

}  // namespace ui
}  // namespace bolt
