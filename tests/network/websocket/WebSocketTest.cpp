/*
 * Runs the WebSocket client against a loopback server in the same process and checks two views of
 * each connection: the journal of delegate calls and the frames and messages the server recorded.
 * Queued delegate calls arrive only while the test thread runs scheduler frames, so a test that
 * waits on the server or sleeps without pumping can look at the state before delivery. Ending an
 * open connection from the client side is different: onClose then comes from inside close() or the
 * destructor. The fixture holds one server, recorder and socket, while tests that need another
 * lifetime or setup build their own. Frame numbers from the shared counter tie each message to the
 * frame that delivered it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/MainThreadQueue.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/websocket/WebSocket.h"
#include "tests/support/net/LoopbackWebSocketServer.h"
#include "tests/support/net/TempFolder.h"
#include "tests/support/net/TestCertificate.h"

namespace bolt {
namespace network {
namespace websocket_test {

using testnet::LoopbackWebSocketServer;
using Frame = LoopbackWebSocketServer::Frame;

// Counts frames so a test can tell in which frame each delegate call happened.
unsigned int gFrame = 0;

// The count goes up before the scheduler runs, so calls delivered in this frame carry the new
// number. The 1/60 is only the step handed to the scheduler; real time passes in the callers'
// sleeps.
void runOneFrame() {
    ++gFrame;
    Director::getInstance()->getScheduler()->runFrame(1.0f / 60.0f);
}

// Runs frames until the condition holds or the time is up; true when it held.
bool pumpUntil(const std::function<bool()>& condition, double timeout = 30.0) {
    auto start = std::chrono::steady_clock::now();
    // The condition is tested before the clock and before any frame: one that already holds runs
    // no frame, and one met by the last frame counts even if the time ran out meanwhile.
    while (!condition()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(timeout)) return false;
        runOneFrame();
        // Gives the network and server threads time to work instead of spinning through frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs frames for a while, to give a late or duplicate delegate call the chance to show.
void pumpFor(double seconds) {
    auto start = std::chrono::steady_clock::now();
    // There is no early exit, so the whole time is spent; callers use it to show that something
    // does not happen.
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        runOneFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A copy taken inside the callback, so tests can look at a message later without relying on the
// life of the payload's buffer.
struct Received {
    std::string data;  // exactly len bytes
    bool binary = false;
    // Stays false for binary messages, whose end is not examined.
    bool nulTerminated = false;
    unsigned int frame = 0;
};

// Writes every delegate call into a journal; checks each call comes on this (the main) thread.
class Recorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { note("open"); }
    void onMessage(WebSocket* ws, const WsMessagePayload& data) override {
        note("message");
        Received r;
        // Copies by length, not up to a terminator, so zero bytes inside a message survive.
        r.data.assign(data.bytes, size_t(data.len));
        r.binary = data.isBinary;
        // Reads one byte past the content, so the kind is tested first: only text is expected to
        // have a terminator there.
        r.nulTerminated = !data.isBinary && data.bytes[data.len] == '\0';
        r.frame = gFrame;
        messages.push_back(r);
        // Must stay the last step: the hook may destroy the socket, and by now the message is
        // already recorded, so ws is not touched afterwards.
        if (onMessageHook) onMessageHook(ws);
    }
    void onClose(WebSocket*) override { note("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override {
        note("error");
        errors.push_back(error);
    }

    // Counts exact matches in the journal; each comparison adds 0 or 1.
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events) n += e == what;
        return n;
    }

    std::vector<std::string> events;
    std::vector<Received> messages;
    std::vector<WebSocket::ErrorCode> errors;
    // Optional; lets a test act from inside the delivery of a message.
    std::function<void(WebSocket*)> onMessageHook;
    bool offMainThread = false;

private:
    // A call on the wrong thread sets a flag that is never cleared, so one stray call is still
    // visible when the fixture checks it at the end.
    void note(const std::string& what) {
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        events.push_back(what);
    }
    // Taken when the recorder is constructed, so a recorder has to be made on the thread that runs
    // the frames.
    std::thread::id mainThread = std::this_thread::get_id();
};

// Members are destroyed in reverse order, socket before recorder before server, so the delegate
// outlives the socket that calls it.
class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    // The socket goes first because its destruction can still call onClose; the thread check after
    // it then covers that call too.
    void TearDown() override {
        socket.reset();
        EXPECT_FALSE(recorder.offMainThread);
    }

    // A connected socket (onOpen delivered) to the server's echo.
    void connect(const std::string& path = "/", const std::vector<std::string>* protocols = nullptr) {
        // Replaces any earlier socket. The path must begin with a slash, which is cut off because
        // the server's URL already ends with one: "/refuse" would add "refuse". An empty path
        // would make substr throw.
        socket.reset(new WebSocket());
        ASSERT_TRUE(socket->init(recorder, server.url() + path.substr(1), protocols));
        // Expects a journal without an earlier "open": a second connect() in the same test would
        // count 2 and wait until the timeout.
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; }));
        EXPECT_EQ(WebSocket::OPEN, socket->getReadyState());
    }

    LoopbackWebSocketServer server;
    Recorder recorder;
    std::unique_ptr<WebSocket> socket;
};

TEST(WebSocketUrl, HostPortAndPathComeFromTheAuthority) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
        bool secure;
    };
    // A missing port follows the scheme, 80 for ws and 443 for wss, and no scheme at all reads as
    // ws. A colon counts as a port mark only before the path, so "/a:9000/b" keeps port 80. A
    // query without a path gets a leading slash, a fragment is dropped, IPv6 brackets are removed,
    // and the scheme ignores case while the host keeps its own.
    const Case cases[] = {
        {"ws://example.com:8080/chat", "example.com", 8080, "/chat", false},
        {"ws://example.com/chat/room", "example.com", 80, "/chat/room", false},
        {"wss://example.com/chat", "example.com", 443, "/chat", true},
        {"wss://example.com:9443", "example.com", 9443, "/", true},
        {"ws://example.com", "example.com", 80, "/", false},
        {"ws://example.com/a:9000/b", "example.com", 80, "/a:9000/b", false},
        {"ws://example.com:81/a:9000", "example.com", 81, "/a:9000", false},
        {"ws://example.com?room=1", "example.com", 80, "/?room=1", false},
        {"ws://[::1]:9001/p", "::1", 9001, "/p", false},
        {"127.0.0.1:5000/x", "127.0.0.1", 5000, "/x", false},
        {"WSS://Example.com/x", "Example.com", 443, "/x", true},
        {"ws://example.com/p?q=1#never-sent", "example.com", 80, "/p?q=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocket::Endpoint e = WebSocket::parseUrl(c.url);
        EXPECT_TRUE(e.valid);
        EXPECT_EQ(c.host, e.host);
        EXPECT_EQ(c.port, e.port);
        EXPECT_EQ(c.path, e.path);
        EXPECT_EQ(c.secure, e.secure);
    }
    // Each of these breaks a rule: a foreign scheme, an empty host, a port that is empty, not
    // numeric or outside 1 to 65535, an unclosed bracket, user information, a space or a control
    // character.
    for (const char* bad : {"http://example.com/", "ws://", "ws://:80/", "ws://example.com:0/",
                            "ws://example.com:65536/", "ws://example.com:8o/", "ws://[::1/",
                            "ws://user@example.com/", "ws://example.com:/", "ws://exa mple.com/",
                            "ws://example.com/\x01"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(WebSocket::parseUrl(bad).valid);
    }
}

TEST(WebSocketUrl, UnusableUrlStartsNothing) {
    Recorder recorder;
    {
        // The inner block destroys the socket before the frames run, so the destructor is covered
        // as well as close(). The state stays CONNECTING because a refused URL never starts a
        // connection.
        WebSocket socket;
        EXPECT_FALSE(socket.init(recorder, "http://127.0.0.1/"));
        EXPECT_EQ(WebSocket::CONNECTING, socket.getReadyState());
        socket.close();
    }
    // Anything queued by init, close or the destructor would be delivered in these frames.
    pumpFor(0.05);
    EXPECT_TRUE(recorder.events.empty());
}

// The network thread treats the socket as open once the handshake is done, but the main thread
// reads it as connecting until the open event has reached it: a script that creates a socket and
// asks at once never sees "open" before its open handler.
TEST_F(WebSocketTest, ReadsAsConnectingUntilTheOpenEventIsDelivered) {
    socket.reset(new WebSocket());
    ASSERT_TRUE(socket->init(recorder, server.url()));
    ASSERT_TRUE(server.waitForOpenConnections(1, 30.0));
    // Time for the network thread to read the server's answer, with no frame run meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WebSocket::CONNECTING, socket->getReadyState());
    socket->sendText("too early");  // refused: not open here yet
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; }, 30.0));
    EXPECT_EQ(WebSocket::OPEN, socket->getReadyState());
    // The server echoes what it receives, so a text that had slipped out early would come back
    // during these frames.
    pumpFor(0.1);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(WebSocketTest, OffersTheGivenSubProtocolsOrTheDefault) {
    connect();
    EXPECT_EQ("default-protocol", socket->getOfferedProtocols());
    const std::vector<std::string> two = {"chat", "superchat"};
    // A recorder of its own keeps the "open" count of this connection apart from the fixture's,
    // which is already 1.
    Recorder second;
    WebSocket other;
    ASSERT_TRUE(other.init(second, server.url(), &two));
    ASSERT_TRUE(pumpUntil([&] { return second.count("open") == 1; }));
    EXPECT_EQ("chat, superchat", other.getOfferedProtocols());
    // The first connection was open before the second began, so the order of the offers is fixed.
    EXPECT_EQ((std::vector<std::string>{"default-protocol", "chat, superchat"}), server.offeredProtocols());
}

TEST_F(WebSocketTest, TextAndBinaryComeBackWithTheirKind) {
    connect();
    socket->sendText("hello");
    // Zero bytes at the start and in the middle would cut the data short anywhere it was handled
    // as a C string.
    const unsigned char bytes[] = {0x00, 0xff, 0x10, 0x00, 0x7f};
    socket->sendBinary(bytes, sizeof(bytes));
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 2; }));

    EXPECT_EQ("hello", recorder.messages[0].data);
    EXPECT_FALSE(recorder.messages[0].binary);
    EXPECT_TRUE(recorder.messages[0].nulTerminated);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes)), recorder.messages[1].data);
    EXPECT_TRUE(recorder.messages[1].binary);

    ASSERT_TRUE(server.waitForMessages(2));
    auto sent = server.receivedMessages();
    EXPECT_FALSE(sent[0].binary);
    EXPECT_TRUE(sent[1].binary);
    EXPECT_EQ((std::vector<std::string>{"open", "message", "message"}), recorder.events);
}

TEST_F(WebSocketTest, LongMessagesGoOutIn2048ByteFramesAndComeBackWhole) {
    struct Case {
        size_t size;
        bool binary;
        // Each frame is opcode, final flag and size. The first carries the kind, 1 for text or 2
        // for binary, continuations carry 0, and only the last is final. So 5000 bytes go as 2048
        // + 2048 + 904, exactly 2048 still fits one frame, and 2049 leaves a second frame of 1
        // byte.
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {5000, true, {{2, false, 2048}, {0, false, 2048}, {0, true, 904}}},
        {5000, false, {{1, false, 2048}, {0, false, 2048}, {0, true, 904}}},
        {2048, true, {{2, true, 2048}}},
        {2049, false, {{1, false, 2048}, {0, true, 1}}},
        {100, true, {{2, true, 100}}},
    };
    connect();
    size_t expectedMessages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.binary ? " binary" : " text"));
        // Clears the server's side only, so its waits and indexes start afresh for each case; the
        // recorder keeps growing, hence the running expectedMessages.
        server.clearRecords();
        std::string data(c.size, '\0');
        // The pattern repeats every 26 bytes and 2048 is not a multiple of 26 (the remainder is
        // 20), so the second frame starts at 'u' instead of 'a' and swapped or repeated frames
        // change the data.
        for (size_t i = 0; i < c.size; ++i) data[i] = char('a' + i % 26);
        if (c.binary)
            socket->sendBinary(reinterpret_cast<const unsigned char*>(data.data()), unsigned(data.size()));
        else
            socket->sendText(data);
        ++expectedMessages;
        ASSERT_TRUE(server.waitForMessages(1));
        auto frames = server.receivedFrames();
        // Stops here on a different count, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(c.frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(c.frames[i].opcode, frames[i].opcode) << "frame " << i;
            EXPECT_EQ(c.frames[i].fin, frames[i].fin) << "frame " << i;
            EXPECT_EQ(c.frames[i].size, frames[i].size) << "frame " << i;
        }
        EXPECT_EQ(data, server.receivedMessages()[0].data);

        // The echo is one frame of the whole size: received whole, once.
        ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == expectedMessages; }));
        EXPECT_EQ(data, recorder.messages.back().data);
        EXPECT_EQ(c.binary, recorder.messages.back().binary);
    }
}

TEST_F(WebSocketTest, MessageSplitByThePeerArrivesWholeOnce) {
    connect();
    std::string text(1000, 'x');
    // A different last byte shows whether the final one of the ten 100-byte pieces ended up at the
    // end.
    text[999] = 'z';
    server.send(text, false, 100);
    std::string big(300 * 1024, '\0');
    // Steps of 7 run through all 256 byte values, zero included, before they repeat.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    server.send(big, true, 0);  // one frame, larger than the library's receive chunks
    // The 3000-byte echo now comes back in pieces of 512: five full ones and one of 440.
    server.setEchoFrameSize(512);
    std::string echoed(3000, 'e');
    socket->sendText(echoed);

    // Waits for at least three, then pumps on, so a message delivered twice shows up in the exact
    // count below.
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() >= 3; }));
    pumpFor(0.1);
    ASSERT_EQ(3u, recorder.messages.size());
    EXPECT_EQ(text, recorder.messages[0].data);
    EXPECT_TRUE(recorder.messages[0].nulTerminated);
    EXPECT_EQ(big, recorder.messages[1].data);
    EXPECT_TRUE(recorder.messages[1].binary);
    EXPECT_EQ(echoed, recorder.messages[2].data);
    EXPECT_FALSE(recorder.messages[2].binary);
}

TEST_F(WebSocketTest, MessagesArrivingTogetherAreDeliveredOnePerFrame) {
    connect();
    server.sendTogether({"one", "two", "three", "four"});
    // Let all four reach the socket before the frames that deliver them run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 4; }));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"})[i], recorder.messages[i].data);
    // Strictly rising frame numbers mean that no two messages shared a frame, even though all were
    // sent together.
    for (size_t i = 1; i < 4; ++i) EXPECT_LT(recorder.messages[i - 1].frame, recorder.messages[i].frame);
}

TEST_F(WebSocketTest, FailedConnectionReportsOneErrorThenOneClose) {
    int refusedPort;
    {
        // Starting a server and letting it go at the end of the block yields a port on which
        // nothing listens any more.
        LoopbackWebSocketServer gone;
        ASSERT_TRUE(gone.start());
        refusedPort = gone.port();
    }
    const std::vector<std::string> two = {"chat", "superchat"};
    struct Case {
        std::string url;
        const std::vector<std::string>* protocols;
    };
    // Covers two kinds of failure, no listener at all and a server that turns the handshake down,
    // each with and without a list of protocols. The delegate must see the same calls in all four.
    const Case cases[] = {
        {"ws://127.0.0.1:" + std::to_string(refusedPort) + "/", nullptr},
        {"ws://127.0.0.1:" + std::to_string(refusedPort) + "/", &two},
        {server.url() + "refuse", nullptr},
        {server.url() + "refuse", &two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + (c.protocols ? " with two protocols" : ""));
        Recorder failing;
        WebSocket ws;
        ASSERT_TRUE(ws.init(failing, c.url, c.protocols));
        ASSERT_TRUE(pumpUntil([&] { return failing.count("close") >= 1; }));
        pumpFor(0.1);
        // Compares the whole journal, so a repeated error, a repeated close or an "open" would
        // fail as well.
        EXPECT_EQ((std::vector<std::string>{"error", "close"}), failing.events);
        EXPECT_EQ(std::vector<WebSocket::ErrorCode>{WebSocket::CONNECT_FAILED}, failing.errors);
        EXPECT_EQ(WebSocket::CLOSED, ws.getReadyState());
        ws.close();  // already closed: no second onClose
        EXPECT_EQ(1, failing.count("close"));
    }
    EXPECT_EQ(0, server.acceptedHandshakes());
}

TEST_F(WebSocketTest, CloseAfterAnErrorBeforeItsCloseIsDeliveredSuppressesOnClose) {
    Recorder failing;
    WebSocket ws;
    ASSERT_TRUE(ws.init(failing, server.url() + "refuse"));
    // Wait, without running frames, until the failure has been queued and the thread wound down.
    auto start = std::chrono::steady_clock::now();
    // CLOSED becomes visible without any frame, unlike OPEN, which waits for its event to be
    // delivered.
    while (ws.getReadyState() != WebSocket::CLOSED &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(WebSocket::CLOSED, ws.getReadyState());
    runOneFrame();  // delivers the error only
    EXPECT_EQ((std::vector<std::string>{"error"}), failing.events);
    // The close event is still queued here. This call withdraws it, and makes no onClose of its
    // own because the socket is already closed.
    ws.close();
    pumpFor(0.1);
    EXPECT_EQ((std::vector<std::string>{"error"}), failing.events);
}

TEST(WebSocketPeerClose, EndsTheConnectionOnce) {
    // A close handshake from the server, and the server dropping the connection without one.
    for (bool handshake : {true, false}) {
        SCOPED_TRACE(handshake ? "close frame" : "dropped");
        // A new server for each round, since the dropped case stops it for good.
        LoopbackWebSocketServer server;
        ASSERT_TRUE(server.start());
        Recorder recorder;
        WebSocket socket;
        ASSERT_TRUE(socket.init(recorder, server.url()));
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; }));
        if (handshake)
            server.closeAll();
        else
            server.stop();
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; }));
        EXPECT_EQ(WebSocket::CLOSED, socket.getReadyState());
        // Only this round leaves a running server whose records can show the client's reply;
        // opcode 8 is a close frame.
        if (handshake) {
            EXPECT_TRUE(server.waitForClosedConnections(1));
            // The client answered the close frame.
            auto frames = server.receivedFrames();
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(8, frames.back().opcode);
        }
        socket.sendText("after");  // dropped: not open
        socket.close();            // already closed: nothing more
        pumpFor(0.1);
        EXPECT_EQ((std::vector<std::string>{"open", "close"}), recorder.events);
        EXPECT_EQ(0u, server.receivedMessages().size());
    }
}

TEST_F(WebSocketTest, MessagesLongerThanTheLimitEndTheConnectionWithOneErrorAndOneClose) {
    connect();
    socket->setMaxMessageSize(1000);
    // Exactly the limit, in frames of 300, 300, 300 and 100: the limit itself is still allowed,
    // and it counts the whole message, not one frame.
    std::string fits(1000, 'f');
    server.send(fits, false, 300);
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 1; }));
    EXPECT_EQ(fits, recorder.messages[0].data);
    EXPECT_TRUE(recorder.messages[0].nulTerminated);

    // Over the limit in its last frame: nothing of it is delivered, the peer gets a close frame.
    server.send(std::string(1001, 'x'), true, 300);
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; }));
    pumpFor(0.1);
    EXPECT_EQ((std::vector<std::string>{"open", "message", "error", "close"}), recorder.events);
    ASSERT_EQ(1u, recorder.errors.size());
    EXPECT_EQ(WebSocket::MESSAGE_TOO_LARGE, recorder.errors[0]);
    EXPECT_EQ(WebSocket::CLOSED, socket->getReadyState());
    EXPECT_TRUE(server.waitForClosedConnections(1));
    auto frames = server.receivedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(8, frames.back().opcode);
}

TEST(WebSocketLimit, NewSocketsTakeTheDefaultLimit) {
    EXPECT_EQ(WebSocket::kDefaultMaxMessageSize, WebSocket().getMaxMessageSize());
    // The default is shared by the whole process and is read when a socket is made. The checks
    // here are EXPECTs, so a failure still reaches the line that restores it for later tests.
    WebSocket::setDefaultMaxMessageSize(5);
    EXPECT_EQ(5u, WebSocket().getMaxMessageSize());
    WebSocket::setDefaultMaxMessageSize(WebSocket::kDefaultMaxMessageSize);
}

// The end of a run: the director goes first, the script state (and the sockets it holds) after.
TEST(WebSocketDirectorGone, ClosingAfterTheDirectorIsGoneMakesNoNewDirector) {
    LoopbackWebSocketServer server;
    ASSERT_TRUE(server.start());
    Recorder recorder;
    auto socket = std::make_unique<WebSocket>();
    ASSERT_TRUE(socket->init(recorder, server.url()));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; }));

    // The pointer is fetched once, before the end. No frames are run after this point, since
    // runOneFrame asks for the director again.
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();  // the loop that ends the director deletes it
    // Without a director nothing takes main-thread work.
    ASSERT_FALSE(queueOnMainThread([] {}));
    // onClose has to come straight from the destructor here, as there is no main-thread queue left
    // to carry it.
    socket.reset();
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), recorder.events);
    EXPECT_TRUE(server.waitForClosedConnections(1));
    EXPECT_FALSE(queueOnMainThread([] {})) << "closing the socket made a new director";
}

TEST_F(WebSocketTest, CloseWhileOpenCallsOnCloseAtOnceAndDeliversNothingMore) {
    connect();
    socket->sendText("pending echo");
    ASSERT_TRUE(server.waitForMessages(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the echo is likely queued by now
    socket->close();
    // No frame has run since close(), so this "close" can only have come from inside that call.
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), recorder.events);
    EXPECT_EQ(WebSocket::CLOSED, socket->getReadyState());
    EXPECT_TRUE(server.waitForClosedConnections(1));
    // If the echo was queued, these frames would deliver it; it must be discarded instead.
    pumpFor(0.1);
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), recorder.events);
}

TEST_F(WebSocketTest, SendsWhileNotOpenAreDropped) {
    socket.reset(new WebSocket());
    ASSERT_TRUE(socket->init(recorder, server.url()));
    socket->sendText("too early");
    const unsigned char early[] = {1, 2, 3};
    socket->sendBinary(early, sizeof(early));
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1; }));
    socket->sendText("in time");
    ASSERT_TRUE(server.waitForMessages(1));
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 1; }));
    // Leaves time for the early sends to show up late, on either side.
    pumpFor(0.1);
    auto messages = server.receivedMessages();
    // Checked on the server too, which tells a send that was dropped from one whose echo went
    // missing.
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("in time", messages[0].data);
}

TEST_F(WebSocketTest, DestructionIsCleanInEveryState) {
    // While connecting: no hang, and nothing is delivered later.
    {
        // Declared before the socket and alive through the pumping, so a late call would land in a
        // live object and be counted.
        Recorder early;
        auto ws = std::make_unique<WebSocket>();
        ASSERT_TRUE(ws->init(early, server.url()));
        ws.reset();
        pumpFor(0.05);
        // Either no close or one is accepted here, but "open" is impossible: no frame ran before
        // the socket was destroyed.
        EXPECT_LE(early.count("close"), 1);
        EXPECT_EQ(0, early.count("open"));
    }
    // While connected, with messages both ways in flight.
    connect();
    // Goes out as five frames, four of 2048 and one of 1808, so destruction can fall in the middle
    // of a message.
    socket->sendText(std::string(10000, 'q'));
    server.send("incoming", false);
    socket.reset();
    EXPECT_TRUE(server.waitForClosedConnections(1));
    EXPECT_TRUE(server.waitForNoOpenConnections());
    pumpFor(0.05);
    EXPECT_EQ(1, recorder.count("close"));
    EXPECT_EQ("close", recorder.events.back());
}

TEST_F(WebSocketTest, DelegateMayDestroyTheSocketFromItsCallback) {
    connect();
    recorder.onMessageHook = [&](WebSocket* ws) {
        // Destroys the socket while its own onMessage call is still on the stack. The comparison
        // makes sure it is the fixture's socket that is calling.
        if (ws == socket.get()) socket.reset();
    };
    socket->sendText("bye");
    server.send("second", false);
    ASSERT_TRUE(pumpUntil([&] { return !socket; }));
    pumpFor(0.1);
    // Two messages were on their way, the echo and "second"; whichever came first destroyed the
    // socket, and the other must not be delivered.
    EXPECT_EQ(1u, recorder.messages.size());
    EXPECT_EQ((std::vector<std::string>{"open", "message", "close"}), recorder.events);
    EXPECT_TRUE(server.waitForClosedConnections(1));
}

TEST(WebSocketTls, ConnectsOnlyToAVerifiedPeer) {
    testnet::TempFolder folder("bolt-ws");
    auto good = testnet::TestCertificate::create(folder.path(), "server");
    // A second certificate that the server never presents, used below as the wrong one to trust.
    auto other = testnet::TestCertificate::create(folder.path(), "other");
    LoopbackWebSocketServer server(good);
    ASSERT_TRUE(server.start());
    // Searching backwards from position 0 is a test for a prefix: the server really speaks TLS, so
    // the rest is not run over plain ws.
    ASSERT_EQ(0u, server.url().rfind("wss://", 0));
    // The trusted file is a process-wide setting. It is saved on construction and put back by the
    // destructor, which also runs when an ASSERT leaves the test early.
    struct RestoreTrust {
        std::string previous = TransferSecurity::getTrustedCaFile();
        ~RestoreTrust() { TransferSecurity::setTrustedCaFile(previous); }
    } restore;

    {
        TransferSecurity::setTrustedCaFile(good.certificatePemPath);
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, server.url()));
        // A TLS context costs a few tenths of a second to make (more on a loaded machine).
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("open") == 1 || recorder.count("error"); }, 10.0));
        ASSERT_EQ((std::vector<std::string>{"open"}), recorder.events);
        ws.sendText("secret");
        ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() == 1; }, 10.0));
        EXPECT_EQ("secret", recorder.messages[0].data);
    }
    // Trusting another certificate, or only the system's authorities, fails.
    struct Case {
        std::string trusted, url;
    };
    const Case cases[] = {
        {other.certificatePemPath, server.url()},
        {"", server.url()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trusted + " " + c.url);
        TransferSecurity::setTrustedCaFile(c.trusted);
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, c.url));
        ASSERT_TRUE(pumpUntil([&] { return recorder.count("close") == 1; }, 10.0));
        EXPECT_EQ((std::vector<std::string>{"error", "close"}), recorder.events);
    }
    // The one message is "secret" from the first block; the refused connections added nothing.
    EXPECT_EQ(1u, server.receivedMessages().size());
}

}  // namespace websocket_test
}  // namespace network
}  // namespace bolt
