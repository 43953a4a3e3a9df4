#pragma once

#include <memory>
#include <string>

#include "bolt/foundation/math/Vec2.h"
#include "bolt/text-and-drawing/Font.h"

namespace bolt {

class BMFontConfiguration;

// The font kind over a bitmap-font description: its atlas has every character of the description
// as a letter and the description's page image as its only page.
class FontFNT : public Font {
public:
    // The font of a description file; null when the description cannot be read or its page image
    // cannot be loaded. The image offset (pixels) is added to every letter's place in the page.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Releases every cached description (memory warnings and the director's end).
    static void purgeConfigurationCache();

    // Null when the description has no character or no line height, or its page is gone. A letter
    // whose rectangle leaves the page image is left out, with a log line.
    FontAtlas* buildFontAtlas() override;
    std::unique_ptr<int[]> getKerningsForText(const std::u16string& text, int& outNumLetters) const override;
    // The kerning the description gives the pair, 0 without one.
    int getPairKerning(unsigned short first, unsigned short second) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }
    // Points (the offset given to create over the content scale factor).
    const Vec2& getImageOffset() const { return _imageOffset; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset, const std::string& fntFilePath);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
    std::string _fntFilePath;  // for log lines
};

}  // namespace bolt
