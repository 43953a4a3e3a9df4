#include "sim/URL.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace sim {

// Named rather than anonymous: unity builds put several files into one unit.
namespace url_detail {

// The cast matters wherever the <cctype> functions are used here: a negative char is outside the
// range they are defined for.
bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a character that isHex accepted; others give a meaningless number. 'F' is lowered to 'f'
// and gives 5 + 10 = 15.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// Printable ASCII that URLs hold unescaped.
bool isURLCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    // This also turns away the zero byte, which strchr below would otherwise find as the end of
    // its list.
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

bool isSchemeStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// The length of a leading "scheme://" (0 when the text has none).
size_t schemePrefixLength(const std::string& text) {
    if (text.empty() || !isSchemeStart(text[0])) return 0;
    size_t i = 1;
    while (i < text.size() && isSchemeCharacter(text[i])) ++i;
    return text.compare(i, 3, "://") == 0 ? i + 3 : 0;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int defaultPortOf(const std::string& scheme, CURLU* url) {
    // libcurl knows no default for the web-socket schemes in every build.
    if (scheme == "ws") return 80;
    if (scheme == "wss") return 443;
    char* text = nullptr;
    // With CURLU_DEFAULT_PORT libcurl answers the scheme's own port when none is written; a scheme
    // it has no port for ends as 0.
    if (curl_url_get(url, CURLUPART_PORT, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return 0;
    const int port = std::atoi(text);
    curl_free(text);
    return port;
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed URL; false when the URL has none.
bool partOf(CURLU* url, CURLUPart which, std::string* out) {
    char* text = nullptr;
    // On failure *out is left as it was, so callers rely on the field's initial empty value.
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return false;
    *out = text ? text : "";
    curl_free(text);
    return true;
}

}  // namespace url_detail

const char* describeURLError(URLError error) {
    switch (error) {
        case URLError::None:
            return "no error";
        case URLError::Empty:
            return "the URL is empty";
        case URLError::TooLong:
            return "the URL is too long";
        case URLError::BadCharacter:
            return "the URL holds a blank or a control character";
        case URLError::NoScheme:
            return "the URL has no scheme";
        case URLError::NoHost:
            return "the URL has no host";
        case URLError::BadPort:
            return "the URL's port is not a number from 1 to 65535";
        case URLError::Malformed:
            return "the URL is malformed";
    }
    return "the URL is malformed";
}

std::optional<URLParts> parseURL(const std::string& input, URLError* error, const char* defaultScheme) {
    using namespace url_detail;
    // Cleared first, so a caller that reuses one variable does not see the error of an earlier
    // URL.
    if (error) *error = URLError::None;
    auto refused = [error](URLError why) -> std::optional<URLParts> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (input.empty()) return refused(URLError::Empty);
    if (input.size() > kMaxURLBytes) return refused(URLError::TooLong);
    for (char c : input) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass here, while URL::fromString refuses them before it gets this
        // far.
        if (u <= 0x20 || u == 0x7F) return refused(URLError::BadCharacter);
    }
    std::string text = input;
    size_t authorityStart = schemePrefixLength(text);
    if (authorityStart == 0) {
        if (!defaultScheme) return refused(URLError::NoScheme);
        text = std::string(defaultScheme) + "://" + input;
        authorityStart = std::strlen(defaultScheme) + 3;
    }
    URLParts parts;
    parts.scheme = lowered(text.substr(0, authorityStart - 3));

    // What libcurl would fill in or pass over is checked on the text itself: an empty authority
    // ("http:///x" would make "x" the host), and an empty port ("host:/").
    const size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    const std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // The last '@' ends the user part, so in "a@b@host" the host is "host". One in the path or
    // query is not seen, as the authority ends before it.
    const size_t at = authority.rfind('@');
    parts.hasUserInfo = at != std::string::npos;
    const std::string hostAndPort = parts.hasUserInfo ? authority.substr(at + 1) : authority;
    if (hostAndPort.empty() && parts.scheme != "file") return refused(URLError::NoHost);
    if (!hostAndPort.empty() && hostAndPort.back() == ':') return refused(URLError::BadPort);
    parts.hasPath = authorityEnd < text.size() && text[authorityEnd] == '/';

    // The owner frees the handle on the refusals below. CURLU_NON_SUPPORT_SCHEME lets libcurl
    // split URLs whose scheme it cannot itself transfer, such as a platform's custom ones.
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url) return refused(URLError::Malformed);
    // Paths are kept as written: whoever resolves them ("..", links) does so against what they name.
    const CURLUcode set =
        curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
    if (set != CURLUE_OK) {
        const URLError why = set == CURLUE_BAD_PORT_NUMBER ? URLError::BadPort
                             : set == CURLUE_NO_HOST       ? URLError::NoHost
                                                           : URLError::Malformed;
        return refused(why);
    }
    partOf(url.get(), CURLUPART_HOST, &parts.host);
    // libcurl gives an IPv6 host as "[::1]"; it is stored as "::1", and authority() and
    // URL::fromString put the brackets back.
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    if (parts.host.empty() && parts.scheme != "file") return refused(URLError::NoHost);
    std::string port;
    parts.hasPort = partOf(url.get(), CURLUPART_PORT, &port);
    parts.port = parts.hasPort ? std::atoi(port.c_str()) : defaultPortOf(parts.scheme, url.get());
    if (parts.hasPort && (parts.port < 1 || parts.port > 65535)) return refused(URLError::BadPort);
    // The "/" stands in for a missing path; hasPath, taken from the text above, still tells the
    // two apart.
    if (!partOf(url.get(), CURLUPART_PATH, &parts.path) || parts.path.empty()) parts.path = "/";
    parts.hasQuery = partOf(url.get(), CURLUPART_QUERY, &parts.query);
    partOf(url.get(), CURLUPART_FRAGMENT, &parts.fragment);
    return parts;
}

std::string URLParts::authority() const {
    // Only an IPv6 host can hold a colon, so host "::1" with a written port 8080 gives
    // "[::1]:8080".
    std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (hasPort) text += ":" + std::to_string(port);
    return text;
}

std::string URLParts::withoutSecrets() const {
    return scheme + "://" + authority() + path;
}

bool URLParts::sameOrigin(const URLParts& other) const {
    return scheme == other.scheme && url_detail::lowered(host) == url_detail::lowered(other.host) &&
           port == other.port;
}

std::optional<URL> URL::fromString(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!url_detail::isURLCharacter(text[i])) return std::nullopt;
        // The length test comes first, so a text ending in "%4" is refused without reading past
        // its end.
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
        // In "a/b:c" the slash cannot belong to a scheme, so the whole text stays a path;
        // "mailto:x" gives the scheme "mailto" and leaves "x".
        if (scheme) {
            url._scheme = text.substr(0, colon);
            rest = colon + 1;
        }
    }
    if (url._scheme.empty() || text.compare(rest, 2, "//") != 0) {
        // Without '?' or '#' the count is npos less rest, still more than what is left, and substr
        // cuts it to the end.
        url._rawPath = text.substr(rest, text.find_first_of("?#", rest) - rest);
        return url;
    }
    const std::optional<URLParts> parts = parseURL(text);
    if (!parts) return std::nullopt;
    url._host = parts->host.find(':') != std::string::npos ? "[" + parts->host + "]" : parts->host;
    if (parts->hasPath) url._rawPath = parts->path;
    return url;
}

std::optional<URL> URL::fileURLWithPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    static const char* const kHex = "0123456789ABCDEF";
    std::string text = "file://";
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // '%', '?' and '#' are not in the list, so they are escaped and path() gives back the same
        // name; a blank, 0x20, becomes "%20".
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
    // The scheme is kept as written, so the comparison ignores case: "FILE" counts too.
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
            // "%41" gives 4 * 16 + 1 = 65, 'A'. The output is not scanned again, so "%2541"
            // becomes "%41" and not "A".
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
