#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "bolt/platform/ios/Device.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {
namespace device_text_fallback_test {

struct Ink {
    int width = 0;
    int height = 0;
    int inked = 0;  // pixels with some alpha
    int left = -1, right = -1;
};

// Draws the text and reports where its ink is.
Ink render(const char* text, const std::string& fontName, int size = 24) {
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = size;
    Ink ink;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, definition, 0x11, ink.width, ink.height, premultiplied);
    if (data.isNull()) return ink;
    const unsigned char* pixels = data.getBytes();
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            if (pixels[(static_cast<std::size_t>(y) * ink.width + x) * 4 + 3] == 0) continue;
            ++ink.inked;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

TEST(DeviceTextFallbackTest, CharactersTheSystemFontLacksComeFromAnInstalledFontThatHasThem) {
    struct Case {
        const char* text;
        const char* font;  // "" and unknown names mean the system font
    };
    const Case cases[] = {
        {"你好", ""},             // Chinese
        {"こんにちは", ""},       // Japanese kana
        {"안녕하세요", ""},       // Korean
        {"你好", "Helvetica"},    // a device font name that is not installed here
        {"你好", "DejaVu Sans"},  // a named face without the glyphs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in \"" + c.font + "\"");
        const Ink ink = render(c.text, c.font);
        ASSERT_GT(ink.width, 0);
        // Every character is drawn: the ink is spread over most of the measured width.
        EXPECT_GT(ink.inked, 40);
        EXPECT_LT(ink.left, ink.width / 4);
        EXPECT_GT(ink.right, ink.width * 3 / 4);
    }
}

TEST(DeviceTextFallbackTest, MixedTextKeepsTheSystemFontForWhatItHas) {
    const Ink latin = render("Hi", "");
    const Ink cjk = render("你好", "");
    const Ink mixed = render("Hi你好", "");
    ASSERT_GT(latin.inked, 0);
    ASSERT_GT(cjk.inked, 0);
    // Each run keeps its own glyphs: the mixed text is as wide and as inked as its two parts.
    EXPECT_NEAR(mixed.width, latin.width + cjk.width, 2);
    EXPECT_NEAR(mixed.inked, latin.inked + cjk.inked, (latin.inked + cjk.inked) / 10);
    FontDefinition system;
    system.fontSize = 24;
    EXPECT_NEAR(Device::measureText("你好", system, Size(0, 0)).width, cjk.width, 1.0f);
}

}  // namespace device_text_fallback_test
}  // namespace bolt
