#pragma once

#include <optional>
#include <string>

namespace sim {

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
    // The host as written (empty when there is no "//" authority); no user, password or port.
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
