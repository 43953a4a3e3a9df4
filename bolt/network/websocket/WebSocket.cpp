/*
 * Runs a client web socket on libwebsockets, with a network thread for each socket that creates,
 * services and destroys the library context. Two locked queues join it to the main thread: sends
 * are queued, wake the service and leave through writeStep, while received pieces are gathered by
 * receiveStep and reach the delegate through the scheduled update. Both threads change
 * _readyState, and the network thread mostly moves it by compare-exchange so that a close() from
 * the main thread is kept. init must succeed before anything else has an effect, and sends are
 * dropped unless the socket is open.
 */
#include "bolt/network/websocket/WebSocket.h"

#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/Log.h"
#include "bolt/network/TransferSecurity.h"
#include "sim/URL.h"

// A nested named namespace is used here to allow unity builds.
namespace bolt {
namespace network {
namespace websocket_detail {

// Outgoing messages longer than this go out as several frames.
constexpr size_t kFragmentSize = 2048;

// The library's own chatter stays out of the log; its errors go to ours.
void emitLibraryLog(int level, const char* line) {
    if (!(level & LLL_ERR) || !line) return;
    size_t length = std::strlen(line);
    while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    BOLT_LOG_ERROR("websocket: %.*s", int(length), line);
}

// The log level belongs to the whole process, while each socket's network thread comes through
// here; call_once lets the first one set it and makes the others wait until it is set.
void quietLibraryLogOnce() {
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, emitLibraryLog); });
}

int libraryCallback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
    return WebSocket::socketEventThunk(wsi, static_cast<int>(reason), user, in, len);
}

// Frees the record, its payload and its bytes. The bytes must come from new char[], which holds
// for the copies made by the send methods and for the receive buffer that receiveStep hands over.
void freeMessage(WsMessage* message) {
    if (!message) return;
    if (message->payload) {
        delete[] message->payload->bytes;
        delete message->payload;
    }
    delete message;
}

}  // namespace websocket_detail

using websocket_detail::freeMessage;

// ---------------------------------------------------------------------------------------------
// WsThreadHelper

WsThreadHelper::WsThreadHelper(WebSocket* owner)
    : _toMainThread(new std::list<WsMessage*>()),
      _toNetworkThread(new std::list<WsMessage*>()),
      _owner(owner) {
    Director* director = Director::getInstance();
    _scheduler = director ? director->getScheduler() : nullptr;
    if (_scheduler) {
        // Retained so that the scheduler is still there when the destructor unschedules this
        // helper.
        _scheduler->retain();
        _scheduler->scheduleUpdate(this, 0, false);
    }
}

void WsThreadHelper::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleTarget(this);
}

// The join has to come before the queues are freed, since the network thread posts to them until
// it ends. Nothing here tells that thread to stop: WebSocket::close() does so beforehand.
WsThreadHelper::~WsThreadHelper() {
    unscheduleUpdate();
    if (_scheduler) _scheduler->release();
    _scheduler = nullptr;
    joinNetworkThread();
    delete _networkThread;
    for (WsMessage* message : *_toMainThread) freeMessage(message);
    for (WsMessage* message : *_toNetworkThread) freeMessage(message);
    delete _toMainThread;
    delete _toNetworkThread;
}

bool WsThreadHelper::startNetworkThread() {
    if (_networkThread) return false;
    _networkThread = new std::thread(&WsThreadHelper::networkThreadMain, this);
    return true;
}

// May be called repeatedly, as a joined thread is no longer joinable. Never call it on the network
// thread, which cannot wait for itself.
void WsThreadHelper::joinNetworkThread() {
    if (_networkThread && _networkThread->joinable()) _networkThread->join();
}

bool WsThreadHelper::isNetworkThreadJoinable() const {
    return _networkThread && _networkThread->joinable();
}

// When networkThreadStep ends the loop, it has already destroyed the context and the last call
// here finds nothing to do.
void WsThreadHelper::networkThreadMain() {
    _owner->networkThreadStart();
    while (!_quit) {
        if (_owner->networkThreadStep() != 0) break;
    }
    // Ended by the peer's close: the context is still there and is released here, on the thread
    // that made it.
    _owner->destroyContext();
}

