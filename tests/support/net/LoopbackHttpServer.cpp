#include "tests/support/net/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace bolt {
namespace testnet {

namespace {

// How long serve() waits for the next request on an open connection before it ends it.
constexpr int kIdleKeepAliveMs = 5000;
// Limits each single wait for data, not a whole request. serve() also divides it by 1000 for the
// handshake's socket time-outs, so a value under 1000 would become 0, which means no time-out
// there.
constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
// Most body bytes handed over per provider call, so that streaming a large file needs only a
// buffer of this size.
constexpr std::size_t kChunkSize = 64 * 1024;

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts are needed because tolower is undefined for negative char values.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Waits until the socket can be read (or written); false on time-out or error. A socket that was
// shut down reads as ready (end of stream), which is how stop() wakes the connection threads.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    for (;;) {
        int result = ::poll(&entry, 1, timeoutMs);
        // A signal only interrupts the wait; it starts again with the full timeoutMs.
        if (result < 0 && errno == EINTR) continue;
        // A hang-up or socket error also counts as ready, which leaves it to the following read or
        // write to report it.
        return result > 0;
    }
}

// One accepted connection, plain or TLS, as the request parser sees it.
class ConnectionStream : public httplib::Stream {
public:
    // Owns neither argument: serve() frees the SSL object and process_and_close_socket() closes
    // the descriptor. A null ssl means a plain connection.
    ConnectionStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    bool is_readable() const override {
        // Bytes that OpenSSL has already decrypted are no longer in the socket, so polling alone
        // would wait although data is at hand.
        if (ssl_ && SSL_pending(ssl_) > 0) return true;
        return waitFor(fd_, POLLIN, kReadTimeoutMs);
    }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, kWriteTimeoutMs); }

    ssize_t read(char* data, size_t size) override {
        if (!is_readable()) return -1;
        if (ssl_) {
            // SSL_read takes an int, so the size is capped at 2^30 to keep the cast in range.
            int got = SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
            // An orderly TLS close and an error both become -1 here, while the plain branch below
            // returns 0 at the end of the stream.
            return got > 0 ? got : -1;
        }
        for (;;) {
            ssize_t got = ::recv(fd_, data, size, 0);
            if (got < 0 && errno == EINTR) continue;
            return got;
        }
    }

    ssize_t write(const char* data, size_t size) override {
        // Sends everything or fails: one send may take only part of the data, so the loop moves on
        // by what was taken. Each round waits up to kWriteTimeoutMs for room, so a client that
        // stops reading ends the write with -1.
        size_t written = 0;
        while (written < size) {
            if (!is_writable()) return -1;
            ssize_t sent;
            if (ssl_) {
                int chunk = static_cast<int>(std::min<size_t>(size - written, 1 << 30));
                int result = SSL_write(ssl_, data + written, chunk);
                sent = result > 0 ? result : -1;
            } else {
                // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
                // SIGPIPE.
                sent = ::send(fd_, data + written, size - written, MSG_NOSIGNAL);
                if (sent < 0 && errno == EINTR) continue;
            }
            if (sent <= 0) return -1;
            written += static_cast<size_t>(sent);
        }
        return static_cast<ssize_t>(written);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    socket_t socket() const override { return fd_; }

    // True when more request bytes arrive within `timeoutMs` (keep-alive wait between requests).
    bool waitForRequest(int timeoutMs) const {
        // A client may send two requests back to back, and the second can already sit decrypted in
        // OpenSSL's buffer.
        if (ssl_ && SSL_pending(ssl_) > 0) return true;
        return waitFor(fd_, POLLIN, timeoutMs);
    }

private:
    void address(bool remote, std::string& ip, int& port) const {
        // An IPv4 address is enough because start() binds to 127.0.0.1. If the lookup fails, ip
        // and port keep the values they came with.
        sockaddr_in addr{};
        socklen_t length = sizeof addr;
        int result = remote ? ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &length)
                            : ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        if (result != 0) return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(addr.sin_port);
    }

    int fd_;
    SSL* ssl_;
};

