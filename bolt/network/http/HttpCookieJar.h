#pragma once

#include <cstddef>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bolt {
namespace network {

// One cookie as the cookie file keeps it.
struct CookieRecord {
    // A cookie for a domain and its subdomains is kept as ".example.com" with tailmatch true; a
    // host-only cookie as "example.com" with tailmatch false. An empty domain never matches.
    std::string domain;
    bool tailmatch = true;
    std::string path = "/";
    bool secure = false;  // sent over https only
    std::string name;
    std::string value;
    std::string expires = "0";  // whole seconds since 1970 as decimal text; "0" = session cookie

    bool operator==(const CookieRecord& other) const;
};

// The HTTP client's cookies, kept in memory and written to a text file in the Netscape cookie-file
// layout. One record per (domain, path, name). Safe to use from several transfer threads.
class HttpCookieJar {
public:
    // The most cookies a jar keeps; a new one beyond it pushes out the oldest (expired ones first),
    // and a cookie file with more keeps its last ones.
    static constexpr size_t kMaxCookies = 3000;

    explicit HttpCookieJar(const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

    // Every live cookie to send with a request for url, most specific path first: the domain
    // matches the URL's host (exactly, or as a suffix on a label boundary when tailmatch is set),
    // the path is a prefix of the URL's path (on a '/' boundary), secure cookies only for https.
    // Expired cookies are dropped from the jar on the way.
    std::vector<CookieRecord> findCookiesForUrl(const std::string& url, std::time_t now = std::time(nullptr));
    // The first of those, if any.
    std::optional<CookieRecord> findCookieForUrl(const std::string& url,
                                                 std::time_t now = std::time(nullptr));
    // The "Cookie" header value for url ("a=1; b=2"); empty when no cookie matches.
    std::string cookieHeaderForUrl(const std::string& url, std::time_t now = std::time(nullptr));

    // Replaces the record with the same domain, path and name, or appends. A record that is already
    // expired removes the stored one instead (that is how servers delete cookies). A record whose
    // name or value holds a control character (a tab in the value aside), a ';', or a name with
    // '=' or a blank is left out: it would not stay one cookie in a request's Cookie header.
    void updateOrAddCookie(const CookieRecord& cookie, std::time_t now = std::time(nullptr));
    // Parses one Set-Cookie header value received from url and stores the cookie. Answers false
    // (and stores nothing) for a malformed cookie, one whose Domain does not cover the URL's host,
    // or one whose Domain is a public suffix ("com", "co.uk") other than the host itself. An expiry
    // beyond the year 9999 is cut to its end.
    bool setCookieFromHeader(const std::string& url, const std::string& headerValue,
                             std::time_t now = std::time(nullptr));

    std::vector<CookieRecord> getCookies() const;
    void clear();

    // Writes the whole jar to the file path (through a scratch file renamed over it). False, with
    // a log line, when it could not be written.
    bool writeFile() const;
    // Reads a cookie file into the jar (merging by domain, path and name). A missing file answers
    // false and leaves the jar alone; malformed lines are skipped. Expired records are not loaded,
    // nor records the jar would refuse (see updateOrAddCookie); of more than kMaxCookies records the
    // last ones are kept.
    bool readFile(std::time_t now = std::time(nullptr));

private:
    std::string _filePath;
    mutable std::mutex _mutex;
    std::vector<CookieRecord> _cookies;
};

}  // namespace network
}  // namespace bolt
