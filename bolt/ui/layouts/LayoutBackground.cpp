// The layout's background: a solid colour or a gradient (Z -2) under an image that may be
// nine-sliced (Z -1), all protected children sized to the layout.

#include "bolt/scene/layers/LayerColor.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/WidgetImage.h"

namespace bolt {
namespace ui {
namespace {

constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundColorZ = -2;
// The image, solid and gradient renderers all carry this tag, so a lookup by tag cannot tell them
// apart; removal goes through the member pointers instead.
constexpr int kRendererTag = -1;

}  // namespace

// Makes a renderer without a picture, centred on the layout, with nine-slicing off whatever the
// stored flag says; each caller then applies the flag. When creation fails the member is null, so
// callers test it before going on.
void Layout::addBackGroundImage() {
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage) return;
    _backGroundImage->setScale9Enabled(false);
    addProtectedChild(_backGroundImage.get(), kBackGroundImageZ, kRendererTag);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureSource source) {
    if (fileName.empty()) return;
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) return;
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    takeWidgetImage(_backGroundImage.get(), _backGroundImageFileName, _bgImageTexType, fileName, source,
                    RepeatedImage::RELOAD);
    // The image's own size, before a nine-slice stretch makes it the layout's.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    // Reapplied on each load, because the setters can only store the values while there is no
    // renderer.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

// Forgets the picture, its name and its size. The nine-slice flag, colour and opacity stay and are
// applied to the next image that is set.
void Layout::removeBackGroundImage() {
    if (!_backGroundImage) return;
    // Detached first, since the call needs the pointer that the next statement drops.
    removeProtectedChild(_backGroundImage.get(), true);
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) return;
    // Stored before a renderer is made, so the choice outlives a failed creation and
    // setBackGroundImage can apply it later.
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) return;
        // With an empty stored name this returns at once, and the new renderer stays without a
        // picture.
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setScale9Enabled(enabled);
    // Switched on over an image already shown: stretch it to the layout now, not at the next
    // size change.
    if (enabled) _backGroundImage->setPreferredSize(_contentSize);
    // Insets given while nine-slicing was off were only stored; going through the setter hands
    // them to the renderer now. When switching off, this call has no effect.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) _backGroundImage->setOpacity(opacity);
}

// Swaps the fill by removing the old type's renderer and building the new one from the stored
// size, colours and opacity. Asking for the current type again keeps the existing renderer.
void Layout::setBackGroundColorType(BackgroundFill type) {
    if (_colorType == type) return;
    auto removeRenderer = [this](Node* renderer) {
        if (renderer) removeProtectedChild(renderer, true);
    };
    // Both flags read the old type, so they must be worked out before _colorType is overwritten.
    // From SOLID to GRADIENT, dropSolid is true and dropGradient false, so just the colour layer
    // goes; from NONE both are true, and the helper skips null renderers.
    const bool dropSolid = _colorType == BackgroundFill::NONE || _colorType == BackgroundFill::SOLID;
    const bool dropGradient = _colorType == BackgroundFill::NONE || _colorType == BackgroundFill::GRADIENT;
    if (dropSolid) {
        removeRenderer(_colorRender.get());
        _colorRender = nullptr;
    }
    if (dropGradient) {
        removeRenderer(_gradientRender.get());
        _gradientRender = nullptr;
    }
    _colorType = type;
    switch (type) {
        case BackgroundFill::SOLID:
            _colorRender = LayerColor::create();
            if (!_colorRender) return;
            // Values set while another type was active take effect here, before the layer joins
            // the layout.
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_cOpacity);
            _colorRender->setColor(_cColor);
            addProtectedChild(_colorRender.get(), kBackGroundColorZ, kRendererTag);
            break;
        case BackgroundFill::GRADIENT:
            _gradientRender = LayerGradient::create();
            if (!_gradientRender) return;
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_cOpacity);
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender.get(), kBackGroundColorZ, kRendererTag);
            break;
        // NONE builds nothing; the stored colours wait for the next type.
        default:
            break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    _cColor = color;
    if (_colorRender) _colorRender->setColor(color);
}

// Changes the gradient pair and leaves the solid colour alone, so switching between the two types
// loses neither.
void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

// One opacity serves both fills. Set to 128 under NONE it is just stored, and a SOLID layer chosen
// later starts at 128.
void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    switch (_colorType) {
        case BackgroundFill::SOLID:
            if (_colorRender) _colorRender->setOpacity(opacity);
            break;
        case BackgroundFill::GRADIENT:
            if (_gradientRender) _gradientRender->setOpacity(opacity);
            break;
        default:
            break;
    }
}

// Kept even without a gradient; setBackGroundColorType passes it to the next one it builds.
void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) _gradientRender->setVector(vector);
}

}  // namespace ui
}  // namespace bolt