// One thread per connection, started when the connection is accepted: no pool to start up front
// (tests start many servers, most of which see a handful of requests) and no cap on how many
// clients are served at once (a downloader opening many connections must not queue behind idle ones).
class ConnectionThreads : public httplib::TaskQueue {
public:
    // Joins the threads that have finished before it adds a new one, so the list does not grow
    // with every connection ever served.
    void enqueue(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(mutex_);
        reapFinished();
        // Shared by the thread and its list entry. The thread sets it as its last step, so a join
        // after seeing it true hardly waits.
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([task, done] {
                                task();
                                done->store(true);
                            }),
                            done});
    }

    // Blocks until the task of each connection has returned, which is why stop() wakes held
    // answers and cuts the sockets before it waits for the listener.
    void shutdown() override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& entry : threads_) entry.thread.join();
        threads_.clear();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // The caller holds mutex_. Threads still at work are left alone.
    void reapFinished() {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<Entry> threads_;
};

// The bytes from first up to, but not including, first + length.
struct ByteRange {
    std::size_t first = 0;
    std::size_t length = 0;
};

// Leads to a 200 with the full body, a 206 with the range, or a 416. parseRange() fills in its
// range argument for Partial only.
enum class RangeAnswer { Whole, Partial, Unsatisfiable };

// Reads a single "bytes=" range against a body of `size` bytes. Anything else (several ranges,
// another unit, a malformed value) is ignored and the whole body is sent, as servers may.
RangeAnswer parseRange(const std::string& header, std::size_t size, ByteRange& range) {
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0) return RangeAnswer::Whole;
    std::string spec = header.substr(prefix.size());
    // Spaces are dropped wherever they stand, so "bytes= 0 - 9" reads as "0-9".
    spec.erase(std::remove(spec.begin(), spec.end(), ' '), spec.end());
    if (spec.find(',') != std::string::npos) return RangeAnswer::Whole;
    std::size_t dash = spec.find('-');
    if (dash == std::string::npos) return RangeAnswer::Whole;
    std::string from = spec.substr(0, dash), to = spec.substr(dash + 1);
    auto digits = [](const std::string& s) {
        // At most 18 digits pass, and the largest such number fits in 64 bits, so std::stoull
        // below cannot throw.
        return !s.empty() && s.size() < 19 && std::all_of(s.begin(), s.end(), ::isdigit);
    };
    if (from.empty()) {  // the last N bytes
        if (!digits(to)) return RangeAnswer::Whole;
        std::size_t suffix = std::stoull(to);
        // "bytes=-0" asks for no bytes, and an empty body has no last bytes to give.
        if (suffix == 0 || size == 0) return RangeAnswer::Unsatisfiable;
        // For 100 bytes, "bytes=-30" gives first 70 and length 30; "bytes=-500" is capped to first
        // 0 and length 100, still as a partial answer.
        range.length = std::min(suffix, size);
        range.first = size - range.length;
        return RangeAnswer::Partial;
    }
    if (!digits(from) || (!to.empty() && !digits(to))) return RangeAnswer::Whole;
    std::size_t first = std::stoull(from);
    // This also catches an empty body, so size - 1 below cannot wrap around.
    if (first >= size) return RangeAnswer::Unsatisfiable;
    // The end is inclusive and capped at the last byte: for 100 bytes, "bytes=90-200" and
    // "bytes=90-" both give first 90 and length 10.
    std::size_t last = to.empty() ? size - 1 : std::min<std::size_t>(std::stoull(to), size - 1);
    // A reversed range such as "bytes=20-10" counts as malformed, not as unsatisfiable.
    if (last < first) return RangeAnswer::Whole;
    range.first = first;
    range.length = last - first + 1;
    return RangeAnswer::Partial;
}

// Reads `length` bytes at `offset` of some content into a buffer; false when it cannot.
using ContentReader = std::function<bool(std::size_t offset, std::size_t length, std::string& out)>;

// A body that is read piece by piece, so a file need not be loaded whole. Offsets passed to read
// count from the start of the complete body, also when only a range is sent.
struct StaticContent {
    std::size_t size = 0;
    std::string etag;
    ContentReader read;
};

