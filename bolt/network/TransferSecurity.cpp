/*
 * Puts one trust policy on libcurl easy handles: http and https only, peer and host name checked,
 * and a choice of certificate anchors. applyTo does the work; it takes a pinned certificate
 * through readCertificateAsPem, or else the process-wide extra CA path. That path is the only
 * shared state and a mutex guards it, so a change affects handles prepared afterwards and not
 * those already set up.
 */
#include "bolt/network/TransferSecurity.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "bolt/foundation/files/RegularFile.h"
#include "sim/URL.h"

namespace bolt {
namespace network {

namespace {

// Function-local statics are built on first use, so the setter also works during another file's
// static initialisation.
std::mutex& caMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& caFile() {
    static std::string path;
    return path;
}

// Where Debian keeps the system's authorities as hashed files: kept in use when an extra CA file
// replaces libcurl's default bundle.
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

}  // namespace

void TransferSecurity::setTrustedCaFile(const std::string& pemPath) {
    std::lock_guard<std::mutex> lock(caMutex());
    caFile() = pemPath;
}

std::string TransferSecurity::getTrustedCaFile() {
    // The copy is made under the lock, so the caller never holds a reference that a later set
    // could change.
    std::lock_guard<std::mutex> lock(caMutex());
    return caFile();
}

bool TransferSecurity::isAllowedUrl(const std::string& url) {
    const std::optional<sim::URLParts> parts = sim::parseURL(url);
    return parts && (parts->scheme == "http" || parts->scheme == "https");
}

std::string TransferSecurity::readCertificateAsPem(const std::string& path) {
    // Through the one reader, so that a FIFO in the certificate's place is refused, not waited on.
    ssize_t size = 0;
    unsigned char* data = regular_file::readWhole(path, &size);
    if (!data) return std::string();
    const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    std::free(data);
    X509* cert = nullptr;
    if (bytes.find("-----BEGIN CERTIFICATE-----") != std::string::npos) {
        BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        if (bio) cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
    } else {
        // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a local one.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        cert = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
    }
    if (!cert) return std::string();
    std::string pem;
    BIO* out = BIO_new(BIO_s_mem());
    if (out && PEM_write_bio_X509(out, cert) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        // The bytes belong to the BIO, so they are copied out before BIO_free.
        if (size > 0) pem.assign(data, static_cast<size_t>(size));
    }
    BIO_free(out);
    X509_free(cert);
    return pem;
}

bool TransferSecurity::applyTo(CURL* handle, const std::string& pinnedCertificatePath) {
    if (!handle) return false;
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!pinnedCertificatePath.empty()) {
        const std::string pem = readCertificateAsPem(pinnedCertificatePath);
        if (pem.empty()) return false;
        curl_blob blob;
        blob.data = const_cast<char*>(pem.data());
        blob.len = pem.size();
        // libcurl must copy the blob, as pem dies when this function returns and the transfer runs
        // later.
        blob.flags = CURL_BLOB_COPY;
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
        // Clears the certificate directory; a default one would otherwise remain a second source
        // of anchors.
        curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        return true;
    }
    const std::string extra = getTrustedCaFile();
    if (!extra.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, extra.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, kSystemCaPath);
    }
    return true;
}

}  // namespace network
}  // namespace bolt