// The queue takes ownership of the message. Nothing wakes the main thread; the message waits for a
// later update().
void WsThreadHelper::postToMainThread(WsMessage* message) {
    std::lock_guard<std::mutex> lock(_toMainThreadMutex);
    _toMainThread->push_back(message);
}

// Takes ownership of the message. The queue lock is given back before the wake-up, which takes the
// context lock, so the two are not held together.
void WsThreadHelper::postToNetworkThread(WsMessage* message) {
    {
        std::lock_guard<std::mutex> lock(_toNetworkThreadMutex);
        _toNetworkThread->push_back(message);
    }
    if (_owner) _owner->wakeNetworkThread();
}

// Delivers one message per call: at 60 updates a second, a burst of 120 messages takes two seconds
// to reach the delegate. The lock is dropped before the delivery, so the network thread can go on
// posting while the delegate works.
void WsThreadHelper::update(float) {
    WsMessage* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(_toMainThreadMutex);
        if (_toMainThread->empty()) return;
        message = _toMainThread->front();
        _toMainThread->pop_front();
    }
    // The delegate may close or destroy its socket from the callback; keep this helper alive until
    // the call is over.
    retain();
    if (_owner) _owner->deliverMessage(message);
    // The payload ends here, so a delegate that needs the bytes after its callback has to copy
    // them.
    freeMessage(message);
    release();
}

// ---------------------------------------------------------------------------------------------
// WebSocket

WebSocket::Endpoint WebSocket::parseUrl(const std::string& url) {
    Endpoint endpoint;
    // A text without a scheme names a plain web socket's host.
    const std::optional<sim::URLParts> parts = sim::parseURL(url, nullptr, "ws");
    // A user name would reach the server as part of the host name: refused rather than dropped.
    if (!parts || (parts->scheme != "ws" && parts->scheme != "wss") || parts->hasUserInfo) return endpoint;
    // Fields are filled only once the URL is accepted. A query goes back behind the path: "/chat"
    // with "room=5" becomes "/chat?room=5".
    endpoint.secure = parts->scheme == "wss";
    endpoint.host = parts->host;
    endpoint.port = parts->port;
    // The fragment stays here: it is never sent.
    endpoint.path = parts->hasQuery ? parts->path + "?" + parts->query : parts->path;
    endpoint.valid = true;
    return endpoint;
}

namespace websocket_detail {
std::atomic<size_t> defaultMaxMessageSize{WebSocket::kDefaultMaxMessageSize};
}  // namespace websocket_detail

// Takes effect for sockets constructed afterwards, as the constructor copies the value. Zero turns
// the limit off (see collect).
void WebSocket::setDefaultMaxMessageSize(size_t bytes) {
    websocket_detail::defaultMaxMessageSize = bytes;
}

size_t WebSocket::getDefaultMaxMessageSize() {
    return websocket_detail::defaultMaxMessageSize.load();
}

WebSocket::WebSocket() : _maxMessageSize(websocket_detail::defaultMaxMessageSize.load()) {}

// On a socket that is still connecting or open, close() calls the delegate's onClose from here, so
// the delegate must still exist when the socket is destroyed.
WebSocket::~WebSocket() {
    close();
    if (_wsHelper) {
        // The helper can outlive the socket, for instance when the delegate destroys the socket
        // inside update(), which holds its own reference. The pointer may be cleared only after
        // close() has joined the network thread, which uses it unchecked.
        _wsHelper->_owner = nullptr;
        _wsHelper->release();
        _wsHelper = nullptr;
    }
    freeCollected();
    if (_wsProtocols) {
        // The library reads these names through the context, so they are freed only after the
        // thread that owned the context has ended.
        for (size_t i = 0; i < _protocolCount; ++i) delete[] const_cast<char*>(_wsProtocols[i].name);
        delete[] _wsProtocols;
    }
}

