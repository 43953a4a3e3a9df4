/*
 * Builds a nine-slice node from a file, sheet frame or batch texture and changes its image,
 * insets, look and flipping later. Initialisers funnel into the longest init, which hands a
 * non-null sprite to the longest updateWithSprite. That method drops the old slices, stores the
 * geometry, has buildSlices cut new ones and resets the content size to the original size. Inset
 * setters and re-enabling slicing run it again with the stored geometry. Placement waits: a new
 * content size marks the positions dirty and the next visit lays the slices out.
 */
#include "bolt/ui/sprites/Scale9Sprite.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/sprites/GrayProgram.h"

namespace bolt {
namespace ui {

namespace {

// Callers pass the node together with `node && node->init...()`, so a failed allocation arrives as
// null with false and the delete below does nothing. A node whose initialiser fails is deleted
// here.
template <typename T>
T* finishCreate(T* node, bool initialised) {
    if (node && initialised) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

}  // namespace

// ---- creation ----

Scale9Sprite::Scale9Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite() {
    dropSlices();
    if (_scale9Image) _scale9Image->release();
    _scale9Image = nullptr;
}

Scale9Sprite* Scale9Sprite::create() {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->init());
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithFile(file, rect, capInsets));
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithFile(file, rect));
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithFile(capInsets, file));
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithFile(file));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithSpriteFrame(spriteFrame, capInsets));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithSpriteFrame(spriteFrame));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName,
                                                      const Rect& capInsets) {
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(node, node && node->initWithSpriteFrameName(spriteFrameName, capInsets));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    auto* node = new (std::nothrow) Scale9Sprite();
    Scale9Sprite* made = finishCreate(node, node && node->initWithSpriteFrameName(spriteFrameName));
    if (!made) printLog("Could not allocate Scale9Sprite()");
    return made;
}

// Starts from the stored geometry, so a trimmed or rotated frame is cut the same way in the copy.
// The copy begins at the original size, not at this node's current content size; without an image
// it is an empty node.
Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
    // The copy gets a sprite of its own on the same frame: one sprite placed and visited by two
    // nodes would be drawn where the last of them put it.
    Sprite* image = nullptr;
    if (_scale9Image) {
        if (SpriteFrame* frame = _scale9Image->getSpriteFrame()) image = Sprite::createWithSpriteFrame(frame);
    }
    auto* node = new (std::nothrow) Scale9Sprite();
    return finishCreate(
        node, node && node->init(image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets));
}

// ---- initialisers ----

bool Scale9Sprite::init() {
    return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO);
}

// The frame supplies the trimming data: its rect in the texture, the rotation flag, the offset and
// the untrimmed size. buildSlices needs all four, as the insets are measured on the untrimmed
// image.
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    if (!sprite) return false;
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame =
        SpriteFrameCache::getInstance()->spriteFrameByNameOrWarn("Scale9Sprite", spriteFrameName);
    if (!frame) return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                        const Size& originalSize, const Rect& capInsets) {
    if (sprite) updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    if (!batchNode) return false;
    Sprite* sprite = Sprite::createWithTexture(batchNode->getTexture());
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initFromBatchNode(batchNode, rect, false, capInsets);
}

// ---- image ----

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    // Stays in force until the next updateWithSprite, which picks a function from the texture
    // again. The whole image gets it too, so switching slicing off keeps the blending.
    _blendFunc = blendFunc;
    forEachSlice([&](Sprite* sprite) { sprite->setBlendFunc(blendFunc); });
    if (_scale9Image) _scale9Image->setBlendFunc(blendFunc);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    releaseSlices();

    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (sprite) {
        Texture2D* texture = sprite->getTexture();
        if (texture && texture->hasPremultipliedAlpha()) blend = BlendFunc::ALPHA_PREMULTIPLIED;
        SpriteFrame* frame = sprite->getSpriteFrame();
        if (!frame) return false;
        // The first sprite is retained and kept; later ones only pass their frame on, so the
        // pointer from getSprite() survives image changes. Re-slicing passes _scale9Image itself
        // and has nothing to copy.
        if (!_scale9Image) {
            _scale9Image = sprite;
            _scale9Image->retain();
        } else if (sprite != _scale9Image) {
            _scale9Image->setSpriteFrame(frame);
        }
    }
    if (!_scale9Image || !_scale9Image->getSpriteFrame()) return false;

    // rect and originalSize may refer to this node's own fields, as when setCapInsets passes the
    // stored geometry, so defaults are worked out in local copies. For a 90 x 60 texture, a zero
    // rect becomes (0, 0, 90, 60) and a zero original size then 90 x 60.
    Rect actualRect = rect;
    if (actualRect.equalsWithin(Rect::ZERO)) {
        Texture2D* texture = _scale9Image->getTexture();
        actualRect = Rect(Vec2::ZERO, texture ? texture->getContentSize() : Size::ZERO);
    }
    Size size = originalSize;
    if (size.equalsWithin(Size::ZERO)) size = actualRect.size;

    // _capInsets keeps what the caller gave, even zero, while buildSlices may replace
    // _capInsetsInternal with thirds. A later rebuild from _capInsets thus works the thirds out
    // afresh.
    _capInsets = capInsets;
    _spriteRect = actualRect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    _capInsetsInternal = capInsets;

    // Needs the fields stored above, and comes before setBlendFunc so that the new slices receive
    // the blend function.
    if (_scale9Enabled) buildSlices();

    setBlendFunc(blend);

    setContentSize(size);

    if (_spritesGenerated) {
        // The new slices take the displayed values only through the node's setters.
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) return;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // Comes after the update because the right and bottom distances are measured from the new
    // _originalSize.
    setEdgesFromCapInsets(capInsets);
}

