#pragma once

#include <cstdint>

namespace bolt {
namespace action_visual_detail {

// A computed colour or opacity channel as a byte: truncated toward zero, then held to 0..255 so a
// curve that overshoots saturates instead of wrapping round (an opaque node turning transparent).
inline uint8_t channelFromFloat(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

}  // namespace action_visual_detail
}  // namespace bolt
