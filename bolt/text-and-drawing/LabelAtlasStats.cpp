#include <cstdint>
#include <new>
#include <vector>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/text-and-drawing/LabelAtlas.h"

namespace bolt {

namespace label_stats_detail {

// The statistics texts ("12.3 / 0.016", "GL calls:   12", "GL verts:  345") drawn in a 5 x 7 dot
// font, each dot 2 x 3 pixels, at the foot of 12 x 32 cells: the director sets the lines 22 points
// apart, so a glyph stays under 22 pixels tall and the lines never run into each other. Sixteen rows of
// sixteen cells cover every byte a text may hold, so a character without a glyph (the space wraps to cell
// 242) shows an empty cell rather than whatever lies past the image.
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr int kCellsPerRow = 16;
constexpr int kFirstChar = '.';
constexpr int kDotHeight = 3;
constexpr int kGlyphTop = kCellHeight - 2 - 7 * kDotHeight;

struct Glyph {
    char character;
    uint8_t rows[7];  // five bits each, the leftmost dot in bit 4
};

constexpr Glyph kGlyphs[] = {
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
};

// White dots on transparent black, premultiplied (they are all-or-nothing).
std::vector<unsigned char> drawDigits(int& width, int& height) {
    width = kCellWidth * kCellsPerRow;
    height = kCellHeight * 16;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (const Glyph& glyph : kGlyphs) {
        const int cell = static_cast<unsigned char>(glyph.character - kFirstChar);
        const int cellX = (cell % kCellsPerRow) * kCellWidth + 1;
        const int cellY = (cell / kCellsPerRow) * kCellHeight + kGlyphTop;
        for (int row = 0; row < 7; ++row) {
            for (int dot = 0; dot < 5; ++dot) {
                if (!(glyph.rows[row] & (0x10 >> dot))) continue;
                for (int y = 0; y < kDotHeight; ++y) {
                    for (int x = 0; x < 2; ++x) {
                        const size_t at = (static_cast<size_t>(cellY + row * kDotHeight + y) * width + cellX +
                                           dot * 2 + x) *
                                          4;
                        rgba[at] = rgba[at + 1] = rgba[at + 2] = rgba[at + 3] = 255;
                    }
                }
            }
        }
    }
    return rgba;
}

TextureCache* textureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

LabelAtlas* createStatsLabel(const std::string& text, float contentScaleFactor) {
    Texture2D* digits = LabelAtlas::statsDigitsTexture();
    if (!digits) return nullptr;
    LabelAtlas* label = LabelAtlas::create();
    if (!label) return nullptr;
    // Cells are counted in the image's pixels, and the label is drawn a point per pixel.
    label->setContentScaleIgnored(true);
    if (!label->initWithString(text, digits, kCellWidth, kCellHeight, kFirstChar)) return nullptr;
    label->setScale(1.0f / usableContentScaleFactor(contentScaleFactor));
    label->retain();
    return label;
}

}  // namespace label_stats_detail

Texture2D* LabelAtlas::statsDigitsTexture() {
    TextureCache* cache = label_stats_detail::textureCache();
    if (!cache) return nullptr;
    if (Texture2D* cached = cache->getTextureForKey(kStatsDigitsKey)) return cached;
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> rgba = label_stats_detail::drawDigits(width, height);
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, true)) {
        texture = cache->addImage(image, kStatsDigitsKey);
    }
    image->release();
    return texture;
}

void LabelAtlas::installDirectorHooks() {
    StatsLabelHooks hooks;
    hooks.create = &label_stats_detail::createStatsLabel;
    hooks.release = [](LabelAtlas* label) { label->release(); };
    hooks.setString = [](LabelAtlas* label, const std::string& text) { label->setString(text); };
    hooks.getString = [](const LabelAtlas* label) { return label->getString(); };
    hooks.setPosition = [](LabelAtlas* label, const Vec2& position) { label->setPosition(position); };
    hooks.visit = [](LabelAtlas* label, Renderer* renderer, const Mat4& parentTransform,
                     uint32_t parentFlags) { label->visit(renderer, parentTransform, parentFlags); };
    hooks.discardDigitTexture = [](TextureCache* cache) {
        if (cache) cache->removeTextureForKey(LabelAtlas::kStatsDigitsKey);
    };
    installStatsLabelHooks(hooks);
}

}  // namespace bolt
