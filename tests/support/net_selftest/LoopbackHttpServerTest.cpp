/*
 * Drives a LoopbackHttpServer with real libcurl transfers and checks what reaches the client:
 * ranges, cut and chunked bodies, routes, redirects, folder files, certificates, delays, holds and
 * shutdown. A test registers its paths, starts the server, then sends requests through fetch,
 * which returns the curl code, status, body, raw headers and declared length together in a
 * Fetched. Tests that need a client blocked inside a request run fetch on a second thread, and use
 * waitForRequests to learn that the request has arrived before they stop or release anything.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"

namespace bolt {
namespace testnet {
namespace {

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string headers;  // raw header block(s)
    // Curl reports -1 when an answer declares no length, so the default and an unknown length look
    // the same.
    curl_off_t declaredLength = -1;
};

// A field left at its default sets no curl option apart from the timeout, so FetchOptions{} is a
// plain GET limited to five seconds.
struct FetchOptions {
    std::string method;  // "" = GET
    // Takes curl's short form, such as "1000-"; curl adds the "bytes=" itself. A complete Range
    // line goes into headers instead.
    std::string range;
    std::vector<std::string> headers;
    std::string postBody;
    std::string caFile;
    bool follow = false;
    long timeoutMs = 5000;
};

// Curl calls this once for each piece it receives, so it must append and not assign. Returning
// anything but the full byte count would make curl abort the transfer. It serves both bodies and
// headers, because out is whichever string was registered with the callback.
size_t appendTo(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Runs one transfer on a handle the caller owns. The reset clears the options of an earlier call,
// including its pointers into that call's result, but keeps open connections; a caller that holds
// on to the handle therefore holds on to the connection too.
Fetched fetchWith(CURL* curl, const std::string& url, const FetchOptions& options = {}) {
    Fetched result;
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    // Keeps curl from using signals for its timeouts, which matters because some tests fetch from
    // a second thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // HEAD needs NOBODY: a custom request only changes the method word, and curl would then wait
    // for a body that never comes.
    if (options.method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (!options.method.empty())
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    // Setting the fields also turns the request into a POST. Curl keeps only the pointer, so
    // options must live until the transfer ends, and with no size set the body stops at its first
    // NUL.
    if (!options.postBody.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.postBody.c_str());
    if (!options.range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, options.range.c_str());
    if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    if (options.follow) curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_slist* headers = nullptr;
    // Appending to a null list starts a new one. With no extra headers the list stays null, which
    // leaves curl's own headers as they are.
    for (const auto& header : options.headers) headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    result.code = curl_easy_perform(curl);
    // Both values must be read before the handle is reset or cleaned up. The status stays 0 when
    // no answer came, for instance after a failed TLS handshake.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &result.declaredLength);
    // Curl does not copy the list, so it can be freed only once the transfer is over.
    curl_slist_free_all(headers);
    return result;
}

// Uses a handle of its own for each call, so each fetch opens a new connection and closes it
// before returning. Use fetchWith when the connection has to stay open.
Fetched fetch(const std::string& url, const FetchOptions& options = {}) {
    CURL* curl = curl_easy_init();
    Fetched result = fetchWith(curl, url, options);
    curl_easy_cleanup(curl);
    return result;
}

// The added line end stops a longer value from matching: "bytes 2-4/10" is not found in "bytes
// 2-4/100". The comparison is case-sensitive.
bool hasHeaderLine(const std::string& headers, const std::string& line) {
    return headers.find(line + "\r\n") != std::string::npos;
}

TEST(LoopbackHttpServer, StaticBytesAnswerRangesAsHttpSays) {
    LoopbackHttpServer server;
    // Each byte is the digit of its own position, so an expected body shows directly which range
    // was sent.
    server.serveBytes("/digits", "0123456789");
    server.serveBytes("/plain", "0123456789", false);
    ASSERT_TRUE(server.start());

    // Range ends are inclusive, so 2-4 gives three bytes. The suffix form -3 starts at 10 - 3 = 7,
    // an end of 100 is clipped to 9, and a start of 10 is already past the last byte and gives
    // 416. An If-Range that does not match gives the whole body with 200, as does a path
    // registered with false.
    struct Case {
        const char* path;
        std::vector<std::string> headers;
        long status;
        std::string body;
        std::string contentRange;  // "" = none expected
    } cases[] = {
        {"/digits", {}, 200, "0123456789", ""},
        {"/digits", {"Range: bytes=2-4"}, 206, "234", "Content-Range: bytes 2-4/10"},
        {"/digits", {"Range: bytes=7-"}, 206, "789", "Content-Range: bytes 7-9/10"},
        {"/digits", {"Range: bytes=-3"}, 206, "789", "Content-Range: bytes 7-9/10"},
        {"/digits", {"Range: bytes=0-"}, 206, "0123456789", "Content-Range: bytes 0-9/10"},
        {"/digits", {"Range: bytes=8-100"}, 206, "89", "Content-Range: bytes 8-9/10"},
        {"/digits", {"Range: bytes=10-"}, 416, "", "Content-Range: bytes */10"},
        {"/digits", {"Range: bytes=2-4", "If-Range: \"stale\""}, 200, "0123456789", ""},
        {"/plain", {"Range: bytes=2-4"}, 200, "0123456789", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.headers.empty() ? "" : " " + c.headers.front()));
        FetchOptions options;
        options.headers = c.headers;
        Fetched got = fetch(server.url(c.path), options);
        ASSERT_EQ(got.code, CURLE_OK);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body, c.body);
        if (c.contentRange.empty())
            EXPECT_EQ(got.headers.find("Content-Range"), std::string::npos);
        else
            EXPECT_TRUE(hasHeaderLine(got.headers, c.contentRange)) << got.headers;
    }

    // HEAD declares the size and sends nothing; the ETag it gives makes If-Range succeed.
    FetchOptions head;
    head.method = "HEAD";
    Fetched headers = fetch(server.url("/digits"), head);
    ASSERT_EQ(headers.code, CURLE_OK);
    EXPECT_EQ(headers.declaredLength, 10);
    EXPECT_TRUE(headers.body.empty());
    size_t etagAt = headers.headers.find("ETag: ");
    ASSERT_NE(etagAt, std::string::npos);
    // Takes the value after the six characters of "ETag: " up to the line end, quotes included.
    // With the header found at 100 and its line end at 112, this is substr(106, 6).
    std::string etag = headers.headers.substr(etagAt + 6, headers.headers.find("\r\n", etagAt) - etagAt - 6);
    FetchOptions matching;
    matching.headers = {"Range: bytes=5-", "If-Range: " + etag};
    Fetched partial = fetch(server.url("/digits"), matching);
    EXPECT_EQ(partial.status, 206);
    EXPECT_EQ(partial.body, "56789");
}

