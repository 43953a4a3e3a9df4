#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/extra_libs/src/extra/Crypto.h"
#include "bolt/extra_libs/src/extra/HTTPRequest.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/support/net/LoopbackHttpServer.h"

namespace bolt {
namespace {

using file_test_folders::TempFolders;

struct FinishedDelegate : extra::HTTPRequestDelegate {
    bool finished = false;
    bool failed = false;
    void onRequestFinished(extra::HTTPRequest*) override { finished = true; }
    void onRequestFailed(extra::HTTPRequest*) override { failed = true; }
};

// Runs frames until `done` holds; false after half a minute.
bool runFramesUntil(const std::function<bool()>& done) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler->runFrame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A FIFO in the writable folder, where a script reads or writes a file by name: the read and the
// write answer their failure at once and name the FIFO. Opened in blocking mode, the FIFO would
// stop the main thread for good (a read waits for a writer, a write for a reader).
TEST(SpecialFilesTest, AFifoIsNeitherReadNorWrittenButRefusedAtOnce) {
    TempFolders folders;
    testnet::LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    server.serveBytes("/answer", "a response to save");
    FinishedDelegate delegate;
    extra::HTTPRequest* request = extra::HTTPRequest::createWithUrl(&delegate, server.url("/answer"));
    request->retain();
    ASSERT_TRUE(request->start());
    ASSERT_TRUE(runFramesUntil([&] { return delegate.finished || delegate.failed; }));
    ASSERT_TRUE(delegate.finished);

    struct Case {
        const char* what;
        const char* name;
        std::function<bool(const std::string&)> refuses;
    };
    const std::vector<Case> cases = {
        {"MD5 of a file", "digest.bin",
         [](const std::string& path) {
             unsigned char digest[16];
             return !Crypto::md5FileBytes(path, digest);
         }},
        {"saved response", "response.bin",
         [&](const std::string& path) { return request->saveResponseData(path) == -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = TempFolders::makeFifo(folders.documents + c.name);
        LogCapture log;
        bool refused = false;
        EXPECT_TRUE(TempFolders::returnsPromptly(fifo, [&] { refused = c.refuses(fifo); }));
        EXPECT_TRUE(refused);
        EXPECT_TRUE(log.contains("warning: FileUtils: \"" + fifo + "\" is not a regular file\n"))
            << log.text();
    }

    // The worker lets go of the request after its result was reported; then only this test and the
    // autorelease pool hold it.
    EXPECT_TRUE(runFramesUntil([&] { return request->getReferenceCount() == 2; }));
    request->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    server.stop();
}

}  // namespace
}  // namespace bolt