// True means only that the network thread was started; whether the connection succeeds is told
// through the delegate. The delegate is kept by address and must outlive its use here.
bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    if (_wsHelper) {
        BOLT_LOG_ERROR("websocket: init called twice; the socket already has a connection");
        return false;
    }
    Endpoint endpoint = parseUrl(url);
    if (!endpoint.valid) {
        BOLT_LOG_ERROR("websocket: cannot connect to '%s': expected ws://host[:port]/path or wss://...",
                       url.c_str());
        return false;
    }
    _host = endpoint.host;
    _port = endpoint.port;
    _path = endpoint.path;
    _secure = endpoint.secure ? 1 : 0;
    _delegate = &delegate;

    std::vector<std::string> names;
    if (protocols && !protocols->empty())
        names = *protocols;
    else
        names.push_back("default-protocol");
    _protocolCount = names.size();
    // The extra zeroed entry marks the end of the table for the library.
    _wsProtocols = new lws_protocols[_protocolCount + 1];
    std::memset(_wsProtocols, 0, sizeof(lws_protocols) * (_protocolCount + 1));
    for (size_t i = 0; i < _protocolCount; ++i) {
        // Copied because `names` ends with this function while the library keeps the pointers.
        char* name = new char[names[i].size() + 1];
        std::memcpy(name, names[i].c_str(), names[i].size() + 1);
        _wsProtocols[i].name = name;
        _wsProtocols[i].callback = websocket_detail::libraryCallback;
    }

    // The thread reads the host, port, path and protocol table without a lock, so they must be
    // complete by now. The helper is stored before its thread starts because library callbacks use
    // _wsHelper.
    _wsHelper = new WsThreadHelper(this);
    _wsHelper->startNetworkThread();
    return true;
}

// "chat" and "log" give "chat, log", the form in which the handshake offers several protocols.
std::string WebSocket::getOfferedProtocols() const {
    std::string joined;
    for (size_t i = 0; i < _protocolCount; ++i) {
        if (i) joined += ", ";
        joined += _wsProtocols[i].name;
    }
    return joined;
}

// A message sent before the socket is open, or after it closed, is dropped rather than kept for
// later. The length comes from the string, so NUL bytes inside it are sent too; the added
// terminator is not counted.
void WebSocket::sendText(const std::string& message) {
    if (getReadyState() != OPEN || !_wsHelper) return;
    auto* payload = new WsMessagePayload();
    payload->bytes = new char[message.size() + 1];
    std::memcpy(payload->bytes, message.data(), message.size());
    payload->bytes[message.size()] = '\0';
    payload->len = static_cast<ssize_t>(message.size());
    auto* record = new WsMessage();
    record->kind = WsMessage::SEND_TEXT;
    record->payload = payload;
    _wsHelper->postToNetworkThread(record);
}

void WebSocket::sendBinary(const unsigned char* data, unsigned int length) {
    if (getReadyState() != OPEN || !_wsHelper) return;
    if (!data && length) return;
    auto* payload = new WsMessagePayload();
    // An empty message is allowed, even with null data; it still gets a one-byte buffer and goes
    // out as an empty frame.
    payload->bytes = new char[length ? length : 1];
    if (length) std::memcpy(payload->bytes, data, length);
    payload->len = static_cast<ssize_t>(length);
    payload->isBinary = true;
    auto* record = new WsMessage();
    record->kind = WsMessage::SEND_BINARY;
    record->payload = payload;
    _wsHelper->postToNetworkThread(record);
}

// Blocks the caller until the network thread has ended.
void WebSocket::close() {
    if (!_wsHelper) return;  // never initialised: nothing runs, nobody to tell
    // From here on the scheduler delivers nothing more, so reports still in the queue do not reach
    // the delegate.
    _wsHelper->unscheduleUpdate();
    int state = _readyState.load();
    if (state == CLOSING || state == CLOSED) {
        // Already failing or closed by the peer: the network thread ends by itself.
        wakeNetworkThread();
        _wsHelper->joinNetworkThread();
        return;
    }
    // Stored before the wake-up, so that the woken thread finds CLOSED at its next step. It also
    // keeps later callbacks quiet: reportFailure and the closed event both do nothing in this
    // state.
    _readyState.store(CLOSED);
    wakeNetworkThread();
    _wsHelper->joinNetworkThread();
    // Called directly because update() no longer runs, and after the join, so no network thread is
    // active during the callback.
    if (_delegate) _delegate->onClose(this);
}