TEST(LoopbackHttpServer, DropAfterCutsTheFirstAnswersThenServesWholeAndRanges) {
    std::string bytes(100000, '\0');
    // The alphabet repeats every 26 bytes, so a body resumed at the wrong place is noticed:
    // position 1000 holds 'm' (1000 % 26 = 12), while a restart from zero would begin with 'a'.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    TempFolder temp;
    TestCertificate cert = TestCertificate::create(temp.path());
    for (bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        auto server =
            https ? std::make_unique<LoopbackHttpServer>(cert) : std::make_unique<LoopbackHttpServer>();
        // Cuts the first two answers after 1000 bytes each. The server is new in each round, so
        // that allowance and the request count start afresh for http and https.
        server->dropAfter("/big", bytes, 1000, 2);
        ASSERT_TRUE(server->start());
        FetchOptions options;
        options.caFile = cert.certificatePemPath;

        for (int attempt = 0; attempt < 2; ++attempt) {
            Fetched cut = fetch(server->url("/big"), options);
            // Plain HTTP sees a short body; TLS may see the cut as a receive error instead.
            EXPECT_TRUE(cut.code == CURLE_PARTIAL_FILE || (https && cut.code == CURLE_RECV_ERROR))
                << curl_easy_strerror(cut.code);
            // The full length is declared although only 1000 bytes follow; that difference is how
            // curl recognises a partial file.
            EXPECT_EQ(cut.declaredLength, 100000);
            EXPECT_EQ(cut.body, bytes.substr(0, 1000));
        }
        // Copied from options to keep the certificate file, which the https round needs for this
        // request as well.
        FetchOptions resume = options;
        resume.range = "1000-";
        Fetched rest = fetch(server->url("/big"), resume);
        ASSERT_EQ(rest.code, CURLE_OK);
        EXPECT_EQ(rest.status, 206);
        EXPECT_EQ(rest.body, bytes.substr(1000));
        Fetched whole = fetch(server->url("/big"), options);
        ASSERT_EQ(whole.code, CURLE_OK);
        EXPECT_EQ(whole.body, bytes);
        // Two cut answers, one range and one whole body: cut requests count like the others.
        EXPECT_EQ(server->requestCount("/big"), 4);
    }
}

