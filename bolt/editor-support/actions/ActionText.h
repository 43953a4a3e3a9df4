#pragma once

// How the UI action readers take values out of binary-JSON texts, where every value is stored as
// text. Private to the action readers.

#include <cstdint>

#include "bolt/editor-support/layout/readers/XmlText.h"

namespace studio {
namespace action_text {

// The leading decimal integer, 0 when there is none; a value past 32 bits keeps its low bits.
inline int32_t intValue(const char* text) {
    return xmlInt32(text);
}

// The number at the start of the text, with the engine's seven digits after the point. A value
// beyond single precision saturates rather than becoming an infinity that positions carry on.
inline float numberValue(const char* text) {
    return textToSingle(text);
}

}  // namespace action_text
}  // namespace studio