// The lock keeps destroyContext from taking the context away between the test and the call.
// lws_cancel_service is the library's way to interrupt lws_service from another thread.
void WebSocket::wakeNetworkThread() {
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_wsContext) lws_cancel_service(_wsContext);
}

// The pointer is taken out under the lock but destroyed outside it: a wake-up meanwhile sees null
// and returns at once instead of waiting for the teardown. A second call does nothing.
void WebSocket::destroyContext() {
    struct lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _wsContext;
        _wsContext = nullptr;
    }
    if (context) lws_context_destroy(context);
    _wsInstance = nullptr;
}

void WebSocket::networkThreadStart() {
    websocket_detail::quietLibraryLogOnce();

    struct lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols;
    info.gid = -1;
    info.uid = -1;
    // socketEventThunk gets the socket back from this pointer.
    info.user = this;
    if (_secure) info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    struct lws_context* context = lws_create_context(&info);
    if (!context) {
        // Nothing would ever happen on this socket: say so rather than wait for ever.
        BOLT_LOG_ERROR("websocket: the connection library could not start");
        // This moves the state to CLOSING, so the first networkThreadStep posts the close report
        // and ends the thread.
        reportFailure();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = context;
    }
    // close() may have run while the context was being made; it is never overwritten.
    int expected = CONNECTING;
    // Swapping CONNECTING for itself changes nothing and serves as a test. After a close() it
    // fails, no connection is begun and the next step destroys the context.
    if (!_readyState.compare_exchange_strong(expected, CONNECTING)) return;

    std::string joined = getOfferedProtocols();
    struct lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.address = _host.c_str();
    connect.port = _port;
    // Only LCCSCF_USE_SSL is set, none of the flags that accept self-signed or mismatched
    // certificates, so the library's certificate checks stay on.
    connect.ssl_connection = _secure ? LCCSCF_USE_SSL : 0;
    connect.path = _path.c_str();
    connect.host = _host.c_str();
    connect.origin = _host.c_str();
    connect.protocol = joined.c_str();
    connect.ietf_version_or_minus_one = -1;
    _wsInstance = lws_client_connect_via_info(&connect);
    // The library may already have reported this failure from a callback inside the call;
    // postFailure lets only the first report through.
    if (!_wsInstance) reportFailure();
}

