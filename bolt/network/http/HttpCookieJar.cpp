#include "bolt/network/http/HttpCookieJar.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/network/http/HttpText.h"
#include "sim/URL.h"

namespace bolt {
namespace network {

namespace cookie_jar_detail {

struct UrlParts {
    bool secure = false;
    std::string host;  // lower case, without port or brackets
    std::string path;  // "/" when the URL has none; no query or fragment
};

using http_text::lowered;
using http_text::trimmed;

bool parseUrl(const std::string& url, UrlParts* parts) {
    const std::optional<sim::URLParts> parsed = sim::parseURL(url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return false;
    parts->secure = parsed->scheme == "https";
    parts->host = lowered(parsed->host);
    parts->path = parsed->path;
    return true;
}

// A cookie's path covers the request path when it is equal to it or a prefix ending at a '/'.
bool pathMatches(const std::string& cookiePath, const std::string& requestPath) {
    if (cookiePath.empty()) return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

// The host equals the domain, or (when subdomains are allowed) ends with "." + domain.
bool domainMatches(const std::string& host, std::string domain, bool tailmatch) {
    if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
    domain = lowered(domain);
    if (domain.empty()) return false;
    if (host == domain) return true;
    if (!tailmatch || host.size() <= domain.size()) return false;
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

bool isIpAddress(const std::string& host) {
    if (host.find(':') != std::string::npos) return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

// The latest expiry kept: the last second of the year 9999. Later ones (a Max-Age near the
// largest number, a file written by another program) are cut to it rather than wrap around.
constexpr long long kLatestExpiry = 253402300799LL;

long long saturatedExpiry(long long now, long long maxAge) {
    if (maxAge >= kLatestExpiry || now >= kLatestExpiry - maxAge) return kLatestExpiry;
    return now + maxAge;
}

// A record's expiry: 0 for a session cookie (or text that is not a number); a number too large
// for the type is the latest expiry.
long long expiryOf(const CookieRecord& cookie) {
    if (cookie.expires.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(cookie.expires.c_str(), &end, 10);
    if (!end || *end != '\0') return 0;
    if (errno == ERANGE) return value > 0 ? kLatestExpiry : 0;
    if (errno != 0) return 0;
    return std::min(value, kLatestExpiry);
}

bool isExpired(const CookieRecord& cookie, std::time_t now) {
    const long long expiry = expiryOf(cookie);
    return expiry > 0 && expiry <= static_cast<long long>(now);
}

bool sameKey(const CookieRecord& a, const CookieRecord& b) {
    return a.domain == b.domain && a.path == b.path && a.name == b.name;
}

bool hasLineBreakOrTab(const std::string& text) {
    return text.find_first_of("\r\n\t") != std::string::npos;
}

// Control characters would reach the Cookie header of a request (a carriage return there starts
// a header line of the sender's choosing). A tab is blank space to a header, and cookie files of
// other programs carry it inside values.
bool hasControlCharacter(const std::string& text, bool tabAllowed) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !(tabAllowed && c == '\t')) || byte == 0x7f) return true;
    }
    return false;
}

// What may be sent: a name that is a token of its own and a value that stays one cookie in the
// Cookie header. Checked for every record that enters the jar, however it arrives.
bool isSendable(const CookieRecord& cookie) {
    if (cookie.name.empty() || cookie.name.find_first_of("=; \t") != std::string::npos) return false;
    if (hasControlCharacter(cookie.name, false) || hasControlCharacter(cookie.value, true)) return false;
    if (cookie.value.find(';') != std::string::npos) return false;
    return !hasControlCharacter(cookie.domain, false) && !hasControlCharacter(cookie.path, false);
}

// Domains under which anybody can register a name ("com", "co.uk", "github.io"): a cookie for
// one of them would go to every site below it. Debian's public suffix list names them; without
// it, only single-label domains are known to be such.
class PublicSuffixes {
public:
    static const PublicSuffixes& instance() {
        static const PublicSuffixes* list =
            new PublicSuffixes("/usr/share/publicsuffix/public_suffix_list.dat");
        return *list;
    }

    bool isPublicSuffix(const std::string& domain) const {
        if (domain.find('.') == std::string::npos) return true;
        if (_rules.count(domain)) return true;
        if (_exceptions.count(domain)) return false;
        const std::string parent = domain.substr(domain.find('.') + 1);
        return _wildcards.count(parent) != 0;
    }

private:
    explicit PublicSuffixes(const char* path) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            // A rule is the line up to its first blank; "//" starts a comment.
            const size_t end = line.find_first_of(" \t\r");
            std::string rule = lowered(line.substr(0, end));
            if (rule.empty() || rule.compare(0, 2, "//") == 0) continue;
            if (rule[0] == '!') {
                _exceptions.insert(rule.substr(1));
            } else if (rule.compare(0, 2, "*.") == 0) {
                _wildcards.insert(rule.substr(2));
            } else {
                _rules.insert(rule);
            }
        }
    }

