#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/net/TestCertificate.h"

namespace bolt {
namespace testnet {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // path + "?" + query, as sent
    std::string body;  // a multipart form: each part as "name=..; filename=..; type=..\n<content>\n"
    std::vector<std::pair<std::string, std::string>> headers;  // as received, sorted by name

    // The first header of that name (any letter case); "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// An HTTP or HTTPS server on 127.0.0.1 for tests and benchmarks: it binds a port the kernel
// chooses, answers from a pool of threads and records every request. Routes are matched on the
// exact path (no query); a path nobody serves answers 404. Everything may be called from any thread
// while the server runs, and handlers run on the server's threads, so they must be thread-safe.
class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers;  // extra headers (Set-Cookie, Location...)
    };
    using Handler = std::function<Response(const RecordedRequest&)>;

    LoopbackHttpServer();                                      // plain HTTP
    explicit LoopbackHttpServer(const TestCertificate& cert);  // HTTPS with that certificate
    ~LoopbackHttpServer();                                     // stops and joins

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Binds 127.0.0.1 on a port the kernel chooses; on true, connections are accepted from now on.
    // False when the socket or the certificate could not be set up.
    bool start();
    // Closes the port, cuts open connections (idle keep-alive ones too), wakes delayed handlers
    // and joins the server's threads. Returns within a fraction of a second.
    void stop();
    bool isRunning() const;
    int port() const;
    std::string baseUrl() const;                     // "http://127.0.0.1:<port>" or "https://..."
    std::string url(const std::string& path) const;  // baseUrl() + path

    // Handler for `path`; method "*" answers any method. A later route for the same method and path
    // replaces the earlier one. HEAD is answered by the GET route without its body.
    void route(const std::string& method, const std::string& path, Handler handler);

    // Static bytes with full HTTP semantics: Content-Length, Accept-Ranges, HEAD, a single
    // "bytes=" range answered 206 with Content-Range (416 with "bytes */<size>" when it cannot be
    // satisfied), If-Range honoured against the ETag. withRanges=false ignores Range (always 200).
    void serveBytes(const std::string& path, std::string bytes, bool withRanges = true);
    // The files below `folder` at urlPrefix + relative path, streamed from disk (big files cost no
    // memory), with the same semantics. Paths with ".." are refused (404).
    void serveFolder(const std::string& urlPrefix, const std::string& folder);
    // Answers `status` with Location: location (relative or absolute).
    void redirect(const std::string& path, const std::string& location, int status = 302);
    // Answers `response` after delayMs (for time-out tests). stop() does not wait for the delay.
    void delayed(const std::string& path, int delayMs, Response response);
    // Answers `response` only once release(path) was called (or with 503 when the server stops
    // first): a test that checks the order in which answers arrive decides that order itself.
    void held(const std::string& path, Response response);
    // Lets the held answers of `path` go, those waiting and every later one.
    void release(const std::string& path);
    // Declares the full Content-Length of `bytes` (or of the requested range) but closes the
    // connection after sending `sendBytes` body bytes, for the first `times` requests of `path`;
    // later requests are served whole, ranges honoured. For resume tests; `method` "POST" cuts the
    // answers to posts instead.
    void dropAfter(const std::string& path, std::string bytes, std::size_t sendBytes, int times = 1,
                   const std::string& method = "GET");
    // The body with chunked transfer encoding: no Content-Length (a transfer without a declared size).
    void chunked(const std::string& path, std::string bytes);

    std::vector<RecordedRequest> requests() const;  // every request seen, in order (a copy)
    int requestCount(const std::string& path) const;
    void clearRequests();
    // Waits until `path` has been requested at least `count` times; false after timeoutMs.
    bool waitForRequests(const std::string& path, int count, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testnet
}  // namespace bolt
