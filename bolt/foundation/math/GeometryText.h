#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// Readers of the text forms that property lists and sprite sheets use: a point or size is written
// {x,y} and a rectangle {{x,y},{w,h}}. Malformed text reads as the zero value, without a message;
// a piece that is not a number reads as 0 without failing the parse.

// {x,y}; Vec2::ZERO when malformed.
Vec2 parseVec2String(const std::string& text);
// {w,h}; Size::ZERO when malformed.
Size parseSizeString(const std::string& text);
// {{x,y},{w,h}}; Rect::ZERO when malformed.
Rect parseRectString(const std::string& text);

// The two pieces between the first "{" and the first "}" of the text, split at the comma. True with
// exactly two non-empty pieces in out; false, with out empty, otherwise. Text outside the braces is
// ignored.
bool splitBracedPair(const std::string& text, std::vector<std::string>& out);

}  // namespace bolt
