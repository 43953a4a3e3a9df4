/*
 * Turns brace-delimited text into points, sizes and rectangles. The point and size parsers take
 * two pieces from the shared splitter and convert them to floats; the rectangle parser first cuts
 * its text into a point half and a size half, then runs the same splitter on each. Shape is
 * checked before any number is converted, so a malformed half gives the zero rectangle and not a
 * partly filled one.
 */
#include "bolt/foundation/math/GeometryText.h"

#include <utility>

#include "bolt/foundation/Utils.h"

namespace bolt {

namespace geometry_text_detail {

inline float toFloat(const std::string& piece) {
    return static_cast<float>(utils::stringToDouble(piece));
}

}  // namespace geometry_text_detail

bool splitBracedPair(const std::string& text, std::vector<std::string>& out) {
    // Cleared before the first check, so a reused vector holds no old pieces after a failure.
    out.clear();
    if (text.empty()) return false;

    const std::size_t left = text.find('{');
    const std::size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) return false;

    const std::string inner = text.substr(left + 1, right - left - 1);
    // A second opening brace is rejected here: "{{1,2}" leaves "{1,2" as the inner text.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) return false;

    const std::size_t comma = inner.find(',');
    // Exactly one comma is allowed, so "{1,2,3}" fails. Spaces are kept: "{1, 2}" gives "1" and "
    // 2".
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) return false;
    std::string first = inner.substr(0, comma);
    std::string second = inner.substr(comma + 1);
    if (first.empty() || second.empty()) return false;

    out.push_back(std::move(first));
    out.push_back(std::move(second));
    return true;
}

Vec2 parseVec2String(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return Vec2::ZERO;
    return Vec2(geometry_text_detail::toFloat(pieces[0]), geometry_text_detail::toFloat(pieces[1]));
}

Size parseSizeString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return Size::ZERO;
    return Size(geometry_text_detail::toFloat(pieces[0]), geometry_text_detail::toFloat(pieces[1]));
}

Rect parseRectString(const std::string& text) {
    if (text.empty()) return Rect::ZERO;

    // The outer pair runs from the first "{" to the third "}".
    const std::size_t left = text.find('{');
    std::size_t right = text.find('}');
    // The point and the size close one brace each, so the third closes the outer pair. With fewer
    // than three, right ends as npos and the parse fails below.
    for (int i = 1; i < 3 && right != std::string::npos; ++i) right = text.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos || right < left) return Rect::ZERO;

    const std::string content = text.substr(left + 1, right - left - 1);
    const std::size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect::ZERO;
    // Searching from the end of the point skips the comma inside it. For "{{1,2},{3,4}}" the
    // content is "{1,2},{3,4}", pointEnd is 4 and the separating comma is at 5.
    const std::size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect::ZERO;

    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitBracedPair(content.substr(0, comma), point)) return Rect::ZERO;
    if (!splitBracedPair(content.substr(comma + 1), size)) return Rect::ZERO;

    return Rect(geometry_text_detail::toFloat(point[0]), geometry_text_detail::toFloat(point[1]),
                geometry_text_detail::toFloat(size[0]), geometry_text_detail::toFloat(size[1]));
}

}  // namespace bolt
