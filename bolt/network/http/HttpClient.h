#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace bolt {
namespace network {

class HttpRequest;
class HttpResponse;
class HttpCookieJar;
namespace http_client_detail {
struct TransferSettings;
}

// The process-wide HTTP client. Every request runs on a detached thread of its own; its callback
// runs on the main thread (through the director's scheduler), after which the client releases the
// response and the request. There is no queue and no cancelling.
//
// Transfers verify their peers (TransferSecurity). With a certificate file name set, that
// certificate (a DER file found through FileUtils) is the only trusted anchor; a file that cannot
// be found or read fails the transfer. With a cookie file name set, answers' cookies are kept in a
// jar, sent with matching requests and written to that file by destroyInstance.
class HttpClient {
public:
    static HttpClient* getInstance();
    // Writes the cookie file (when one is set) and destroys the client. Transfers in flight still
    // complete; their callbacks then get a new client.
    static void destroyInstance();

    // Ignores a null request. Retains the request until its callback has run.
    void sendOnOwnThread(HttpRequest* request);

    // Seconds; the connect time-out is the time-out of every request (30 by default): a request
    // that cannot connect, or that receives nothing for this long, fails.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const;
    // The largest answer body a transfer keeps, in bytes (kDefaultMaxResponseSize unless set; 0
    // means no limit). A longer answer fails its request like a lost connection (code -1, an error
    // text), as does one the memory cannot hold. Read when a request is sent.
    static constexpr size_t kDefaultMaxResponseSize = 64 * 1024 * 1024;
    void setMaxResponseSize(size_t bytes);
    size_t getMaxResponseSize() const;

    // Seconds; 60 by default. Kept for callers; transfers do not use it.
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const;

    // Path of the cookie file. Setting a non-empty path makes a new jar for that file (read from it
    // when it exists); empty turns cookies off. Answers false when an existing file could not be read.
    static bool setCookieFilename(const std::string& path);
    static std::string getCookieFilename();
    // The current jar; null while no cookie file name is set.
    static std::shared_ptr<HttpCookieJar> getCookieJar();

    // Name of a certificate file with its extension, e.g. "server.der"; empty = no pinning.
    static void setCertificateFilename(const std::string& name);
    static std::string getCertificateFilename();

    virtual ~HttpClient();

private:
    HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static void networkThreadAlone(HttpRequest* request, HttpResponse* response,
                                   const http_client_detail::TransferSettings& settings);
    static void dispatchResponse(HttpRequest* request, HttpResponse* response);

    std::atomic<int> _timeoutForConnect{30};
    std::atomic<int> _timeoutForRead{60};
    std::atomic<size_t> _maxResponseSize{kDefaultMaxResponseSize};
};

// Performs the response's request synchronously on the calling thread and fills the response; the
// body is held once, in the response.
// errorBuffer holds at least 256 bytes; a connection failure leaves its text there (cut at 255
// bytes, on a UTF-8 boundary). With a certificate file name set, call it on the main thread: the
// certificate is looked up through FileUtils.
void runHttpTransfer(HttpResponse* response, char* errorBuffer);

}  // namespace network
}  // namespace bolt
