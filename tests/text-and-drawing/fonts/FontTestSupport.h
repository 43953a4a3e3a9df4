#pragma once

// What the font tests share: the headless GL surface and director of the renderer tests, the
// DejaVu test fonts, and a font kind without FreeType for the atlas's bitmap-font paths.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/Font.h"
#include "bolt/text-and-drawing/FontAtlas.h"
#include "bolt/text-and-drawing/FontFreeType.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace font_test {

inline const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A font that fills its atlas itself, as bitmap fonts and character maps do.
class StaticFont : public Font {
public:
    static StaticFont* create() { return new (std::nothrow) StaticFont(); }
    FontAtlas* buildFontAtlas() override { return new (std::nothrow) FontAtlas(*this); }
    std::unique_ptr<int[]> getKerningsForText(const std::u16string&, int&) const override { return nullptr; }
};

// The surface as drawn now, read once: coverage(x, y) reads page texel (x, y) of a page that
// FontTest::drawPage drew.
struct DrawnPage {
    std::vector<uint8_t> rgba = renderer_test::surface()->readPixels();
    int coverage(int x, int y) const {
        return sim::pixelAt(rgba, renderer_test::kWidth, x, renderer_test::kHeight - 512 + y).a;
    }
};

class FontTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        director->setContentScaleFactor(1.0f);
        glstate::applyBlendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override {
        director->setContentScaleFactor(1.0f);
        for (const std::string& path : _files) std::remove(path.c_str());
        RenderingTest::TearDown();
    }

    // A scratch file with these bytes, removed after the test.
    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("bolt-font-test-" + std::to_string(::getpid()) + "-" + name))
                                     .string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        _files.push_back(path);
        return path;
    }

    static std::vector<unsigned char> readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>());
    }

    // A FreeType atlas of the file at the size; the test owns the one reference.
    static FontAtlas* makeAtlas(const std::string& file, int size,
                                GlyphCollection glyphs = GlyphCollection::DYNAMIC, bool distanceField = false,
                                int outline = 0) {
        FontFreeType* font = FontFreeType::create(file, size, glyphs, nullptr, distanceField, outline);
        return font ? font->buildFontAtlas() : nullptr;
    }

    // Draws a 512 x 512 A8 page at the surface's bottom-left corner, one texel per pixel.
    static void drawPage(Texture2D* page) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        page->setAliasTexParameters();
        page->drawInRect(Rect(0.0f, 0.0f, 512.0f, 512.0f));
    }

private:
    std::vector<std::string> _files;
};

}  // namespace font_test
}  // namespace bolt
