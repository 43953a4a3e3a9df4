// The sprite's sprite-frame side: creation from frames and frame names, showing a frame, and the
// frame that describes what the sprite shows.

#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

namespace sprite_frames_detail {

SpriteFrame* cachedFrame(const std::string& name) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    return cache ? cache->getSpriteFrameByName(name) : nullptr;
}

// A frame a script or a file named for this sprite to show: a misspelt name is warned about. The
// init form stays quiet, since subclasses (an armature's skins) answer a missing frame their way.
SpriteFrame* namedFrame(const std::string& name) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    return cache ? cache->spriteFrameByNameOrWarn("Sprite", name) : nullptr;
}

}  // namespace sprite_frames_detail

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return nullptr;
    auto* sprite = new (std::nothrow) Sprite();
    if (sprite && sprite->initWithSpriteFrame(spriteFrame)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createWithSpriteFrame(sprite_frames_detail::namedFrame(spriteFrameName));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return false;
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrame(sprite_frames_detail::cachedFrame(spriteFrameName));
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = sprite_frames_detail::namedFrame(spriteFrameName);
    if (frame) setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    // The sprite keeps what the frame describes, not the frame.
    if (!spriteFrame) return;
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();

    Texture2D* texture = spriteFrame->getTexture();
    if (texture != _texture) setTexture(texture);

    _rectRotated = spriteFrame->isRotated();
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getOriginalSize());
}

SpriteFrame* Sprite::getSpriteFrame() const {
    const float scale = usableContentScaleFactor();
    const Rect rectInPixels(_rect.origin.x * scale, _rect.origin.y * scale, _rect.size.width * scale,
                            _rect.size.height * scale);
    return SpriteFrame::createWithTexture(_texture, rectInPixels, _rectRotated,
                                          _unflippedOffsetPositionFromCenter * scale,
                                          Size(_contentSize.width * scale, _contentSize.height * scale));
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    Texture2D* frameTexture = frame->getTexture();
    const unsigned frameName = frameTexture ? frameTexture->getName() : 0;
    const unsigned ownName = _texture ? _texture->getName() : 0;
    return frame->getRect().equalsWithin(_rect) && frameName == ownName &&
           frame->getOffset().equalsWithin(_unflippedOffsetPositionFromCenter);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = cache ? cache->getAnimation(animationName) : nullptr;
    if (!animation) return;
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Checked here: the vector would log an index past the end as its own fault.
    if (frameIndex < 0 || frameIndex >= frames.size()) return;
    AnimationFrame* frame = frames.at(frameIndex);
    if (frame) setSpriteFrame(frame->getSpriteFrame());
}

}  // namespace bolt
