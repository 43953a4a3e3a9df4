#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bolt/foundation/Ref.h"

// The socket library's types stay out of this header: it is a private dependency of the network
// library.
struct lws;
struct lws_context;
struct lws_protocols;

namespace bolt {
class Scheduler;

namespace network {

class WebSocket;

// One message's bytes. Received text carries an extra NUL after `len` bytes, so `bytes` can be read
// as a C string; binary data is exactly `len` bytes.
struct WsMessagePayload {
    char* bytes = nullptr;  // new[]
    ssize_t len = 0;
    ssize_t issued = 0;  // bytes already written by the network thread
    bool isBinary = false;
};

// A record on one of the two lists between the main thread and the network thread.
struct WsMessage {
    enum Kind {
        SEND_TEXT = 0,    // to the network thread
        SEND_BINARY = 1,  // to the network thread
        OPENED = 2,       // to the main thread, no payload
        RECEIVED = 3,     // to the main thread
        FAILED = 4,       // to the main thread, no payload
        CLOSED_KIND = 5,  // to the main thread, no payload
    };
    int kind = 0;
    WsMessagePayload* payload = nullptr;
};

// Owns the network thread and the two message lists. Its per-frame update on the director's
// scheduler hands at most one message per frame to the owning WebSocket.
class WsThreadHelper : public Ref {
public:
    explicit WsThreadHelper(WebSocket* owner);
    ~WsThreadHelper() override;

    // Delivers the oldest message bound for the main thread, if any.
    virtual void update(float delta);

    void postToMainThread(WsMessage* message);
    void postToNetworkThread(WsMessage* message);

    bool startNetworkThread();
    void joinNetworkThread();
    // Stops the per-frame update (no message is delivered afterwards).
    void unscheduleUpdate();
    bool isNetworkThreadJoinable() const;

private:
    friend class WebSocket;

    void networkThreadMain();

    std::list<WsMessage*>* _toMainThread;
    std::list<WsMessage*>* _toNetworkThread;
    std::mutex _toMainThreadMutex;
    std::mutex _toNetworkThreadMutex;
    std::thread* _networkThread = nullptr;
    WebSocket* _owner;
    bool _quit = false;  // network thread only
    // The scheduler the update runs on, kept (retained) to be left again: the director may be gone
    // by the time the socket closes (a script state closed at the end of a run), and asking for
    // the director then would make a new one.
    Scheduler* _scheduler = nullptr;
};

// A web-socket client: one connection, one network thread. The delegate hears of everything on the
// main thread, from the scheduler's per-frame step. The destructor closes the socket, which tells
// the delegate: a class that is its own delegate calls close() in its own destructor, while its
// onClose can still run.
class WebSocket {
public:
    enum State { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
    // MESSAGE_TOO_LARGE: the peer sent a message longer than the socket accepts; the connection is
    // closed (status 1009 to the peer) and onClose follows.
    enum ErrorCode { CONNECT_FAILED = 1, MESSAGE_TOO_LARGE = 2 };

    // The longest incoming message a new socket accepts, in bytes, unless set on the socket.
    static constexpr size_t kDefaultMaxMessageSize = 16 * 1024 * 1024;
    static void setDefaultMaxMessageSize(size_t bytes);
    static size_t getDefaultMaxMessageSize();

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const WsMessagePayload& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // Where a URL points. Host and port come from the authority alone (the text between "//" and
    // the first '/'), so a ':' in the path is not a port.
    struct Endpoint {
        std::string host;
        int port = 80;
        std::string path = "/";
        bool secure = false;
        bool valid = false;  // false: unknown scheme, no host or a port outside 1..65535
    };
    static Endpoint parseUrl(const std::string& url);

    WebSocket();
    virtual ~WebSocket();

    // Parses the URL, builds the sub-protocol table ("default-protocol" when none is given) and
    // starts the network thread. Answers false, starting nothing, for a URL that cannot be
    // connected ("ws://" or "wss://", a host, a port in range).
    bool init(Delegate& delegate, const std::string& url,
              const std::vector<std::string>* protocols = nullptr);

    // The longest incoming message (all its frames together) this socket accepts; 0 means no limit.
    // A longer one ends the connection with MESSAGE_TOO_LARGE. Safe to change at any time.
    void setMaxMessageSize(size_t bytes) { _maxMessageSize = bytes; }
    size_t getMaxMessageSize() const { return _maxMessageSize.load(); }

    // Only while OPEN; dropped otherwise. Messages longer than 2048 bytes go out in 2048-byte frames.
    void sendText(const std::string& message);
    void sendBinary(const unsigned char* data, unsigned int length);

    // Stops delivery, ends the network thread and, unless already closing or closed, calls the
    // delegate's onClose directly.
    void close();

    // What the main thread may know: the socket reads as connecting until its open event has been
    // delivered here, although the network thread already treats it as open.
    State getReadyState() const {
        const int state = _readyState.load();
        return static_cast<State>(state == OPEN && !_openDelivered.load() ? CONNECTING : state);
    }

    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool isSecure() const { return _secure != 0; }
    // The sub-protocol names offered in the handshake, joined with ", ".
    std::string getOfferedProtocols() const;

    // Entry point of every protocol record's callback (the library's callback signature with the
    // reason as int); forwards to the WebSocket stored as the context's user pointer.
    static int socketEventThunk(struct lws* wsi, int reason, void* user, void* in, size_t len);

    // Network thread.
    virtual void networkThreadStart();
    virtual int networkThreadStep();
    virtual void networkThreadEnd();

    // Main thread: hands one message to the delegate.
    virtual void deliverMessage(WsMessage* message);

protected:
    int handleSocketEvent(struct lws_context* context, struct lws* wsi, int reason, void* user, void* in,
                          size_t len);

private:
    friend class WsThreadHelper;

    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // False when the message being received cannot be kept: the connection is then closed.
    bool receiveStep(struct lws* wsi, const char* in, size_t len);
    bool collect(const char* in, size_t len);
    void writeStep(struct lws* wsi);
    // A connection that failed: one onError, then the state CLOSING (the network step then ends).
    void reportFailure();
    // Queues the one onError of this socket's life.
    void postFailure(ErrorCode error);
    void freeCollected();
    void wakeNetworkThread();
    void destroyContext();

    std::atomic<int> _readyState{CONNECTING};
    // Set on the main thread when the open event is delivered.
    std::atomic<bool> _openDelivered{false};
    std::string _host;
    int _port = 80;
    std::string _path;
    size_t _pendingFrameBytes = 0;
    // The message being received: grown geometrically (one new[] buffer, handed to the payload
    // when the message is complete, with room for the text's closing NUL).
    size_t _currentDataLen = 0;
    size_t _currentCapacity = 0;
    char* _currentData = nullptr;
    std::atomic<size_t> _maxMessageSize{kDefaultMaxMessageSize};
    bool _currentIsBinary = false;
    WsThreadHelper* _wsHelper = nullptr;
    struct lws* _wsInstance = nullptr;
    struct lws_context* _wsContext = nullptr;  // written by the network thread under _contextMutex
    Delegate* _delegate = nullptr;
    int _secure = 0;
    struct lws_protocols* _wsProtocols = nullptr;
    size_t _protocolCount = 0;
    // A failure is reported once: one onError, then one onClose, whatever the library reports after.
    bool _failureReported = false;
    ErrorCode _failure = CONNECT_FAILED;
    bool _closeReported = false;
    std::mutex _contextMutex;
};

}  // namespace network
}  // namespace bolt
