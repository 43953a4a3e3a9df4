#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "bolt/foundation/math/NumberCast.h"

namespace bolt {

enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

// Where a label's letters come from.
enum class LabelFontKind : int32_t { TTF = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };
enum class LabelEffectKind : int32_t { NORMAL = 0, OUTLINE = 1, GLOW = 3 };

// The interface of every node that shows a text.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;
};

// Numbers from scripts and files become whole numbers here: out of range they are clamped, and
// NaN is 0, rather than undefined.
namespace label_numbers {
inline int32_t toInt(double value) {
    return clampToInteger<int32_t>(value);
}
inline uint8_t toByte(double value) {
    if (!(value > 0.0)) return 0;
    return value >= 255.0 ? uint8_t(255) : static_cast<uint8_t>(value);
}
}  // namespace label_numbers

}  // namespace bolt
