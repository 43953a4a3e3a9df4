/*
 * Builds a sprite's quad on demand from stored state: texture edges, colour, rectangle and offset.
 * The creators and initialisers funnel into the three-argument initWithTexture, which sets the
 * texture before the rectangle because the edges are fractions of the texture's size. After that,
 * setTextureRect derives the edges and the offset, and updateColor derives the colour. A
 * self-rendering sprite writes the result into the renderer's quad in draw. A batched one patches
 * colour straight into its atlas slot and marks itself dirty for a new rectangle.
 */
#include "bolt/scene/sprites/Sprite.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scene/sprites/SpriteFrame.h"

namespace bolt {

namespace sprite_detail {

// Success hands the sprite to the autorelease pool, so a caller that wants to keep it must retain
// it or give it a parent. A failed allocation arrives here as null, on which delete does nothing.
Sprite* finishCreate(Sprite* sprite, bool initialised) {
    if (sprite && initialised) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// Null when there is no director; callers treat that like a file that failed to load.
TextureCache* textureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

// The shared stand-in for "no texture": made once and kept by the texture cache.
Texture2D* whiteTexture() {
    TextureCache* cache = textureCache();
    if (!cache) return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY)) return texture;
    // Two by two pixels of four one-byte channels make 16 bytes, and 0xFF in each gives opaque
    // white.
    unsigned char pixels[16];
    std::memset(pixels, 0xFF, sizeof(pixels));
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false)) {
        texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
    }
    // Our reference to the image goes whether or not the texture was made. The returned texture is
    // borrowed from the cache, so setTexture retains it.
    image->release();
    return texture;
}

}  // namespace sprite_detail

// ---- creation ----

Sprite::Sprite()
    : _dirty(false),
      _recursiveDirty(false),
      _shouldBeHidden(false),
      _rectRotated(false),
      _opacityModifyRGB(false),
      _flippedX(false),
      _flippedY(false),
      _insideBounds(true),
      _transformToBatchIsIdentity(true),
      _transformToBatchInRecord(false),
      _texCoordsRotated(false) {}

// Gives back the reference setTexture took. The batch node is held weakly, so nothing is released
// for it.
Sprite::~Sprite() {
    if (_texture) _texture->release();
    _texture = nullptr;
}

Sprite* Sprite::create() {
    auto* sprite = new (std::nothrow) Sprite();
    return sprite_detail::finishCreate(sprite, sprite && sprite->init());
}

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new (std::nothrow) Sprite();
    return sprite_detail::finishCreate(sprite, sprite && sprite->initWithFile(filename));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* sprite = new (std::nothrow) Sprite();
    return sprite_detail::finishCreate(sprite, sprite && sprite->initWithFile(filename, rect));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* sprite = new (std::nothrow) Sprite();
    return sprite_detail::finishCreate(sprite, sprite && sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* sprite = new (std::nothrow) Sprite();
    return sprite_detail::finishCreate(sprite, sprite && sprite->initWithTexture(texture, rect, rotated));
}

// ---- initialisers ----

