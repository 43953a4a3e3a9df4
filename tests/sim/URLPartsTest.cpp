#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sim/URL.h"

namespace sim {
namespace {

// The cases on which the client's URL readers once disagreed (the HTTP client, the cookie jar, the
// web socket, the transfer check and the platform URL each had their own), read by the one parser.
TEST(URLParts, OneReadingOfTheCasesTheOldReadersDisagreedOn) {
    const struct {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* query;
        bool userInfo;
    } taken[] = {
        // Scheme letter case: the web socket wanted lower case, the others took any.
        {"WS://Example.com/chat", "ws", "Example.com", 80, "/chat", "", false},
        {"HTTPS://example.org", "https", "example.org", 443, "/", "", false},
        // A user name: the web socket kept it in the host, the others dropped it.
        {"http://user:pw@h.example:81/x?t=1", "http", "h.example", 81, "/x", "t=1", true},
        // IPv6 literals lose their brackets.
        {"http://[::1]:8080/x", "http", "::1", 8080, "/x", "", false},
        {"http://h.example:65535", "http", "h.example", 65535, "/", "", false},
        // Paths kept as written; a query or fragment without a path.
        {"http://h.example/a/../b", "http", "h.example", 80, "/a/../b", "", false},
        {"ws://h.example?room=1#top", "ws", "h.example", 80, "/", "room=1", false},
        // Other schemes: no default port; file URLs need no host.
        {"mirbolt://buy?item=3", "mirbolt", "buy", 0, "/", "item=3", false},
        {"file:///tmp/x.html", "file", "", 0, "/tmp/x.html", "", false},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.text);
        URLError error = URLError::Malformed;
        const std::optional<URLParts> parts = parseURL(c.text, &error);
        ASSERT_TRUE(parts.has_value()) << describeURLError(error);
        EXPECT_EQ(error, URLError::None);
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->path, c.path);
        EXPECT_EQ(parts->query, c.query);
        EXPECT_EQ(parts->hasUserInfo, c.userInfo);
    }

    const struct {
        std::string text;
        URLError error;
    } refused[] = {
        // An unclosed IPv6 literal (the transfer check let it through).
        {"http://[::1/x", URLError::Malformed},
        // Ports: only the web socket checked them.
        {"http://h.example:0/", URLError::BadPort},
        {"http://h.example:65536/", URLError::BadPort},
        {"http://h.example:/x", URLError::BadPort},
        {"http://h.example:8o/", URLError::BadPort},
        // Blanks and control bytes: only the platform URL refused them.
        {"http://h.example/a b", URLError::BadCharacter},
        {"http://h\x01.example/", URLError::BadCharacter},
        {"http://h.example/\x7f", URLError::BadCharacter},
        // No host: libcurl alone would make "path" the host of the first.
        {"http:///path", URLError::NoHost},
        {"https://", URLError::NoHost},
        {"ws://:80/", URLError::NoHost},
        {"http://user@/x", URLError::NoHost},
        {"relative/path", URLError::NoScheme},
        {"//host/path", URLError::NoScheme},
        {"javascript:alert(1)", URLError::NoScheme},
        {"", URLError::Empty},
        {"http://h.example/" + std::string(kMaxURLBytes, 'a'), URLError::TooLong},
        // A file URL may name no other machine.
        {"file://elsewhere.example/x.html", URLError::Malformed},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text.substr(0, 80));
        URLError error = URLError::None;
        EXPECT_FALSE(parseURL(c.text, &error).has_value());
        EXPECT_EQ(error, c.error) << describeURLError(error);
    }
}

TEST(URLParts, ADefaultSchemeReadsTextsWithoutOne) {
    const std::optional<URLParts> bare = parseURL("127.0.0.1:5000/x", nullptr, "ws");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->scheme, "ws");
    EXPECT_EQ(bare->host, "127.0.0.1");
    EXPECT_EQ(bare->port, 5000);
    EXPECT_EQ(bare->path, "/x");
    // A text with a scheme keeps it.
    const std::optional<URLParts> given = parseURL("wss://h.example/", nullptr, "ws");
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->scheme, "wss");
    EXPECT_EQ(given->port, 443);
}

TEST(URLParts, LoggedFormAndOriginsLeaveSecretsOutAndCompareSchemeHostAndPort) {
    const std::optional<URLParts> a = parseURL("https://u:p@H.Example:8443/a?token=1#x");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->withoutSecrets(), "https://H.Example:8443/a");
    EXPECT_EQ(parseURL("http://[::1]/x")->withoutSecrets(), "http://[::1]/x");
    const struct {
        const char* a;
        const char* b;
        bool same;
    } origins[] = {
        {"http://h.example/a", "http://H.EXAMPLE:80/b", true},
        {"http://h.example/", "https://h.example/", false},
        {"http://h.example/", "http://h.example:8080/", false},
        {"http://h.example/", "http://other.example/", false},
        {"http://u@h.example/", "http://h.example/x?y", true},
    };
    for (const auto& o : origins) {
        EXPECT_EQ(parseURL(o.a)->sameOrigin(*parseURL(o.b)), o.same) << o.a << " " << o.b;
    }
}

}  // namespace
}  // namespace sim