    std::unordered_set<std::string> _rules;
    std::unordered_set<std::string> _wildcards;  // "*.ck" kept as "ck"
    std::unordered_set<std::string> _exceptions;
};

std::string defaultPath(const std::string& requestPath) {
    if (requestPath.empty() || requestPath[0] != '/') return "/";
    const size_t lastSlash = requestPath.rfind('/');
    if (lastSlash == 0) return "/";
    return requestPath.substr(0, lastSlash);
}

// Makes room for one more cookie in a full jar: expired ones go first, then the oldest stored.
void makeRoomLocked(std::vector<CookieRecord>& cookies, std::time_t now) {
    if (cookies.size() < HttpCookieJar::kMaxCookies) return;
    cookies.erase(std::remove_if(cookies.begin(), cookies.end(),
                                 [now](const CookieRecord& stored) { return isExpired(stored, now); }),
                  cookies.end());
    if (cookies.size() >= HttpCookieJar::kMaxCookies)
        cookies.erase(
            cookies.begin(),
            cookies.begin() + static_cast<std::ptrdiff_t>(cookies.size() - HttpCookieJar::kMaxCookies + 1));
}

void storeLocked(std::vector<CookieRecord>& cookies, const CookieRecord& cookie, std::time_t now) {
    auto existing = std::find_if(cookies.begin(), cookies.end(),
                                 [&](const CookieRecord& stored) { return sameKey(stored, cookie); });
    if (isExpired(cookie, now)) {
        // An expiry in the past is how a server deletes a cookie.
        if (existing != cookies.end()) cookies.erase(existing);
        return;
    }
    if (existing != cookies.end()) {
        *existing = cookie;
    } else {
        makeRoomLocked(cookies, now);
        cookies.push_back(cookie);
    }
}

std::string keyOf(const CookieRecord& cookie) {
    std::string key = cookie.domain;
    key += '\t';
    key += cookie.path;
    key += '\t';
    key += cookie.name;
    return key;
}

const char* kFileHeader =
    "# Netscape HTTP Cookie File\n"
    "# https://curl.se/docs/http-cookies.html\n"
    "# This file was generated by bolt! Edit at your own risk.\n"
    "# Test bolt cookie write.\n"
    "\n";

}  // namespace cookie_jar_detail

bool CookieRecord::operator==(const CookieRecord& other) const {
    return domain == other.domain && tailmatch == other.tailmatch && path == other.path &&
           secure == other.secure && name == other.name && value == other.value && expires == other.expires;
}

HttpCookieJar::HttpCookieJar(const std::string& filePath) : _filePath(filePath) {}

std::vector<CookieRecord> HttpCookieJar::findCookiesForUrl(const std::string& url, std::time_t now) {
    using namespace cookie_jar_detail;
    std::vector<CookieRecord> found;
    UrlParts parts;
    if (!parseUrl(url, &parts)) return found;
    std::lock_guard<std::mutex> lock(_mutex);
    _cookies.erase(std::remove_if(_cookies.begin(), _cookies.end(),
                                  [now](const CookieRecord& cookie) { return isExpired(cookie, now); }),
                   _cookies.end());
    for (const auto& cookie : _cookies) {
        if (cookie.secure && !parts.secure) continue;
        if (!domainMatches(parts.host, cookie.domain, cookie.tailmatch)) continue;
        if (!pathMatches(cookie.path, parts.path)) continue;
        found.push_back(cookie);
    }
    // Longer paths first, as browsers send them; otherwise the order they were stored in.
    std::stable_sort(found.begin(), found.end(), [](const CookieRecord& a, const CookieRecord& b) {
        return a.path.size() > b.path.size();
    });
    return found;
}

std::optional<CookieRecord> HttpCookieJar::findCookieForUrl(const std::string& url, std::time_t now) {
    std::vector<CookieRecord> found = findCookiesForUrl(url, now);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::string HttpCookieJar::cookieHeaderForUrl(const std::string& url, std::time_t now) {
    std::string header;
    for (const auto& cookie : findCookiesForUrl(url, now)) {
        if (!header.empty()) header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

void HttpCookieJar::updateOrAddCookie(const CookieRecord& cookie, std::time_t now) {
    if (!cookie_jar_detail::isSendable(cookie)) {
        BOLT_LOG_WARN("HttpCookieJar: cookie with a control character or separator in it left out");
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    cookie_jar_detail::storeLocked(_cookies, cookie, now);
}

bool HttpCookieJar::setCookieFromHeader(const std::string& url, const std::string& headerValue,
                                        std::time_t now) {
    using namespace cookie_jar_detail;
    UrlParts parts;
    if (!parseUrl(url, &parts)) return false;

    std::vector<std::string> segments;
    size_t start = 0;
    while (true) {
        const size_t semicolon = headerValue.find(';', start);
        segments.push_back(headerValue.substr(
            start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    const size_t equals = segments[0].find('=');
    if (equals == std::string::npos) return false;
    CookieRecord cookie;
    cookie.name = trimmed(segments[0].substr(0, equals));
    cookie.value = trimmed(segments[0].substr(equals + 1));
    if (cookie.name.empty() || hasLineBreakOrTab(cookie.name) || hasLineBreakOrTab(cookie.value))
        return false;
    if (!isSendable(cookie)) return false;

    std::string domain;
    std::string path;
    bool haveMaxAge = false;
    long long maxAge = 0;
    bool haveExpires = false;
    long long expires = 0;
    for (size_t i = 1; i < segments.size(); ++i) {
        const std::string& segment = segments[i];
        const size_t eq = segment.find('=');
        const std::string key = lowered(trimmed(segment.substr(0, eq)));
        const std::string value = eq == std::string::npos ? std::string() : trimmed(segment.substr(eq + 1));
        if (key == "domain") {
            std::string d = lowered(value);
            if (!d.empty() && d[0] == '.') d.erase(0, 1);
            if (!d.empty()) domain = d;
        } else if (key == "path") {
            if (!value.empty() && value[0] == '/') path = value;
        } else if (key == "max-age") {
            char* end = nullptr;
            errno = 0;
            const long long parsed = std::strtoll(value.c_str(), &end, 10);
            if (!value.empty() && errno == 0 && end && *end == '\0') {
                haveMaxAge = true;
                maxAge = parsed;
            }
        } else if (key == "expires") {
            const time_t parsed = curl_getdate(value.c_str(), nullptr);
            if (parsed != -1) {
                haveExpires = true;
                expires = static_cast<long long>(parsed);
            }
        } else if (key == "secure") {
            cookie.secure = true;
        }
    }

    // Only a secure origin may set a secure cookie.
    if (cookie.secure && !parts.secure) return false;
    if (!domain.empty()) {
        // A Domain must cover the host that set it; an address only covers itself.
        if (!domainMatches(parts.host, domain, true)) return false;
        if (isIpAddress(parts.host) && domain != parts.host) return false;
        // A cookie for a whole public suffix ("com") would go to every site under it. A host
        // that is itself such a name keeps the cookie for itself alone.
        if (!isIpAddress(parts.host) && PublicSuffixes::instance().isPublicSuffix(domain)) {
            if (domain != parts.host) return false;
            domain.clear();
        }
    }
    if (domain.empty()) {
        cookie.domain = parts.host;
        cookie.tailmatch = false;
    } else {
        cookie.domain = "." + domain;
        cookie.tailmatch = true;
    }
    cookie.path = path.empty() ? defaultPath(parts.path) : path;

    long long expiry = 0;
    if (haveMaxAge) {
        // Zero or less deletes; 1 s after the epoch is "in the past" without being "0" (session).
        expiry = maxAge <= 0 ? 1 : saturatedExpiry(static_cast<long long>(now), maxAge);
    } else if (haveExpires) {
        expiry = expires <= 0 ? 1 : std::min(expires, kLatestExpiry);
    }
    cookie.expires = std::to_string(expiry);

    std::lock_guard<std::mutex> lock(_mutex);
    storeLocked(_cookies, cookie, now);
    return true;
}

std::vector<CookieRecord> HttpCookieJar::getCookies() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cookies;
}

void HttpCookieJar::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cookies.clear();
}

bool HttpCookieJar::writeFile() const {
    using namespace cookie_jar_detail;
    if (_filePath.empty()) return false;
    std::string text = kFileHeader;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& cookie : _cookies) {
            // A line break or a tab would split the record; such a record (only possible through
            // direct calls) is left out rather than corrupt the file.
            if (hasLineBreakOrTab(cookie.domain) || hasLineBreakOrTab(cookie.path) ||
                hasLineBreakOrTab(cookie.name) || hasLineBreakOrTab(cookie.expires) ||
                cookie.value.find_first_of("\r\n") != std::string::npos) {
                BOLT_LOG_WARN("HttpCookieJar: cookie \"%s\" left out of %s (line break or tab)",
                              cookie.name.c_str(), _filePath.c_str());
                continue;
            }
            std::string line = cookie.domain;
            line += '\t';
            line += cookie.tailmatch ? "TRUE" : "FALSE";
            line += '\t';
            line += cookie.path;
            line += '\t';
            line += cookie.secure ? "TRUE" : "FALSE";
            line += '\t';
            line += cookie.expires;
            line += '\t';
            line += cookie.name;
            line += '\t';
            line += cookie.value;
            text += line;
            text += '\n';
        }
    }

    // Written beside the file and renamed over it, so a failed write never leaves half a file.
    std::string scratch = _filePath + ".XXXXXX";
    const int fd = ::mkstemp(&scratch[0]);
    if (fd < 0) {
        BOLT_LOG_ERROR("HttpCookieJar: cannot write %s: %s", _filePath.c_str(), std::strerror(errno));
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    int savedErrno = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(scratch.c_str(), _filePath.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(scratch.c_str());
        BOLT_LOG_ERROR("HttpCookieJar: cannot write %s: %s", _filePath.c_str(), std::strerror(savedErrno));
    }
    return ok;
}

bool HttpCookieJar::readFile(std::time_t now) {
    using namespace cookie_jar_detail;
    // Through the one reader, so that a FIFO in the file's place is refused rather than waited on.
    std::unique_ptr<FILE, decltype(&std::fclose)> in(regular_file::openStreamForReading(_filePath),
                                                     &std::fclose);
    if (!in) return false;
    std::deque<CookieRecord> read;
    size_t refused = 0;
    size_t dropped = 0;
    std::string line;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t length = 0;
    while ((length = ::getline(&buffer, &capacity, in.get())) >= 0) {
        line.assign(buffer, static_cast<size_t>(length));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Other writers mark HTTP-only cookies this way; they are records, not comments.
        static const std::string kHttpOnly = "#HttpOnly_";
        if (line.compare(0, kHttpOnly.size(), kHttpOnly) == 0) {
            line.erase(0, kHttpOnly.size());
        } else if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        size_t start = 0;
        while (fields.size() < 6) {
            const size_t tab = line.find('\t', start);
            if (tab == std::string::npos) break;
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        if (fields.size() != 6) continue;
        fields.push_back(line.substr(start));  // the value: the rest of the line, tabs and all
        const auto isFlag = [](const std::string& text) { return text == "TRUE" || text == "FALSE"; };
        if (!isFlag(fields[1]) || !isFlag(fields[3]) || fields[5].empty() || fields[4].empty() ||
            !std::all_of(fields[4].begin(), fields[4].end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            continue;
        }
        CookieRecord cookie;
        cookie.domain = fields[0];
        cookie.tailmatch = fields[1] == "TRUE";
        cookie.path = fields[2];
        cookie.secure = fields[3] == "TRUE";
        cookie.expires = fields[4];
        cookie.name = fields[5];
        cookie.value = fields[6];
        if (isExpired(cookie, now)) continue;
        if (!isSendable(cookie)) {
            ++refused;
            continue;
        }
        read.push_back(std::move(cookie));
        if (read.size() > kMaxCookies) {
            // Only the last kMaxCookies of a longer file are kept (later lines are newer).
            ++dropped;
            read.pop_front();
        }
    }
    std::free(buffer);
    if (refused)
        BOLT_LOG_WARN("HttpCookieJar: %zu records with control characters in %s left out", refused,
                      _filePath.c_str());
    if (dropped)
        BOLT_LOG_WARN("HttpCookieJar: %s holds more than %zu cookies; the oldest were left out",
                      _filePath.c_str(), kMaxCookies);

    // Merged by domain, path and name through an index: a file of many records reads in linear time.
    std::lock_guard<std::mutex> lock(_mutex);
    std::unordered_map<std::string, size_t> index;
    index.reserve(_cookies.size() + read.size());
    for (size_t i = 0; i < _cookies.size(); ++i) index[keyOf(_cookies[i])] = i;
    for (auto& cookie : read) {
        auto found = index.find(keyOf(cookie));
        if (found != index.end()) {
            _cookies[found->second] = std::move(cookie);
        } else {
            index.emplace(keyOf(cookie), _cookies.size());
            _cookies.push_back(std::move(cookie));
        }
    }
    if (_cookies.size() > kMaxCookies)
        _cookies.erase(_cookies.begin(),
                       _cookies.begin() + static_cast<std::ptrdiff_t>(_cookies.size() - kMaxCookies));
    return true;
}

}  // namespace network
}  // namespace bolt
