/*
 * Builds picture frames from either a texture or a file name, and keeps their geometry in points
 * and in pixels at once. The short init forms take points, turn them into pixels and hand over to
 * the long forms, which store the source and then the geometry. A frame made from a file name
 * loads nothing while it is built; the texture cache is asked when the texture is wanted. The
 * content scale factor is read at each conversion, so a stored pair reflects the factor in force
 * when it was set.
 */
#include "bolt/scene/sprites/SpriteFrame.h"

#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

namespace sprite_frame_detail {

// Origin and size scale alike, without rounding: with factor 2, a rectangle at (10, 20) of 30 x 40
// points becomes (20, 40) of 60 x 80 pixels.
Rect rectToPixels(const Rect& rect, float factor) {
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                rect.size.height * factor);
}

// Divides by the factor, so the factor must not be zero.
Rect rectToPoints(const Rect& rect, float factor) {
    return Rect(rect.origin.x / factor, rect.origin.y / factor, rect.size.width / factor,
                rect.size.height / factor);
}

}  // namespace sprite_frame_detail

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    // The result can be ignored because this init has no failing path; a file that cannot be
    // loaded shows up only in getTexture.
    frame->initWithImageFile(filename, rect);
    // The autorelease pool takes over the creating reference, so a caller that keeps the frame
    // must retain it.
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    frame->initWithImageFile(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    frame->initWithTexture(texture, rect);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const Rect pixels = sprite_frame_detail::rectToPixels(rect, usableContentScaleFactor());
    // The long form expects pixels and derives the points again by dividing. The untrimmed size is
    // taken from the converted rectangle, so it too is in pixels.
    return initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithImageFile(const std::string& filename, const Rect& rect) {
    const Rect pixels = sprite_frame_detail::rectToPixels(rect, usableContentScaleFactor());
    return initWithImageFile(filename, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    setTexture(texture);
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithImageFile(const std::string& filename, const Rect& rect, bool rotated,
                                    const Vec2& offset, const Size& originalSize) {
    // A stored texture takes precedence over the file name in getTexture, so it has to go for the
    // name to count.
    setTexture(nullptr);
    _textureFilename = filename;
    setGeometryInPixels(rect, rotated, offset, originalSize);
    return true;
}

void SpriteFrame::setGeometryInPixels(const Rect& rect, bool rotated, const Vec2& offset,
                                      const Size& originalSize) {
    const float factor = usableContentScaleFactor();
    _rectInPixels = rect;
    _rect = sprite_frame_detail::rectToPoints(rect, factor);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / factor, offset.y / factor);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / factor, originalSize.height / factor);
    _rotated = rotated;
}

SpriteFrame::~SpriteFrame() {
    // Balances the retain in setTexture. A texture fetched through the cache is never stored here,
    // so it is not released.
    if (_texture) _texture->release();
}

// Offset and original size stay as they are; a caller that changes the picture's dimensions sets
// those separately.
void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = sprite_frame_detail::rectToPixels(rect, usableContentScaleFactor());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = sprite_frame_detail::rectToPoints(rectInPixels, usableContentScaleFactor());
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    const float factor = usableContentScaleFactor();
    _offsetInPixels = Vec2(offset.x * factor, offset.y * factor);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    const float factor = usableContentScaleFactor();
    _offset = Vec2(offsetInPixels.x / factor, offsetInPixels.y / factor);
}

Texture2D* SpriteFrame::getTexture() const {
    if (_texture) return _texture;
    if (_textureFilename.empty()) return nullptr;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(_textureFilename) : nullptr;
}

// Leaves the file name alone, so passing null to a frame that has one sends getTexture back to the
// cache.
void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // Retained before the old one is released, so the new texture survives even if the old one
    // held the last other reference to it.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy) return nullptr;
    copy->initWithImageFile(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                            _originalSizeInPixels);
    // Must follow initWithImageFile, which clears the stored texture. The copy takes its own
    // reference, so either frame can be destroyed first.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

}  // namespace bolt
