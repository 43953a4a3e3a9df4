/*
 * Provides the text and geometry helpers of the console: cutting lines into words, trimming them,
 * testing for numbers, spreading a swipe over move points and comparing secrets. The functions
 * keep no state and depend on their arguments alone.
 */
#include "bolt/director/console/ConsoleText.h"

#include <cmath>
#include <sstream>

namespace bolt {
namespace console_text {

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

std::string trimWhitespace(const std::string& word) {
    static const char* const kSpace = " \t\r\n\v\f";
    const std::size_t first = word.find_first_not_of(kSpace);
    if (first == std::string::npos) return std::string();
    const std::size_t last = word.find_last_not_of(kSpace);
    return word.substr(first, last - first + 1);
}

bool isFloatText(const std::string& text) {
    std::istringstream stream(text);
    float value = 0.0f;
    stream >> std::noskipws >> value;
    // The end is reached only if the number used up the whole text; in "12 " the blank stays
    // unread, so it fails.
    return !stream.fail() && stream.eof();
}

std::vector<Vec2> swipeMoves(const Vec2& from, const Vec2& to) {
    std::vector<Vec2> moves;
    const float dx = std::fabs(from.x - to.x);
    const float dy = std::fabs(from.y - to.y);
    // An infinite or undefined distance would make the step and the points meaningless, so such a
    // swipe has no moves.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return moves;
    const float signX = from.x < to.x ? 1.0f : from.x > to.x ? -1.0f : 0.0f;
    const float signY = from.y < to.y ? 1.0f : from.y > to.y ? -1.0f : 0.0f;
    const bool alongX = dx > dy;
    const float longer = alongX ? dx : dy;
    // Ratios from the distances before the steps, so every point lies on the segment.
    const float ratio = alongX ? (dx > 0 ? dy / dx : 0.0f) : (dy > 0 ? dx / dy : 0.0f);
    // Unit steps, unless that would make more moves than the cap allows.
    float step = 1.0f;
    // From (0, 0) to (482, 0) the step is 482 / 241 = 2, which gives the 240 points from 2 to 480.
    if (longer > static_cast<float>(kMaxSwipeMoves + 1))
        step = longer / static_cast<float>(kMaxSwipeMoves + 1);

    Vec2 current = from;
    // Stops while a step or less is left, so the end point is not repeated. The size test holds
    // the cap even if rounding leaves a remainder.
    for (float remaining = longer; remaining > step && moves.size() < kMaxSwipeMoves; remaining -= step) {
        if (alongX) {
            current.x += signX * step;
            current.y += signY * step * ratio;
        } else {
            current.x += signX * step * ratio;
            current.y += signY * step;
        }
        moves.push_back(current);
    }
    return moves;
}

bool sameSecret(const std::string& a, const std::string& b) {
    // Starts unequal when the lengths differ, because padding the shorter text with zero bytes
    // could otherwise make "a" match "a" followed by a zero byte.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are collected without leaving the loop early, so the position of the first
        // wrong byte does not change the number of rounds.
        difference |= static_cast<unsigned char>(ca ^ cb);
    }
    return difference == 0;
}

}  // namespace console_text
}  // namespace bolt
