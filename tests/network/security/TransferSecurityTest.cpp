#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bolt/network/TransferSecurity.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"
#include "tests/support/net/TestCertificate.h"

using bolt::network::TransferSecurity;
using bolt::testnet::LoopbackHttpServer;
using bolt::testnet::TempFolder;
using bolt::testnet::TestCertificate;

namespace {

struct CaFileReset {
    ~CaFileReset() { TransferSecurity::setTrustedCaFile(""); }
};

// Performs a GET through a handle that the policy set up; answers curl's result.
CURLcode fetch(const std::string& url, const std::string& pin = std::string(), bool* applied = nullptr) {
    CURL* curl = curl_easy_init();
    const bool ok = TransferSecurity::applyTo(curl, pin);
    if (applied) *applied = ok;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace

TEST(TransferSecurityTest, OnlyHttpAndHttpsUrlsWithAHostAreAllowed) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/a", true},
        {"HTTPS://example.org", true},
        {"https://h/x?y", true},
        {"file:///etc/passwd", false},
        {"ftp://host/file", false},
        {"http:///path", false},
        {"https://", false},
        {"//host/path", false},
        {"relative/path", false},
        {"", false},
        {"gopher://h", false},
        {"httpx://h", false},
        // Read by the one URL parser: brackets, ports, blanks and control bytes are checked.
        {"http://[::1]:8080/a", true},
        {"http://user@example.org/", true},
        {"http://[::1/a", false},
        {"http://example.org:0/", false},
        {"http://example.org:65536/", false},
        {"http://example.org:/a", false},
        {"http://example.org/a b", false},
        {"http://exam\x01ple.org/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TransferSecurity::isAllowedUrl(c.url), c.allowed) << c.url;
}

TEST(TransferSecurityTest, CertificatesReadFromDerAndPemGiveTheSamePemAndJunkGivesNothing) {
    TempFolder folder;
    const TestCertificate cert = TestCertificate::create(folder.path());
    const std::string fromDer = TransferSecurity::readCertificateAsPem(cert.derPath);
    const std::string fromPem = TransferSecurity::readCertificateAsPem(cert.certificatePemPath);
    ASSERT_NE(fromDer.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    EXPECT_EQ(fromDer, fromPem);

    std::ofstream(folder.file("junk.der"), std::ios::binary) << "not a certificate";
    EXPECT_EQ(TransferSecurity::readCertificateAsPem(folder.file("junk.der")), "");
    EXPECT_EQ(TransferSecurity::readCertificateAsPem(folder.file("missing.der")), "");
    EXPECT_EQ(TransferSecurity::readCertificateAsPem(cert.keyPemPath), "");
}

TEST(TransferSecurityTest, PeersAreVerifiedAgainstTheTrustedFileOrThePin) {
    CaFileReset reset;
    TempFolder folder;
    const TestCertificate serverCert = TestCertificate::create(folder.path(), "server");
    const TestCertificate otherCert = TestCertificate::create(folder.path(), "other");
    LoopbackHttpServer server(serverCert);
    server.serveBytes("/file", "hello");
    ASSERT_TRUE(server.start());
    const std::string url = server.baseUrl() + "/file";

    // Not trusted at all: the system store does not know a certificate made a moment ago.
    EXPECT_NE(fetch(url), CURLE_OK);
    // Trusted through the extra CA file.
    TransferSecurity::setTrustedCaFile(serverCert.certificatePemPath);
    EXPECT_EQ(fetch(url), CURLE_OK);
    // Another authority is not the server's.
    TransferSecurity::setTrustedCaFile(otherCert.certificatePemPath);
    EXPECT_NE(fetch(url), CURLE_OK);

    // A pin is the only anchor, whatever the CA file says.
    TransferSecurity::setTrustedCaFile(serverCert.certificatePemPath);
    EXPECT_NE(fetch(url, otherCert.derPath), CURLE_OK);
    TransferSecurity::setTrustedCaFile("");
    EXPECT_EQ(fetch(url, serverCert.derPath), CURLE_OK);

    // A pin that cannot be read is refused up front, never ignored.
    bool applied = true;
    EXPECT_NE(fetch(url, folder.file("missing.der"), &applied), CURLE_OK);
    EXPECT_FALSE(applied);
}

TEST(TransferSecurityTest, RedirectsToOtherSchemesAreNotFollowed) {
    LoopbackHttpServer server;
    // libcurl would follow a redirect to ftp on its own.
    server.redirect("/to-file", "ftp://127.0.0.1:1/file");
    ASSERT_TRUE(server.start());
    EXPECT_EQ(fetch(server.baseUrl() + "/to-file"), CURLE_UNSUPPORTED_PROTOCOL);
}
