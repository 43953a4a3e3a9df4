#pragma once

// What the label tests share: the font-file fixture (bundle folder, texture cache, headless
// surface), a bitmap font of solid white 6 x 12 boxes whose layout is easy to predict, a
// character map, the DejaVu fonts, the device's text renderer, and pixel helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "bolt/text-and-drawing/FontFreeType.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/text-and-drawing/bmfont/FontFilesTestSupport.h"

namespace bolt {
namespace label_test {

inline const std::string kLabelSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The box font: line height 16; every letter a 6 x 12 box, x offset 1, y offset 2, advance 8.
constexpr int kLineHeight = 16;
constexpr int kBoxWidth = 6;
constexpr int kBoxHeight = 12;
constexpr int kOffsetX = 1;
constexpr int kOffsetY = 2;
constexpr int kAdvance = 8;

// A box of coloured pixels found on the frame (x and y from the bottom left, inclusive).
struct PixelBox {
    int left = 1 << 30, bottom = 1 << 30, right = -1, top = -1;
    bool empty() const { return right < 0; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : top - bottom + 1; }
};

class LabelTest : public font_files_test::FontFilesTest {
protected:
    void SetUp() override {
        FontFilesTest::SetUp();
        if (HasFatalFailure()) return;
        Device::installTextRenderer();
    }
    void TearDown() override {
        Texture2D::setTextRenderer(nullptr);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        FontFilesTest::TearDown();
    }

    // Writes the box font (letters a-z, A-Z, 0-9, the space and two CJK characters) and returns its
    // description's name in the bundle.
    std::string writeBoxFont(const std::string& name = "box.fnt") {
        writeImage("box.png", 64, 64, [](int, int) { return renderer_test::kWhite; });
        font_files_test::FontSpec font;
        font.lineHeight = kLineHeight;
        font.page = "box.png";
        std::vector<uint32_t> ids;
        for (uint32_t c = 'a'; c <= 'z'; ++c) ids.push_back(c);
        for (uint32_t c = 'A'; c <= 'Z'; ++c) ids.push_back(c);
        for (uint32_t c = '0'; c <= '9'; ++c) ids.push_back(c);
        ids.push_back(0x4E00);
        ids.push_back(0x4E8C);
        for (uint32_t id : ids)
            font.chars.push_back({id, 0, 0, kBoxWidth, kBoxHeight, kOffsetX, kOffsetY, kAdvance});
        font.chars.push_back({' ', 0, 0, 0, 0, 0, 0, kAdvance});
        writeText(name, font_files_test::textForm(font));
        return name;
    }

    // A 160 x 32 character map of ten 16 x 32 cells for "0" to "9", alternately green and blue.
    std::string writeDigitMap(const std::string& name = "digits.png") {
        writeImage(name, 160, 32, [](int x, int) {
            return (x / 16) % 2 == 0 ? renderer_test::kGreen : renderer_test::kBlue;
        });
        return name;
    }

    // Draws the node as a scene would onto a cleared frame.
    void render(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // The box around every pixel for which the test holds, within the frame.
    template <typename Test>
    static PixelBox findBox(Test test) {
        const std::vector<uint8_t> rgba = renderer_test::surface()->readPixels();
        PixelBox box;
        for (int y = 0; y < renderer_test::kHeight; ++y) {
            for (int x = 0; x < renderer_test::kWidth; ++x) {
                const sim::RGBA p =
                    sim::pixelAt(rgba, renderer_test::kWidth, x, renderer_test::kHeight - 1 - y);
                if (!test(Color4B(p.r, p.g, p.b, p.a))) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
        }
        return box;
    }
    static PixelBox litBox() {
        return findBox([](const Color4B& c) { return c.r > 60 || c.g > 60 || c.b > 60; });
    }
    static int countPixels(int left, int bottom, int right, int top, bool (*test)(const Color4B&)) {
        const std::vector<uint8_t> rgba = renderer_test::surface()->readPixels();
        int count = 0;
        for (int y = bottom; y <= top; ++y) {
            for (int x = left; x <= right; ++x) {
                const sim::RGBA p =
                    sim::pixelAt(rgba, renderer_test::kWidth, x, renderer_test::kHeight - 1 - y);
                if (test(Color4B(p.r, p.g, p.b, p.a))) ++count;
            }
        }
        return count;
    }

    // A label at (x, y) with its bottom-left corner there.
    static void placeAt(Label* label, float x, float y) {
        label->setAnchorPoint(Vec2(0.0f, 0.0f));
        label->setPosition(x, y);
    }
};

}  // namespace label_test
}  // namespace bolt