TEST(LoopbackHttpServer, ChunkedBodyHasNoDeclaredLength) {
    std::string bytes(200000, 'z');  // several chunks
    // One odd byte in an otherwise uniform body reveals chunks that were lost, repeated or put
    // together in the wrong order.
    bytes[12345] = 'q';
    LoopbackHttpServer server;
    server.chunked("/stream", bytes);
    ASSERT_TRUE(server.start());
    Fetched got = fetch(server.url("/stream"));
    ASSERT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.body, bytes);
    EXPECT_EQ(got.declaredLength, -1);
    EXPECT_EQ(got.headers.find("Content-Length"), std::string::npos);
    EXPECT_TRUE(hasHeaderLine(got.headers, "Transfer-Encoding: chunked")) << got.headers;
}

TEST(LoopbackHttpServer, RoutesRecordRequestsAndRedirect) {
    LoopbackHttpServer server;
    // The handler puts what the server parsed into the answer, so the client can check it. The
    // header is sent as X-Probe and read as x-probe, which shows that lookup ignores case.
    // Response headers are a list, so two Set-Cookie lines can stand side by side.
    server.route("POST", "/echo", [](const RecordedRequest& request) {
        LoopbackHttpServer::Response response;
        response.status = 201;
        response.body = request.method + " " + request.body + " " + request.header("x-probe");
        response.headers = {{"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2; Path=/"}};
        return response;
    });
    server.route("*", "/any", [](const RecordedRequest& request) {
        LoopbackHttpServer::Response response;
        response.body = request.method;
        return response;
    });
    server.redirect("/old", "/any", 301);
    ASSERT_TRUE(server.start());

    FetchOptions post;
    // A body is enough to make curl send POST, so method stays empty.
    post.postBody = "payload";
    post.headers = {"X-Probe: yes"};
    // The route is registered as /echo and still matches with a query; the record below keeps path
    // without the query and target with it.
    Fetched echoed = fetch(server.url("/echo?x=1"), post);
    EXPECT_EQ(echoed.status, 201);
    EXPECT_EQ(echoed.body, "POST payload yes");
    EXPECT_TRUE(hasHeaderLine(echoed.headers, "Set-Cookie: a=1; Path=/"));
    EXPECT_TRUE(hasHeaderLine(echoed.headers, "Set-Cookie: b=2; Path=/"));

    FetchOptions put;
    put.method = "PUT";
    EXPECT_EQ(fetch(server.url("/any"), put).body, "PUT");
    EXPECT_EQ(fetch(server.url("/echo")).status, 404);  // the route is for POST only
    EXPECT_EQ(fetch(server.url("/nowhere")).status, 404);

    // Without follow, curl hands back the 301 itself and never asks for /any, so this request does
    // not add to that path's count.
    Fetched unfollowed = fetch(server.url("/old"));
    EXPECT_EQ(unfollowed.status, 301);
    EXPECT_TRUE(hasHeaderLine(unfollowed.headers, "Location: /any"));
    FetchOptions follow;
    follow.follow = true;
    Fetched followed = fetch(server.url("/old"), follow);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "GET");

    // Requests are recorded in the order they came, so index 0 is the POST sent first.
    std::vector<RecordedRequest> seen = server.requests();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/echo");
    EXPECT_EQ(seen[0].target, "/echo?x=1");
    EXPECT_EQ(seen[0].body, "payload");
    EXPECT_EQ(seen[0].header("X-PROBE"), "yes");
    EXPECT_FALSE(seen[0].hasHeader("X-Absent"));
    // The PUT and the GET that followed the redirect.
    EXPECT_EQ(server.requestCount("/any"), 2);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST(LoopbackHttpServer, FolderIsServedWithRangesAndCannotBeEscaped) {
    TempFolder temp;
    std::filesystem::create_directories(temp.file("site/sub"));
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before any request asks for it.
    std::ofstream(temp.file("site/sub/file.txt"), std::ios::binary) << "hello folder";
    std::ofstream(temp.file("secret.txt"), std::ios::binary) << "secret";
    LoopbackHttpServer server;
    server.serveFolder("/files/", temp.file("site"));
    ASSERT_TRUE(server.start());

    Fetched whole = fetch(server.url("/files/sub/file.txt"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "hello folder");
    FetchOptions range;
    // Byte 6 of "hello folder" is the 'f'.
    range.range = "6-";
    EXPECT_EQ(fetch(server.url("/files/sub/file.txt"), range).body, "folder");
    EXPECT_EQ(fetch(server.url("/files/sub/missing.txt")).status, 404);
    // A folder is answered like a missing file, with no listing.
    EXPECT_EQ(fetch(server.url("/files/sub")).status, 404);
    // The sequence %2e%2e is ".." in percent-encoding, and secret.txt lies one level above the
    // served folder.
    EXPECT_EQ(fetch(server.url("/files/%2e%2e/secret.txt")).status, 404);
}

TEST(LoopbackHttpServer, HttpsIsTrustedOnlyWithItsOwnCertificate) {
    TempFolder temp;
    // Different base names keep the second certificate from overwriting the files of the first in
    // the shared folder.
    TestCertificate mine = TestCertificate::create(temp.path(), "mine");
    TestCertificate other = TestCertificate::create(temp.path(), "other");
    EXPECT_TRUE(std::filesystem::file_size(mine.derPath) > 0);
    LoopbackHttpServer server(mine);
    server.serveBytes("/hello", "secure hello");
    ASSERT_TRUE(server.start());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);

    FetchOptions trusted;
    trusted.caFile = mine.certificatePemPath;
    Fetched ok = fetch(server.url("/hello"), trusted);
    ASSERT_EQ(ok.code, CURLE_OK) << curl_easy_strerror(ok.code);
    EXPECT_EQ(ok.body, "secure hello");
    // The server's base URL uses the numeric address, so the URL with the host name is put
    // together by hand. The certificate covers both.
    Fetched byName = fetch("https://localhost:" + std::to_string(server.port()) + "/hello", trusted);
    EXPECT_EQ(byName.code, CURLE_OK) << curl_easy_strerror(byName.code);

    FetchOptions wrong;
    wrong.caFile = other.certificatePemPath;
    Fetched refused = fetch(server.url("/hello"), wrong);
    EXPECT_EQ(refused.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(refused.code);
    // Verification fails during the handshake, before any HTTP is exchanged, so there can be no
    // body.
    EXPECT_TRUE(refused.body.empty());
}

TEST(LoopbackHttpServer, StopIsPromptWithIdleAndDelayedConnections) {
    TempFolder temp;
    TestCertificate cert = TestCertificate::create(temp.path());
    for (bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        auto server =
            https ? std::make_unique<LoopbackHttpServer>(cert) : std::make_unique<LoopbackHttpServer>();
        server->serveBytes("/quick", "q");
        LoopbackHttpServer::Response late;
        late.body = "late";
        server->delayed("/slow", 10000, late);
        ASSERT_TRUE(server->start());

        // A client that keeps its connection open after a request, and one waiting for the slow answer.
        CURL* idle = curl_easy_init();
        FetchOptions options;
        options.caFile = cert.certificatePemPath;
        // Uses fetchWith because fetch would clean up its handle and close the connection that is
        // meant to stay idle.
        ASSERT_EQ(fetchWith(idle, server->url("/quick"), options).body, "q");
        Fetched slow;
        // The thread writes slow by reference, so slow may be read only after the join.
        std::thread waiting([&] { slow = fetch(server->url("/slow"), options); });
        // Makes sure the slow request is in progress when the server stops; otherwise stop might
        // run before the client had even connected.
        ASSERT_TRUE(server->waitForRequests("/slow", 1, 5000));

        auto before = std::chrono::steady_clock::now();
        // Only stop itself is timed; joining the client comes after the measurement.
        server->stop();
        auto took = std::chrono::steady_clock::now() - before;
        waiting.join();
        curl_easy_cleanup(idle);
        // Well short of the 10 s delay, with room for a loaded machine to join the threads.
        EXPECT_LT(took, std::chrono::milliseconds(5000));
        // Says only that the delayed answer was not delivered, and leaves open how the client saw
        // its request end.
        EXPECT_NE(slow.body, "late");
        EXPECT_FALSE(server->isRunning());
    }
}

TEST(LoopbackHttpServer, DelayedAnswersAfterItsDelay) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Response late;
    late.status = 202;
    late.body = "late";
    server.delayed("/slow", 300, late);
    ASSERT_TRUE(server.start());
    // Taken before the request is sent, so the measured span includes the whole delay. Only a
    // lower bound is checked, as a busy machine may take longer.
    auto before = std::chrono::steady_clock::now();
    Fetched got = fetch(server.url("/slow"));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(got.status, 202);
    EXPECT_EQ(got.body, "late");
}

