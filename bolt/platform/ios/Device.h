#pragma once

#include <string>

#include "bolt/foundation/Data.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/renderer/FontDefinition.h"

namespace bolt {

// The services that depend on the device itself: screen density, the accelerometer, keeping the
// screen awake, and rendering text in a system font (or a font shipped with the application) into
// an RGBA bitmap for text textures. Static operations only; main thread, except text rendering,
// which runs on the caller's thread.
class Device {
public:
    Device() = delete;

    // Dots per inch of the screen, computed once.
    static int getDPI();

    // Accelerometer samples arrive as acceleration events through the director's event dispatcher,
    // on the thread that enabled them (the main thread).
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    // True keeps the screen from dimming and locking.
    static void setKeepScreenOn(bool value);

    // Renders UTF-8 text into a new premultiplied RGBA8888 bitmap (rows top to bottom). The
    // alignment code has the horizontal alignment in the low nibble (1 left, 2 right, 3 centre)
    // and the vertical one in the high nibble (1 top, 2 bottom, 3 centre). The definition's sizes
    // are in pixels. On success the data holds width x height x 4 bytes and the outs are set; on
    // failure the data is empty and the outs are untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, int align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    // The size in pixels the text needs in the definition's font within the constraint (a side of
    // 0 is unbounded), before any stroke margin. Zero when the text or the font is unusable.
    static Size measureText(const char* text, const FontDefinition& textDefinition, const Size& constraint);

    // Makes getTextureDataForText the renderer of text textures. The application calls it at
    // start-up.
    static void installTextRenderer();
};

namespace device_detail {

// Density for a screen scale and an interface idiom (0 phone, 1 tablet, others any other kind).
int densityFor(float scale, int idiom);

// Whether a system version orders at or after "7.0", comparing the numbers between the dots as
// numbers ("10.0" is newer than "7.0").
bool isModernPlatformVersion(const std::string& version);

// Whether a font name names a font file (it ends in ".ttf", ".otf" or ".ttc", in any case) rather
// than an installed font.
bool hasFontFileExtension(const std::string& name);

}  // namespace device_detail

}  // namespace bolt
