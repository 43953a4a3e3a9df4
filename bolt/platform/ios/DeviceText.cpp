#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/platform/ios/DeviceFonts.h"
#include "bolt/platform/ios/DeviceTextLayout.h"
#include "bolt/platform/ios/DeviceTextRaster.h"
#include "sim/Device.h"

namespace bolt {

namespace device_text_detail {

// The largest side the width and height outs (16-bit on the device) can carry.
constexpr int kMaxBitmapSide = 32767;
constexpr int64_t kUnbounded = 2147483647;

bool modernPlatform() {
    static const bool modern = device_detail::isModernPlatformVersion(sim::Device::config().systemVersion);
    return modern;
}

// A dimension as a whole number of pixels; negative and non-numbers are 0 (unbounded), huge ones
// are as good as unbounded.
int64_t constraintSide(float side) {
    if (!(side > 0.0f)) return 0;
    if (side >= static_cast<float>(kUnbounded)) return kUnbounded;
    return static_cast<int64_t>(side);
}

// The font as the device looks it up: by the name's last path component without its extension,
// else the system font. A name that is the path of a font file shipped with the application makes
// that file known first. The caller holds the font library's mutex.
FT_Face lookUpFont(const std::string& fontName, int pixelSize) {
    device_text::FontLibrary& fonts = device_text::FontLibrary::instance();
    if (device_detail::hasFontFileExtension(fontName)) {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fontName);
        if (!fullPath.empty()) fonts.registerFontFile(fullPath);
    }
    std::string bareName = fontName;
    const std::size_t slash = bareName.find_last_of('/');
    if (slash != std::string::npos) bareName.erase(0, slash + 1);
    const std::size_t dot = bareName.find_last_of('.');
    if (dot != std::string::npos) bareName.erase(dot);

    FT_Face face = fonts.faceNamed(bareName);
    if (!face) face = fonts.systemFace();
    if (!face) return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        printLog("Device: the font \"%s\" cannot be set to %d pixels", fontName.c_str(), pixelSize);
        return nullptr;
    }
    return face;
}

struct Measured {
    device_text::TextLayout layout;
    int width = 0;
    int height = 0;
};

// Lays the text out within the constraint width and measures it, in whole pixels. False when the
// text is not UTF-8 or no font can be had. The caller holds the font library's mutex.
bool measure(const char* text, const FontDefinition& definition, int64_t constraintWidth,
             int64_t constraintHeight, Measured& out) {
    std::u32string characters;
    if (!device_text::decodeUtf8(text, characters)) {
        printLog("Device: the text to render is not valid UTF-8");
        return false;
    }
    // Beyond this the font engine's sizes overflow; no label is that large.
    if (definition.fontSize <= 0 || definition.fontSize > 4096) {
        printLog("Device: cannot render text at font size %d", definition.fontSize);
        return false;
    }
    FT_Face face = lookUpFont(definition.fontName, definition.fontSize);
    if (!face) return false;
    out.layout = device_text::layoutText(characters, face, definition.fontSize,
                                         constraintWidth > 0 ? constraintWidth : kUnbounded);
    out.width = out.layout.width();
    out.height = out.layout.height();
    // The older system measured only the whole lines that fit a bounded height.
    if (!modernPlatform() && constraintHeight > 0 && out.height > constraintHeight &&
        out.layout.lineHeight > 0) {
        out.height = static_cast<int>(constraintHeight / out.layout.lineHeight) * out.layout.lineHeight;
    }
    return true;
}

}  // namespace device_text_detail

bool device_detail::hasFontFileExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == "ttf" || extension == "otf" || extension == "ttc";
}