TEST(LoopbackHttpServer, HeldAnswersWaitForTheirRelease) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Response open;
    open.status = 202;
    open.body = "open";
    server.held("/gate", open);
    server.held("/never", open);
    ASSERT_TRUE(server.start());

    FetchOptions impatient;
    impatient.timeoutMs = 300;
    // The client gives up after 300 ms, but its request has reached the server and stays in the
    // count.
    EXPECT_EQ(fetch(server.url("/gate"), impatient).code, CURLE_OPERATION_TIMEDOUT);

    Fetched released;
    std::thread waiting([&] { released = fetch(server.url("/gate")); });
    // Waits for two requests because the timed-out one is the first. The result is kept and
    // asserted after the join: a failing ASSERT returns at once, and destroying a thread that is
    // still joinable ends the whole program.
    const bool arrived = server.waitForRequests("/gate", 2, 5000);
    server.release("/gate");
    waiting.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(released.status, 202);
    EXPECT_EQ(released.body, "open");
    EXPECT_EQ(fetch(server.url("/gate")).body, "open") << "a later request is not held";

    // Stopping answers what is still held instead of waiting for a release.
    Fetched stopped;
    std::thread holding([&] { stopped = fetch(server.url("/never")); });
    const bool heldThere = server.waitForRequests("/never", 1, 5000);
    // Has to come before the join, since nothing releases /never and the thread would otherwise
    // sit there until its own timeout.
    server.stop();
    holding.join();
    ASSERT_TRUE(heldThere);
    EXPECT_NE(stopped.body, "open");
}

}  // namespace
}  // namespace testnet
}  // namespace bolt
