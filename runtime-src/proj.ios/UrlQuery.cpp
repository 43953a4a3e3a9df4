/*
 * Takes a link apart for the scripts: the scheme tells whether it is one of the game's, the text
 * between "?" and "#" is cut out, and that query becomes a map of decoded keys and values. The
 * functions keep no state, and none calls the scheme check for the caller, so isGameUrl has to be
 * asked separately. Splitting at "&" and "=" comes before decoding, so an escaped "%26" or "%3D"
 * ends up inside a value instead of dividing it. One bad part costs only itself, while an overlong
 * query yields an empty map.
 */
#include "UrlQuery.h"

#include <cctype>

#include "bolt/foundation/Log.h"

namespace mirbolt {

namespace url_query_detail {

// The value 0 to 15 of a hex digit in either case, or -1, which percentDecode takes as a broken
// escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoded text; false for a broken escape or a decoded control character, which no link
// of the game carries.
bool percentDecode(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it
            // before text[i + 2] is read.
            if (i + 2 >= text.size()) return false;
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            // "%41" gives 4 * 16 + 1 = 65, the letter A. A "+" is not an escape here and stays a
            // plus sign.
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, so raw and escaped control characters are both refused. The
        // unsigned cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and
        // failing.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        out += c;
    }
    return true;
}

}  // namespace url_query_detail

std::string urlScheme(const std::string& url) {
    const std::size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

bool isGameUrl(const std::string& url) {
    const std::string scheme = urlScheme(url);
    const std::string game = kGameUrlScheme;
    if (scheme.size() != game.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(scheme[i])) !=
            std::tolower(static_cast<unsigned char>(game[i])))
            return false;
    return true;
}

std::string urlQuery(const std::string& url) {
    const std::size_t question = url.find('?');
    if (question == std::string::npos) return std::string();
    std::string query = url.substr(question + 1);
    const std::size_t fragment = query.find('#');
    if (fragment != std::string::npos) query.erase(fragment);
    return query;
}

std::map<std::string, std::string> parseUrlQuery(const std::string& query) {
    std::map<std::string, std::string> values;
    if (query.size() > kMaxUrlQueryBytes) {
        BOLT_LOG_WARN("mirbolt: a link's query of %zu bytes is longer than %zu; it is ignored", query.size(),
                      kMaxUrlQueryBytes);
        return values;
    }
    std::size_t start = 0;
    // With <= an empty last part is still visited and skipped; the step past it sets start to size
    // + 1, which ends the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        // Text after a second "=" is dropped.
        std::size_t valueEnd = part.find('=', equals + 1);
        if (valueEnd == std::string::npos) valueEnd = part.size();
        const std::string rawValue = part.substr(equals + 1, valueEnd - equals - 1);
        if (rawValue.empty()) continue;
        std::string key, value;
        // A space would make the "type id" text the scripts read ambiguous.
        if (!url_query_detail::percentDecode(part.substr(0, equals), key) ||
            !url_query_detail::percentDecode(rawValue, value) || key.empty() || value.empty() ||
            key.size() > kMaxUrlValueBytes || value.size() > kMaxUrlValueBytes ||
            value.find(' ') != std::string::npos) {
            BOLT_LOG_WARN(
                "mirbolt: a link's query part was left out (bad escape, control character, blank "
                "or longer than %zu bytes)",
                kMaxUrlValueBytes);
            continue;
        }
        values[key] = value;
    }
    return values;
}

}  // namespace mirbolt