// Builds the quoted form HTTP asks for, both numbers in hexadecimal: size 255 with stamp 16 gives
// "ff-10" inside the quotes. Files pass their modification time as the stamp, in-memory bodies a
// hash of their bytes.
std::string etagFor(std::size_t size, std::uint64_t stamp) {
    char text[64];
    std::snprintf(text, sizeof text, "\"%zx-%llx\"", size, static_cast<unsigned long long>(stamp));
    return text;
}

// Xors each byte in and then multiplies, letting the 64-bit product wrap. The result depends on
// the bytes alone, so serving the same bytes again gives the same ETag.
std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

// Returns the first match. A header that is absent and one that is empty both give an empty
// string; hasHeader() tells them apart.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& entry : headers)
        if (equalsIgnoringCase(entry.first, name)) return entry.second;
    return std::string();
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    for (const auto& entry : headers)
        if (equalsIgnoringCase(entry.first, name)) return true;
    return false;
}

// The parser and router are cpp-httplib's; the connections are ours, so that stop() can cut them
// (the library would otherwise wait out the keep-alive time of every idle client) and TLS is set up
// with our own context.
class TrackedServer : public httplib::Server {
public:
    ~TrackedServer() override {
        if (ssl_context_) SSL_CTX_free(ssl_context_);
    }

