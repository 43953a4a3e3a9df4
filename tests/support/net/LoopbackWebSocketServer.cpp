/*
 * Runs a web-socket endpoint for tests: an accept thread gives every connection its own thread,
 * which does the optional TLS accept, the HTTP upgrade and then a loop that flushes queued output,
 * parses frames and polls. Callers don't write to the sockets; they append bytes to a connection's
 * outbox and wake its poll through a pipe. What clients sent goes into shared records under one
 * mutex, which the getters and waits read. Clients can connect once start() has returned, and
 * stop() joins the threads before closing the descriptors they use.
 */
#include "tests/support/net/LoopbackWebSocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/net/TestCertificate.h"

namespace bolt {
namespace testnet {

namespace {

const char* const kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// Checked before each read of up to 4096 bytes, so a request can pass this size by one buffer
// before handshake() gives up.
constexpr size_t kMaxHandshakeBytes = 16 * 1024;

std::string lowerCase(std::string text) {
    // The cast matters because tolower() is undefined for negative values, which a plain char
    // above 0x7f can be.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Hashes the client's key joined with the GUID and Base64-codes the digest. The 20 digest bytes
// become 28 characters and a terminating zero, which fit the buffer; n does not count the zero.
std::string acceptKeyFor(const std::string& key) {
    std::string text = key + kHandshakeGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char encoded[64];
    int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(encoded), size_t(n));
}

// A server frame (never masked).
std::string encodeFrame(int opcode, bool fin, const char* data, size_t size) {
    // The size picks the header: 125 fits in the second byte, 300 becomes 126, 0x01, 0x2c, and
    // 70000 becomes 127 and eight bytes ending in 0x01, 0x11, 0x70.
    std::string frame;
    frame.push_back(char((fin ? 0x80 : 0x00) | (opcode & 0x0f)));
    if (size < 126) {
        frame.push_back(char(size));
    } else if (size <= 0xffff) {
        frame.push_back(char(126));
        frame.push_back(char((size >> 8) & 0xff));
        frame.push_back(char(size & 0xff));
    } else {
        frame.push_back(char(127));
        // Widened before shifting, since a shift by 56 is undefined where size_t has 32 bits.
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(char((uint64_t(size) >> shift) & 0xff));
    }
    frame.append(data, size);
    return frame;
}

// One message as frames of frameSize payload bytes (0: one frame).
std::string encodeMessage(const std::string& data, bool binary, size_t frameSize) {
    int opcode = binary ? 2 : 1;
    // An empty message also leaves here as one empty final frame; the loop below would produce
    // nothing for it.
    if (frameSize == 0 || data.size() <= frameSize)
        return encodeFrame(opcode, true, data.data(), data.size());
    std::string out;
    // With 10 bytes of text and a frameSize of 4 this gives payloads of 4, 4 and 2 with opcodes 1,
    // 0 and 0, and only the third has FIN.
    for (size_t offset = 0; offset < data.size(); offset += frameSize) {
        size_t chunk = std::min(frameSize, data.size() - offset);
        bool last = offset + chunk >= data.size();
        out += encodeFrame(offset == 0 ? opcode : 0, last, data.data() + offset, chunk);
    }
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Holds the state shared between threads under separate locks: connectionsMutex for the list,
// recordsMutex for the records and counters, and outMutex per connection. Senders take
// connectionsMutex before outMutex, so new code must not nest them the other way round.
struct LoopbackWebSocketServer::Impl {
    // The connection's own thread does all reading, writing and TLS work; other threads touch the
    // outbox, the close flag and the wake pipe. The descriptors stay open until stop() has joined
    // that thread.
    struct Connection {
        int fd = -1;
        SSL* ssl = nullptr;
        int wakeRead = -1;
        int wakeWrite = -1;
        std::mutex outMutex;
        std::string outbox;
        bool closeRequested = false;  // guarded by outMutex
        std::thread thread;
    };

    SSL_CTX* sslContext = nullptr;
    int listenFd = -1;
    int port = 0;
    // Atomic because the accept and connection threads read it without holding a lock.
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    std::mutex connectionsMutex;
    std::vector<std::shared_ptr<Connection>> connections;

    mutable std::mutex recordsMutex;
    mutable std::condition_variable recordsChanged;
    std::vector<std::string> offeredProtocols;
    std::vector<std::string> requestPaths;
    std::vector<Frame> frames;
    std::vector<Message> messages;
    // This one goes up and down, while the next two only grow, and clearRecords() resets none of
    // them.
    int openConnections = 0;
    int closedConnections = 0;
    int acceptedHandshakes = 0;
    size_t echoFrameSize = 0;

    ~Impl() {
        if (sslContext) SSL_CTX_free(sslContext);
    }

    // The condition runs with recordsMutex held, so it must read the fields directly; calling a
    // public getter from it would lock the mutex twice. On timeout the result is the condition's
    // last value.
    template <class Condition>
    bool waitFor(Condition condition, double timeout) const {
        std::unique_lock<std::mutex> lock(recordsMutex);
        return recordsChanged.wait_for(lock, std::chrono::duration<double>(timeout), condition);
    }

    // Changes to the records made by connection threads go through here, so that a waiter sees
    // either none or all of one change and is woken to test its condition again. The change must
    // not call record() itself.
    void record(const std::function<void()>& change) {
        {
            std::lock_guard<std::mutex> lock(recordsMutex);
            change();
        }
        recordsChanged.notify_all();
    }

    void acceptLoop() {
        while (!stopping) {
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) {
                // stop() sets the flag before it shuts the listening socket down, so the accept()
                // that fails because of it ends the loop here.
                if (stopping) break;
                if (errno == EINTR || errno == ECONNABORTED) continue;
                break;
            }
            int one = 1;
            // Small frames leave at once instead of being held back to be merged with later ones.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            auto connection = std::make_shared<Connection>();
            connection->fd = fd;
            int pipeFds[2];
            // Non-blocking at both ends: draining the pipe must end when it is empty, and a
            // wake-up must not block when it is full.
            if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
                ::close(fd);
                continue;
            }
            connection->wakeRead = pipeFds[0];
            connection->wakeWrite = pipeFds[1];
            // Held until the thread member is set, so whoever finds the connection in the list
            // also finds its thread.
            std::lock_guard<std::mutex> lock(connectionsMutex);
            if (stopping) {
                ::close(fd);
                ::close(pipeFds[0]);
                ::close(pipeFds[1]);
                break;
            }
            connections.push_back(connection);
            // The lambda's own shared_ptr keeps the connection alive for as long as its thread
            // runs.
            connection->thread = std::thread([this, connection] { serve(*connection); });
        }
    }

