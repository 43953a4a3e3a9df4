/*
 * Renders a string into a texture through a replaceable renderer callback held in one process-wide
 * slot. The overload taking a font name and size only fills a FontDefinition and hands it to the
 * other, which checks the text and alignment, scales the sizes to pixels and calls the renderer.
 * The bitmap that comes back is checked against its claimed size, converted to the default pixel
 * format where needed, and uploaded. A renderer must be installed first, or initialisation fails
 * with a log line.
 */
#include <cstdlib>
#include <utility>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

namespace texture2d_text_detail {

// A function-local static is built on first use, so a renderer can be installed even during static
// initialisation of another source file.
Texture2D::TextRenderer& textRenderer() {
    static Texture2D::TextRenderer renderer;
    return renderer;
}

// The device's alignment code: vertical in the high nibble (1 top, 2 bottom, 3 centre), horizontal
// in the low one (1 left, 2 right, 3 centre). 0 when the vertical alignment is out of range.
int alignmentCode(int horizontal, int vertical) {
    int code;
    switch (vertical) {
        case 0:
            code = 0x10;
            break;
        case 1:
            code = 0x30;
            break;
        case 2:
            code = 0x20;
            break;
        default:
            return 0;
    }
    // Horizontal values other than 0 and 2 fall back to centre, whereas a bad vertical value is
    // refused. Horizontal 2 with vertical 0 gives 0x10 | 2 = 0x12.
    switch (horizontal) {
        case 0:
            return code | 1;
        case 2:
            return code | 2;
        default:
            return code | 3;
    }
}

}  // namespace texture2d_text_detail

void Texture2D::setTextRenderer(TextRenderer renderer) {
    texture2d_text_detail::textRenderer() = std::move(renderer);
}

bool Texture2D::hasTextRenderer() {
    return static_cast<bool>(texture2d_text_detail::textRenderer());
}

// Sizes are passed on unscaled, because the other overload applies the content scale; scaling here
// too would apply it twice.
bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, int horizontalAlignment, int verticalAlignment) {
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = clampToInteger<int>(fontSize);
    definition.dimensions = dimensions;
    definition.horizontalAlignment = horizontalAlignment;
    definition.verticalAlignment = verticalAlignment;
    definition.fillColor = Color3B(255, 255, 255);
    definition.shadowEnabled = false;
    definition.strokeEnabled = false;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& definition) {
    if (!text || !*text) return false;
    const int code =
        texture2d_text_detail::alignmentCode(definition.horizontalAlignment, definition.verticalAlignment);
    // Valid codes start at 0x11, so 0 is free to mean failure.
    if (code == 0) {
        printLog("Texture2D: vertical text alignment %d is not one of top, centre, bottom",
                 definition.verticalAlignment);
        return false;
    }
    const Texture2D::TextRenderer& renderer = texture2d_text_detail::textRenderer();
    if (!renderer) {
        printLog("Texture2D: no text renderer is installed, cannot render \"%s\"", text);
        return false;
    }

    // The device renders in pixels.
    const float scale = usableContentScaleFactor();
    // Only this copy is scaled: at a scale of 2, a 12 point font in an 80 x 20 box is requested as
    // 24 in 160 x 40.
    FontDefinition scaled = definition;
    scaled.fontSize = clampToInteger<int>(float(definition.fontSize) * scale);
    scaled.dimensions = Size(definition.dimensions.width * scale, definition.dimensions.height * scale);
    scaled.strokeSize = definition.strokeSize * scale;
    scaled.shadowEnabled = false;

    // Starting from zero makes a renderer that leaves the size unset fail the size check below.
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data bitmap = renderer(text, scaled, code, &width, &height, &premultiplied);
    if (bitmap.isNull()) {
        printLog("Texture2D: the device could not render \"%s\"", text);
        return false;
    }
    // The bitmap must hold the RGBA pixels it claims, or the upload would read past it.
    if (width < 1 || height < 1 || uint64_t(bitmap.getSize()) < uint64_t(width) * uint64_t(height) * 4) {
        printLog("Texture2D: a text bitmap of %lld bytes cannot hold %d x %d RGBA pixels",
                 static_cast<long long>(bitmap.getSize()), width, height);
        return false;
    }

    const PixelFormat wanted = getDefaultAlphaPixelFormat();
    unsigned char* pixels = bitmap.getBytes();
    // Only the claimed pixels are used, so 100 x 20 gives 8000 bytes even if the bitmap holds
    // more.
    const ssize_t pixelsLen = ssize_t(uint64_t(width) * uint64_t(height) * 4);
    unsigned char* upload = pixels;
    ssize_t uploadLen = pixelsLen;
    PixelFormat format = PixelFormat::RGBA8888;
    if (wanted != PixelFormat::AUTO && wanted != PixelFormat::RGBA8888) {
        format = convertToFormat(pixels, pixelsLen, PixelFormat::RGBA8888, wanted, &upload, &uploadLen);
    }
    const bool ok =
        initWithRawData(upload, uploadLen, format, width, height, Size(float(width), float(height)));
    // A separate conversion buffer is ours to free; otherwise upload still points into bitmap,
    // which frees its own bytes.
    if (upload != pixels) std::free(upload);
    if (ok) _hasPremultipliedAlpha = premultiplied;
    return ok;
}

}  // namespace bolt