Size Device::measureText(const char* text, const FontDefinition& textDefinition, const Size& constraint) {
    if (!text) return Size::ZERO;
    device_text::FontLibrary& fonts = device_text::FontLibrary::instance();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    device_text_detail::Measured measured;
    if (!device_text_detail::measure(text, textDefinition,
                                     device_text_detail::constraintSide(constraint.width),
                                     device_text_detail::constraintSide(constraint.height), measured)) {
        return Size::ZERO;
    }
    return Size(static_cast<float>(measured.width), static_cast<float>(measured.height));
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, int align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    device_text_detail::modernPlatform();
    if (!text) return Data();

    device_text::FontLibrary& fonts = device_text::FontLibrary::instance();
    std::lock_guard<std::mutex> lock(fonts.mutex());

    const int64_t constraintWidth = device_text_detail::constraintSide(textDefinition.dimensions.width);
    const int64_t constraintHeight = device_text_detail::constraintSide(textDefinition.dimensions.height);
    device_text_detail::Measured measured;
    if (!device_text_detail::measure(text, textDefinition, constraintWidth, constraintHeight, measured)) {
        return Data();
    }

    int64_t startY = 0;
    if (constraintHeight > measured.height) {
        const int64_t spare = constraintHeight - measured.height;
        const int vertical = (align >> 4) & 0x0F;
        if (vertical == 1) {
            startY = 0;
        } else if (vertical == 3) {
            startY = spare / 2;
        } else {
            startY = spare;
        }
    }
    const int64_t textWidth =
        (constraintWidth != 0 && constraintWidth > measured.width) ? constraintWidth : measured.width;
    const int64_t textHeight =
        (constraintHeight != 0 && constraintHeight > measured.height) ? constraintHeight : measured.height;

    // Room for the outline on every side.
    int64_t margin = 0;
    if (textDefinition.strokeEnabled && textDefinition.strokeSize > 0.0f) {
        margin = static_cast<int64_t>(std::ceil(std::fmin(textDefinition.strokeSize, 1024.0f)));
    }
    const int64_t bitmapWidth = textWidth + 2 * margin;
    const int64_t bitmapHeight = textHeight + 2 * margin;
    if (bitmapWidth < 1 || bitmapHeight < 1 || bitmapWidth > device_text_detail::kMaxBitmapSide ||
        bitmapHeight > device_text_detail::kMaxBitmapSide) {
        printLog("Device: a text bitmap of %lld x %lld pixels cannot be made",
                 static_cast<long long>(bitmapWidth), static_cast<long long>(bitmapHeight));
        return Data();
    }
    const std::size_t byteCount =
        static_cast<std::size_t>(bitmapWidth) * static_cast<std::size_t>(bitmapHeight) * 4;
    unsigned char* pixels = static_cast<unsigned char*>(std::calloc(byteCount, 1));
    if (!pixels) {
        printLog("Device: no memory for a text bitmap of %lld x %lld pixels",
                 static_cast<long long>(bitmapWidth), static_cast<long long>(bitmapHeight));
        return Data();
    }

    device_text::Canvas canvas;
    canvas.pixels = pixels;
    canvas.width = static_cast<int>(bitmapWidth);
    canvas.height = static_cast<int>(bitmapHeight);
    // The text box sits inside the outline margin on all four sides.
    device_text::Placement placement;
    placement.left = static_cast<int>(margin);
    placement.top = static_cast<int>(margin + startY);
    placement.width = static_cast<int>(textWidth);
    const int horizontal = align & 0x0F;
    placement.alignment = (horizontal == 2 || horizontal == 3) ? horizontal : 1;

    // The outline first, the fill over it.
    if (textDefinition.strokeEnabled && textDefinition.strokeSize > 0.0f) {
        device_text::Paint stroke;
        stroke.red = textDefinition.strokeColor.r;
        stroke.green = textDefinition.strokeColor.g;
        stroke.blue = textDefinition.strokeColor.b;
        stroke.alpha = textDefinition.strokeAlpha;
        device_text::drawText(canvas, measured.layout, placement, stroke,
                              std::fmin(textDefinition.strokeSize, 1024.0f));
    }
    device_text::Paint fill;
    fill.red = textDefinition.fillColor.r;
    fill.green = textDefinition.fillColor.g;
    fill.blue = textDefinition.fillColor.b;
    fill.alpha = textDefinition.fontAlpha;
    device_text::drawText(canvas, measured.layout, placement, fill);

    width = canvas.width;
    height = canvas.height;
    hasPremultipliedAlpha = true;
    Data data;
    data.takeBuffer(pixels, static_cast<ssize_t>(byteCount));
    return data;
}

}  // namespace bolt
