/*
 * Reports screen density, judges system versions and forwards device switches to the services
 * behind them. Density comes from the device configuration through a helper and is then cached,
 * accelerometer calls go to one shared dispatcher, and the keep-awake switch goes straight to the
 * idle timer. installTextRenderer hands Texture2D a callback ending in getTextureDataForText, so
 * it has to run before text textures can use that renderer.
 */
#include "bolt/platform/ios/Device.h"

#include <cctype>
#include <cstddef>

#include "bolt/platform/ios/BTAccelerometerDispatcher.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "sim/Accelerometer.h"
#include "sim/Device.h"

namespace bolt {

namespace device_detail {

int densityFor(float scale, int idiom) {
    float base = 163.0f;  // phone
    if (idiom == 1) {
        base = 132.0f;  // tablet
    } else if (idiom != 0) {
        base = 160.0f;
    }
    // The cast drops any fraction. A phone at scale 3 gives 489, a tablet at scale 2 gives 264.
    return static_cast<int>(scale * base);
}

bool isModernPlatformVersion(const std::string& version) {
    // Digit runs compare as numbers, everything else character by character; a text that runs out
    // first orders before the other.
    static const std::string kModern = "7.0";
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < version.size() && j < kModern.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(version[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(kModern[j])) != 0;
        if (digitA && digitB) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < version.size() && std::isdigit(static_cast<unsigned char>(version[endA]))) ++endA;
            while (endB < kModern.size() && std::isdigit(static_cast<unsigned char>(kModern[endB]))) ++endB;
            // Leading zeros do not count; then the longer run is the larger number.
            while (i + 1 < endA && version[i] == '0') ++i;
            while (j + 1 < endB && kModern[j] == '0') ++j;
            // "10.0" leaves here as newer, two digits against one. No run is converted to an
            // integer, so a long one cannot overflow.
            if (endA - i != endB - j) return endA - i > endB - j;
            const int order = version.compare(i, endA - i, kModern, j, endB - j);
            if (order != 0) return order > 0;
            i = endA;
            j = endB;
            continue;
        }
        if (version[i] != kModern[j])
            return static_cast<unsigned char>(version[i]) > static_cast<unsigned char>(kModern[j]);
        ++i;
        ++j;
    }
    // Equal so far: "7.0" and "7.0.1" have used up the reference and count as modern, while "7"
    // stops with ".0" left over and does not.
    return j >= kModern.size();
}

}  // namespace device_detail

int Device::getDPI() {
    static int dpi = -1;
    if (dpi == -1) {
        const sim::DeviceConfig& config = sim::Device::config();
        // Any idiom but Pad counts as a phone here. The cached result does not follow a later
        // change of scale.
        dpi = device_detail::densityFor(config.scale, config.idiom == sim::Idiom::Pad ? 1 : 0);
    }
    return dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    BTAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    BTAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value) {
    sim::setIdleTimerDisabled(value);
}

void Device::installTextRenderer() {
    Texture2D::setTextRenderer([](const char* text, const FontDefinition& definition, int alignment,
                                  int* width, int* height, bool* premultiplied) {
        int w = 0;
        int h = 0;
        bool p = false;
        Data data = getTextureDataForText(text, definition, alignment, w, h, p);
        // Each out pointer may be null, and a failed rendering leaves their targets untouched.
        if (!data.isNull()) {
            if (width) *width = w;
            if (height) *height = h;
            if (premultiplied) *premultiplied = p;
        }
        return data;
    });
}

}  // namespace bolt