// Answers 0 to go on and 1 to end the thread. Closing is handled here, between service calls,
// because the context must not be destroyed from inside one of its own callbacks.
int WebSocket::networkThreadStep() {
    int state = _readyState.load();
    if (state == CLOSING || state == CLOSED) {
        // Destroying the context can run the closed callback, which may post the close report
        // itself. That is why _closeReported is tested only afterwards.
        destroyContext();
        // A failed connection ends with one close report, whatever the library said on the way.
        if (state == CLOSING && _failureReported && !_closeReported) {
            _closeReported = true;
            _readyState.store(CLOSED);
            auto* message = new WsMessage();
            message->kind = WsMessage::CLOSED_KIND;
            _wsHelper->postToMainThread(message);
        }
        return 1;
    }
    if (_wsContext) {
        // Blocks until socket activity, a scheduled library event or a wake-up from the main thread
        // (a send or close); the time-out keeps a lost wake-up from stalling the loop.
        lws_service(_wsContext, 50);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

void WebSocket::networkThreadEnd() {}

// The first failure is the one kept. _failure is written before the message is queued, so the
// queue's lock makes it visible to the main thread that reads it in deliverMessage.
void WebSocket::postFailure(ErrorCode error) {
    if (_failureReported) return;
    _failureReported = true;
    _failure = error;
    auto* message = new WsMessage();
    message->kind = WsMessage::FAILED;
    _wsHelper->postToMainThread(message);
}

void WebSocket::reportFailure() {
    int state = _readyState.load();
    if (state == CLOSED) return;  // closed from the main thread: nobody waits for a report
    postFailure(CONNECT_FAILED);
    // The state moves only if it is still the one read above, so a CLOSED stored meanwhile by
    // close() stays. The FAILED message is already queued, which puts onError ahead of the onClose
    // that follows from CLOSING.
    int expected = state;
    _readyState.compare_exchange_strong(expected, CLOSING);
}

// Also used after receiveStep has given the buffer away: the pointer is null then, and only the
// counters are reset.
void WebSocket::freeCollected() {
    delete[] _currentData;
    _currentData = nullptr;
    _currentDataLen = 0;
    _currentCapacity = 0;
    _pendingFrameBytes = 0;
}

int WebSocket::socketEventThunk(struct lws* wsi, int reason, void* user, void* in, size_t len) {
    struct lws_context* context = wsi ? lws_get_context(wsi) : nullptr;
    auto* socket = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    // Events that cannot be traced to a socket get 0, which lets the library carry on.
    return socket ? socket->handleSocketEvent(context, wsi, reason, user, in, len) : 0;
}

int WebSocket::handleSocketEvent(struct lws_context*, struct lws* wsi, int reason, void* user, void* in,
                                 size_t len) {
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED: {
            int expected = CONNECTING;
            // Fails when close() came first; the delegate then hears nothing of the opening.
            if (!_readyState.compare_exchange_strong(expected, OPEN)) break;
            _wsInstance = wsi;
            lws_callback_on_writable(wsi);
            auto* message = new WsMessage();
            message->kind = WsMessage::OPENED;
            _wsHelper->postToMainThread(message);
            break;
        }
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_CLIENT_CLOSED: {
            // Ends the loop once the current service call returns; networkThreadMain then destroys
            // the context.
            _wsHelper->_quit = true;
            int state = _readyState.load();
            if (state == CLOSED) break;
            if (state == CONNECTING) {
                reportFailure();
                break;
            }
            // A connection ended by an overlong message is still OPEN when it gets here, so its
            // delegate hears onError first and then onClose.
            _readyState.store(CLOSED);
            if (!_closeReported) {
                _closeReported = true;
                auto* message = new WsMessage();
                message->kind = WsMessage::CLOSED_KIND;
                _wsHelper->postToMainThread(message);
            }
            break;
        }
        case LWS_CALLBACK_CLIENT_RECEIVE:
            // A message that cannot be kept ends the connection: the library closes it when the
            // callback answers non-zero.
            if (!receiveStep(wsi, static_cast<const char*>(in), len)) return -1;
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            if (_readyState.load() == OPEN) writeStep(wsi);
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            if (in && len)
                BOLT_LOG_ERROR("websocket: %s:%d: %.*s", _host.c_str(), _port, int(len),
                               static_cast<const char*>(in));
            reportFailure();
            break;
        case LWS_CALLBACK_WSI_DESTROY:
            // The connection went away without a close or an error report (the library dropped it
            // before it opened).
            if (wsi == _wsInstance) {
                // Cleared so that a later wake-up does not ask for a write on a connection that is
                // gone. After a reported connection error the state is no longer CONNECTING, so
                // nothing is reported twice.
                _wsInstance = nullptr;
                if (_readyState.load() == CONNECTING) reportFailure();
            }
            break;
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
            // Woken by the main thread: new messages to send.
            if (_readyState.load() != OPEN || !_wsInstance) break;
            bool pending;
            {
                std::lock_guard<std::mutex> lock(_wsHelper->_toNetworkThreadMutex);
                pending = !_wsHelper->_toNetworkThread->empty();
            }
            // The request is made here, on the network thread, because the library expects it
            // there; the send methods only queue and wake.
            if (pending) lws_callback_on_writable(_wsInstance);
            break;
        }
        case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS: {
            // The system's authorities, and the extra ones the application trusts (a private server).
            auto* ssl = static_cast<SSL_CTX*>(user);
            if (!ssl) break;
            // The system's hashed certificate folder, read lazily, one certificate per lookup.
            const char* folder = std::getenv(X509_get_default_cert_dir_env());
            // A variable that is set but empty counts as not set.
            if (!folder || !*folder) folder = X509_get_default_cert_dir();
            SSL_CTX_load_verify_locations(ssl, nullptr, folder);
            std::string extra = TransferSecurity::getTrustedCaFile();
            // Loading again adds to the store instead of replacing it, so both sets of authorities
            // apply. If the file cannot be read, the connection goes on with the system's alone.
            if (!extra.empty() && SSL_CTX_load_verify_locations(ssl, extra.c_str(), nullptr) != 1)
                BOLT_LOG_ERROR("websocket: cannot read trusted certificates from %s", extra.c_str());
            break;
        }
        default:
            break;
    }
    return 0;
}

