/*
 * Puts a font and a size on a label by one of two routes: a TTFConfig for a font file, the system
 * font setters for other names. The caller stores the kind that applyWidgetFont returns and hands
 * it back on later calls, since nothing is remembered here except which missing files were already
 * warned about.
 */
#include "bolt/ui/text/WidgetFont.h"

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {
namespace ui {

bool isFontFile(const std::string& fontName) {
    return FileUtils::getInstance()->isFileExist(fontName);
}

bool applyWidgetFont(Label* label, const std::string& fontName, float fontSize, bool wasFontFile,
                     const char* widget) {
    if (isFontFile(fontName)) {
        // Edits a copy of the label's own config, so its other settings carry over.
        TTFConfig config = label->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = clampToInteger<int>(fontSize);
        label->setTTFConfig(config);
        return true;
    }
    if (device_detail::hasFontFileExtension(fontName)) {
        // Widgets are made in numbers (list rows, clones of a template): one warning per kind of
        // widget and name.
        static WarnedNames warned;
        // The newline keeps the two parts of the key apart: widget "ab" with font "c" and widget
        // "a" with font "bc" would otherwise share one warning.
        if (warned.firstTime(std::string(widget) + '\n' + fontName))
            FileUtils::getInstance()->warnFileNotFound(widget, fontName);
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
