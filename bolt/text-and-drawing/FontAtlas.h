#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "bolt/foundation/Ref.h"

namespace bolt {

class Font;
class Texture2D;

// Where one letter lies in an atlas and how to place it.
struct FontLetterDefinition {
    char16_t letter = 0;
    // Top-left corner in its page and box size, in points (texels / content scale factor); the box
    // includes the letter padding.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Pixels: where the box starts relative to the pen (x right, y down from the line's top).
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t textureID = 0;
    bool validDefinition = false;
    int32_t xAdvance = 0;  // pixels
    // Pixels between the bottom of the box and the bottom of the line (outline fonts only).
    int32_t clipBottom = 0;
};

// The letters of one font and the texture pages they lie on. Bitmap fonts and character maps fill
// it once from their image; outline fonts fill it on demand, rendering each new letter into
// 512 x 512 pages that the atlas owns, row after row and page after page. Labels share atlases
// through FontAtlasRegistry. Main thread only (page uploads are GL calls).
class FontAtlas : public Ref {
public:
    static constexpr int kPageSize = 512;  // texels, both ways
    // Custom events sent by purgePages, the atlas as user data.
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    // Retains the font; an outline font also gets its first page here.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // A later definition of the same letter replaces the earlier one.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // False, with the out definition marked invalid (its other fields untouched), for an unknown
    // letter.
    bool findLetterDefinition(char16_t letter, FontLetterDefinition& letterDefinition) const;
    // Renders the letters of the text the atlas has not seen yet (outline fonts only: false for the
    // other kinds). One upload per page touched.
    bool prepareLetters(const std::u16string& utf16Text);

    // Retains the texture.
    void addPage(Texture2D* texture, int64_t pageIndex);
    Texture2D* getPage(int64_t pageIndex) const;
    size_t getPageCount() const { return _pages.size(); }
    const std::unordered_map<int64_t, Texture2D*>& getPages() const { return _pages; }
    size_t getLetterCount() const { return _letterDefinitions.size(); }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float lineHeight) { _lineHeight = lineHeight; }
    Font* getFont() const { return _font; }
    bool isAntialiased() const { return _antialiasEnabled; }
    // The page being filled and the pen in it (outline fonts).
    int getCurrentPage() const { return _currentPage; }
    float getCurrentPageX() const { return _currentPageOrigX; }
    float getCurrentPageY() const { return _currentPageOrigY; }
    float getLetterPadding() const { return _letterPadding; }
    int getAscender() const { return _fontAscender; }
    int getCurrentPageDataSize() const { return _currentPageDataSize; }
    // The CPU copy of the page being filled (outline fonts), null otherwise.
    const unsigned char* getCurrentPageData() const { return _currentPageData.get(); }

    // Asks the labels on an outline-font atlas of more than one page to give it up and rebuild
    // (the purge and reset events). The atlas is first unlinked from the registry, so a label
    // asking again gets a fresh atlas, and it stays alive until both events are through.
    void purgePages();
    // Releases every page and empties the page map.
    void releasePages();

private:
    bool isOutlineFont() const;
    // Opens page `_currentPage` from the (zeroed) page data.
    void makeCurrentPage(bool customSampling);
    void uploadRows(float fromY, int height);

    std::unordered_map<int64_t, Texture2D*> _pages;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    int _currentPage = 0;
    std::unique_ptr<unsigned char[]> _currentPageData;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    // Tallest glyph box placed in the current row, so a taller-than-line glyph never bleeds into
    // the next row.
    float _currentRowHeight = 0.0f;
    float _letterPadding = 0.0f;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
};

}  // namespace bolt
