/*
 * Builds a letter atlas from a parsed bitmap-font description and its single page image. create
 * proves that both can be had and hands back a font that holds the description but not the image,
 * so buildFontAtlas asks the texture cache for the page again by name. There the rectangles go
 * from image pixels to points, and letters that leave the page are dropped. Kerning is looked up
 * pair by pair in the same description.
 */
#include "bolt/text-and-drawing/FontFNT.h"

#include <cmath>
#include <new>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/text-and-drawing/BMFontConfiguration.h"
#include "bolt/text-and-drawing/FontAtlas.h"

namespace bolt {

namespace fnt_detail {

// The caller gets no reference of its own to the texture. Null stands for an empty name, a missing
// director or cache, or a failed load.
Texture2D* loadPage(const std::string& path) {
    if (path.empty()) return nullptr;
    Director* director = Director::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    return textures ? textures->addImage(path) : nullptr;
}

// The rectangle lies in the page image (pixels), edges included.
bool insidePage(const Rect& rect, const Texture2D& page) {
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    const float w = rect.size.width;
    const float h = rect.size.height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
    if (x < 0.0f || y < 0.0f || w < 0.0f || h < 0.0f) return false;
    // The sums are made in double so that float rounding cannot pull a rectangle back onto the
    // edge. On a page 256 wide, x 250 with width 6 ends at 256 and passes, while width 7 ends at
    // 257 and fails. An empty rectangle inside the page passes too.
    return static_cast<double>(x) + w <= page.getPixelsWide() &&
           static_cast<double>(y) + h <= page.getPixelsHigh();
}

}  // namespace fnt_detail

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = BMFontConfiguration::getOrLoad(fntFilePath);
    if (!configuration) return nullptr;
    if (configuration->getAtlasName().empty()) {
        BOLT_LOG_WARN("bitmap font \"%s\" names no page image", fntFilePath.c_str());
        return nullptr;
    }
    // The texture is not kept: loading it here makes a bad page fail at create instead of later,
    // when the atlas is built.
    if (!fnt_detail::loadPage(configuration->getAtlasName())) {
        BOLT_LOG_WARN("bitmap font \"%s\": its page image \"%s\" cannot be loaded", fntFilePath.c_str(),
                      configuration->getPageFileName().c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset, fntFilePath);
    if (!font) return nullptr;
    font->autorelease();
    return font;
}

void FontFNT::purgeConfigurationCache() {
    BMFontConfiguration::purgeCache();
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset, const std::string& fntFilePath)
    : _configuration(configuration),
      _imageOffset(imageOffset.x / usableContentScaleFactor(), imageOffset.y / usableContentScaleFactor()),
      _fntFilePath(fntFilePath) {
    // Retained so that purgeConfigurationCache cannot take the description from a living font; the
    // destructor gives the reference back.
    _configuration->retain();
}

FontFNT::~FontFNT() {
    _configuration->release();
}

int FontFNT::getPairKerning(unsigned short first, unsigned short second) const {
    int amount = 0;
    if (!_configuration->hasKerning()) return 0;
    return _configuration->findKerning(BMFontConfiguration::pairKey(first, second), amount) ? amount : 0;
}

std::unique_ptr<int[]> FontFNT::getKerningsForText(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) return nullptr;
    std::unique_ptr<int[]> kernings(new (std::nothrow) int[text.size()]);
    if (!kernings) return nullptr;
    // new int[n] leaves the array unset, so slot 0, which has no letter before it, is cleared by
    // hand. Slot i holds the pair (i - 1, i): "AVA" gives 0, then the A-V amount, then the V-A
    // amount.
    kernings[0] = 0;
    for (size_t i = 1; i < text.size(); ++i) kernings[i] = getPairKerning(text[i - 1], text[i]);
    return kernings;
}

FontAtlas* FontFNT::buildFontAtlas() {
    const BMFontConfiguration& configuration = *_configuration;
    const BMFontConfiguration::CharacterSet* characters = configuration.getCharacterSet();
    if (configuration.getFontDefinitions().empty() || !characters || characters->empty()) return nullptr;
    // A line height below 1 would stack or invert the lines of every label.
    if (configuration.getCommonHeight() <= 0) return nullptr;

    // The page first: every letter's rectangle is checked against it.
    Texture2D* page = fnt_detail::loadPage(configuration.getAtlasName());
    if (!page) return nullptr;

    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    atlas->setLineHeight(static_cast<float>(configuration.getCommonHeight()));

    const float scale = usableContentScaleFactor();
    size_t outside = 0;
    for (const BMFontDef& definition : configuration.getFontDefinitions()) {
        if (!fnt_detail::insidePage(definition.rect, *page)) {
            ++outside;
            continue;
        }
        FontLetterDefinition letter;
        letter.letter = static_cast<char16_t>(definition.charID & 0xFFFFu);
        // Pixels to points: x 64 at scale 2 is 32, and an image offset of 10 pixels, stored as 5
        // points, makes U 37.
        letter.U = definition.rect.origin.x / scale + _imageOffset.x;
        letter.V = definition.rect.origin.y / scale + _imageOffset.y;
        letter.width = definition.rect.size.width / scale;
        letter.height = definition.rect.size.height / scale;
        letter.offsetX = definition.xOffset;
        letter.offsetY = definition.yOffset;
        letter.xAdvance = definition.xAdvance;
        letter.textureID = 0;
        letter.validDefinition = true;
        letter.clipBottom = 0;
        atlas->addLetterDefinition(letter);
    }
    if (outside > 0) {
        BOLT_LOG_WARN(
            "bitmap font \"%s\": %zu characters lie outside their %dx%d page image \"%s\" and are left out",
            _fntFilePath.c_str(), outside, page->getPixelsWide(), page->getPixelsHigh(),
            configuration.getPageFileName().c_str());
    }
    // Page index 0 is the textureID that the letters above were given.
    atlas->addPage(page, 0);
    return atlas;
}

}  // namespace bolt
