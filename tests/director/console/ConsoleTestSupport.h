#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace bolt {
namespace console_test {

// A plain TCP client of the console on 127.0.0.1. Every wait pumps the main thread (the test's own
// thread) so work the console hands over gets done while the client waits for its answer.
class TcpClient {
public:
    explicit TcpClient(std::function<void()> pump = nullptr) : _pump(std::move(pump)) {}
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool connectTo(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    void close() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }
    bool send(const std::string& bytes) {
        return ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Reads until the text received so far ends with `ending` (the prompt by default); returns what
    // came, and keeps nothing. Empty when it did not come in time.
    std::string readUntilEnding(const std::string& ending = "> ", double seconds = 30.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            if (endsWith(_buffer, ending)) {
                std::string out;
                out.swap(_buffer);
                return out;
            }
            if (!readSome(5)) break;
        }
        return std::string();
    }
    // Reads until `needle` shows up anywhere; true when it did.
    bool waitFor(const std::string& needle, double seconds = 30.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            if (_buffer.find(needle) != std::string::npos) return true;
            if (!readSome(5)) return false;
        }
        return _buffer.find(needle) != std::string::npos;
    }
    // The command line and its answer, up to and including the next prompt.
    std::string command(const std::string& line) {
        send(line + "\n");
        return readUntilEnding();
    }
    // True when the server closed the connection within the time.
    bool closedByPeer(double seconds = 30.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            if (!readSome(5)) return _closed;
        }
        return false;
    }
    const std::string& buffer() const { return _buffer; }
    void clear() { _buffer.clear(); }
    int fd() const { return _fd; }

private:
    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    // False once the connection is closed or broken.
    bool readSome(int milliseconds) {
        if (_pump) _pump();
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0) return true;
        char chunk[4096];
        const ssize_t n = ::recv(_fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            _closed = true;
            return false;
        }
        _buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int _fd = -1;
    bool _closed = false;
    std::string _buffer;
    std::function<void()> _pump;
};

}  // namespace console_test
}  // namespace bolt
