#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

// Why a text is not a usable absolute URL.
enum class URLError { None, Empty, TooLong, BadCharacter, NoScheme, NoHost, BadPort, Malformed };

// The longest URL taken apart: URLs arrive from scripts, pages and servers.
constexpr size_t kMaxURLBytes = 64 * 1024;

// An absolute "scheme://authority[/path][?query][#fragment]" URL taken apart by libcurl's URL
// parser. The one place the client splits URLs: the HTTP client and its cookie jar, the web
// socket, the transfer checks and the platform URL below all read their parts from here.
struct URLParts {
    std::string scheme;        // lower case
    std::string host;          // without brackets for an IPv6 literal; case as written
    int port = 0;              // the written one (1..65535), or the scheme's default (0: none known)
    bool hasPort = false;      // written in the URL
    bool hasUserInfo = false;  // a user name (and maybe a password) before an '@'
    bool hasPath = false;      // written in the URL
    std::string path;          // escapes and "." or ".." kept as written; "/" when there is none
    bool hasQuery = false;
    std::string query;  // without the '?', escapes kept
    std::string fragment;

    // "host[:port]", the port only when written; an IPv6 host in brackets.
    std::string authority() const;
    // "scheme://host[:port]/path": what a log line may show (no user, password, query or fragment).
    std::string withoutSecrets() const;
    // Same scheme, host (in any letter case) and port.
    bool sameOrigin(const URLParts& other) const;
};

// Takes an absolute URL apart. Refused: an empty or overlong text, a blank or control byte, no
// "scheme://" (when defaultScheme is given, a text without one is read as defaultScheme://text),
// no host (except for file URLs), a port that is empty or outside 1..65535, and whatever libcurl
// finds malformed (a broken IPv6 literal, a file URL naming another machine, ...).
std::optional<URLParts> parseURL(const std::string& text, URLError* error = nullptr,
                                 const char* defaultScheme = nullptr);
const char* describeURLError(URLError error);

// A URL as the platform's URL class keeps it: the text it was made from, and its parts.
class URL {
public:
    // The platform's URL-from-string conversion: no URL for an empty text, a text with a blank,
    // a control or non-ASCII byte or a character URLs never hold unescaped, or a broken "%" escape.
    // No escaping is added.
    static std::optional<URL> fromString(const std::string& text);
    // A "file://" URL for an absolute path, with the bytes a path may not hold percent-escaped; no
    // URL for a path that is empty or relative.
    static std::optional<URL> fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return _text; }
    // The scheme as written, or empty when the text has none.
    const std::string& scheme() const { return _scheme; }
    // The host as written (empty when there is no "//" authority); no user, password or port. A
    // "scheme://" text is taken apart by parseURL and is no URL when that refuses it.
    const std::string& host() const { return _host; }
    // The path without query and fragment, percent-decoded; for a URL without a scheme, the text
    // before any query or fragment.
    std::string path() const;
    bool isFileURL() const;

private:
    std::string _text;
    std::string _scheme;
    std::string _host;
    std::string _rawPath;
};

// Percent-decodes; a broken escape is kept as it stands.
std::string percentDecode(const std::string& text);

}  // namespace sim
