/*
 * Turns a text into textured quads, one per byte, each cut from a grid of equal cells. Every
 * initialiser ends in the overload that takes a texture: the property-list one finds the image and
 * cell size, and the file-name one loads the image through the texture cache. That last step
 * creates the quad atlas, stores the first character and calls setString, which makes room, has
 * updateAtlasValues write the quads and sets the content size. A later colour change goes through
 * updateColor, which rewrites corner colours only.
 */
#include "bolt/text-and-drawing/LabelAtlas.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Value.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label) label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label && label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    // Reached with a null label when the allocation failed, which delete accepts, or with one that
    // failed to initialise. The latter was never autoreleased, so it is deleted here directly.
    delete label;
    return nullptr;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& plistFile) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label && label->initWithString(text, plistFile)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(plistFile) : std::string();
    if (fullPath.empty()) return false;
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    // The map is const, so a missing key gives a default Value instead of adding an entry.
    const auto value = [&dictionary](const char* key) {
        const auto found = dictionary.find(key);
        return found == dictionary.end() ? Value() : found->second;
    };
    const std::string imageName = value("textureFilename").asString();
    // The list may arrive with an update: its image must lie beside or below it.
    const std::string imagePath = imageName.empty() ? std::string() : pathInsideFileTree(imageName, fullPath);
    if (imagePath.empty()) {
        BOLT_LOG_WARN("LabelAtlas: character map \"%s\" has no usable image \"%s\"", plistFile.c_str(),
                      imageName.c_str());
        return false;
    }
    // The list gives pixels while the label keeps points: an item 32 pixels wide at scale 2 is
    // stored as 16, and updateAtlasValues multiplies it back to 32 for the texture coordinates.
    const float scale = usableContentScaleFactor();
    const int width = label_numbers::toInt(value("itemWidth").asInt() / scale);
    const int height = label_numbers::toInt(value("itemHeight").asInt() / scale);
    if (width <= 0 || height <= 0) {
        BOLT_LOG_WARN("LabelAtlas: character map \"%s\" has empty cells", plistFile.c_str());
        return false;
    }
    return initWithString(text, imagePath, width, height, value("firstChar").asInt());
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    TextureCache* cache = director() ? director()->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // An atlas of no quads cannot be made: an empty text still gets room for one.
    const int items = std::max(1, static_cast<int>(text.size()));
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, items)) return false;
    // Must be set before setString, whose call to updateAtlasValues subtracts it from every byte
    // to find the cell.
    _mapStartChar = startCharMap;
    _string.clear();
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    if (!_textureAtlas) {
        // Not initialised (its image could not be loaded): nothing to build.
        _string = text;
        return;
    }
    auto n = static_cast<int64_t>(text.size());
    // When the atlas cannot grow, the text is cut to what fits, so string, quads and content size
    // stay in step. With room for 4 and a text of "123456", "1234" is kept and getString returns
    // that.
    if (n > _textureAtlas->getQuadCapacity() && !_textureAtlas->setCapacity(n)) {
        n = _textureAtlas->getQuadCapacity();
    }
    _string = text.substr(0, static_cast<size_t>(n));
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(n * _itemWidth), static_cast<float>(_itemHeight)));
    // A shorter text leaves the atlas's quad count as it was, so the number to draw is kept
    // separately.
    _quadsToDraw = static_cast<ssize_t>(n);
}

void LabelAtlas::updateAtlasValues() {
    // The row length divides the cell number below, so zero must not get past this point.
    if (_itemsPerRow == 0 || !_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture) return;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float scale = _ignoreContentScaleFactor ? 1.0f : usableContentScaleFactor();
    const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;

    const auto n = static_cast<int64_t>(std::min<size_t>(_string.size(), _textureAtlas->getQuadCapacity()));
    ColorTexQuad* quads = _textureAtlas->editQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    for (int64_t i = 0; i < n; ++i) {
        // A byte below the first character wraps around, as an unsigned byte does.
        const auto cell =
            static_cast<unsigned char>(static_cast<unsigned char>(_string[static_cast<size_t>(i)]) -
                                       static_cast<unsigned char>(_mapStartChar));
        // With '.' (46) as first character and 16 cells to a row, '3' (51) is cell 5: row 0,
        // column 5. For cells 12 pixels wide in a texture of 192, it spans 60/192 = 0.3125 to
        // 0.375.
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float right = left + itemWidthInPixels / textureWide;
        const float bottom = top + itemHeightInPixels / textureHigh;

        ColorTexQuad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.texCoords = Tex2F(right, bottom);
        // Positions stay in points, unlike the pixel-based texture coordinates. Their y grows
        // upwards while texture rows count downwards, so the top corners pair y1 with the smaller
        // texture value.
        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = static_cast<float>((i + 1) * _itemWidth);
        const float y1 = static_cast<float>(_itemHeight);
        quad.bl.vertices = Vec3(x0, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x1, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x0, y1, 0.0f);
        quad.tr.vertices = Vec3(x1, y1, 0.0f);
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    }
    // The count only ever rises here, by the difference: 3 quads present and 5 letters adds 2.
    // updateColor relies on it as its upper bound.
    if (n > 0 && _textureAtlas->getQuadCount() < n)
        _textureAtlas->addToQuadCount(n - _textureAtlas->getQuadCount());
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Scales the colour by opacity and leaves alpha alone: red 200 at opacity 128 becomes 100, the
    // fraction being dropped.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    // Quads left over from a longer text lie past the string's length and are not recoloured.
    const auto n = std::min<int64_t>(static_cast<int64_t>(_string.size()), _textureAtlas->getQuadCount());
    ColorTexQuad* quads = _textureAtlas->editQuads();
    for (int64_t i = 0; i < n; ++i) {
        ColorTexQuad quad = quads[i];
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
        _textureAtlas->setQuadAt(quad, i);
    }
}

std::string LabelAtlas::getDescription() const {
    char head[64];
    // The buffer holds only the tag and fixed words, at most 42 characters. The text is appended
    // outside it, so a long one is not truncated.
    std::snprintf(head, sizeof(head), "<LabelAtlas | Tag = %d, Label = '", _tag);
    return std::string(head) + _string + "'>";
}

}  // namespace bolt
