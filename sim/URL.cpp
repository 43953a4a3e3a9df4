#include "sim/URL.h"

#include <cctype>
#include <cstring>

namespace sim {

// Named rather than anonymous: unity builds put several files into one unit.
namespace url_detail {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// Printable ASCII that URLs hold unescaped.
bool isURLCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

bool isSchemeStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace url_detail

std::optional<URL> URL::fromString(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!url_detail::isURLCharacter(text[i])) return std::nullopt;
        if (text[i] == '%' &&
            (i + 2 >= text.size() || !url_detail::isHex(text[i + 1]) || !url_detail::isHex(text[i + 2])))
            return std::nullopt;
    }
    URL url;
    url._text = text;
    size_t rest = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0 && url_detail::isSchemeStart(text[0])) {
        bool scheme = true;
        for (size_t i = 1; i < colon; ++i) scheme = scheme && url_detail::isSchemeCharacter(text[i]);
        if (scheme) {
            url._scheme = text.substr(0, colon);
            rest = colon + 1;
        }
    }
    std::string tail = text.substr(rest);
    tail = tail.substr(0, tail.find_first_of("?#"));
    if (tail.compare(0, 2, "//") == 0) {
        const size_t pathStart = tail.find('/', 2);
        std::string authority =
            tail.substr(2, pathStart == std::string::npos ? std::string::npos : pathStart - 2);
        const size_t at = authority.rfind('@');
        if (at != std::string::npos) authority.erase(0, at + 1);
        if (!authority.empty() && authority[0] == '[') {
            const size_t close = authority.find(']');
            authority = authority.substr(0, close == std::string::npos ? std::string::npos : close + 1);
        } else {
            authority = authority.substr(0, authority.find(':'));
        }
        url._host = authority;
        url._rawPath = pathStart == std::string::npos ? std::string() : tail.substr(pathStart);
    } else {
        url._rawPath = tail;
    }
    return url;
}

std::optional<URL> URL::fileURLWithPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    static const char* const kHex = "0123456789ABCDEF";
    std::string text = "file://";
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            text += c;
        } else {
            text += '%';
            text += kHex[u >> 4];
            text += kHex[u & 15];
        }
    }
    return fromString(text);
}

std::string URL::path() const {
    return percentDecode(_rawPath);
}

bool URL::isFileURL() const {
    if (_scheme.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(_scheme[i])) != "file"[i]) return false;
    }
    return true;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && url_detail::isHex(text[i + 1]) &&
            url_detail::isHex(text[i + 2])) {
            out +=
                static_cast<char>(url_detail::hexValue(text[i + 1]) * 16 + url_detail::hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace sim
