/*
 * Makes a font from an image cut into equal cells, each holding one character, with codes rising
 * from left to right and then row by row. The create overloads meet in the one taking a texture,
 * which checks the cell size; the list overload first reads its values and converts pixels to
 * points. buildFontAtlas then turns the grid into letter definitions and shares the image as the
 * atlas's only page, so nothing is rendered.
 */
#include "bolt/text-and-drawing/FontCharMap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Value.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/text-and-drawing/FontAtlas.h"

namespace bolt {

namespace charmap_detail {

Texture2D* loadImage(const std::string& path) {
    if (path.empty()) return nullptr;
    Director* director = Director::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    return textures ? textures->addImage(path) : nullptr;
}

std::string valueString(const ValueMap& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second.asString();
}

// A missing key reads as 0: for a cell size that makes create refuse the map, for firstChar it
// starts the map at code 0.
int valueInt(const ValueMap& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second.asInt();
}

// A cell size in image pixels as whole points; 0 for a size that gives no cell.
int pointsOf(int pixels, float scale) {
    // The negated test also refuses a NaN scale.
    if (pixels <= 0 || !(scale > 0.0f)) return 0;
    const float points = static_cast<float>(pixels) / scale;
    // Fractions are cut: 33 pixels at scale 2 give 16 points, and 1 pixel gives 0. A quotient too
    // large for int is capped, as converting it would be undefined.
    return points >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(static_cast<unsigned>(points));
}

// Letters are 16-bit: of more cells than that, only the last 65536 can remain in the atlas (each
// later code replaces the one 65536 cells before it).
constexpr int64_t kDistinctLetters = 65536;

}  // namespace charmap_detail

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    const std::string fullPath = files->fullPathForFilename(plistFile);
    if (fullPath.empty()) return nullptr;
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    if (dictionary.empty()) return nullptr;

    const std::string imageName = charmap_detail::valueString(dictionary, "textureFilename");
    if (imageName.empty()) return nullptr;
    // The list arrives with updates: its image must lie beside or below it.
    const std::string imagePath = pathInsideFileTree(imageName, fullPath);
    if (imagePath.empty()) {
        BOLT_LOG_WARN("character map \"%s\" refused: its image \"%s\" leads outside its folder",
                      plistFile.c_str(), imageName.c_str());
        return nullptr;
    }
    const float scale = usableContentScaleFactor();
    const int width = charmap_detail::pointsOf(charmap_detail::valueInt(dictionary, "itemWidth"), scale);
    const int height = charmap_detail::pointsOf(charmap_detail::valueInt(dictionary, "itemHeight"), scale);
    if (width <= 0 || height <= 0) {
        BOLT_LOG_WARN("character map \"%s\" refused: its cells of %d x %d pixels are empty",
                      plistFile.c_str(), charmap_detail::valueInt(dictionary, "itemWidth"),
                      charmap_detail::valueInt(dictionary, "itemHeight"));
        return nullptr;
    }
    Texture2D* texture = charmap_detail::loadImage(imagePath);
    if (!texture) return nullptr;
    return create(texture, width, height, charmap_detail::valueInt(dictionary, "firstChar"));
}

// The cell size is in points here, unlike the pixel sizes in a list file.
FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
    Texture2D* texture = charmap_detail::loadImage(charMapFile);
    if (!texture) return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) return nullptr;
    // Empty cells would give no grid (and a division by zero while building it).
    if (itemWidth <= 0 || itemHeight <= 0) {
        BOLT_LOG_WARN("character map refused: cells of %d x %d points are empty", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!font) return nullptr;
    // The caller gets no reference of its own. An atlas built from the font retains it; without
    // one, the caller must retain it to keep it past the pool's next drain.
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {
    _texture->retain();
}

FontCharMap::~FontCharMap() {
    _texture->release();
}

std::unique_ptr<int[]> FontCharMap::getKerningsForText(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) return nullptr;
    // Zero kerning for each unit. A failed allocation also yields null, though outNumLetters
    // already holds the length.
    return std::unique_ptr<int[]>(new (std::nothrow) int[text.size()]());
}

FontAtlas* FontCharMap::buildFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;

    const Size size = _texture->getContentSize();  // points
    const float width = static_cast<float>(_itemWidth);
    const float height = static_cast<float>(_itemHeight);
    // Only whole cells count: 100 points across with cells of 16 give 6 columns. An image smaller
    // than one cell gives 0 cells, so the loop below does not run and never divides by zero
    // columns.
    const int64_t rows = static_cast<int64_t>(std::max(0.0f, size.height / height));
    const int64_t columns = static_cast<int64_t>(std::max(0.0f, size.width / width));
    atlas->setLineHeight(height);

    const float scale = usableContentScaleFactor();
    FontLetterDefinition letter;
    letter.width = width;
    letter.height = height;
    letter.offsetX = 0.0f;
    letter.offsetY = 0.0f;
    letter.textureID = 0;
    letter.validDefinition = true;
    // The advance is in pixels while the box stays in points: width 16 at scale 2 advances 32.
    const double advance = static_cast<double>(scale) * width;
    letter.xAdvance = advance >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(advance);
    letter.clipBottom = 0;

    // With 70000 cells the loop starts at cell 4464, passing over those whose codes later cells
    // would replace.
    const int64_t cells = rows * columns;
    // Cell k (row k / columns, column k % columns) holds the first character + k.
    for (int64_t cell = std::max<int64_t>(0, cells - charmap_detail::kDistinctLetters); cell < cells;
         ++cell) {
        const int64_t row = cell / columns;
        const int64_t column = cell % columns;
        // Unsigned sums wrap without undefined overflow, and the mask keeps 16 bits: first
        // character 32 and cell 33 give 65, the letter A; first character 65535 and cell 1 give 0.
        letter.letter = static_cast<char16_t>(
            (static_cast<uint32_t>(_mapStartChar) + static_cast<uint32_t>(cell)) & 0xFFFFu);
        letter.U = static_cast<float>(_itemWidth * column);
        letter.V = static_cast<float>(_itemHeight * row);
        atlas->addLetterDefinition(letter);
    }
    // Index 0 must match the textureID set in the letters. The atlas takes its own reference to
    // the texture, apart from this font's.
    atlas->addPage(_texture, 0);
    return atlas;
}

}  // namespace bolt