    // Has to run before connections are accepted, since serve() reads the context without a lock.
    // After a failure the context stays with this object and the destructor frees it.
    bool useCertificate(const TestCertificate& cert) {
        ssl_context_ = SSL_CTX_new(TLS_server_method());
        if (!ssl_context_) return false;
        SSL_CTX_set_min_proto_version(ssl_context_, TLS1_2_VERSION);
        // Keeps SSL_read going past records that carry no application data, such as session
        // tickets; ConnectionStream::read would take an early return for a failure.
        SSL_CTX_set_mode(ssl_context_, SSL_MODE_AUTO_RETRY);
        return SSL_CTX_use_certificate_chain_file(ssl_context_, cert.certificatePemPath.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(ssl_context_, cert.keyPemPath.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(ssl_context_) == 1;
    }

    // The library listens with a backlog of 5: a client opening 20 connections at once would see
    // some of them dropped and retried a second later. Listening again only raises the backlog.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Cuts every open connection; connections accepted from now on are closed at once.
    void cutConnections() {
        // The flag and the sweep share the lock under which process_and_close_socket() registers a
        // socket. A connection is therefore either in the set and cut here, or sees cutting_ and
        // is closed there.
        std::lock_guard<std::mutex> lock(sockets_mutex_);
        cutting_ = true;
        // The sockets are shut down, not closed: that wakes a blocked poll, while the descriptor
        // stays with its thread and its number cannot pass to another connection in the meantime.
        for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }

private:
    // Runs on the connection's own thread for as long as the connection lasts. It owns the socket
    // and closes it on both ways out.
    bool process_and_close_socket(socket_t sock) override {
        {
            std::lock_guard<std::mutex> lock(sockets_mutex_);
            if (cutting_) {
                ::close(sock);
                return false;
            }
            sockets_.insert(sock);
        }
        // Small answers go out at once instead of waiting for the client to acknowledge earlier
        // data.
        int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        bool ok = serve(sock);
        {
            // The socket leaves the set before it is closed: after the close its number may belong
            // to a new connection, which cutConnections() would then hit or this erase would
            // remove.
            std::lock_guard<std::mutex> lock(sockets_mutex_);
            sockets_.erase(sock);
        }
        ::close(sock);
        return ok;
    }

    // Answers requests one after another on the same connection. Returns whether the last one went
    // through; false also when the handshake failed or no request came.
    bool serve(int sock) {
        SSL* ssl = nullptr;
        if (ssl_context_) {
            // The handshake must not hang a connection thread on a silent client.
            timeval timeout{kReadTimeoutMs / 1000, 0};
            ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            ssl = SSL_new(ssl_context_);
            if (!ssl) return false;
            // SSL_set_fd does not hand over the socket, so SSL_free leaves it open for the caller
            // to close.
            SSL_set_fd(ssl, sock);
            if (SSL_accept(ssl) != 1) {
                ERR_clear_error();
                SSL_free(ssl);
                return false;
            }
        }
        ConnectionStream stream(sock, ssl);
        bool ok = false;
        bool cleanEnd = true;
        for (int count = 0; count < 100000; ++count) {
            if (!stream.waitForRequest(kIdleKeepAliveMs)) break;
            bool connectionClosed = false;
            // The parser sets connectionClosed when the connection is not to be kept, for instance
            // because the client sent "Connection: close".
            ok = process_request(stream, false, connectionClosed,
                                 [ssl](httplib::Request& request) { request.ssl = ssl; });
            if (!ok) cleanEnd = false;  // a dropped body: end without close_notify, as a cut line would
            if (!ok || connectionClosed) break;
        }
        if (ssl) {
            // A single call sends our close_notify without waiting for the client's.
            if (cleanEnd) SSL_shutdown(ssl);
            ERR_clear_error();
            SSL_free(ssl);
        }
        return ok;
    }

    // Null for plain HTTP, which is how serve() tells whether to do a handshake.
    SSL_CTX* ssl_context_ = nullptr;
    std::mutex sockets_mutex_;
    std::set<int> sockets_;
    // Stays set once cutConnections() has run; a later start() makes a new TrackedServer.
    bool cutting_ = false;
};

// Outlives stop(): routes, folders, records and released paths are still there after another
// start(), while the server and its listener thread are made anew.
struct LoopbackHttpServer::Impl {
    // Answers one request; `request` is the recorded copy of `raw`.
    using RawHandler = std::function<void(const httplib::Request& raw, httplib::Response& response,
                                          const RecordedRequest& request)>;

    bool https = false;
    TestCertificate certificate;
    std::unique_ptr<TrackedServer> server;
    std::thread listener;
    // Read without a lock, hence atomic. It keeps its last value after stop(), and a restart may
    // get another port, so URLs should be built after start().
    std::atomic<int> port{0};

    mutable std::mutex mutex;  // routes, folders, requests
    mutable std::condition_variable requestSeen;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<RawHandler>> routes;
    std::vector<std::pair<std::string, std::string>> folders;  // url prefix, folder
    std::vector<RecordedRequest> recorded;

    std::mutex stopMutex;  // also guards `released`, whose changes stopSignal tells as well
    std::condition_variable stopSignal;
    bool stopping = false;
    std::set<std::string> released;  // paths whose held answers may go

    void addRoute(const std::string& method, const std::string& path, RawHandler handler) {
        std::lock_guard<std::mutex> lock(mutex);
        // A second route for the same method and path replaces the first. A request already
        // running the old handler keeps it alive through its shared pointer.
        routes[{method, path}] = std::make_shared<RawHandler>(std::move(handler));
    }

    // Tries the exact method, then GET for a HEAD request, then "*". For other methods the middle
    // candidate is empty and is skipped. A HEAD on a path with both a GET and a "*" route thus
    // takes the GET one.
    std::shared_ptr<RawHandler> findRoute(const std::string& method, const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& candidate :
             {method, std::string(method == "HEAD" ? "GET" : ""), std::string("*")}) {
            if (candidate.empty()) continue;
            auto found = routes.find({candidate, path});
            if (found != routes.end()) return found->second;
        }
        return nullptr;
    }

    // Sleeps `ms` unless the server stops first; true when the full time passed.
    bool sleepUnlessStopped(int ms) {
        std::unique_lock<std::mutex> lock(stopMutex);
        // wait_for returns the predicate's value, true once the server is stopping, even if that
        // was so before the wait began; hence the negation.
        return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // Waits until `path` is released or the server stops; true when released.
    bool waitForRelease(const std::string& path) {
        std::unique_lock<std::mutex> lock(stopMutex);
        stopSignal.wait(lock, [&] { return stopping || released.count(path) > 0; });
        // Stopping wins over a release, so a path that is both still gets the 503.
        return released.count(path) > 0 && !stopping;
    }

    // Ends a request whose wait was broken off by stop(), so that its handler returns and its
    // thread can be joined.
    static void answerStopping(httplib::Response& out) {
        out.status = 503;
        out.set_header("Connection", "close");
        out.set_content("stopping", "text/plain");
    }

    // Runs on connection threads, several at a time. The request is recorded before its handler
    // runs, so waitForRequests() can see one whose answer is still held back.
    void dispatch(const httplib::Request& raw, httplib::Response& response) {
        // Ranges are ours to answer (a 416 for an unsatisfiable one, none at all for withRanges=false);
        // the parser's own handling would slice bodies behind our back.
        const_cast<httplib::Request&>(raw).ranges.clear();

        RecordedRequest request;
        request.method = raw.method;
        request.target = raw.target;
        // "/a?b=1" gives "/a"; without a question mark find returns npos and the whole target is
        // kept. Percent escapes stay as sent, so routes are matched against the undecoded path.
        request.path = raw.target.substr(0, raw.target.find('?'));
        request.body = raw.body;
        // The parser takes a multipart form apart before we see it: each part is recorded as
        // "name=<name>; filename=<file>; type=<type>" on a line of its own, then its content.
        for (const auto& part : raw.files) {
            request.body += "name=" + part.second.name + "; filename=" + part.second.filename +
                            "; type=" + part.second.content_type + "\n" + part.second.content + "\n";
        }
        for (const auto& header : raw.headers) request.headers.emplace_back(header.first, header.second);
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back(request);
        }
        requestSeen.notify_all();

        // The handler runs without the mutex, so a slow or held answer does not keep other
        // requests from being recorded and routed.
        if (auto handler = findRoute(request.method, request.path)) {
            (*handler)(raw, response, request);
            return;
        }
        if (request.method == "GET" || request.method == "HEAD") {
            std::vector<std::pair<std::string, std::string>> folderList;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Copied so that the file system is not touched under the lock.
                folderList = folders;
            }
            for (const auto& folder : folderList) {
                if (request.path.compare(0, folder.first.size(), folder.first) != 0) continue;
                // A folder that lacks the file does not end the search; the next matching mount is
                // tried, and the 404 comes only after the last.
                if (serveFile(folder.second, request.path.substr(folder.first.size()), raw, response)) return;
            }
        }
        response.status = 404;
        response.set_content("not found", "text/plain");
    }

