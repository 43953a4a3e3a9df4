#include "bolt/ui/widgets/WidgetImage.h"

#include "bolt/director/Director.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

namespace bolt {
namespace ui {

// Named, not anonymous: the library is built as one unity source.
namespace widget_image_detail {

// The renderers would not say whether a file could be loaded, and a plain sprite would even drop
// the image it had for one that cannot: the name is looked up first. A file found is cached, so
// the renderer's own load finds it again at no cost.
Texture2D* imageFile(const std::string& name) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache ? cache->addImage(name) : nullptr;
}

// The widget was given the frame's name to show: a name the cache does not hold is warned about,
// led by the renderer that would have shown it.
SpriteFrame* namedFrame(const char* renderer, const std::string& name) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    return cache ? cache->spriteFrameByNameOrWarn(renderer, name) : nullptr;
}

template <typename Renderer>
bool take(Renderer* renderer, std::string& heldName, Widget::TextureSource& heldSource,
          const std::string& name, Widget::TextureSource source, RepeatedImage repeated) {
    if (name.empty()) return false;
    if (repeated == RepeatedImage::SKIP && name == heldName && source == heldSource) return false;
    heldName = name;
    heldSource = source;
    loadWidgetImage(renderer, name, source);
    return true;
}

}  // namespace widget_image_detail

namespace wid = widget_image_detail;

bool loadWidgetImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureSource source) {
    if (!renderer || name.empty()) return false;
    switch (source) {
        case Widget::TextureSource::LOCAL:
            return wid::imageFile(name) && renderer->initWithFile(name);
        case Widget::TextureSource::SPRITE_FRAME:
            if (SpriteFrame* frame = wid::namedFrame("Scale9Sprite", name))
                return renderer->initWithSpriteFrame(frame);
            return false;
    }
    return false;
}

bool loadWidgetImage(Sprite* renderer, const std::string& name, Widget::TextureSource source) {
    if (!renderer || name.empty()) return false;
    switch (source) {
        case Widget::TextureSource::LOCAL:
            if (!wid::imageFile(name)) return false;
            renderer->setTexture(name);
            return true;
        case Widget::TextureSource::SPRITE_FRAME:
            if (SpriteFrame* frame = wid::namedFrame("Sprite", name)) {
                renderer->setSpriteFrame(frame);
                return true;
            }
            return false;
    }
    return false;
}

bool takeWidgetImage(Scale9Sprite* renderer, std::string& heldName, Widget::TextureSource& heldSource,
                     const std::string& name, Widget::TextureSource source, RepeatedImage repeated) {
    return wid::take(renderer, heldName, heldSource, name, source, repeated);
}

bool takeWidgetImage(Sprite* renderer, std::string& heldName, Widget::TextureSource& heldSource,
                     const std::string& name, Widget::TextureSource source, RepeatedImage repeated) {
    return wid::take(renderer, heldName, heldSource, name, source, repeated);
}

FittedRenderer fitWidgetRenderer(const RendererFit& fit, const Size& contentSize, const Vec2& position) {
    FittedRenderer fitted;
    Node* renderer = fit.renderer;
    if (!renderer) {
        fitted.placed = false;
        return fitted;
    }
    if (fit.sliced) {
        if (fit.stretch) {
            fit.sliced->setPreferredSize(contentSize);
            renderer->setScale(1.0f);
        } else {
            fitted.scale = Vec2(renderer->getScaleX(), renderer->getScaleY());
        }
    } else if (!fit.stretch) {
        renderer->setScale(1.0f);
    } else if (fit.naturalSize.width <= 0.0f || fit.naturalSize.height <= 0.0f) {
        renderer->setScale(1.0f);
        fitted.placed = false;
        return fitted;
    } else {
        fitted.scale =
            Vec2(contentSize.width / fit.naturalSize.width, contentSize.height / fit.naturalSize.height);
        renderer->setScaleX(fitted.scale.x);
        renderer->setScaleY(fitted.scale.y);
    }
    renderer->setPosition(position);
    return fitted;
}

}  // namespace ui
}  // namespace bolt
