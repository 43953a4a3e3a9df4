#pragma once

// The text rules of attribute values in editor project files, shared by every builder of options
// tables.

#include <cstdint>

namespace studio {

// True only for exactly "True".
bool xmlBool(const char* text);
// The longest leading decimal integer (white space and a sign may come first); 0 when there is none.
// 64 bits wide: callers keep the low bits their field holds.
int64_t xmlInt(const char* text);
// xmlInt's low 32 bits, as an int field keeps them.
int32_t xmlInt32(const char* text);
// The number at the start of a value text (binary-JSON values are all texts), read with the engine's
// string-to-number conversion; beyond single precision it saturates rather than becoming an
// infinity that sizes and positions would carry on.
float textToSingle(const char* text);
// The longest leading decimal floating-point number, in single precision; 0 when there is none.
float xmlFloat(const char* text);
// The "Type" attribute of an image reference (through the converter's simulator flag).
int xmlResourceType(const char* text);

}  // namespace studio
