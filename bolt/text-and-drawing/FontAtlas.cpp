/*
 * Places the letters of a font on texture pages and remembers where each one went. For an outline
 * font, prepareLetters renders new letters into one CPU buffer, moves a pen along rows and pages,
 * records a definition per letter and uploads the touched rows; other font kinds hand in ready
 * definitions and pages. The buffer mirrors only the page being filled, so it must be uploaded
 * before it is cleared for the next. Purging sends events that ask users to let go of the whole
 * atlas.
 */
#include "bolt/text-and-drawing/FontAtlas.h"

#include <algorithm>
#include <cstring>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "bolt/text-and-drawing/FontFreeType.h"

namespace bolt {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__bt_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__bt_RESET_FONTATLAS";

// Named, not anonymous: the library is built as one unity source.
namespace font_atlas_detail {

constexpr float kPageSizeF = static_cast<float>(FontAtlas::kPageSize);

}  // namespace font_atlas_detail

using font_atlas_detail::kPageSizeF;

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    _pages.max_load_factor(1.0f);
    _letterDefinitions.max_load_factor(1.0f);

    auto* freeType = dynamic_cast<FontFreeType*>(_font);
    // Other font kinds stop here without page data or a page; their builder supplies line height,
    // letters and pages through the public methods, as a character map does.
    if (!freeType) return;

    _lineHeight = static_cast<float>(_font->getMaxHeight());
    _fontAscender = freeType->getAscender();
    if (freeType->isDistanceFieldEnabled()) _letterPadding = 2.0f * FontFreeType::DistanceMapSpread;
    _currentPageDataSize = kPageSize * kPageSize;
    if (freeType->getOutlineSize() > 0.0f) {
        _lineHeight += 2.0f * freeType->getOutlineSize();
        // AI88 takes two bytes a texel, 524288 a page against 262144 for A8. makeCurrentPage picks
        // the format by the same outline test, and the two must agree.
        _currentPageDataSize *= 2;
    }
    _currentPageData.reset(new unsigned char[_currentPageDataSize]());
    makeCurrentPage(false);
}

FontAtlas::~FontAtlas() {
    // The registry holds plain pointers, so its entry must go before this memory does.
    FontAtlasRegistry::forgetAtlas(this);
    _font->release();
    releasePages();
}

bool FontAtlas::isOutlineFont() const {
    return dynamic_cast<FontFreeType*>(_font) != nullptr;
}

void FontAtlas::makeCurrentPage(bool customSampling) {
    auto* texture = new Texture2D();
    // The unchecked cast relies on both callers having found a FontFreeType first.
    const auto* freeType = static_cast<const FontFreeType*>(_font);
    const PixelFormat format = freeType->getOutlineSize() > 0.0f ? PixelFormat::AI88 : PixelFormat::A8;
    texture->initWithRawData(_currentPageData.get(), _currentPageDataSize, format, kPageSize, kPageSize,
                             Size(kPageSizeF, kPageSizeF));
    if (customSampling) {
        if (_antialiasEnabled) {
            texture->setAntiAliasTexParameters();
        } else {
            texture->setAliasTexParameters();
        }
    }
    _pages[_currentPage] = texture;  // the reference `new` gave
}

void FontAtlas::uploadRows(float fromY, int height) {
    const int startRow = static_cast<int>(fromY);
    // Clamped to the page: from row 500, a height of 40 becomes 12.
    height = std::min(height, kPageSize - startRow);
    if (height <= 0) return;
    Texture2D* page = getPage(_currentPage);
    if (!page) return;
    const int rowBytes = _currentPageDataSize / kPageSize;
    page->replaceRegion(_currentPageData.get() + static_cast<size_t>(startRow) * rowBytes, 0, startRow,
                        kPageSize, height);
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    _letterDefinitions[letterDefinition.letter] = letterDefinition;
}

bool FontAtlas::findLetterDefinition(char16_t letter, FontLetterDefinition& letterDefinition) const {
    const auto found = _letterDefinitions.find(letter);
    if (found == _letterDefinitions.end()) {
        letterDefinition.validDefinition = false;
        return false;
    }
    letterDefinition = found->second;
    return true;
}

