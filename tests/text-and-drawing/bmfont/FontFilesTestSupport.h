#pragma once

// What the bitmap-font and character-map tests share: the sprite-frame fixture's bundle folder and
// texture cache on the headless surface, page images made of coloured blocks, writers of bitmap-font
// descriptions in both forms from one model, and a way to draw a letter's rectangle of its page.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/BMFontConfiguration.h"
#include "bolt/text-and-drawing/FontAtlas.h"
#include "bolt/text-and-drawing/FontFNT.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace font_files_test {

struct CharSpec {
    uint32_t id;
    int x, y, width, height;
    int xOffset, yOffset, xAdvance;
};

struct KerningSpec {
    uint32_t first, second;
    int amount;
};

// One bitmap font, written in either form.
struct FontSpec {
    int lineHeight = 32;
    int paddingTop = 1, paddingRight = 2, paddingBottom = 3, paddingLeft = 4;
    std::string page = "font.png";
    std::vector<CharSpec> chars;
    std::vector<KerningSpec> kernings;
};

inline std::string textForm(const FontSpec& font) {
    std::string out =
        "info face=\"Test\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=" +
        std::to_string(font.paddingTop) + "," + std::to_string(font.paddingRight) + "," +
        std::to_string(font.paddingBottom) + "," + std::to_string(font.paddingLeft) + " spacing=1,1\n";
    out += "common lineHeight=" + std::to_string(font.lineHeight) +
           " base=26 scaleW=64 scaleH=64 pages=1 packed=0\n";
    out += "page id=0 file=\"" + font.page + "\"\n";
    out += "chars count=" + std::to_string(font.chars.size()) + "\n";
    for (const CharSpec& c : font.chars) {
        out += "char id=" + std::to_string(c.id) + "   x=" + std::to_string(c.x) +
               "    y=" + std::to_string(c.y) + "    width=" + std::to_string(c.width) +
               "    height=" + std::to_string(c.height) + "    xoffset=" + std::to_string(c.xOffset) +
               "    yoffset=" + std::to_string(c.yOffset) + "    xadvance=" + std::to_string(c.xAdvance) +
               "    page=0  chnl=15\n";
    }
    if (!font.kernings.empty()) out += "kernings count=" + std::to_string(font.kernings.size()) + "\n";
    for (const KerningSpec& k : font.kernings) {
        out += "kerning first=" + std::to_string(k.first) + "  second=" + std::to_string(k.second) +
               "  amount=" + std::to_string(k.amount) + "\n";
    }
    return out;
}

inline void putU8(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
}
inline void putU16(std::string& out, unsigned value) {
    putU8(out, value);
    putU8(out, value >> 8);
}
inline void putU32(std::string& out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}
inline void putBlock(std::string& out, unsigned type, const std::string& data) {
    putU8(out, type);
    putU32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

inline std::string binaryForm(const FontSpec& font) {
    std::string out = "BMF";
    putU8(out, 3);
    std::string info;
    putU16(info, 32);   // font size
    putU8(info, 0);     // bit field
    putU8(info, 0);     // character set
    putU16(info, 100);  // stretch height
    putU8(info, 1);     // anti-aliasing
    putU8(info, font.paddingTop);
    putU8(info, font.paddingRight);
    putU8(info, font.paddingBottom);
    putU8(info, font.paddingLeft);
    putU8(info, 1);  // spacing
    putU8(info, 1);
    putU8(info, 0);  // outline
    info += std::string("Test") + '\0';
    putBlock(out, 1, info);
    std::string common;
    putU16(common, font.lineHeight);
    for (unsigned value : {26u, 64u, 64u, 1u}) putU16(common, value);  // base, scale w/h, pages
    for (int i = 0; i < 5; ++i) putU8(common, 0);                      // flags, channels
    putBlock(out, 2, common);
    putBlock(out, 3, font.page + '\0');
    std::string chars;
    for (const CharSpec& c : font.chars) {
        putU32(chars, c.id);
        for (int value : {c.x, c.y, c.width, c.height, c.xOffset, c.yOffset, c.xAdvance}) {
            putU16(chars, static_cast<unsigned>(value) & 0xFFFF);
        }
        putU8(chars, 0);   // page
        putU8(chars, 15);  // channel
    }
    putBlock(out, 4, chars);
    if (!font.kernings.empty()) {
        std::string pairs;
        for (const KerningSpec& k : font.kernings) {
            putU32(pairs, k.first);
            putU32(pairs, k.second);
            putU16(pairs, static_cast<unsigned>(k.amount) & 0xFFFF);
        }
        putBlock(out, 5, pairs);
    }
    return out;
}

// Page images: 64 x 64 pixels in four 32-pixel quadrants, red at the top left, green top right,
// blue bottom left, white bottom right (image rows run downward).
inline Color4B quadrantColor(int x, int y) {
    if (y < 32) return x < 32 ? renderer_test::kRed : renderer_test::kGreen;
    return x < 32 ? renderer_test::kBlue : renderer_test::kWhite;
}

class FontFilesTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        BMFontConfiguration::purgeCache();
        director->setContentScaleFactor(1.0f);
    }
    void TearDown() override {
        releaseAtlases();
        BMFontConfiguration::purgeCache();
        if (director) director->setContentScaleFactor(1.0f);
        FrameFilesTest::TearDown();
    }

    // An RGBA PNG in the bundle with the pixels given (row 0 at the top); its full path.
    std::string writeImage(const std::string& relative, int width, int height,
                           const std::function<Color4B(int x, int y)>& pixelAt) {
        image_fixtures::Bytes rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B c = pixelAt(x, y);
                unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        const auto bytes = image_fixtures::encodeRgbaPng(width, height, rgba);
        return file_test_folders::TempFolders::write(folders.bundle + relative,
                                                     std::string(bytes.begin(), bytes.end()));
    }
    std::string writeQuadrants(const std::string& relative) {
        return writeImage(relative, 64, 64, quadrantColor);
    }

    // Draws the letter's rectangle of its page at (200, 200) (its centre), points = pixels, as a
    // label would: U, V from the page's top left.
    void drawLetter(FontAtlas& atlas, const FontLetterDefinition& letter) {
        Texture2D* page = atlas.getPage(letter.textureID);
        ASSERT_NE(page, nullptr);
        page->setAliasTexParameters();
        Sprite* sprite =
            Sprite::createWithTexture(page, Rect(letter.U, letter.V, letter.width, letter.height));
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(200, 200);
        renderer->clearFrame();
        renderer->resetDrawStats();
        sprite->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }
    static Color4B at(int x, int y) { return renderer_test::pixel(x, y); }

    // Gives the atlas back at the end of the test.
    FontAtlas* keep(FontAtlas* atlas) {
        if (atlas) _atlases.push_back(atlas);
        return atlas;
    }
    void releaseAtlases() {
        for (FontAtlas* atlas : _atlases) atlas->release();
        _atlases.clear();
    }

private:
    std::vector<FontAtlas*> _atlases;
};

}  // namespace font_files_test
}  // namespace bolt
