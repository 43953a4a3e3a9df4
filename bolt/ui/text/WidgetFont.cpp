#include "bolt/ui/text/WidgetFont.h"

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {
namespace ui {

bool isFontFile(const std::string& fontName) {
    return FileUtils::getInstance()->isFileExist(fontName);
}

bool applyWidgetFont(Label* label, const std::string& fontName, float fontSize, bool wasFontFile) {
    if (isFontFile(fontName)) {
        TTFConfig config = label->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = clampToInteger<int>(fontSize);
        label->setTTFConfig(config);
        return true;
    }
    label->setSystemFontName(fontName);
    if (wasFontFile) label->requestSystemFontRefresh();
    label->setSystemFontSize(fontSize);
    return false;
}

void applyWidgetFontSize(Label* label, float fontSize, bool fontFile) {
    if (fontFile) {
        TTFConfig config = label->getTTFConfig();
        config.fontSize = clampToInteger<int>(fontSize);
        label->setTTFConfig(config);
    } else {
        label->setSystemFontSize(fontSize);
    }
}

}  // namespace ui
}  // namespace bolt
