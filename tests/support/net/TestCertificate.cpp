/*
 * Makes a P-256 key and a certificate signed with it, writes them as two PEM files and one DER
 * file, and returns the paths. The steps build on each other: the public key and names come before
 * the extensions, and the signature comes last. A failed step that is checked throws through
 * fail(), while the unique_ptr deleters release the key, certificate and open file.
 */
#include "tests/support/net/TestCertificate.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace bolt {
namespace testnet {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct FileClose {
    // unique_ptr skips its deleter for null, so a failed fopen() does not reach fclose().
    void operator()(FILE* file) const { std::fclose(file); }
};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("test certificate: " + what);
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Subject and issuer are the same certificate. The "hash" identifier is computed from its
    // public key, which must therefore be set already.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) fail("cannot make extension " + std::string(value));
    X509_add_ext(cert, extension, -1);
    // X509_add_ext() stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

std::unique_ptr<FILE, FileClose> openForWriting(const std::string& path) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file) fail("cannot write " + path);
    return file;
}

}  // namespace

TestCertificate TestCertificate::create(const std::string& folder, const std::string& baseName) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key) fail("cannot make a key");

    std::unique_ptr<X509, CertFree> cert(X509_new());
    if (!cert) fail("out of memory");
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    // A random serial: two certificates with the same issuer name and serial confuse verifiers.
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the number within 16 bytes when encoded as a positive integer.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Valid from an hour ago, so a clock a little behind does not refuse it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // 30 days, or 2592000 seconds from now.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    // Points into the certificate, so it must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Loopback test server"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);

    // The certificate is its own authority: clients trust it by naming it as their CA file.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // Clients compare the host they dial with these entries.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // The signature covers everything set above; a later change would invalidate it.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) fail("cannot sign");

    TestCertificate result;
    const std::string base = folder + "/" + baseName;
    result.certificatePemPath = base + ".pem";
    result.keyPemPath = base + "-key.pem";
    result.derPath = base + ".der";
    {
        // Each block closes its file at the end, so the content is written out before the paths
        // are returned.
        auto file = openForWriting(result.certificatePemPath);
        if (!PEM_write_X509(file.get(), cert.get())) fail("cannot write " + result.certificatePemPath);
    }
    {
        auto file = openForWriting(result.keyPemPath);
        // No cipher is given, so the key loads without a password.
        if (!PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
            fail("cannot write " + result.keyPemPath);
    }
    {
        auto file = openForWriting(result.derPath);
        if (!i2d_X509_fp(file.get(), cert.get())) fail("cannot write " + result.derPath);
    }
    return result;
}

}  // namespace testnet
}  // namespace bolt
