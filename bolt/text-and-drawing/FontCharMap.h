#pragma once

#include <memory>
#include <string>

#include "bolt/text-and-drawing/Font.h"

namespace bolt {

class Texture2D;

// The font kind over a character map: an image cut into equal cells, read row by row from the top
// left, whose cells hold consecutive character codes from a first character. Its atlas has the
// image as its only page and one letter per whole cell.
class FontCharMap : public Font {
public:
    // From a property list with "textureFilename" (beside the list), "itemWidth" and "itemHeight"
    // (image pixels) and "firstChar". Null when the list or its image cannot be loaded, and, with a
    // log line, when the image name leaves the list's folder or a cell size is not above 0.
    static FontCharMap* create(const std::string& plistFile);
    // The item size in points. Null when the image cannot be loaded or a size is not above 0.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* buildFontAtlas() override;
    // n zeros for a text of n letters (character maps have no kerning); null for an empty text.
    std::unique_ptr<int[]> getKerningsForText(const std::u16string& text, int& outNumLetters) const override;

    Texture2D* getTexture() const { return _texture; }
    int getFirstChar() const { return _mapStartChar; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    ~FontCharMap() override;

private:
    // Held for the font's life, so a cache purge between create and buildFontAtlas cannot take it.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace bolt