    // Answers with a regular file below folder. When it returns false the response is untouched,
    // so the caller can go on to another folder.
    bool serveFile(const std::string& folder, const std::string& relative, const httplib::Request& raw,
                   httplib::Response& response) {
        std::string decoded = httplib::detail::decode_url(relative, false);
        // The checks come after decoding, so "%2e%2e" is refused like "..". A zero byte is refused
        // because c_str() would end the path there.
        if (decoded.empty() || decoded.find("..") != std::string::npos ||
            decoded.find('\0') != std::string::npos)
            return false;
        std::string path = folder + (decoded.front() == '/' ? "" : "/") + decoded;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        StaticContent content;
        content.size = static_cast<std::size_t>(info.st_size);
        // The modification time in nanoseconds, so that a rewrite of equal length can change the
        // tag even within one second.
        content.etag = etagFor(content.size, static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
                                                 static_cast<std::uint64_t>(info.st_mtim.tv_nsec));
        // Opens the file anew for each piece and keeps no descriptor between calls. If the file
        // has shrunk since stat, the read comes up short, false is returned and the answer breaks
        // off.
        content.read = [path](std::size_t offset, std::size_t length, std::string& out) {
            std::ifstream file(path, std::ios::binary);
            if (!file.seekg(static_cast<std::streamoff>(offset))) return false;
            out.resize(length);
            file.read(&out[0], static_cast<std::streamsize>(length));
            return file.gcount() == static_cast<std::streamsize>(length);
        };
        answerContent(content, true, std::string::npos, raw, response);
        return true;
    }

