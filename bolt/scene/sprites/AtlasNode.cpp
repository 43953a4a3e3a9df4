/*
 * Base for nodes that draw a grid of equally sized items from one texture as a batch of quads.
 * Initialising builds a texture atlas, works out how many items fit across and down, and picks the
 * blend function and shader; draw then queues the atlas's quads as one command. With premultiplied
 * alpha the colour handed to Node must be scaled by opacity, so the chosen colour is kept apart
 * and scaled again whenever either changes.
 */
#include "bolt/scene/sprites/AtlasNode.h"

#include <algorithm>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

AtlasNode* AtlasNode::create(const std::string& imageFile, int itemWidth, int itemHeight, int itemsToRender) {
    auto* node = new (std::nothrow) AtlasNode();
    if (node && node->initWithImageFile(imageFile, itemWidth, itemHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() {
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = nullptr;
}

bool AtlasNode::initWithImageFile(const std::string& imageFile, int itemWidth, int itemHeight,
                                  int itemsToRender) {
    TextureCache* cache = director() ? director()->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(imageFile) : nullptr;
    // A missing cache or failed load arrives as a null texture, which initWithTexture refuses.
    return initWithTexture(texture, itemWidth, itemHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    if (!texture) return false;

    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _colorUnmodified = Color3B(255, 255, 255);
    // Set before refreshBlendFunc, which reads the current colour: with this flag on, getColor
    // returns the white stored above.
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // An atlas that could not take its capacity has no quads for draw to hand out.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->prepareForTexture(texture, itemsToRender)) {
        if (atlas) atlas->release();
        return false;
    }
    // The old atlas goes only once the new one is ready, so a failed call keeps it. The new atlas
    // already carries the reference from new and needs no retain.
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;

    refreshBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    computeItemCounts();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::computeItemCounts() {
    Texture2D* texture = getTexture();
    if (!texture) return;
    // Only whole items count: a texture 256 wide with items 30 wide gives 8 per row, and 16 are
    // left over.
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Items without a size fit nowhere (and must not divide by zero).
    _itemsPerRow = _itemWidth > 0 ? static_cast<int>(size.width / _itemWidth) : 0;
    _itemsPerColumn = _itemHeight > 0 ? static_cast<int>(size.height / _itemHeight) : 0;
}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    refreshBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    // Retained first, so that passing the atlas already held does not destroy it.
    if (textureAtlas) textureAtlas->retain();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

void AtlasNode::refreshBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    // Never more quads than the atlas holds: the renderer would read past its array.
    const ssize_t count = std::max<ssize_t>(
        0, std::min<ssize_t>(_quadsToDraw, static_cast<ssize_t>(_textureAtlas->getQuadCapacity())));
    _quadCommand.init(_globalZOrder, texture ? texture->getName() : 0, getGLProgramState(), _blendFunc,
                      _textureAtlas->editQuads(), count, keepModelView(transform), flags);
    renderer->queueCommand(&_quadCommand);
}

// ---- colour and opacity ----

const Color3B& AtlasNode::getColor() const {
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // At a displayed opacity of 128, a red of 200 becomes 200 x 128 / 255 = 100. The product
        // is taken first because 128 / 255 alone would be 0 in integers.
        shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    // Goes first because setColor scales by the displayed opacity.
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // Read before the flag changes, since getColor depends on it. Afterwards it could return the
    // scaled colour, and setColor would store that as the chosen one.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

}  // namespace bolt