// ---- cap insets ----

void Scale9Sprite::setEdgesFromCapInsets(const Rect& capInsets) {
    // The right and bottom distances are what the centre leaves over: on a 90 x 60 original,
    // insets (20, 10, 40, 30) give left 20, top 10, right 90 - 20 - 40 = 30 and bottom 60 - 10 -
    // 30 = 20.
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // Held as a copy, since updateWithSprite sets the content size to the original size.
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    setEdgesFromCapInsets(capInsets);
    setContentSize(contentSize);
}

void Scale9Sprite::applyInsetsFromEdges() {
    Rect insets;
    // Four zero distances leave the rect zero, which buildSlices reads as thirds. Otherwise this
    // reverses setEdgesFromCapInsets: left 20, top 10, right 30 and bottom 20 on a 90 x 60 image
    // give back (20, 10, 40, 30).
    if (_insetLeft != 0.0f || _insetTop != 0.0f || _insetRight != 0.0f || _insetBottom != 0.0f) {
        insets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom);
    }
    setCapInsets(insets);
}

// While slicing is on, each edge setter re-slices at once through setCapInsets, so changing all
// four cuts the image four times; one setCapInsets call cuts it once.
void Scale9Sprite::setInsetLeft(float value) {
    _insetLeft = value;
    applyInsetsFromEdges();
}

void Scale9Sprite::setInsetTop(float value) {
    _insetTop = value;
    applyInsetsFromEdges();
}

void Scale9Sprite::setInsetRight(float value) {
    _insetRight = value;
    applyInsetsFromEdges();
}

void Scale9Sprite::setInsetBottom(float value) {
    _insetBottom = value;
    applyInsetsFromEdges();
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    releaseSlices();
    markTransformDirty();
    // Turning slicing on rebuilds from the stored geometry, which also puts the content size back
    // to the original size; a caller that wants another size sets it afterwards. Turning it off
    // keeps the content size.
    if (_scale9Enabled && _scale9Image) {
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    _positionsAreDirty = true;
}

void Scale9Sprite::setState(int state) {
    GLProgramState* programState = nullptr;
    if (state == 0) {
        programState = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    } else if (state == 1) {
        programState = grayProgramState();
    }
    // Null for other states and when the gray program cannot be built; the sprites then keep the
    // look they have.
    if (!programState) return;
    if (_scale9Image) _scale9Image->setGLProgramState(programState);
    // Reaches the slices that exist now. The state is not stored, so a later rebuild does not hand
    // the program on.
    if (_scale9Enabled) forEachSlice([&](Sprite* sprite) { sprite->setGLProgramState(programState); });
}

// ---- flipping and scale ----

void Scale9Sprite::setScaleX(float scaleX) {
    // The base node holds the signed scale and the getter takes the sign off again: flipped,
    // setScaleX(2) stores -2 and getScaleX() answers 2.
    Node::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Scale9Sprite::getScaleX() const {
    return _flippedX ? -_scaleX : _scaleX;
}

void Scale9Sprite::setScaleY(float scaleY) {
    Node::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Scale9Sprite::getScaleY() const {
    return _flippedY ? -_scaleY : _scaleY;
}

void Scale9Sprite::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Scale9Sprite::getScale() const {
    return getScaleX();
}

void Scale9Sprite::setFlippedX(bool flippedX) {
    // The logical scale is read under the old flag and written under the new one, which turns the
    // stored sign: 2 becomes -2. Setting the same flag again stores the same value.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

std::string Scale9Sprite::getDescription() const {
    return "<Scale9Sprite | Tag = " + std::to_string(_tag) + ">";
}

}  // namespace ui
}  // namespace bolt
