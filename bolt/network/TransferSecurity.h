#pragma once

#include <string>

typedef void CURL;

namespace bolt {
namespace network {

// What every transfer of this library trusts. Peers are always verified (certificate chain and host
// name); the system's certificate store is the default, and a PEM file of extra authorities can be
// added beside it (a private server, or a test server's certificate). A transfer may pin one
// certificate instead: it then becomes the only anchor, and a server that does not chain to it is
// refused. URLs are limited to http and https, for the first request and for every redirect.
class TransferSecurity {
public:
    // Extra trusted authorities (a PEM file, one or more certificates); empty = the system store only.
    static void setTrustedCaFile(const std::string& pemPath);
    static std::string getTrustedCaFile();

    // True for an absolute "http://" or "https://" URL (scheme in any letter case) with a host that
    // sim::parseURL takes apart (so no blank or control byte, no empty or out-of-range port).
    static bool isAllowedUrl(const std::string& url);

    // Applies the policy to a libcurl easy handle. With a pinned certificate (a DER or PEM file) it
    // is the only anchor. Answers false, leaving the handle unfit for use, when the pinned file
    // cannot be read or holds no certificate: the caller fails the transfer rather than run it
    // unpinned.
    static bool applyTo(CURL* handle, const std::string& pinnedCertificatePath = std::string());

    // The PEM text of a DER or PEM certificate file; empty when it holds no certificate.
    static std::string readCertificateAsPem(const std::string& path);
};

}  // namespace network
}  // namespace bolt