bool FontAtlas::prepareLetters(const std::u16string& utf16Text) {
    auto* freeType = dynamic_cast<FontFreeType*>(_font);
    if (!freeType) return false;
    if (!_currentPageData) return true;

    const float scale = usableContentScaleFactor();
    // Rows above the pen's row were uploaded by earlier calls. The current row is sent again in
    // full, since new letters may extend it.
    float startY = _currentPageOrigY;
    const float halfPadding = _letterPadding / 2.0f;
    const int bottomHeight = static_cast<int>(_lineHeight - static_cast<float>(_fontAscender));
    // A line as tall as a page leaves no room for any glyph; it never opens a page.
    const bool lineFits = _lineHeight < kPageSizeF;
    const bool distanceField = freeType->isDistanceFieldEnabled();
    bool added = false;

    for (const char16_t letter : utf16Text) {
        // Letters stored as invalid count as seen too, so a glyph that cannot be shown is not
        // rendered again.
        if (_letterDefinitions.count(letter)) continue;
        added = true;

        FontLetterDefinition definition;
        definition.letter = letter;
        int bitmapWidth = 0;
        int bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        const unsigned char* bitmap =
            freeType->renderGlyph(letter, bitmapWidth, bitmapHeight, rect, xAdvance);
        definition.xAdvance = xAdvance;

        if (bitmap) {
            const float width = rect.size.width + _letterPadding;
            const float height = rect.size.height + _letterPadding;
            // What copyGlyphToPage writes may exceed the metric box by a texel of rounding; the
            // place taken is the larger of the two, so neighbours never overwrite each other.
            const int writtenWidth = bitmapWidth + (distanceField ? 2 * FontFreeType::DistanceMapSpread : 0);
            const int writtenHeight =
                bitmapHeight + (distanceField ? 2 * FontFreeType::DistanceMapSpread : 0);
            const float placedWidth = std::max(width, static_cast<float>(writtenWidth));
            const float placedHeight = std::max(height, static_cast<float>(writtenHeight));

            if (!lineFits || placedWidth > kPageSizeF || placedHeight > kPageSizeF) {
                // Larger than a page: kept as a letter the font cannot show.
                definition.validDefinition = false;
                _letterDefinitions[letter] = definition;
                continue;
            }

            // Next row when the box would cross the right edge: pen at 490 plus 30 is 520. The
            // step down is the taller of the line and the row's tallest box.
            if (_currentPageOrigX + placedWidth > kPageSizeF) {
                _currentPageOrigY += std::max(_lineHeight, _currentRowHeight);
                _currentPageOrigX = 0.0f;
                _currentRowHeight = 0.0f;
            }
            // Both the line and the box must fit below the pen. A line ending exactly at the edge
            // also turns the page: height 40 at row 472 gives 512. This is why a line of 512 is
            // refused above; it would fail here even on an empty page.
            if (_currentPageOrigY + _lineHeight >= kPageSizeF ||
                _currentPageOrigY + placedHeight > kPageSizeF) {
                // The finished page must reach its texture before the buffer is cleared, or its
                // last rows would be lost. Clearing then comes before makeCurrentPage, which
                // creates the new texture from the buffer.
                uploadRows(startY, static_cast<int>(kPageSizeF - startY));
                _currentPageOrigY = 0.0f;
                _currentPageOrigX = 0.0f;
                _currentRowHeight = 0.0f;
                std::memset(_currentPageData.get(), 0, _currentPageDataSize);
                _currentPage++;
                makeCurrentPage(true);
                startY = 0.0f;
            }

            // Padding surrounds the glyph, so the box starts half of it further left and up.
            definition.offsetX = rect.origin.x + halfPadding;
            definition.offsetY = static_cast<float>(_fontAscender) + rect.origin.y - halfPadding;
            definition.clipBottom =
                static_cast<int>(static_cast<float>(bottomHeight) - (height + rect.origin.y + halfPadding));
            definition.validDefinition = true;

            freeType->copyGlyphToPage(_currentPageData.get(), static_cast<int>(_currentPageOrigX),
                                      static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);

            definition.textureID = _currentPage;
            // Texels become points here, while the offsets above stay in pixels: pen x 64 at scale
            // 2 gives U 32.
            definition.U = _currentPageOrigX / scale;
            definition.V = _currentPageOrigY / scale;
            definition.width = width / scale;
            definition.height = height / scale;

            _currentRowHeight = std::max(_currentRowHeight, placedHeight);
            // Leaves one empty texel between neighbours in a row.
            _currentPageOrigX += placedWidth + 1.0f;
        } else {
            // No bitmap but an advance, as for a space, is still a valid letter with an empty box;
            // with neither, it is invalid.
            definition.validDefinition = xAdvance != 0;
            _currentPageOrigX += 1.0f;
        }
        _letterDefinitions[letter] = definition;
    }

    if (added) {
        // Covers every row since startY: from 0 with the pen's row at 80 and a line of 40, rows 0
        // to 119 are sent.
        const float bottom = _currentPageOrigY + std::max(_lineHeight, _currentRowHeight);
        uploadRows(startY, static_cast<int>(bottom - startY));
    }
    return true;
}

void FontAtlas::addPage(Texture2D* texture, int64_t pageIndex) {
    // Retained before the old page is released, so setting the same texture again cannot destroy
    // it.
    if (texture) texture->retain();
    auto found = _pages.find(pageIndex);
    if (found != _pages.end()) {
        if (found->second) found->second->release();
        found->second = texture;
    } else {
        _pages[pageIndex] = texture;
    }
}

Texture2D* FontAtlas::getPage(int64_t pageIndex) const {
    const auto found = _pages.find(pageIndex);
    return found == _pages.end() ? nullptr : found->second;
}

void FontAtlas::purgePages() {
    if (!isOutlineFont() || _pages.size() <= 1) return;
    // A label giving the atlas back on the purge event must not destroy it before the reset event
    // has been sent with it, and a label asking again on the reset event must get a new atlas.
    retain();
    FontAtlasRegistry::unlinkAtlas(this);
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (dispatcher) {
        dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
        dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    }
    // This may destroy the atlas if its users let go during the events, so no member may be
    // touched afterwards.
    release();
}

void FontAtlas::releasePages() {
    for (auto& page : _pages) {
        if (page.second) page.second->release();
    }
    _pages.clear();
}

}  // namespace bolt
