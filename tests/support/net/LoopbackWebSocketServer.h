#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bolt {
namespace testnet {

struct TestCertificate;

// A small web-socket server on 127.0.0.1 (a kernel-chosen port) written directly over sockets, so
// that tests see and shape every frame. Each accepted connection is served on its own thread.
//
// Behaviour by request path:
//   "/refuse"  the handshake is answered "403 Forbidden" and the connection closed;
//   anything else: accepted. The first offered sub-protocol is chosen.
// Every complete message a client sends (text or binary, fragments reassembled) is echoed back
// whole, as one frame unless setEchoFrameSize() says otherwise. Pings are answered; a close frame
// is answered with a close frame and the connection ends.
class LoopbackWebSocketServer {
public:
    struct Frame {
        int opcode = 0;  // 0 continuation, 1 text, 2 binary, 8 close, 9 ping, 10 pong
        bool fin = false;
        size_t size = 0;  // payload bytes
    };
    struct Message {
        bool binary = false;
        std::string data;
    };

    LoopbackWebSocketServer();                                      // ws://
    explicit LoopbackWebSocketServer(const TestCertificate& cert);  // wss:// with that certificate
    ~LoopbackWebSocketServer();                                     // stops and joins
    LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
    LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

    // Listens; returns once connections are accepted. False when no socket could be bound.
    bool start();
    void stop();
    int port() const;
    std::string url() const;  // "ws://127.0.0.1:<port>/" ("wss://..." with a certificate)

    // What clients did, in order (thread-safe copies).
    std::vector<std::string> offeredProtocols() const;  // the Sec-WebSocket-Protocol text of each handshake
    std::vector<std::string> requestPaths() const;      // the path of each handshake
    std::vector<Frame> receivedFrames() const;          // every frame received, control frames included
    std::vector<Message> receivedMessages() const;      // complete data messages, reassembled
    int openConnections() const;                        // connections past the handshake, not yet closed
    int acceptedHandshakes() const;

    // Echoed messages are split into frames of this many payload bytes (0, the default: one frame).
    void setEchoFrameSize(size_t bytes);

    // Sent to every open connection. frameSize 0 sends one frame; otherwise the message is split
    // into frames of frameSize bytes (first with the data opcode, then continuations, FIN on the last).
    void send(const std::string& data, bool binary, size_t frameSize = 0);
    // Several whole messages written with a single write, so they arrive together.
    void sendTogether(const std::vector<std::string>& texts);
    // Sends a close frame (status 1000) to every open connection; the connection ends once the
    // client answers (or after a second without an answer).
    void closeAll();

    // Wait with a deadline (seconds); true when the condition held in time.
    bool waitForOpenConnections(int count, double timeout = 30.0) const;
    bool waitForNoOpenConnections(double timeout = 30.0) const;
    // Connections that ended after their handshake (by either side).
    bool waitForClosedConnections(int count, double timeout = 30.0) const;
    bool waitForMessages(size_t count, double timeout = 30.0) const;
    bool waitForFrames(size_t count, double timeout = 30.0) const;

    void clearRecords();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace testnet
}  // namespace bolt