    // Full, partial or refused answer for static content; the body is streamed in chunks, and the
    // connection is cut after `sendLimit` body bytes when that is less than the declared length.
    static void answerContent(const StaticContent& content, bool withRanges, std::size_t sendLimit,
                              const httplib::Request& raw, httplib::Response& response) {
        ByteRange range{0, content.size};
        response.status = 200;
        if (withRanges) {
            response.set_header("Accept-Ranges", "bytes");
            response.set_header("ETag", content.etag);
            const std::string rangeHeader = raw.get_header_value("Range");
            const std::string ifRange = raw.get_header_value("If-Range");
            // If-Range carries the tag of an earlier answer. If the content has changed since, the
            // tags differ and the whole body is sent, because a range of the new content would not
            // fit the part the client holds. A date in that header does not match the tag either.
            bool rangeApplies = !rangeHeader.empty() && (ifRange.empty() || ifRange == content.etag);
            if (rangeApplies) {
                ByteRange asked;
                switch (parseRange(rangeHeader, content.size, asked)) {
                    case RangeAnswer::Whole:
                        break;
                    case RangeAnswer::Partial:
                        range = asked;
                        response.status = 206;
                        // The last position is inclusive: first 90 and length 10 of 100 bytes read
                        // "bytes 90-99/100".
                        response.set_header("Content-Range",
                                            "bytes " + std::to_string(range.first) + "-" +
                                                std::to_string(range.first + range.length - 1) + "/" +
                                                std::to_string(content.size));
                        break;
                    case RangeAnswer::Unsatisfiable:
                        response.status = 416;
                        // The star stands in place of a range, and the number tells the client the
                        // real size.
                        response.set_header("Content-Range", "bytes */" + std::to_string(content.size));
                        response.set_content("", "text/plain");
                        return;
                }
            }
        }
        // Only an empty body gets here, since a partial range holds at least one byte. There are
        // no bytes to break off, so a sendLimit of 0 shows only as "Connection: close".
        if (range.length == 0) {
            response.set_content("", "application/octet-stream");
            if (sendLimit == 0) response.set_header("Connection", "close");
            return;
        }
        // Copied for the provider, which runs after this method has returned, when the caller's
        // content may be gone.
        ContentReader read = content.read;
        const std::size_t first = range.first;
        // The full length is declared before the first byte goes out, so a client can tell a cut
        // answer from a complete one.
        response.set_content_provider(
            range.length, "application/octet-stream",
            [read, first, sendLimit](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset >= sendLimit) return false;  // cut the connection here
                // The offset counts from the start of the range. With a sendLimit of 100000 and a
                // longer body, the calls send 65536 and then 34464 bytes, and the third returns
                // false.
                std::size_t take = std::min({length, kChunkSize, sendLimit - offset});
                std::string chunk;
                if (!read(first + offset, take, chunk)) return false;
                return sink.write(chunk.data(), chunk.size());
            });
    }

    static void apply(const Response& answer, httplib::Response& response) {
        response.status = answer.status;
        // set_header adds and does not replace, so a name listed twice goes out twice.
        for (const auto& header : answer.headers) response.set_header(header.first, header.second);
        response.set_content(answer.body, answer.contentType);
    }

    // Copies of the content share one buffer, which lives until the last route or running answer
    // that uses it is gone.
    static StaticContent contentOf(std::shared_ptr<const std::string> bytes) {
        StaticContent content;
        content.size = bytes->size();
        content.etag = etagFor(bytes->size(), fnv1a(*bytes));
        content.read = [bytes](std::size_t offset, std::size_t length, std::string& out) {
            // Compares by subtraction because offset + length could overflow; the first test keeps
            // the subtraction from wrapping.
            if (offset > bytes->size() || length > bytes->size() - offset) return false;
            out.assign(*bytes, offset, length);
            return true;
        };
        return content;
    }
};

LoopbackHttpServer::LoopbackHttpServer() : impl_(new Impl) {}

// Only stores the certificate. Its files are read by start(), which returns false if they cannot
// be used.
LoopbackHttpServer::LoopbackHttpServer(const TestCertificate& cert) : impl_(new Impl) {
    impl_->https = true;
    impl_->certificate = cert;
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Route handlers and connection threads hold plain pointers to the Impl, so they must have
    // ended before it is destroyed.
    stop();
}