    // The result can be ignored: if the pipe is full, it is already readable and the poll wakes
    // anyway.
    static void wake(Connection& connection) {
        char byte = 1;
        ssize_t ignored = ::write(connection.wakeWrite, &byte, 1);
        (void)ignored;
    }

    // Also used by the connection's own thread for echoes and pongs. The wake-up then makes its
    // next poll return at once, where the bytes would otherwise wait for the timeout. Bytes and
    // close flag change under one lock, so flush() takes them together.
    void enqueue(Connection& connection, const std::string& bytes, bool isClose = false) {
        {
            std::lock_guard<std::mutex> lock(connection.outMutex);
            connection.outbox += bytes;
            if (isClose) connection.closeRequested = true;
        }
        wake(connection);
    }

    // Loops because one call may take only part of the bytes. False means the connection can no
    // longer be used.
    static bool writeAll(Connection& connection, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            int n;
            if (connection.ssl) {
                n = SSL_write(connection.ssl, bytes.data() + done, int(bytes.size() - done));
            } else {
                // MSG_NOSIGNAL turns a write to a closed peer into an error; the default signal
                // would end the whole test process.
                n = int(::send(connection.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
                if (n < 0 && errno == EINTR) continue;
            }
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    // Returns the byte count, or zero or less once the client has closed or the read failed;
    // callers treat both as the end.
    static int readSome(Connection& connection, char* buffer, size_t size) {
        if (connection.ssl) return SSL_read(connection.ssl, buffer, int(size));
        for (;;) {
            ssize_t n = ::recv(connection.fd, buffer, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return int(n);
        }
    }

    // Waits for bytes from the client or a wake-up; false when the server stops.
    bool waitReadable(Connection& connection, int timeoutMs, bool* readable) {
        *readable = false;
        // Bytes already decrypted inside the TLS object no longer show on the socket, so a poll
        // alone could sleep while input is waiting.
        if (connection.ssl && SSL_pending(connection.ssl) > 0) {
            *readable = true;
            return true;
        }
        pollfd fds[2] = {{connection.fd, POLLIN, 0}, {connection.wakeRead, POLLIN, 0}};
        int n = ::poll(fds, 2, timeoutMs);
        if (stopping) return false;
        // Emptied completely, since one leftover byte would make the next poll return at once.
        // Several wake-ups may merge into one, because flush() takes the whole outbox.
        if (n > 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            while (::read(connection.wakeRead, drain, sizeof(drain)) > 0) {
            }
        }
        // Hang-up and error count as readable, so that the next read reports the end of the
        // connection.
        if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) *readable = true;
        return true;
    }

    // Swaps the outbox out and writes after unlocking, so a slow client does not block a thread in
    // send(). closeRequested is not reset, so closeSent stays true on later calls.
    bool flush(Connection& connection, bool* closeSent) {
        std::string bytes;
        {
            std::lock_guard<std::mutex> lock(connection.outMutex);
            bytes.swap(connection.outbox);
            if (connection.closeRequested) *closeSent = true;
        }
        return bytes.empty() || writeAll(connection, bytes);
    }

    // Reads until the blank line that ends the headers, then records and answers the request. True
    // means the upgrade was sent and frames may follow.
    bool handshake(Connection& connection, std::string* leftover) {
        std::string request;
        char buffer[4096];
        size_t end;
        while ((end = request.find("\r\n\r\n")) == std::string::npos) {
            if (request.size() > kMaxHandshakeBytes) return false;
            bool readable = false;
            if (!waitReadable(connection, 1000, &readable)) return false;
            // A timeout or wake-up brought no bytes. Output queued meanwhile stays in the outbox
            // until serve() makes its first flush.
            if (!readable) continue;
            int n = readSome(connection, buffer, sizeof(buffer));
            if (n <= 0) return false;
            request.append(buffer, size_t(n));
        }
        *leftover = request.substr(end + 4);
        request.resize(end);

        // Takes the text between the first two spaces, so "GET /chat HTTP/1.1" gives "/chat".
        size_t lineEnd = request.find("\r\n");
        std::string requestLine = request.substr(0, lineEnd);
        size_t firstSpace = requestLine.find(' ');
        size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos) return false;
        std::string path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);

        std::string key, protocols;
        bool hasProtocols = false;
        // Without a line break there are no headers, and the loop is skipped.
        size_t position = lineEnd == std::string::npos ? request.size() : lineEnd + 2;
        while (position < request.size()) {
            size_t next = request.find("\r\n", position);
            if (next == std::string::npos) next = request.size();
            std::string line = request.substr(position, next - position);
            position = next + 2;
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = lowerCase(trim(line.substr(0, colon)));
            std::string value = trim(line.substr(colon + 1));
            if (name == "sec-websocket-key") key = value;
            if (name == "sec-websocket-protocol") {
                // Repeated headers are joined into one list: "a" and then "b" are recorded as "a,
                // b".
                protocols = hasProtocols ? protocols + ", " + value : value;
                hasProtocols = true;
            }
        }
        // Recorded before the decision below, so refused requests show up in the paths too, though
        // not in acceptedHandshakes.
        record([&] {
            requestPaths.push_back(path);
            offeredProtocols.push_back(protocols);
        });

        if (path == "/refuse" || key.empty()) {
            writeAll(connection, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
        std::string response =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            acceptKeyFor(key) + "\r\n";
        // For "chat, echo" the answer is "chat". Without an offer the header is left out, since a
        // client rejects a protocol it did not ask for.
        if (hasProtocols)
            response += "Sec-WebSocket-Protocol: " + trim(protocols.substr(0, protocols.find(','))) + "\r\n";
        response += "\r\n";
        return writeAll(connection, response);
    }

    // The thread body of one connection. Each way out goes through finish(), with true only after
    // the counters below were raised.
    void serve(Connection& connection) {
        if (sslContext) {
            connection.ssl = SSL_new(sslContext);
            SSL_set_fd(connection.ssl, connection.fd);
            if (SSL_accept(connection.ssl) != 1) {
                ERR_clear_error();
                finish(connection, false);
                return;
            }
        }
        // The client may send frames right behind its request; handshake() leaves those bytes here
        // for the parser.
        std::string input;
        if (!handshake(connection, &input)) {
            finish(connection, false);
            return;
        }
        record([&] {
            ++openConnections;
            ++acceptedHandshakes;
        });

        bool closeSent = false;
        auto closeSentAt = std::chrono::steady_clock::now();
        bool messageBinary = false;
        std::string message;
        bool inMessage = false;
        char buffer[16384];
        for (;;) {
            // The time is taken only when closeSent turns true; setting it on each pass would keep
            // moving the one-second limit.
            bool wasCloseSent = closeSent;
            if (!flush(connection, &closeSent)) break;
            if (closeSent && !wasCloseSent) closeSentAt = std::chrono::steady_clock::now();
            if (closeSent && secondsSince(closeSentAt) > 1.0) break;  // the client never answered

            // Parse every complete frame in the input.
            bool ended = false;
            for (;;) {
                // Each such break means that the frame is still incomplete: nothing is removed
                // from the input, and parsing starts over at the same header after the next read.
                if (input.size() < 2) break;
                const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
                bool fin = bytes[0] & 0x80;
                int opcode = bytes[0] & 0x0f;
                bool masked = bytes[1] & 0x80;
                uint64_t size = bytes[1] & 0x7f;
                size_t header = 2;
                if (size == 126) {
                    if (input.size() < 4) break;
                    // The length has its high byte first: 0x01, 0x2c gives 300.
                    size = (uint64_t(bytes[2]) << 8) | bytes[3];
                    header = 4;
                } else if (size == 127) {
                    if (input.size() < 10) break;
                    size = 0;
                    for (int i = 0; i < 8; ++i) size = (size << 8) | bytes[2 + i];
                    header = 10;
                }
                size_t maskAt = header;
                if (masked) header += 4;
                if (input.size() < header + size) break;
                std::string payload = input.substr(header, size_t(size));
                if (masked)
                    for (size_t i = 0; i < payload.size(); ++i)
                        payload[i] = char(payload[i] ^ bytes[maskAt + (i % 4)]);
                // This must follow the unmasking, because bytes points into input and erasing
                // shifts its content.
                input.erase(0, header + size_t(size));
                record([&] { frames.push_back(Frame{opcode, fin, size_t(size)}); });

                if (opcode == 1 || opcode == 2 || opcode == 0) {
                    // A new text or binary frame drops an unfinished message. Control frames
                    // between fragments leave it alone, and a continuation with nothing started is
                    // recorded as a frame but otherwise ignored.
                    if (opcode != 0) {
                        inMessage = true;
                        messageBinary = opcode == 2;
                        message.clear();
                    }
                    if (!inMessage) continue;
                    message += payload;
                    if (fin) {
                        inMessage = false;
                        // The size is read in the same locked step that records the message, so a
                        // later setEchoFrameSize() does not affect this echo. Waiters can see the
                        // message before its echo is queued, so a send() made at that moment may
                        // reach the client first.
                        size_t frameSize;
                        record([&] {
                            messages.push_back(Message{messageBinary, message});
                            frameSize = echoFrameSize;
                        });
                        enqueue(connection, encodeMessage(message, messageBinary, frameSize));
                    }
                } else if (opcode == 8) {
                    // If the server closed first, this frame is the client's answer and needs no
                    // reply. Otherwise the reply is written directly, because no flush follows
                    // once the loop ends.
                    if (!closeSent) {
                        // Answer with the client's status and end.
                        writeAll(connection,
                                 encodeFrame(8, true, payload.data(), std::min<size_t>(payload.size(), 2)));
                    }
                    ended = true;
                    break;
                } else if (opcode == 9) {
                    enqueue(connection, encodeFrame(10, true, payload.data(), payload.size()));
                }
            }
            if (ended) break;

            bool readable = false;
            // The shorter wait after a close frame lets the one-second limit be noticed within
            // about 100 ms.
            if (!waitReadable(connection, closeSent ? 100 : 1000, &readable)) break;
            if (!readable) continue;
            int n = readSome(connection, buffer, sizeof(buffer));
            if (n <= 0) break;
            input.append(buffer, size_t(n));
        }
        finish(connection, true);
    }

    // Ends the traffic but leaves the descriptor open for stop() to close, so its number cannot be
    // reused while the connection is still listed.
    void finish(Connection& connection, bool wasOpen) {
        if (connection.ssl) {
            SSL_shutdown(connection.ssl);
            SSL_free(connection.ssl);
            connection.ssl = nullptr;
        }
        ::shutdown(connection.fd, SHUT_RDWR);
        if (wasOpen)
            record([&] {
                --openConnections;
                ++closedConnections;
            });
    }
};

LoopbackWebSocketServer::LoopbackWebSocketServer() : _impl(new Impl()) {}

LoopbackWebSocketServer::LoopbackWebSocketServer(const TestCertificate& cert) : _impl(new Impl()) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The context is kept only if both files load; sslContext being set is what makes serve() use
    // TLS and url() say "wss".
    if (context && SSL_CTX_use_certificate_chain_file(context, cert.certificatePemPath.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, cert.keyPemPath.c_str(), SSL_FILETYPE_PEM) == 1) {
        _impl->sslContext = context;
    } else {
        if (context) SSL_CTX_free(context);
        ERR_clear_error();
    }
}

LoopbackWebSocketServer::~LoopbackWebSocketServer() {
    // The threads use _impl, so they must be joined before it is destroyed.
    stop();
}

bool LoopbackWebSocketServer::start() {
    // A second call changes nothing. listenFd has no lock, so start() and stop() belong on one
    // thread.
    if (_impl->listenFd >= 0) return true;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname() then writes the chosen port into address.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return false;
    }
    // Set before the accept thread starts, since it reads them at once. Clearing the flag allows a
    // start after a stop.
    _impl->listenFd = fd;
    _impl->port = ntohs(address.sin_port);
    _impl->stopping = false;
    _impl->acceptThread = std::thread([this] { _impl->acceptLoop(); });
    return true;
}

// The accept thread is joined first, so the list can no longer grow when it is swapped out.
void LoopbackWebSocketServer::stop() {
    if (_impl->listenFd < 0) return;
    _impl->stopping = true;
    ::shutdown(_impl->listenFd, SHUT_RDWR);
    if (_impl->acceptThread.joinable()) _impl->acceptThread.join();
    std::vector<std::shared_ptr<Impl::Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(_impl->connectionsMutex);
        connections.swap(_impl->connections);
    }
    // All connections are told to end before any is joined, so they wind down side by side.
    for (auto& connection : connections) {
        Impl::wake(*connection);
        ::shutdown(connection->fd, SHUT_RDWR);
    }
    // Closing comes after the join; a running thread could otherwise use a number that already
    // belongs to another descriptor.
    for (auto& connection : connections) {
        if (connection->thread.joinable()) connection->thread.join();
        ::close(connection->fd);
        ::close(connection->wakeRead);
        ::close(connection->wakeWrite);
    }
    ::close(_impl->listenFd);
    _impl->listenFd = -1;
}

int LoopbackWebSocketServer::port() const {
    return _impl->port;
}

std::string LoopbackWebSocketServer::url() const {
    return std::string(_impl->sslContext ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(_impl->port) +
           "/";
}

std::vector<std::string> LoopbackWebSocketServer::offeredProtocols() const {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    return _impl->offeredProtocols;
}

std::vector<std::string> LoopbackWebSocketServer::requestPaths() const {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    return _impl->requestPaths;
}

std::vector<LoopbackWebSocketServer::Frame> LoopbackWebSocketServer::receivedFrames() const {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    return _impl->frames;
}

std::vector<LoopbackWebSocketServer::Message> LoopbackWebSocketServer::receivedMessages() const {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    return _impl->messages;
}

int LoopbackWebSocketServer::openConnections() const {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    return _impl->openConnections;
}

int LoopbackWebSocketServer::acceptedHandshakes() const {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    return _impl->acceptedHandshakes;
}

// Takes effect from the next message completed, on connections already open too.
void LoopbackWebSocketServer::setEchoFrameSize(size_t bytes) {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    _impl->echoFrameSize = bytes;
}

// Encoded once, before locking. Connections still in their handshake are in the list as well and
// send the bytes right after it.
void LoopbackWebSocketServer::send(const std::string& data, bool binary, size_t frameSize) {
    std::string bytes = encodeMessage(data, binary, frameSize);
    std::lock_guard<std::mutex> lock(_impl->connectionsMutex);
    for (auto& connection : _impl->connections) _impl->enqueue(*connection, bytes);
}

void LoopbackWebSocketServer::sendTogether(const std::vector<std::string>& texts) {
    // Joined first, so the texts enter the outbox in one step and no flush can fall between them.
    std::string bytes;
    for (const std::string& text : texts) bytes += encodeMessage(text, false, 0);
    std::lock_guard<std::mutex> lock(_impl->connectionsMutex);
    for (auto& connection : _impl->connections) _impl->enqueue(*connection, bytes);
}

void LoopbackWebSocketServer::closeAll() {
    const char status[2] = {char(0x03), char(0xe8)};  // 1000, normal closure
    std::string bytes = encodeFrame(8, true, status, 2);
    std::lock_guard<std::mutex> lock(_impl->connectionsMutex);
    // The flag starts the one-second limit in serve(), and the frame goes out behind any data
    // queued before it.
    for (auto& connection : _impl->connections) _impl->enqueue(*connection, bytes, true);
}

bool LoopbackWebSocketServer::waitForOpenConnections(int count, double timeout) const {
    return _impl->waitFor([&] { return _impl->openConnections >= count; }, timeout);
}

// Also true at once when no client has connected yet, so wait for the opening first.
bool LoopbackWebSocketServer::waitForNoOpenConnections(double timeout) const {
    return _impl->waitFor([&] { return _impl->openConnections == 0; }, timeout);
}

// Counts over the server's whole life, including earlier starts.
bool LoopbackWebSocketServer::waitForClosedConnections(int count, double timeout) const {
    return _impl->waitFor([&] { return _impl->closedConnections >= count; }, timeout);
}

bool LoopbackWebSocketServer::waitForMessages(size_t count, double timeout) const {
    return _impl->waitFor([&] { return _impl->messages.size() >= count; }, timeout);
}

bool LoopbackWebSocketServer::waitForFrames(size_t count, double timeout) const {
    return _impl->waitFor([&] { return _impl->frames.size() >= count; }, timeout);
}

// Counts passed to waitForMessages() and waitForFrames() start from zero again after this.
void LoopbackWebSocketServer::clearRecords() {
    std::lock_guard<std::mutex> lock(_impl->recordsMutex);
    _impl->offeredProtocols.clear();
    _impl->requestPaths.clear();
    _impl->frames.clear();
    _impl->messages.clear();
}

}  // namespace testnet
}  // namespace bolt
