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
// The longest leading decimal floating-point number, in single precision; 0 when there is none.
float xmlFloat(const char* text);
// The "Type" attribute of an image reference (through the converter's simulator flag).
int xmlResourceType(const char* text);

}  // namespace studio
