/*
 * Drives the downloader against an HTTP server on the loopback interface and checks what ends up
 * on disk, which requests the server saw and which callbacks ran. The fixture records callbacks in
 * plain vectors. Workers run on their own threads, but their results reach those vectors only
 * while the test thread runs scheduler frames, so a test starts a download, pumps until a
 * condition holds, and then inspects the records. The end of a batch arrives through the success
 * callback as a record with an empty url and path. Teardown has to outwait the workers, since each
 * one keeps the downloader alive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/download/Downloader.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"
#include "tests/support/net/TestCertificate.h"

namespace downloader_test {

using bolt::extension::Downloader;
using bolt::testnet::LoopbackHttpServer;
using bolt::testnet::TempFolder;
using bolt::testnet::TestCertificate;

// A linear congruential generator whose unsigned arithmetic wraps, so the same size and seed give
// the same bytes and a test can rebuild the expected body instead of storing it. Different seeds
// keep the files of one test distinguishable.
std::string pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 12345u;
    for (auto& b : bytes) {
        // The byte is taken from bits 16 to 23 because the low bits of such a generator repeat
        // with a very short period.
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

// A file that cannot be opened reads as an empty string, so a test that expects an empty file must
// also check that it exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares file contents without printing megabytes of binary when they differ.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // When one string is a prefix of the other, the scan stops at the shorter length: 1000 correct
    // bytes out of 30000 report a first difference at 1000.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure()
           << actual.size() << " bytes instead of " << expected.size() << ", first difference at " << at;
}

// Replaces what was there. The tests use it to plant a ".temp" file as if an earlier run had been
// interrupted.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// One call of the success callback. An empty url and path mark the end of a batch, and the id is
// then the batch's own. The members are filled by position, so their order matters.
struct Success {
    std::string url, path, id;
    bool fileExisted;  // the final file was there when the callback ran
};

struct Progress {
    double total, downloaded;
    std::string id;
};

// A downloader whose callbacks record what reaches the main thread, with a server of its own.
class DownloaderTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture itself, so the downloader must not outlive it; TearDown
    // enforces that.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        downloader = std::make_shared<Downloader>();
        downloader->errorCallback = [this](const Downloader::Error& e) {
            // Fails if a worker ever calls back directly. The vectors have no lock and rely on
            // this.
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            errors.push_back(e);
        };
        downloader->successCallback = [this](const std::string& url, const std::string& path,
                                             const std::string& id) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            // The file is looked up here, inside the callback, because a check made after the wait
            // could not tell whether the rename came before or after the success. A batch end has
            // no path, so the lookup is skipped.
            successes.push_back({url, path, id, !path.empty() && exists(path)});
            // A retry started from the batch's end must find the batch state already reset.
            if (url.empty() && path.empty() && downloader)
                resumingAtBatchEnd |= downloader->isResumingSupported();
        };
        downloader->progressCallback = [this](double total, double got, const std::string&,
                                              const std::string& id) {
            progress.push_back({total, got, id});
        };
    }

    void TearDown() override {
        // Let every worker end (each holds the downloader) before the server and folder go.
        std::weak_ptr<Downloader> weak = downloader;
        // Drops the fixture's own reference. The weak pointer expires only when the last worker
        // has released its reference too.
        downloader.reset();
        // The wait is bounded, so a worker that never ends fails the test after ten seconds
        // instead of hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!weak.expired() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(weak.expired());
        // One more frame runs what is still queued on the scheduler while the vectors are alive.
        pump();
        // The trusted file is set through a static call rather than on a downloader, so without
        // this a certificate chosen by one test would carry over into the next.
        bolt::network::TransferSecurity::setTrustedCaFile("");
    }

    // Runs one scheduler frame on the calling thread. Callbacks are delivered here, so a test that
    // stops pumping sees nothing new.
    static void pump() { bolt::Director::getInstance()->getScheduler()->runFrame(1.0f / 60); }

    // Pumps frames until the condition holds, or returns false once the time is up. The condition
    // is tested before the clock and before the first frame, so one that already holds costs no
    // frame and a result from the last frame still counts.
    bool runUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump();
            // Yields between frames so that the loop does not spin while the workers and the
            // server need the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Requires the empty url and path as well as the id, so a file whose id equals the batch's is
    // not taken for the end. The records are not cleared between batches, so a second batch in one
    // test needs a new id, or the wait would end at once on the old record.
    bool batchEnded(const std::string& batchId) {
        for (const auto& s : successes)
            if (s.url.empty() && s.path.empty() && s.id == batchId) return true;
        return false;
    }

    // True means that the batch ended, not that its files arrived: failed units still lead to a
    // batch end, so callers check errors and successes themselves.
    bool runBatch(const Downloader::DownloadUnits& units, const std::string& batchId = "@batch") {
        downloader->batchDownloadAsync(units, batchId);
        return runUntil([&] { return batchEnded(batchId); });
    }

    // The name serves as both the file name in the test folder and the id reported to the
    // callbacks.
    Downloader::DownloadUnit unit(const std::string& urlPath, const std::string& name, bool resume = false) {
        return Downloader::DownloadUnit{server.url(urlPath), folder.file(name), name, resume};
    }

    // Returns the first match, or null. The pointer goes into the vector, so it must not be kept
    // across a pump or a clear.
    const Downloader::Error* errorFor(const std::string& id) const {
        for (const auto& e : errors)
            if (e.customId == id) return &e;
        return nullptr;
    }

    // Counts rather than finds, so that a success delivered twice shows up as 2.
    int successesFor(const std::string& id) const {
        int count = 0;
        for (const auto& s : successes) count += s.id == id ? 1 : 0;
        return count;
    }

    // Taken while the fixture is constructed, on the same thread that later runs the test body and
    // pumps the frames.
    std::thread::id mainThread = std::this_thread::get_id();
    TempFolder folder{"bolt-dl"};
    LoopbackHttpServer server;
    // Declared before the vectors, so member destruction would reach it after them. TearDown
    // resets it first, while everything its callbacks write to still exists.
    std::shared_ptr<Downloader> downloader;
    std::vector<Downloader::Error> errors;
    std::vector<Success> successes;
    std::vector<Progress> progress;
    // Gathered with an or over all batch ends of a test, so a single bad one leaves it true.
    bool resumingAtBatchEnd = false;
};

TEST_F(DownloaderTest, SingleFileIsRenamedBeforeItsSuccess) {
    const std::string body = pattern(300 * 1024);
    server.serveBytes("/a.bin", body);
    const std::string target = folder.file("a.bin");
    downloader->downloadAsync(server.url("/a.bin"), target, "@manifest");
    // Waiting for an error as well ends a failed download at once instead of after the full
    // minute.
    ASSERT_TRUE(runUntil([&] { return !successes.empty() || !errors.empty(); }));
    // The streamed message is evaluated only when the check fails, and then the vector has a first
    // element to read.
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0].url, server.url("/a.bin"));
    EXPECT_EQ(successes[0].path, target);
    EXPECT_EQ(successes[0].id, "@manifest");
    EXPECT_TRUE(successes[0].fileExisted);
    EXPECT_TRUE(sameBytes(readFile(target), body));
    EXPECT_FALSE(exists(target + ".temp"));
    // Must be an assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    // The last report has to reach the full 307200 bytes, with the total equal to the amount
    // received.
    EXPECT_EQ(progress.back().downloaded, static_cast<double>(body.size()));
    EXPECT_EQ(progress.back().total, static_cast<double>(body.size()));
}

TEST_F(DownloaderTest, SingleFileFollowsARedirectAndTakesAFileWithoutDeclaredSize) {
    const std::string body = pattern(70 * 1024, 2);
    // The redirect target sends its body in chunks, so one download covers both the second request
    // and a body whose length is not announced beforehand.
    server.chunked("/chunked", body);
    server.redirect("/moved", "/chunked");
    downloader->downloadAsync(server.url("/moved"), folder.file("c.bin"), "c");
    ASSERT_TRUE(runUntil([&] { return !successes.empty() || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_TRUE(sameBytes(readFile(folder.file("c.bin")), body));
}

TEST_F(DownloaderTest, SingleHttpErrorRemovesTheTempFileAndReportsOnce) {
    downloader->downloadAsync(server.url("/missing"), folder.file("m.bin"), "m");
    ASSERT_TRUE(runUntil([&] { return !errors.empty(); }));
    // A few more frames: no success may trail the error.
    for (int i = 0; i < 20; ++i) pump();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, Downloader::TRANSFER_ERROR);
    EXPECT_EQ(errors[0].curleCode, 22);  // CURLE_HTTP_RETURNED_ERROR
    EXPECT_EQ(errors[0].customId, "m");
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix. The rest of the message is left open.
    EXPECT_EQ(errors[0].message.rfind("Unable to download file: [curl error]", 0), 0u) << errors[0].message;
    EXPECT_TRUE(successes.empty());
    EXPECT_FALSE(exists(folder.file("m.bin.temp")));
    EXPECT_FALSE(exists(folder.file("m.bin")));
}

// Refused before any thread starts: the error has already run when downloadAsync returns.
TEST_F(DownloaderTest, PreparationErrorsAreReportedBeforeTheCallReturns) {
    server.serveBytes("/a", "abc");
    // Each case breaks one precondition: a path without a separator, a folder that does not exist,
    // and two url schemes other than HTTP and HTTPS.
    struct Case {
        std::string url, storagePath;
        Downloader::ErrorCode code;
        std::string messageStart;
    } cases[] = {
        {server.url("/a"), "no-separator.bin", Downloader::INVALID_STORAGE_PATH,
         "Invalid url or filename not exist error: " + server.url("/a")},
        {server.url("/a"), folder.file("no/such/folder/x.bin"), Downloader::FILE_CREATION_FAILED,
         "Can not create file " + folder.file("no/such/folder/x.bin.temp") + ": errno "},
        {"file:///etc/passwd", folder.file("p.bin"), Downloader::TRANSFER_ERROR,
         "Unable to download file: [curl error]"},
        {"ftp://127.0.0.1/a", folder.file("f.bin"), Downloader::TRANSFER_ERROR,
         "Unable to download file: [curl error]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " -> " + c.storagePath);
        // Cleared for each case, so the count of one below belongs to this call alone.
        errors.clear();
        downloader->downloadAsync(c.url, c.storagePath, "id");
        // No frame is pumped between the call and this check, so only an error reported
        // synchronously passes.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].code, c.code);
        EXPECT_EQ(errors[0].customId, "id");
        EXPECT_EQ(errors[0].message.rfind(c.messageStart, 0), 0u) << errors[0].message;
        // A worker holds a shared reference, so a count of 2 here would mean that one had started.
        EXPECT_EQ(downloader.use_count(), 1) << "no worker may have started";
    }
    EXPECT_FALSE(exists(folder.file("p.bin.temp")));
    // The first two cases name a url the server really serves, so this shows that a bad path is
    // refused before any request goes out.
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(DownloaderTest, BatchRunsAtMostTwentyAtOnceAndEndsWithOneBatchSuccess) {
    // Atomic because the handler may run for several requests at the same time.
    std::atomic<int> inFlight{0}, peak{0};
    const LoopbackHttpServer::Handler slow = [&](const bolt::testnet::RecordedRequest& request) {
        const int now = ++inFlight;
        int seen = peak.load();
        // Raises the peak to this request's count unless a larger one is already stored. With a
        // count of 5 and a peak read as 3, another thread storing 7 makes the exchange fail,
        // reloads 7 and ends the loop.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Holding each request for a moment makes them overlap; with instant answers the peak
        // could stay low even without a limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inFlight;
        LoopbackHttpServer::Response response;
        response.body = "body of " + request.path;
        return response;
    };
    Downloader::DownloadUnits units;
    for (int i = 0; i < 45; ++i) {
        const std::string name = "f" + std::to_string(i);
        server.route("GET", "/" + name, slow);
        units[name] = unit("/" + name, name);
    }
    ASSERT_TRUE(runBatch(units, "@batch_update"));
    // Extra frames give a repeated success or a second batch end the chance to appear before the
    // exact count is checked.
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    // 45 files and one batch end.
    ASSERT_EQ(successes.size(), 46u);
    EXPECT_EQ(successes.back().id, "@batch_update") << "the batch success comes last";
    for (int i = 0; i < 45; ++i) {
        const std::string name = "f" + std::to_string(i);
        EXPECT_EQ(successesFor(name), 1) << name;
        EXPECT_EQ(readFile(folder.file(name)), "body of /" + name);
        EXPECT_FALSE(exists(folder.file(name + ".temp")));
    }
    // Only the upper bound is checked, since how many requests really overlap depends on timing.
    EXPECT_LE(peak.load(), 20);
    EXPECT_FALSE(downloader->isResumingSupported());
}

// The updater may start the next batch from the end of the last one; even two batches started
// back to back must not mix their files or their resume state.
TEST_F(DownloaderTest, OverlappingBatchesBothComplete) {
    Downloader::DownloadUnits first, second;
    for (int i = 0; i < 25; ++i) {
        const std::string name = "p" + std::to_string(i);
        // Sizes run from 3000 to 3024 and each file has its own seed, so content that lands in the
        // wrong file cannot compare equal. Odd numbers go to the first batch (12 files) and even
        // ones to the second (13).
        server.serveBytes("/" + name, pattern(3000 + i, i));
        (i % 2 ? first : second)[name] = unit("/" + name, name);
    }
    downloader->batchDownloadAsync(first, "@one");
    // Started before any frame has run, so no callback of the first batch has been delivered yet.
    downloader->batchDownloadAsync(second, "@two");
    ASSERT_TRUE(runUntil([&] { return batchEnded("@one") && batchEnded("@two"); }));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    for (int i = 0; i < 25; ++i) {
        const std::string name = "p" + std::to_string(i);
        EXPECT_EQ(successesFor(name), 1) << name;
        EXPECT_TRUE(sameBytes(readFile(folder.file(name)), pattern(3000 + i, i))) << name;
    }
}

TEST_F(DownloaderTest, EmptyBatchStillEnds) {
    ASSERT_TRUE(runBatch({}, "@nothing"));
    // The only success is the batch end itself.
    EXPECT_EQ(successes.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DownloaderTest, BatchReportsEachFailedUnitByItsIdAndGoesOn) {
    server.serveBytes("/ok", "fine");
    Downloader::DownloadUnits units;
    units["ok"] = unit("/ok", "ok");
    units["gone"] = unit("/gone", "gone");
    units["scheme"] =
        Downloader::DownloadUnit{"file:///etc/hostname", folder.file("scheme"), "scheme", false};
    // The url is good and only the path lacks a separator, so the error can come from nothing but
    // the path.
    units["nowhere"] = Downloader::DownloadUnit{server.url("/ok"), "nowhere", "nowhere", false};
    ASSERT_TRUE(runBatch(units));
    EXPECT_EQ(successesFor("ok"), 1);
    EXPECT_EQ(readFile(folder.file("ok")), "fine");
    ASSERT_NE(errorFor("gone"), nullptr);
    EXPECT_EQ(errorFor("gone")->code, Downloader::TRANSFER_ERROR);
    EXPECT_FALSE(exists(folder.file("gone.temp"))) << "an HTTP error leaves nothing to resume";
    ASSERT_NE(errorFor("scheme"), nullptr);
    EXPECT_EQ(errorFor("scheme")->code, Downloader::TRANSFER_ERROR);
    EXPECT_FALSE(exists(folder.file("scheme.temp")));
    ASSERT_NE(errorFor("nowhere"), nullptr);
    EXPECT_EQ(errorFor("nowhere")->code, Downloader::INVALID_STORAGE_PATH);
    // Exactly one error for each of the three bad units; a repeated report would raise the count.
    EXPECT_EQ(errors.size(), 3u);
    for (const char* id : {"gone", "scheme", "nowhere"}) EXPECT_EQ(successesFor(id), 0) << id;
}

TEST_F(DownloaderTest, DroppedTransferIsResumedFromWhereItStopped) {
    const std::string body = pattern(200 * 1024, 3);
    const size_t cut = 50000;
    // The first two GETs are cut: the range probe and the transfer itself.
    server.dropAfter("/big", body, cut, 2);
    Downloader::DownloadUnits units;
    units["big"] = unit("/big", "big", true);
    ASSERT_TRUE(runBatch(units));
    ASSERT_NE(errorFor("big"), nullptr);
    EXPECT_EQ(errorFor("big")->code, Downloader::INCOMPLETE_DOWNLOAD);
    EXPECT_EQ(errorFor("big")->message, "Unable to download file");
    EXPECT_EQ(successesFor("big"), 0);
    ASSERT_TRUE(exists(folder.file("big.temp")));
    // The kept size is not compared with the cut, because how much of it reached the file is up to
    // the transfer. It must only be more than nothing, less than the whole and a true prefix of
    // the body.
    const std::string partial = readFile(folder.file("big.temp"));
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), body.size());
    EXPECT_TRUE(sameBytes(partial, body.substr(0, partial.size())));

    errors.clear();
    // Forgets the requests of the first batch, so that the indices below count from the probe of
    // the second.
    server.clearRequests();
    ASSERT_TRUE(runBatch(units, "@again"));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_EQ(successesFor("big"), 1);
    EXPECT_TRUE(sameBytes(readFile(folder.file("big")), body));
    EXPECT_FALSE(exists(folder.file("big.temp")));
    EXPECT_FALSE(resumingAtBatchEnd);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Range"), "bytes=0-") << "the probe is a real range request";
    // The resumed request starts at the size of the partial file: with 50000 bytes kept, indices 0
    // to 49999 are on disk and the header reads "bytes=50000-".
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(partial.size()) + "-");
}

TEST_F(DownloaderTest, WithoutRangeSupportTheTempFileIsRewritten) {
    const std::string body = pattern(20000, 4);
    // The last argument turns range support off for this path.
    server.serveBytes("/whole", body, false);
    writeFile(folder.file("whole.temp"), "stale bytes from an earlier run");
    Downloader::DownloadUnits units;
    units["whole"] = unit("/whole", "whole", true);
    ASSERT_TRUE(runBatch(units));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_TRUE(sameBytes(readFile(folder.file("whole")), body));
    // The probe may ask for a range, but the transfer itself must carry no range header at all, or
    // it would be resuming on a server that cannot do so.
    for (const auto& request : server.requests()) {
        if (request.header("Range") != "bytes=0-") {
            EXPECT_FALSE(request.hasHeader("Range"));
        }
    }
}

// A server that honours the probe's range but sends the whole file for the resumed request: the
// partial file must start over, not grow by a whole copy.
TEST_F(DownloaderTest, WholeAnswerToAResumedRequestReplacesThePartialFile) {
    const std::string body = pattern(30000, 5);
    // The body is the handler's own copy: the server, a fixture member, may still be answering an
    // abandoned request after this test's locals are gone.
    server.route("GET", "/odd", [body](const bolt::testnet::RecordedRequest& request) {
        LoopbackHttpServer::Response response;
        response.contentType = "application/octet-stream";
        // Only the probe gets a partial status, with "bytes 0-29999/30000". The resumed request
        // asks for a later start and falls through to the whole body with the default status.
        if (request.header("Range") == "bytes=0-") {
            response.status = 206;
            response.headers.push_back({"Content-Range", "bytes 0-" + std::to_string(body.size() - 1) + "/" +
                                                             std::to_string(body.size())});
        }
        response.body = body;
        return response;
    });
    // With 1000 bytes planted, appending the whole answer would leave 31000 bytes instead of
    // 30000.
    writeFile(folder.file("odd.temp"), body.substr(0, 1000));
    Downloader::DownloadUnits units;
    units["odd"] = unit("/odd", "odd", true);
    ASSERT_TRUE(runBatch(units));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_EQ(successesFor("odd"), 1);
    EXPECT_TRUE(sameBytes(readFile(folder.file("odd")), body));
}

TEST_F(DownloaderTest, BatchFileWithoutDeclaredSizeCompletes) {
    const std::string body = pattern(150 * 1024, 6);
    server.chunked("/stream", body);
    // A body of no bytes must still produce a file and a success, even though no data ever arrives
    // to be written.
    server.serveBytes("/empty", "");
    Downloader::DownloadUnits units;
    units["stream"] = unit("/stream", "stream");
    units["empty"] = unit("/empty", "empty");
    ASSERT_TRUE(runBatch(units));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_EQ(successesFor("stream"), 1);
    EXPECT_EQ(successesFor("empty"), 1);
    EXPECT_TRUE(sameBytes(readFile(folder.file("stream")), body));
    // Checked by existence, because reading a missing file gives the same empty string as reading
    // an empty one.
    EXPECT_TRUE(exists(folder.file("empty")));
    EXPECT_FALSE(exists(folder.file("stream.temp")));
}

// Killed after the last byte but before the rename: the server answers 416 to "the rest" and the
// partial file is in fact the whole file.
TEST_F(DownloaderTest, CompleteTempFileIsAcceptedWhenNothingIsLeftToFetch) {
    const std::string body = pattern(4096, 7);
    server.serveBytes("/done", body);
    // The temp file already holds indices 0 to 4095, so a resume would start at 4096, just past
    // the end.
    writeFile(folder.file("done.temp"), body);
    Downloader::DownloadUnits units;
    units["done"] = unit("/done", "done", true);
    ASSERT_TRUE(runBatch(units));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_EQ(successesFor("done"), 1);
    EXPECT_TRUE(sameBytes(readFile(folder.file("done")), body));
}

TEST_F(DownloaderTest, DestroyedDownloaderGetsNoCallback) {
    server.serveBytes("/x", pattern(100000, 8));
    downloader->downloadAsync(server.url("/x"), folder.file("x"), "x");
    Downloader::DownloadUnits units;
    units["y"] = unit("/x", "y");
    downloader->batchDownloadAsync(units, "@b");
    // Taken before the reset, as it is the only way left to see when the workers let go. TearDown
    // then finds an empty pointer and does not wait again.
    std::weak_ptr<Downloader> weak = downloader;
    downloader.reset();
    // This wait must not pump: a frame run while a worker still holds the downloader could deliver
    // a callback and fail the test for the wrong reason.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!weak.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(weak.expired());
    // Now that the downloader is gone, whatever the workers left queued gets its chance to run and
    // must record nothing.
    for (int i = 0; i < 10; ++i) pump();
    EXPECT_TRUE(successes.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(readFile(folder.file("x")).size(), 100000u) << "the workers still finished their files";
}

TEST_F(DownloaderTest, HttpsNeedsATrustedCertificate) {
    const TestCertificate trusted = TestCertificate::create(folder.path(), "trusted");
    const TestCertificate stranger = TestCertificate::create(folder.path(), "stranger");
    LoopbackHttpServer secure(trusted);
    ASSERT_TRUE(secure.start());
    const std::string body = pattern(5000, 9);
    secure.serveBytes("/s", body);

    // Trusts a certificate other than the one the server presents, so both the single and the
    // batch download must be refused.
    bolt::network::TransferSecurity::setTrustedCaFile(stranger.certificatePemPath);
    downloader->downloadAsync(secure.url("/s"), folder.file("s1"), "single");
    Downloader::DownloadUnits units;
    units["batch"] = Downloader::DownloadUnit{secure.url("/s"), folder.file("s2"), "batch", false};
    ASSERT_TRUE(runBatch(units));
    // The end of the batch says nothing about the single download, which runs independently and
    // may fail later.
    ASSERT_TRUE(runUntil([&] { return errorFor("single") != nullptr; }));
    EXPECT_EQ(errorFor("single")->code, Downloader::TRANSFER_ERROR);
    ASSERT_NE(errorFor("batch"), nullptr);
    EXPECT_FALSE(exists(folder.file("s1")));
    EXPECT_FALSE(exists(folder.file("s2")));
    EXPECT_EQ(successesFor("single") + successesFor("batch"), 0);

    // The old entries would otherwise satisfy the lookup by id and fail the check for no errors
    // after the second round.
    errors.clear();
    bolt::network::TransferSecurity::setTrustedCaFile(trusted.certificatePemPath);
    downloader->downloadAsync(secure.url("/s"), folder.file("s1"), "single");
    ASSERT_TRUE(runBatch(units, "@again"));
    // Both transfers are awaited here because the secure server is a local of this test and is
    // destroyed before TearDown waits for the workers.
    ASSERT_TRUE(runUntil([&] { return successesFor("single") == 1; }));
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    EXPECT_TRUE(sameBytes(readFile(folder.file("s1")), body));
    EXPECT_TRUE(sameBytes(readFile(folder.file("s2")), body));
}

}  // namespace downloader_test
