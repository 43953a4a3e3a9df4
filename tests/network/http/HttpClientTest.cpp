/*
 * Runs the HTTP client against small servers on the loopback address and checks both sides: what
 * the server received and what the callback was told. A request goes out on its own thread, and
 * its answer arrives while the test runs scheduler frames, so waiting here means pumping frames,
 * not blocking. The client's settings, cookie jar and certificate choices are shared by the whole
 * process, so the fixture resets them before and after a test. The later tests add TLS servers
 * with certificates made on the spot, and cookies that pass between plain and secure servers.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/http/HttpClient.h"
#include "bolt/network/http/HttpCookieJar.h"
#include "bolt/network/http/HttpRequest.h"
#include "bolt/network/http/HttpResponse.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"

using bolt::Director;
using bolt::network::HttpClient;
using bolt::network::HttpRequest;
using bolt::network::HttpResponse;
using bolt::network::TransferSecurity;
using bolt::testnet::LoopbackHttpServer;
using bolt::testnet::RecordedRequest;
using bolt::testnet::TempFolder;
using bolt::testnet::TestCertificate;

namespace {

// What a callback saw; the response itself is released right after the callback.
struct Outcome {
    // Counts callbacks instead of noting just one, so a test can also see that no second one came.
    // Zero after a wait means that none arrived.
    int calls = 0;
    bool onMainThread = false;
    bool succeeded = false;
    long code = 0;
    std::string header;
    std::string body;
    std::string error;
    std::string tag;
};

// Copies everything out, because the response is gone once the callback returns. Header and body
// are copied by range, so a zero byte inside them does not cut them short.
void record(Outcome* outcome, HttpResponse* response) {
    ++outcome->calls;
    outcome->succeeded = response->isSucceed();
    outcome->code = response->getResponseCode();
    outcome->header.assign(response->getResponseHeader().begin(), response->getResponseHeader().end());
    outcome->body.assign(response->getResponseData().begin(), response->getResponseData().end());
    outcome->error = response->getErrorBuffer();
    outcome->tag = response->getHttpRequest()->getTag();
}

// Holds the helpers that build a request, send it and wait for its answer. Tests change only the
// settings they are about and leave the clean-up to the fixture.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance();
        // Noted on the thread that will pump the frames, so that send() can tell whether a
        // callback ran there.
        _mainThread = std::this_thread::get_id();
        resetClient();
        // Comes after resetClient(), which would otherwise set the time-out back to 30.
        HttpClient::getInstance()->setTimeoutForConnect(5);
    }
    void TearDown() override { resetClient(); }

    static void resetClient() {
        HttpClient::setCookieFilename("");
        HttpClient::setCertificateFilename("");
        TransferSecurity::setTrustedCaFile("");
        HttpClient::getInstance()->setTimeoutForConnect(30);
        HttpClient::getInstance()->setMaxResponseSize(HttpClient::kDefaultMaxResponseSize);
    }

    // Runs frames until done() holds or the deadline passes.
    static bool pumpUntil(const std::function<bool()>& done, double seconds = 60.0) {
        // A steady clock keeps the deadline right even when the system time is changed during the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first frame, so a wait for something already true
        // runs no frame at all.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Callbacks are delivered from inside this call, on the calling thread. The step of
            // 1/60 is nominal: with a pause of about a millisecond per turn, scheduler time runs
            // ahead of real time.
            Director::getInstance()->getScheduler()->runFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The condition never holds, so this runs frames for the whole time. It gives an unwanted
    // second callback the chance to show up before a test checks that there was none.
    static void pumpFor(double seconds) {
        pumpUntil([] { return false; }, seconds);
    }

    // Sends the request (the test's reference is given up) and waits for its callback.
    Outcome send(HttpRequest* request, double seconds = 60.0) {
        Outcome outcome;
        // Copied into a local so that the callback can capture it by value without capturing the
        // fixture.
        const std::thread::id main = _mainThread;
        request->setResponseCallback([&outcome, main](HttpClient* client, HttpResponse* response) {
            record(&outcome, response);
            outcome.onMainThread = std::this_thread::get_id() == main;
            EXPECT_EQ(client, HttpClient::getInstance());
        });
        HttpClient::getInstance()->sendOnOwnThread(request);
        // Gives up the test's reference at once; the client has to keep the request alive by
        // itself until the callback is over.
        request->release();
        // EXPECT is needed here because the ASSERT macros return without a value and so cannot be
        // used in a function that returns one. On a time-out the outcome keeps its initial values,
        // with code 0 and not the -1 of a failed transfer.
        EXPECT_TRUE(pumpUntil([&] { return outcome.calls > 0; }, seconds)) << "no callback";
        return outcome;
    }

    // The caller owns the one reference of the new request and gives it up through send() or
    // release(). The body is set whatever the method is, which lets a test check that GET does not
    // send it.
    static HttpRequest* makeRequest(HttpRequest::RequestMethod type, const std::string& url,
                                    const std::vector<std::string>& headers = {},
                                    const std::string& body = "") {
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setHeaders(headers);
        request->setRequestData(body.data(), body.size());
        return request;
    }

    // A port on 127.0.0.1 that nothing listens on.
    static int closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialised, so the port is 0 and the system picks a free one when the socket is
        // bound.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // Goes in as the size of the buffer and comes back as the size used. The call that takes
        // it reads back the port that was picked; closing the socket without ever listening leaves
        // that port refusing connections.
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        // The port is stored in network byte order and has to be turned round before it goes into
        // a URL.
        return ntohs(address.sin_port);
    }

    std::thread::id _mainThread;
};

// Records every request and answers "ok".
LoopbackHttpServer::Handler echoHandler() {
    // The body names the method and repeats the request's body after a space, for example "POST
    // body", or "GET " when nothing was sent. Tests can thus tell from the answer alone how a
    // redirected request arrived.
    return [](const RecordedRequest& request) {
        LoopbackHttpServer::Response response;
        response.body = request.method + " " + request.body;
        return response;
    };
}

// Every row sends the same URL, Content-Type line and "payload", so the differences the server
// sees come from the request type alone.
TEST_F(HttpClientTest, MethodsAndBodiesFollowTheRequestType) {
    LoopbackHttpServer server;
    server.route("*", "/echo", echoHandler());
    ASSERT_TRUE(server.start());

    struct Case {
        HttpRequest::RequestMethod type;
        const char* method;  // as the server sees it
        const char* body;    // as the server sees it
        const char* contentType;
    };
    const Case cases[] = {
        {HttpRequest::GET, "GET", "", "application/json"},  // request data is never sent with GET
        {HttpRequest::POST, "POST", "payload", "application/json"},
        {HttpRequest::PUT, "PUT", "payload", "application/x-www-form-urlencoded"},  // forced for PUT
        {HttpRequest::DELETE, "DELETE", "", "application/json"},
        {HttpRequest::UNSET, "GET", "", "application/json"},  // no method given: the default, no body
    };
    for (const auto& c : cases) {
        // The server keeps its records across the rows; clearing them makes index 0 the request of
        // this row.
        server.clearRequests();
        Outcome outcome =
            send(makeRequest(c.type, server.url("/echo"), {"Content-Type: application/json"}, "payload"));
        ASSERT_EQ(outcome.code, 200) << c.method;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << c.method;
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].body, c.body) << c.method;
        EXPECT_EQ(requests[0].header("Content-Type"), c.contentType) << c.method;
        // The cache is bypassed on every request.
        EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
        EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
    }
}

TEST_F(HttpClientTest, HeaderLinesSplitAtTheFirstColon) {
    LoopbackHttpServer server;
    server.route("*", "/echo", echoHandler());
    ASSERT_TRUE(server.start());

    send(makeRequest(HttpRequest::GET, server.url("/echo"),
                     {"X-Tight:v1", "X-Spaced: v2", "X-Url: http://a:b", "X-Bare", "x-tight:v3",
                      "X-Evil: a\r\nX-Injected: b", "Cache-Control: max-age=5"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& got = requests[0];
    // Names are matched without regard to case, so "x-tight:v3" takes the place of "X-Tight:v1".
    EXPECT_EQ(got.header("X-Tight"), "v3");  // a later line replaces an earlier one of the same name
    EXPECT_EQ(got.header("X-Spaced"), "v2");
    EXPECT_EQ(got.header("X-Url"), "http://a:b");
    EXPECT_EQ(got.header("X-Bare"), "X-Bare");  // no colon: the line is both name and value
    EXPECT_FALSE(got.hasHeader("X-Evil"));      // a line break in a header line never reaches the wire
    EXPECT_FALSE(got.hasHeader("X-Injected"));
    EXPECT_EQ(got.header("Cache-Control"), "max-age=5");  // the caller's own value is kept
    // A lookup by name gives a single value and would not show a duplicate, so the raw list is
    // counted under both spellings.
    int tight = 0;
    for (const auto& header : got.headers) tight += (header.first == "X-Tight" || header.first == "x-tight");
    EXPECT_EQ(tight, 1);
}

// Success means that an HTTP answer arrived, not that its code was good: 404 succeeds with an
// empty error text. The header text starts with the status line, puts a single line feed between
// lines, and ends without a line feed or blank line.
TEST_F(HttpClientTest, AnyHttpAnswerSucceedsWithCodeStatusLineHeadersAndBody) {
    LoopbackHttpServer server;
    server.route("GET", "/made", [](const RecordedRequest&) {
        LoopbackHttpServer::Response response;
        response.status = 201;
        response.body = "new";
        response.headers = {{"X-One", "1"}, {"X-Two", "2"}};
        return response;
    });
    server.route("GET", "/teapot", [](const RecordedRequest&) {
        LoopbackHttpServer::Response response;
        response.status = 418;
        return response;
    });
    server.serveBytes("/ok", "hello");
    ASSERT_TRUE(server.start());

    Outcome ok = send(makeRequest(HttpRequest::GET, server.url("/ok")));
    EXPECT_TRUE(ok.succeeded);
    EXPECT_EQ(ok.code, 200);
    EXPECT_EQ(ok.body, "hello");
    EXPECT_TRUE(ok.error.empty());
    // rfind() with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(ok.header.rfind("HTTP/1.1 200 OK\n", 0), 0u) << ok.header;
    EXPECT_NE(ok.header.find("\nContent-Length: 5"), std::string::npos) << ok.header;
    EXPECT_NE(ok.header.back(), '\n');
    EXPECT_EQ(ok.header.find("\n\n"), std::string::npos);

    Outcome created = send(makeRequest(HttpRequest::GET, server.url("/made")));
    EXPECT_TRUE(created.succeeded);
    EXPECT_EQ(created.code, 201);
    EXPECT_EQ(created.body, "new");
    EXPECT_EQ(created.header.rfind("HTTP/1.1 201 created\n", 0), 0u) << created.header;
    EXPECT_NE(created.header.find("\nX-One: 1\n"), std::string::npos) << created.header;
    EXPECT_NE(created.header.find("\nX-Two: 2"), std::string::npos) << created.header;

    Outcome missing = send(makeRequest(HttpRequest::GET, server.url("/nothing-here")));
    EXPECT_TRUE(missing.succeeded);
    EXPECT_EQ(missing.code, 404);
    EXPECT_EQ(missing.header.rfind("HTTP/1.1 404 not found\n", 0), 0u) << missing.header;
    EXPECT_TRUE(missing.error.empty());

    Outcome teapot = send(makeRequest(HttpRequest::GET, server.url("/teapot")));
    EXPECT_EQ(teapot.code, 418);
    EXPECT_EQ(teapot.header.rfind("HTTP/1.1 418 client error", 0), 0u) << teapot.header;
}

// The limit includes its own value: 1000 bytes pass and 1001 do not. "/unannounced" is sent in
// chunks without a length up front, so the client has to notice the excess while the body comes
// in. "/hop" shows that the limit also holds for the answer behind a redirect.
TEST_F(HttpClientTest, BodiesBeyondTheSizeLimitFailTheRequest) {
    LoopbackHttpServer server;
    server.serveBytes("/fits", std::string(1000, 'a'));
    server.serveBytes("/announced", std::string(1001, 'b'));
    server.chunked("/unannounced", std::string(5000, 'c'));
    server.redirect("/hop", "/announced");
    ASSERT_TRUE(server.start());
    HttpClient::getInstance()->setMaxResponseSize(1000);

    Outcome fits = send(makeRequest(HttpRequest::GET, server.url("/fits")));
    EXPECT_TRUE(fits.succeeded);
    EXPECT_EQ(fits.body, std::string(1000, 'a'));

    for (const char* path : {"/announced", "/unannounced", "/hop"}) {
        Outcome refused = send(makeRequest(HttpRequest::GET, server.url(path)));
        EXPECT_FALSE(refused.succeeded) << path;
        EXPECT_EQ(refused.code, -1) << path;
        // A refused body is dropped completely; the callback does not get the part that had
        // already arrived.
        EXPECT_TRUE(refused.body.empty()) << path;
        EXPECT_NE(refused.error.find("larger than the client accepts"), std::string::npos) << refused.error;
    }

    // 0 lifts the limit; the setting is read when a request is sent.
    HttpClient::getInstance()->setMaxResponseSize(0);
    // The same path was refused above, so only the changed setting can explain the success.
    Outcome unlimited = send(makeRequest(HttpRequest::GET, server.url("/unannounced")));
    EXPECT_TRUE(unlimited.succeeded);
    EXPECT_EQ(unlimited.body.size(), 5000u);
}

// Credentials meant for one origin follow a redirect only within it: another host (or an address
// the URL parser refuses) gets none.
TEST_F(HttpClientTest, CredentialsFollowARedirectOnlyWithinItsOrigin) {
    LoopbackHttpServer server;
    server.route("GET", "/final", echoHandler());
    server.redirect("/same", "/final");
    ASSERT_TRUE(server.start());
    server.redirect("/away", "http://localhost:" + std::to_string(server.port()) + "/final");
    server.redirect("/absolute", "http://127.0.0.1:" + std::to_string(server.port()) + "/final");
    const struct {
        const char* path;
        bool credentials;
    } cases[] = {{"/same", true}, {"/absolute", true}, {"/away", false}};
    for (const auto& c : cases) {
        server.clearRequests();
        Outcome outcome = send(makeRequest(HttpRequest::GET, server.url(c.path),
                                           {"Authorization: Bearer t0ken", "Cookie: sid=1"}));
        EXPECT_EQ(outcome.code, 200) << c.path;
        const auto requests = server.requests();
        // One request is for the redirect and one for its target. The check has to stop the test
        // on a mismatch, since the lines below take the last record as the target's.
        ASSERT_EQ(requests.size(), 2u) << c.path;
        EXPECT_EQ(requests.back().path, "/final");
        EXPECT_EQ(requests.back().hasHeader("Authorization"), c.credentials) << c.path;
        EXPECT_EQ(requests.back().hasHeader("Cookie"), c.credentials) << c.path;
    }
}

// The chain is /start, /middle, /final, with a 302 and then a 303. The first hop carries a body
// and an extra header on purpose: neither may show up in the outcome.
TEST_F(HttpClientTest, RedirectsAndInterimAnswersLeaveOnlyTheFinalAnswer) {
    LoopbackHttpServer server;
    server.route("*", "/start", [](const RecordedRequest&) {
        LoopbackHttpServer::Response response;
        response.status = 302;
        response.body = "redirect body that must not show";
        response.headers = {{"Location", "/middle"}, {"X-Hop", "first"}};
        return response;
    });
    server.redirect("/middle", "/final", 303);
    server.route("*", "/final", echoHandler());
    server.redirect("/loop", "/loop");
    ASSERT_TRUE(server.start());

    Outcome outcome = send(makeRequest(HttpRequest::POST, server.url("/start"), {}, "data"));
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.code, 200);
    EXPECT_EQ(outcome.body, "GET ");  // a POST answered by a redirect goes on as a GET without body
    EXPECT_EQ(outcome.header.find("X-Hop"), std::string::npos) << outcome.header;
    // Read before the next request, which goes to the same path and would raise the count.
    EXPECT_EQ(server.requestCount("/final"), 1);

    // An interim "100 Continue" is announced before the real answer; it leaves no trace.
    Outcome continued =
        send(makeRequest(HttpRequest::POST, server.url("/final"), {"Expect: 100-continue"}, "body"));
    EXPECT_EQ(continued.code, 200);
    EXPECT_EQ(continued.body, "POST body");
    EXPECT_EQ(continued.header.rfind("HTTP/1.1 200 OK\n", 0), 0u) << continued.header;
    EXPECT_EQ(continued.header.find("100"), std::string::npos) << continued.header;

    // A route that redirects to itself must end in a failure with an error text and not keep the
    // request going for ever.
    Outcome loop = send(makeRequest(HttpRequest::GET, server.url("/loop")));
    EXPECT_FALSE(loop.succeeded);
    EXPECT_EQ(loop.code, -1);
    EXPECT_FALSE(loop.error.empty());
}

TEST_F(HttpClientTest, ConnectionFailuresGiveCodeMinusOneAndOneCallback) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Response late;
    late.body = "too late";
    // Held until the client has given up: only the time-out can end the first request.
    server.held("/slow", late);
    ASSERT_TRUE(server.start());
    HttpClient::getInstance()->setTimeoutForConnect(1);

    const auto started = std::chrono::steady_clock::now();
    Outcome timedOut = send(makeRequest(HttpRequest::GET, server.url("/slow")));
    // Measured around the whole send, frames included, so the bound below is kept generous.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(timedOut.succeeded);
    EXPECT_EQ(timedOut.code, -1);
    EXPECT_FALSE(timedOut.error.empty());
    EXPECT_TRUE(timedOut.header.empty());
    EXPECT_TRUE(timedOut.body.empty());
    EXPECT_TRUE(timedOut.onMainThread);
    EXPECT_LT(elapsed, 10.0) << "the 1 s time-out applies, not the usual 30 s";

    Outcome refused =
        send(makeRequest(HttpRequest::GET, "http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(refused.calls, 1);

    // Only http and https are fetched; the error text keeps within 255 bytes, whole UTF-8 sequences.
    std::string url = "file:///";
    for (int i = 0; i < 200; ++i) url += "\xC3\xA9";
    Outcome rejected = send(makeRequest(HttpRequest::GET, url));
    EXPECT_EQ(rejected.code, -1);
    EXPECT_FALSE(rejected.error.empty());
    EXPECT_LE(rejected.error.size(), 255u);
    // Counts the continuation bytes (10xxxxxx) at the end of the text. A text ending in a whole C3
    // A9 gives 1, as A9 is counted and C3 stops the loop; a cut between the two would leave C3
    // last and give 0.
    size_t continuation = 0;
    for (size_t i = rejected.error.size();
         i > 0 && (static_cast<unsigned char>(rejected.error[i - 1]) & 0xC0) == 0x80; --i)
        ++continuation;
    EXPECT_EQ(continuation % 2, 1u) << "a two-byte sequence was split";

    server.release("/slow");
    // Gives the late answer time to come through, so that a second callback would be counted
    // before the check.
    pumpFor(0.2);
    EXPECT_EQ(timedOut.calls, 1);  // no second callback once the late answer has gone out
}

// Nine requests run at once, one of them held by the server. This shows that a waiting request
// does not block the others, that each one answers once, and that cookies set from several answers
// at the same time all reach the jar.
TEST_F(HttpClientTest, ParallelRequestsAnswerOnceEachInTheOrderTheyFinish) {
    TempFolder folder("bolt-http");
    LoopbackHttpServer server;
    server.route("GET", "/set", [](const RecordedRequest& request) {
        LoopbackHttpServer::Response response;
        // The cookie takes its name from the request's X-Name header, so the fast requests set c0
        // to c7 and none replaces another.
        response.headers = {{"Set-Cookie", request.header("X-Name") + "=1"}};
        return response;
    });
    // The first request's answer is held until every other one has arrived: it finishes last
    // however slowly the machine runs the others.
    LoopbackHttpServer::Response late;
    late.body = "late";
    server.held("/slow", late);
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(HttpClient::setCookieFilename(folder.file("cookies.txt")));

    std::vector<std::string> order;
    // The callback appends to the shared list without a lock, which works because callbacks run
    // within the frames pumped by this same thread.
    auto sendTagged = [&](const std::string& tag, const std::string& path) {
        auto* request = makeRequest(HttpRequest::GET, server.url(path), {"X-Name: c" + tag});
        request->setTag(tag);
        request->setResponseCallback([&order](HttpClient*, HttpResponse* response) {
            order.push_back(response->getHttpRequest()->getTag());
        });
        HttpClient::getInstance()->sendOnOwnThread(request);
        request->release();
    };
    sendTagged("slow", "/slow");
    constexpr int kFast = 8;
    for (int i = 0; i < kFast; ++i) sendTagged(std::to_string(i), "/set");
    ASSERT_TRUE(pumpUntil([&] { return order.size() == kFast; })) << "answers wait behind the held one";
    EXPECT_EQ(std::count(order.begin(), order.end(), "slow"), 0);
    server.release("/slow");
    ASSERT_TRUE(pumpUntil([&] { return order.size() == kFast + 1; }));
    // Runs on for a moment after the last expected answer, so that a duplicate would make the list
    // longer than nine.
    pumpFor(0.1);
    ASSERT_EQ(order.size(), static_cast<size_t>(kFast + 1));
    EXPECT_EQ(order.back(), "slow");
    // Eight cookies from eight fast requests; the held route sets none.
    EXPECT_EQ(HttpClient::getCookieJar()->getCookies().size(), static_cast<size_t>(kFast));
}

// Derives from Ref because the request retains the object it is to call. Its reference count lets
// the test see when that hold begins and ends.
class CallbackTarget : public bolt::Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) {
        ++calls;
        code = response->getResponseCode();
    }
    int calls = 0;
    long code = 0;
};

TEST_F(HttpClientTest, CallbackFormsAndNullRequest) {
    LoopbackHttpServer server;
    server.serveBytes("/ok", "x");
    ASSERT_TRUE(server.start());

    // Must neither crash nor produce a callback.
    HttpClient::getInstance()->sendOnOwnThread(nullptr);  // ignored

    auto* target = new CallbackTarget();
    auto* request = makeRequest(HttpRequest::GET, server.url("/ok"));
    request->setTag("tagged");
    request->setResponseCallback(
        target, static_cast<bolt::network::HttpResponseSelector>(&CallbackTarget::onResponse));
    // One reference is the test's own, the other was taken by setResponseCallback().
    EXPECT_EQ(target->getReferenceCount(), 2u);  // the request keeps its target
    HttpClient::getInstance()->sendOnOwnThread(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return target->calls > 0; }));
    EXPECT_EQ(target->code, 200);
    // Back to the test's own reference: the request, and with it the hold on the target, is gone
    // once the callback has been delivered.
    EXPECT_EQ(target->getReferenceCount(), 1u);  // released with the request

    // The std::function callback wins over target + selector.
    int functionCalls = 0;
    request = makeRequest(HttpRequest::GET, server.url("/ok"));
    request->setResponseCallback(
        target, static_cast<bolt::network::HttpResponseSelector>(&CallbackTarget::onResponse));
    // Set after the target and selector, so the request now has both forms, and only this one may
    // be called.
    request->setResponseCallback([&functionCalls](HttpClient*, HttpResponse*) { ++functionCalls; });
    HttpClient::getInstance()->sendOnOwnThread(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return functionCalls > 0; }));

    // Without any callback the request is still performed.
    request = makeRequest(HttpRequest::GET, server.url("/ok"));
    HttpClient::getInstance()->sendOnOwnThread(request);
    request->release();
    // There is no callback to wait for, so the server is asked instead. The third request to this
    // path is the one without a callback, after the selector and the function one.
    EXPECT_TRUE(server.waitForRequests("/ok", 3, 5000));
    pumpFor(0.1);
    // Still 1 although the second request named the target as well, since the function took its
    // place.
    EXPECT_EQ(target->calls, 1);
    EXPECT_EQ(functionCalls, 1);
    target->release();
}

// Adds a folder of its own for the certificates, pins and cookie file of a test.
class HttpsClientTest : public HttpClientTest {
protected:
    TempFolder _folder{"bolt-https"};
};

// Goes through the trust settings one after another against the same server. The order matters,
// because each step starts from what the step before has set.
TEST_F(HttpsClientTest, PeersAreVerifiedAndPinsAreTheOnlyAnchor) {
    // The server presents the first certificate. The second is made the same way but has nothing
    // to do with this server, so a refusal comes from the mismatch and not from a broken file.
    const TestCertificate serverCert = TestCertificate::create(_folder.path(), "server");
    const TestCertificate otherCert = TestCertificate::create(_folder.path(), "other");
    LoopbackHttpServer server(serverCert);
    server.serveBytes("/secret", "s3cret");
    ASSERT_TRUE(server.start());
    const std::string url = server.url("/secret");

    // Unknown to the system's store: refused.
    Outcome untrusted = send(makeRequest(HttpRequest::GET, url));
    EXPECT_EQ(untrusted.code, -1);
    EXPECT_FALSE(untrusted.error.empty());

    TransferSecurity::setTrustedCaFile(serverCert.certificatePemPath);
    Outcome trusted = send(makeRequest(HttpRequest::GET, url));
    EXPECT_EQ(trusted.code, 200);
    EXPECT_EQ(trusted.body, "s3cret");

    // Naming another certificate replaces the earlier one, so the server that was accepted a
    // moment ago is now refused.
    TransferSecurity::setTrustedCaFile(otherCert.certificatePemPath);
    Outcome wrong = send(makeRequest(HttpRequest::GET, url));
    EXPECT_EQ(wrong.code, -1);

    // Pinned to the server's own certificate: works with no other trust configured.
    TransferSecurity::setTrustedCaFile("");
    // A pin is given as a DER file, while the trusted certificates above are given as PEM.
    HttpClient::setCertificateFilename(serverCert.derPath);
    Outcome pinned = send(makeRequest(HttpRequest::GET, url));
    EXPECT_EQ(pinned.code, 200);
    EXPECT_EQ(pinned.body, "s3cret");

    // Pinned to another certificate: refused even though the server is otherwise trusted.
    TransferSecurity::setTrustedCaFile(serverCert.certificatePemPath);
    HttpClient::setCertificateFilename(otherCert.derPath);
    Outcome mismatch = send(makeRequest(HttpRequest::GET, url));
    EXPECT_EQ(mismatch.code, -1);
    EXPECT_FALSE(mismatch.error.empty());

    // A pin that cannot be found or read fails the transfer instead of running unpinned.
    HttpClient::setCertificateFilename(_folder.file("absent.der"));
    EXPECT_EQ(send(makeRequest(HttpRequest::GET, url)).code, -1);
    std::ofstream(_folder.file("garbage.der")) << "not a certificate";
    HttpClient::setCertificateFilename(_folder.file("garbage.der"));
    EXPECT_EQ(send(makeRequest(HttpRequest::GET, url)).code, -1);
    // Seven requests were sent, but only the trusted and the pinned one got through. The other
    // five ended before the server saw a request, so nothing of them was sent to a peer that
    // failed the check.
    EXPECT_EQ(server.requestCount("/secret"), 2);
}

TEST_F(HttpsClientTest, CookiesTravelWithMatchingRequestsAndReachTheCookieFile) {
    const TestCertificate cert = TestCertificate::create(_folder.path(), "server");
    TransferSecurity::setTrustedCaFile(cert.certificatePemPath);
    LoopbackHttpServer plain;
    LoopbackHttpServer secure(cert);
    // Both servers get the same routes and share one host name, differing in scheme and port. This
    // lets the test show that a cookie set by one also goes to the other.
    for (LoopbackHttpServer* server : {&plain, &secure}) {
        server->route("GET", "/login", [](const RecordedRequest& request) {
            LoopbackHttpServer::Response response;
            // The request says which server it means, so the value of "sid" later tells who set it
            // last.
            const std::string which = request.header("X-Which");
            response.headers = {{"Set-Cookie", "sid=" + which + "; Path=/"},
                                {"Set-Cookie", "scoped=1; Path=/app"},
                                {"Set-Cookie", "gone=1; Max-Age=0"}};
            if (which == "secure") response.headers.push_back({"Set-Cookie", "tls=only; Secure"});
            return response;
        });
        server->route("GET", "/bounce", [](const RecordedRequest&) {
            LoopbackHttpServer::Response response;
            response.status = 302;
            response.headers = {{"Set-Cookie", "hop=1"}, {"Location", "/other"}};
            return response;
        });
        server->route("GET", "/app/page", echoHandler());
        server->route("GET", "/other", echoHandler());
        ASSERT_TRUE(server->start());
    }
    // Without a cookie file name the client keeps no cookies.
    send(makeRequest(HttpRequest::GET, plain.url("/login"), {"X-Which: plain"}));
    send(makeRequest(HttpRequest::GET, plain.url("/other")));
    EXPECT_FALSE(plain.requests().back().hasHeader("Cookie"));
    EXPECT_EQ(HttpClient::getCookieJar(), nullptr);
    // Drops the two requests made without a jar, so that the indices below start at the login.
    plain.clearRequests();

    const std::string cookieFile = _folder.file("cookies.txt");
    ASSERT_TRUE(HttpClient::setCookieFilename(cookieFile));

    EXPECT_EQ(send(makeRequest(HttpRequest::GET, plain.url("/login"), {"X-Which: plain"})).code, 200);
    send(makeRequest(HttpRequest::GET, plain.url("/app/page")));
    send(makeRequest(HttpRequest::GET, plain.url("/other")));
    auto requests = plain.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The cookie with the longer path comes first, although "sid" was set before it. "gone" is
    // absent because Max-Age=0 expires it at once.
    EXPECT_EQ(requests[1].header("Cookie"), "scoped=1; sid=plain");
    // "/other" lies outside "/app", so the scoped cookie stays behind.
    EXPECT_EQ(requests[2].header("Cookie"), "sid=plain");

    // Another host (same machine, other name) gets none.
    send(makeRequest(HttpRequest::GET, "http://localhost:" + std::to_string(plain.port()) + "/other"));
    EXPECT_FALSE(plain.requests().back().hasHeader("Cookie"));

    // Same host over https: the same (domain, path, name) is replaced, and a secure cookie joins.
    send(makeRequest(HttpRequest::GET, secure.url("/login"), {"X-Which: secure"}));
    send(makeRequest(HttpRequest::GET, secure.url("/other")));
    // "sid" now has the value from the secure server: there is one entry, not one for each server.
    EXPECT_EQ(secure.requests().back().header("Cookie"), "sid=secure; tls=only");
    send(makeRequest(HttpRequest::GET, plain.url("/other")));
    EXPECT_EQ(plain.requests().back().header("Cookie"), "sid=secure");  // the secure one stays off http

    // A cookie set by a redirect answer goes with the request it redirects to.
    send(makeRequest(HttpRequest::GET, plain.url("/bounce")));
    EXPECT_EQ(plain.requests().back().path, "/other");
    // "hop" was set without a path by an answer at the top level, so it applies to "/other" as
    // well, and it must be in the jar before the redirect is followed.
    EXPECT_EQ(plain.requests().back().header("Cookie"), "sid=secure; hop=1");

    // The client writes the jar when it goes; a new jar reads the same records back.
    const auto before = HttpClient::getCookieJar()->getCookies();
    // The four are "sid", "scoped", "tls" and "hop". The second login set "scoped" again under the
    // same domain and path, which replaced it and did not add another.
    ASSERT_EQ(before.size(), 4u);
    // Has to come before the file is opened, since the jar is written when the client is
    // destroyed. Setting the same file name again afterwards loads the records into a new jar,
    // which must equal the copy taken before.
    HttpClient::destroyInstance();
    std::ifstream in(cookieFile);
    std::string firstLine;
    std::getline(in, firstLine);
    EXPECT_EQ(firstLine, "# Netscape HTTP Cookie File");
    ASSERT_TRUE(HttpClient::setCookieFilename(cookieFile));
    EXPECT_EQ(HttpClient::getCookieJar()->getCookies(), before);
}

}  // namespace