bool Sprite::init() {
    // Gives the white texture with a zero rectangle: the sprite covers no area until it gets a
    // rectangle.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect = Rect::ZERO;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithFile(const std::string& filename) {
    TextureCache* cache = sprite_detail::textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // Fails before the node is initialised, so create returns null. The setTexture that takes a
    // file name falls back to the white texture instead.
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = sprite_detail::textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = Node::init();
    if (result) {
        // Cleared first because setTexture below ignores its argument while a batch node is set.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);

        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        // The flips must be reset before setTextureRect, which reads them for both the edges and
        // the offset.
        _flippedX = _flippedY = false;

        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        _texLeft = _texRight = _texTop = _texBottom = 0.0f;
        _texCoordsRotated = false;
        _quadColor = Color4B(255, 255, 255, 255);

        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

        // The texture comes before the rectangle: setTextureRect divides by the texture's pixel
        // size to get the edges.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // A sprite that joins a batch later must compute its quad on the first draw.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

// ---- texture ----

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = sprite_detail::textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    Rect rect = Rect::ZERO;
    if (texture) rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    // Replaced before the comparison, so giving null twice in a row counts as no change.
    if (!texture) texture = sprite_detail::whiteTexture();
    if (_batchNode || _texture == texture) return;
    // The new texture is retained before the old one is released, in case the old one was all that
    // kept it alive.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    // Only blending follows the new texture. The rectangle and edges stay as they were, so a
    // texture of another size needs a setTextureRect call as well.
    refreshBlendFunc();
}

// Replaces whatever setBlendFunc was given, so a custom blend function has to be set after the
// texture.
void Sprite::refreshBlendFunc() {
    if (_texture && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- rectangle ----

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // The rotation flag, content size and rectangle are stored first: applyTextureRectToQuad reads
    // the flag, and the offset below reads the other two.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    applyTextureRectToQuad(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;
    // Centres the trimmed rectangle in the untrimmed size, then shifts it. With an untrimmed size
    // of 100x50, a rectangle of 60x30 and a centre offset of (5, 0), the result is (25, 10);
    // flipped in X it is (15, 10).
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // The batch node's next draw recomputes the quad in batch space.
    if (_batchNode) setDirty(true);
}

// The quad covers only the trimmed rectangle: an offset of (25, 10) and a 60x30 rectangle give
// corners (25, 10) and (85, 40), leaving the trimmed margin undrawn.
void Sprite::fillLocalVertices(ColorTexQuad& quad) const {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    quad.bl.vertices = Vec3(x1, y1, 0.0f);
    quad.br.vertices = Vec3(x2, y1, 0.0f);
    quad.tl.vertices = Vec3(x1, y2, 0.0f);
    quad.tr.vertices = Vec3(x2, y2, 0.0f);
}

// The top edge is the smaller texture coordinate unless flipped, so the bottom corners take
// _texBottom. In the rotated layout, going right across the sprite moves from _texTop to
// _texBottom instead.
void Sprite::fillQuadLooks(ColorTexQuad& quad) const {
    if (_texCoordsRotated) {
        quad.bl.texCoords = Tex2F(_texLeft, _texTop);
        quad.br.texCoords = Tex2F(_texLeft, _texBottom);
        quad.tl.texCoords = Tex2F(_texRight, _texTop);
        quad.tr.texCoords = Tex2F(_texRight, _texBottom);
    } else {
        quad.bl.texCoords = Tex2F(_texLeft, _texBottom);
        quad.br.texCoords = Tex2F(_texRight, _texBottom);
        quad.tl.texCoords = Tex2F(_texLeft, _texTop);
        quad.tr.texCoords = Tex2F(_texRight, _texTop);
    }
    quad.bl.colors = _quadColor;
    quad.br.colors = _quadColor;
    quad.tl.colors = _quadColor;
    quad.tr.colors = _quadColor;
}

ColorTexQuad Sprite::getQuad() const {
    // Zeroed because a batched sprite without a slot gets no vertices from either branch below.
    ColorTexQuad quad{};
    if (!_batchNode) {
        fillLocalVertices(quad);
    } else if (TextureAtlas* atlas = slotAtlas()) {
        quad = atlas->getQuads()[_atlasIndex];
    }
    // Overwrites the looks copied from the slot, which can lag behind the sprite's state until the
    // next updateTransform.
    fillQuadLooks(quad);
    return quad;
}

void Sprite::applyTextureRectToQuad(const Rect& rectInPoints) {
    // Points become pixels here. At scale 2, the rectangle (10, 20, 30, 40) becomes (20, 40, 60,
    // 80); in an unrotated 256x256 texture its edges are left 20/256, right 80/256, top 40/256 and
    // bottom 120/256.
    const float scale = usableContentScaleFactor();
    const Rect rect(rectInPoints.origin.x * scale, rectInPoints.origin.y * scale,
                    rectInPoints.size.width * scale, rectInPoints.size.height * scale);

    Texture2D* texture = drawnTexture();
    // Without a texture there is no size to divide by, so the previous edges stay.
    if (!texture) return;
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    float left, right, top, bottom;
    if (_rectRotated) {
        // Stored turned a quarter: the shown width runs down the texture.
        left = rect.origin.x / atlasWidth;
        // Width and height trade places: the pixel rectangle (20, 40, 60, 80) in a 256x256 texture
        // ends at right 100/256 and bottom 100/256. For the same reason a flip in X swaps top and
        // bottom.
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
    }
    _texLeft = left;
    _texRight = right;
    _texTop = top;
    _texBottom = bottom;
    // Saved together with the edges so that fillQuadLooks pairs them with the layout they were
    // computed for, even if _rectRotated has changed since.
    _texCoordsRotated = _rectRotated;
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    // Runs the whole rectangle step again because a flip mirrors the trim offset as well as the
    // edges. The stored centre offset stays unflipped, so flipping back restores the old
    // placement.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// ---- colour ----

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // Scales the colour by opacity and drops the fraction: (200, 100, 255) at opacity 51 has
        // factor 0.2 and becomes (40, 20, 51), with alpha still 51.
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    _quadColor = color;

    if (!_batchNode) return;
    // With no slot to write to, the new colour waits in _quadColor and the sprite is marked for
    // its next update.
    if (_atlasIndex == INDEX_NOT_INITIALIZED) {
        setDirty(true);
    } else if (TextureAtlas* atlas = slotAtlas()) {
        // The slot's vertices and texture coordinates stay as updateTransform last wrote them.
        ColorTexQuad quad = atlas->getQuads()[_atlasIndex];
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
        atlas->setQuadAt(quad, _atlasIndex);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    // The stored colour has the old setting baked in, so it must be computed again.
    updateColor();
}

// ---- drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_texture) return;
    // Culling only needs a new answer when the sprite moved.
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->isInsideView(transform, _contentSize);
    // When the transform is unchanged, this is the answer from an earlier frame.
    if (!_insideBounds) return;
    ColorTexQuad* quad = renderer->queueFrameQuad(_globalZOrder, _texture->getName(), getGLProgramState(),
                                                  _blendFunc, keepModelView(transform), flags);
    if (!quad) return;
    // The vertices and the looks are both written straight into the renderer's quad; together they
    // fill all four corners.
    fillLocalVertices(*quad);
    fillQuadLooks(*quad);
}

// While batched, the ID is that of the atlas's texture; 0 means there is none.
std::string Sprite::getDescription() const {
    Texture2D* texture = drawnTexture();
    const int textureId = texture ? static_cast<int>(texture->getName()) : 0;
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<Sprite | Tag = %d, TextureID = %d>", _tag, textureId);
    return buffer;
}

}  // namespace bolt
