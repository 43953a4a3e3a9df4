#pragma once

#include <string>

namespace bolt {
namespace testnet {

// A self-signed certificate for 127.0.0.1 and "localhost" (subjectAltName IP:127.0.0.1,
// DNS:localhost), made at run time (EC P-256, so it costs about a millisecond) and written into
// `folder` as <baseName>.pem (certificate), <baseName>-key.pem (private key) and <baseName>.der
// (certificate, DER). Every call makes a new key, so two calls give two certificates that do not
// trust each other: "wrong certificate" tests use the second one as the client's authority.
// Throws std::runtime_error when the files cannot be made.
struct TestCertificate {
    std::string certificatePemPath;
    std::string keyPemPath;
    std::string derPath;

    static TestCertificate create(const std::string& folder, const std::string& baseName = "server");
};

}  // namespace testnet
}  // namespace bolt