bool WebSocket::collect(const char* in, size_t len) {
    const size_t limit = _maxMessageSize.load();
    // Compares with the room left, so no sum can overflow: with a limit of 1000 and 900 bytes
    // held, 200 more are refused because only 100 fit. The first test keeps the subtraction from
    // wrapping below zero. A limit of 0 means none.
    if (limit && (_currentDataLen > limit || len > limit - _currentDataLen)) {
        BOLT_LOG_ERROR("websocket: %s:%d sent a message longer than %zu bytes; the connection is closed",
                       _host.c_str(), _port, limit);
        return false;
    }
    // One byte more than the message for the NUL that ends a text.
    const size_t needed = _currentDataLen + len + 1;
    if (needed > _currentCapacity) {
        // With 4000 bytes held in a buffer of 4096, another 1000 need 5001, so the buffer doubles
        // to 8192; under a limit of 6000 it becomes 6001. The cap never falls below what is
        // needed, as the message was checked against the limit above.
        size_t capacity = std::max<size_t>(_currentCapacity * 2, 4096);
        if (capacity < needed) capacity = needed;
        if (limit && capacity > limit + 1) capacity = limit + 1;
        // Does not throw, since an exception must not travel through the C library that called us.
        // On failure the old buffer stays valid for receiveStep to free.
        char* grown = new (std::nothrow) char[capacity];
        if (!grown) {
            BOLT_LOG_ERROR(
                "websocket: out of memory for a message of %zu bytes from %s:%d; the connection is closed",
                needed - 1, _host.c_str(), _port);
            return false;
        }
        if (_currentDataLen) std::memcpy(grown, _currentData, _currentDataLen);
        delete[] _currentData;
        _currentData = grown;
        _currentCapacity = capacity;
    }
    std::memcpy(_currentData + _currentDataLen, in, len);
    _currentDataLen += len;
    return true;
}

bool WebSocket::receiveStep(struct lws* wsi, const char* in, size_t len) {
    if (in && len > 0) {
        // The type is read with the first bytes of a message and kept for the pieces that follow.
        if (_currentDataLen == 0) _currentIsBinary = lws_frame_is_binary(wsi) != 0;
        if (!collect(in, len)) {
            freeCollected();
            // The state stays as it is until the library reports the close: the close frame
            // (1009) still has to go out, which ending the context now would prevent.
            if (_readyState.load() != CLOSED) postFailure(MESSAGE_TOO_LARGE);
            static const char kReason[] = "message too large";
            lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE,
                             reinterpret_cast<unsigned char*>(const_cast<char*>(kReason)),
                             sizeof(kReason) - 1);
            return false;
        }
    }
    // One frame may arrive over several calls: 10000 bytes in pieces of 4096 leave 5904, then
    // 1808, then 0. The message is complete only when nothing remains and the frame is the final
    // one.
    _pendingFrameBytes = lws_remaining_packet_payload(wsi);
    // A message the peer split into several frames is collected until its final frame.
    if (_pendingFrameBytes != 0 || !lws_is_final_fragment(wsi)) return true;
    if (_currentDataLen == 0) return true;  // an empty message delivers nothing

    // The collected buffer becomes the payload as it is: no copy of a large message.
    auto* payload = new WsMessagePayload();
    payload->len = static_cast<ssize_t>(_currentDataLen);
    payload->isBinary = _currentIsBinary;
    // Uses the spare byte that collect reserved; the length does not count it.
    if (!_currentIsBinary) _currentData[_currentDataLen] = '\0';
    payload->bytes = _currentData;
    // The payload owns the buffer now; without this, freeCollected below would free bytes the main
    // thread has yet to read.
    _currentData = nullptr;
    auto* message = new WsMessage();
    message->kind = WsMessage::RECEIVED;
    message->payload = payload;
    _wsHelper->postToMainThread(message);
    freeCollected();
    return true;
}