// Does nothing and returns true when already running. A failure before the server is stored in
// impl_ just drops the local object, so start() can be called again.
bool LoopbackHttpServer::start() {
    if (impl_->server) return true;
    auto server = std::make_unique<TrackedServer>();
    if (impl_->https && !server->useCertificate(impl_->certificate)) return false;
    {
        std::lock_guard<std::mutex> lock(impl_->stopMutex);
        // Reset for a restart; otherwise held and delayed answers would give up at once with a
        // 503.
        impl_->stopping = false;
    }
    // The library takes ownership of the queue and shuts it down when its accept loop ends.
    server->new_task_queue = [] { return new ConnectionThreads; };
    Impl* impl = impl_.get();
    auto handler = [impl](const httplib::Request& raw, httplib::Response& response) {
        impl->dispatch(raw, response);
    };
    // The pattern matches any path, so the choice of an answer is left to dispatch(). The library
    // sends HEAD requests through the GET handler.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    // A request with neither Content-Length nor chunked encoding has no body; the parser would wait
    // for one until its read time-out for POST, PUT, PATCH and DELETE. Answer those at once.
    server->set_pre_routing_handler([impl](const httplib::Request& raw, httplib::Response& response) {
        if (raw.has_header("Content-Length") || raw.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        if (raw.method != "POST" && raw.method != "PUT" && raw.method != "PATCH" && raw.method != "DELETE")
            return httplib::Server::HandlerResponse::Unhandled;
        // Handled keeps the parser from going on to the handlers above, so such a request is
        // dispatched and recorded once.
        impl->dispatch(raw, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The socket listens once bound: connections made before the accept loop runs wait in its queue.
    int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
    impl_->port = port;
    server->widenBacklog();
    // The object stays where it is when its unique_ptr moves into impl_, so the listener and the
    // wait below can use this pointer.
    TrackedServer* raw = server.get();
    impl_->server = std::move(server);
    impl_->listener = std::thread([raw] {
        // A client that hangs up mid-answer must not end the process: the connection threads,
        // started from here, inherit the blocked SIGPIPE (TLS writes cannot ask for MSG_NOSIGNAL).
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        raw->listen_after_bind();
    });
    // stop() only reaches an accept loop that runs; wait for it (a few microseconds).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (!raw->is_running()) {
        // The listener thread exists by now and has to be joined, as destroying a joinable
        // std::thread ends the process; stop() does that.
        stop();
        return false;
    }
    return true;
}

void LoopbackHttpServer::stop() {
    if (!impl_->server) return;
    {
        std::lock_guard<std::mutex> lock(impl_->stopMutex);
        // Set under the lock so that a waiting handler cannot miss the change between testing its
        // condition and going to sleep.
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    impl_->server->stop();
    // Without this cut the join below could last until idle clients reach their keep-alive limit,
    // because the accept loop joins the connection threads on its way out.
    impl_->server->cutConnections();
    if (impl_->listener.joinable()) impl_->listener.join();
    // No thread uses the server any more. The null pointer also makes isRunning() false and lets
    // start() build a new one.
    impl_->server.reset();
}

bool LoopbackHttpServer::isRunning() const {
    return impl_->server != nullptr;
}

int LoopbackHttpServer::port() const {
    return impl_->port;
}

std::string LoopbackHttpServer::baseUrl() const {
    return std::string(impl_->https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(impl_->port.load());
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return baseUrl() + path;
}

// The handler runs on connection threads, possibly several at once, so state it shares with the
// test needs its own locking.
void LoopbackHttpServer::route(const std::string& method, const std::string& path, Handler handler) {
    impl_->addRoute(method, path,
                    [handler](const httplib::Request&, httplib::Response& response,
                              const RecordedRequest& request) { Impl::apply(handler(request), response); });
}

// Registered for GET, which also answers HEAD. Without ranges the answer carries neither
// Accept-Ranges nor ETag, and a Range header is ignored: the client gets a 200 with the whole
// body.
void LoopbackHttpServer::serveBytes(const std::string& path, std::string bytes, bool withRanges) {
    StaticContent content = Impl::contentOf(std::make_shared<const std::string>(std::move(bytes)));
    impl_->addRoute("GET", path,
                    [content, withRanges](const httplib::Request& raw, httplib::Response& response,
                                          const RecordedRequest&) {
                        Impl::answerContent(content, withRanges, std::string::npos, raw, response);
                    });
}

void LoopbackHttpServer::serveFolder(const std::string& urlPrefix, const std::string& folder) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->folders.emplace_back(urlPrefix, folder);
    // Longest prefix first, so a deeper mount wins over a shallower one.
    std::stable_sort(impl_->folders.begin(), impl_->folders.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Applies to any method, but a route for a specific method on the same path is found first.
void LoopbackHttpServer::redirect(const std::string& path, const std::string& location, int status) {
    Response answer;
    answer.status = status;
    answer.headers.emplace_back("Location", location);
    route("*", path, [answer](const RecordedRequest&) { return answer; });
}

// The delay holds up only the connection that asked. A stop() cuts it short with a 503.
void LoopbackHttpServer::delayed(const std::string& path, int delayMs, Response response) {
    Impl* impl = impl_.get();
    impl_->addRoute(
        "*", path,
        [impl, delayMs, response](const httplib::Request&, httplib::Response& out, const RecordedRequest&) {
            if (!impl->sleepUnlessStopped(delayMs)) {
                Impl::answerStopping(out);
                return;
            }
            Impl::apply(response, out);
        });
}

// Each request waits on its own thread, with no time limit, until release() names this path or the
// server stops.
void LoopbackHttpServer::held(const std::string& path, Response response) {
    Impl* impl = impl_.get();
    impl_->addRoute("*", path,
                    [impl, path, response](const httplib::Request&, httplib::Response& out, const RecordedRequest&) {
                        if (!impl->waitForRelease(path)) {
                            Impl::answerStopping(out);
                            return;
                        }
                        Impl::apply(response, out);
                    });
}

// A release is lasting: the path stays in the set, so later requests are answered at once, as is
// one that arrives after an early release.
void LoopbackHttpServer::release(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(impl_->stopMutex);
        impl_->released.insert(path);
    }
    impl_->stopSignal.notify_all();
}

void LoopbackHttpServer::dropAfter(const std::string& path, std::string bytes, std::size_t sendBytes,
                                   int times, const std::string& method) {
    StaticContent content = Impl::contentOf(std::make_shared<const std::string>(std::move(bytes)));
    // Shared by copies of the handler, so the count runs over all connections to this route.
    auto remaining = std::make_shared<std::atomic<int>>(times);
    impl_->addRoute(method, path,
                    [content, sendBytes, remaining, method](const httplib::Request& raw, httplib::Response& response,
                                                            const RecordedRequest& request) {
                        // Other methods, such as HEAD on a GET route, do not use up a drop.
                        // fetch_sub returns the old value: with times 2 the first two requests see
                        // 2 and 1 and are cut, the third sees 0 and gets everything.
                        bool drop = request.method == method && remaining->fetch_sub(1) > 0;
                        // sendBytes counts from the start of the range sent: with 10, a request
                        // for "bytes=50-" on a longer body gets bytes 50 to 59.
                        Impl::answerContent(content, true, drop ? sendBytes : std::string::npos, raw,
                                            response);
                    });
}

// Sends no total length, so the client learns the end only from the closing chunk. Range headers
// have no effect here.
void LoopbackHttpServer::chunked(const std::string& path, std::string bytes) {
    auto body = std::make_shared<const std::string>(std::move(bytes));
    impl_->addRoute("GET", path,
                    [body](const httplib::Request&, httplib::Response& response, const RecordedRequest&) {
                        response.status = 200;
                        response.set_chunked_content_provider(
                            "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                                // An empty body ends here on the first call, at offset 0.
                                if (offset >= body->size()) {
                                    sink.done();
                                    return true;
                                }
                                std::size_t take = std::min(kChunkSize, body->size() - offset);
                                return sink.write(body->data() + offset, take);
                            });
                    });
}

// Returns a copy, since connection threads may append to the list while the caller reads it.
std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorded;
}

// Counts requests of any method, and the path is compared without its query.
int LoopbackHttpServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<int>(
        std::count_if(impl_->recorded.begin(), impl_->recorded.end(),
                      [&](const RecordedRequest& request) { return request.path == path; }));
}

void LoopbackHttpServer::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->recorded.clear();
}

// Counts what has been recorded since the last clearRequests(), including requests from before
// this call, so it can return true at once. The wait gives up the mutex, which dispatch() needs to
// record a request. False means the time ran out first.
bool LoopbackHttpServer::waitForRequests(const std::string& path, int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->requestSeen.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::count_if(impl_->recorded.begin(), impl_->recorded.end(),
                             [&](const RecordedRequest& request) { return request.path == path; }) >= count;
    });
}

}  // namespace testnet
}  // namespace bolt
