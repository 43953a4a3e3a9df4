#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bolt/foundation/math/Vec2.h"

namespace bolt {
namespace console_text {

// Cuts at every blank: consecutive blanks give empty words, a trailing blank gives no final empty
// word, an empty text gives no words.
std::vector<std::string> splitWords(const std::string& text);

// Without white space (blank, tab, CR, LF, VT, FF) at either end.
std::string trimWhitespace(const std::string& word);

// True when the whole text reads as one float, with no leading white space ("12", "-3.5", "1e3"
// pass; "", " 1" and "12a" fail).
bool isFloatText(const std::string& text);

// The most move events one swipe makes; a longer swipe takes longer steps instead.
constexpr std::size_t kMaxSwipeMoves = 240;

// The move points of a swipe from `from` to `to`, on the straight segment between them, without
// the two ends: one per unit of the longer axis (a swipe from (0, 0) to (10, 5) moves through
// (1, 0.5) .. (9, 4.5)), at most kMaxSwipeMoves of them.
std::vector<Vec2> swipeMoves(const Vec2& from, const Vec2& to);

// Equal in time whatever the inputs hold, so a wrong access token cannot be found out by timing.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace console_text
}  // namespace bolt