// Sends what the connection will take. A text of 5000 bytes goes out over three callbacks: 2048
// bytes as text and 2048 as continuation, both marked not final, then 904 as the final
// continuation. A message of exactly 2048 bytes fits in a single frame.
void WebSocket::writeStep(struct lws* wsi) {
    using websocket_detail::kFragmentSize;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(_wsHelper->_toNetworkThreadMutex);
        std::list<WsMessage*>& queue = *_wsHelper->_toNetworkThread;
        while (!queue.empty()) {
            if (lws_send_pipe_choked(wsi)) break;
            // The message stays at the front until its last fragment is written, so no other
            // message can slip between its frames; `issued` remembers where to go on.
            WsMessage* message = queue.front();
            WsMessagePayload* data = message->payload;
            size_t remaining = static_cast<size_t>(data->len - data->issued);
            size_t chunk = std::min(remaining, kFragmentSize);

            // The library writes the frame header into the LWS_PRE bytes before the payload, so
            // that room must exist.
            std::vector<unsigned char> buffer(LWS_PRE + chunk);
            if (chunk) std::memcpy(buffer.data() + LWS_PRE, data->bytes + data->issued, chunk);

            int flags;
            if (data->issued > 0) {
                flags = LWS_WRITE_CONTINUATION;
                if (remaining > kFragmentSize) flags |= LWS_WRITE_NO_FIN;
            } else {
                flags = message->kind == WsMessage::SEND_TEXT ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
                if (static_cast<size_t>(data->len) > kFragmentSize) flags |= LWS_WRITE_NO_FIN;
            }
            int written =
                lws_write(wsi, buffer.data() + LWS_PRE, chunk, static_cast<enum lws_write_protocol>(flags));
            if (written < 0) break;  // the message stays queued as it is
            if (remaining > kFragmentSize) {
                // One fragment per writeable callback for a long message.
                data->issued += static_cast<ssize_t>(chunk);
                break;
            }
            freeMessage(message);
            queue.pop_front();
        }
        more = !queue.empty();
    }
    // Each request brings one writeable callback, so without this the rest of the queue would sit
    // until another send woke the thread.
    if (more) lws_callback_on_writable(wsi);
}

void WebSocket::deliverMessage(WsMessage* message) {
    // Recorded before the delegate is called, so it already holds inside onOpen, and it is set
    // even without a delegate.
    if (message && message->kind == WsMessage::OPENED) _openDelivered.store(true);
    if (!message || !_delegate) return;
    switch (message->kind) {
        case WsMessage::OPENED:
            _delegate->onOpen(this);
            break;
        case WsMessage::RECEIVED:
            if (message->payload) _delegate->onMessage(this, *message->payload);
            break;
        case WsMessage::FAILED:
            _delegate->onError(this, _failure);
            break;
        case WsMessage::CLOSED_KIND:
            // The network thread finishes on its own after posting this message, so the wait is
            // short, and onClose runs with that thread gone. Nothing may touch the socket after a
            // delegate call, as the delegate may have destroyed it.
            _wsHelper->joinNetworkThread();
            _delegate->onClose(this);
            break;
        default:
            break;
    }
}

}  // namespace network
}  // namespace bolt
