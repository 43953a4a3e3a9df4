// What the foundation promises to worker threads (the texture loader, the task pool, network and
// audio threads): these tests run the promised operations on several threads at once, so that the
// ThreadSanitizer build (make tsan) sees any shared state they touch without a lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace worker_thread_test {

class Plain : public Ref {
public:
    Plain() = default;
};

// Starts the workers together, so that their loops overlap instead of running one after another.
class StartLine {
public:
    void arrive() {
        ++_arrived;
        while (!_go.load()) std::this_thread::yield();
    }
    void release(int workers) {
        while (_arrived.load() < workers) std::this_thread::yield();
        _go = true;
    }

private:
    std::atomic<int> _arrived{0};
    std::atomic<bool> _go{false};
};

TEST(WorkerThreads, ObjectsMadeOnSeveralThreadsGetDistinctIds) {
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    std::vector<std::vector<unsigned>> ids(kThreads);
    StartLine start;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            ids[t].reserve(kEach);
            start.arrive();
            for (int i = 0; i < kEach; ++i) {
                auto* object = new Plain();
                ids[t].push_back(object->_ID);
                object->release();
            }
        });
    }
    start.release(kThreads);
    for (auto& w : workers) w.join();

    std::set<unsigned> distinct;
    for (const auto& list : ids) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), std::size_t(kThreads) * kEach) << "two objects were given one id";
    // Each thread still sees the counter move forward.
    for (const auto& list : ids) EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // The main thread's next object continues after every id handed out.
    auto* last = new Plain();
    EXPECT_GT(last->_ID, *distinct.rbegin());
    last->release();
}

TEST(WorkerThreads, LinesLoggedFromSeveralThreadsArriveWholeAndOnce) {
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    LogCapture log;
    std::atomic<int> sinkLines{0};
    setLogSink([&sinkLines](const std::string& line) {
        if (line.rfind("worker ", 0) == 0) ++sinkLines;
    });
    StartLine start;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            start.arrive();
            for (int i = 0; i < kEach; ++i) printLog("worker %d line %d %s", t, i, "0123456789abcdef");
        });
    }
    start.release(kThreads);
    for (auto& w : workers) w.join();
    setLogSink(nullptr);

    std::vector<int> next(kThreads, 0);
    int lines = 0;
    std::istringstream in(log.text());
    for (std::string line; std::getline(in, line);) {
        int t = -1, i = -1;
        char tail[32] = {};
        if (std::sscanf(line.c_str(), "worker %d line %d %31s", &t, &i, tail) != 3) continue;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_STREQ(tail, "0123456789abcdef") << line;
        EXPECT_EQ(i, next[t]) << "thread " << t << " lost or repeated a line";
        next[t] = i + 1;
        ++lines;
    }
    EXPECT_EQ(lines, kThreads * kEach);
    EXPECT_EQ(sinkLines.load(), kThreads * kEach);
}

// The texture loader reads files by absolute path while the main thread resolves short names,
// which fills the full-path cache, and replaces the search paths, which empties it.
TEST(WorkerThreads, AbsoluteReadsRunBesideMainThreadNameResolution) {
    file_test_folders::TempFolders folders;
    const std::string absolute =
        file_test_folders::TempFolders::write(folders.bundle + "a/abs.txt", "absolute");
    for (int i = 0; i < 8; ++i)
        file_test_folders::TempFolders::write(folders.bundle + "b/name" + std::to_string(i) + ".txt", "x");
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, badReads{0};
    std::thread loader([&] {
        while (!stop.load() || reads.load() < 200) {
            const Data data = files->getDataFromFile(absolute);
            const std::string text = files->getStringFromFile(absolute);
            const bool ok = data.getSize() == 8 && text == "absolute" && files->isFileExist(absolute) &&
                            files->getFileSize(absolute) == 8 &&
                            files->fullPathForFilename(absolute) == absolute;
            if (!ok) ++badReads;
            ++reads;
        }
    });

    int resolved = 0;
    for (int round = 0; round < 200; ++round) {
        files->setSearchPaths({folders.bundle + (round % 2 ? "a/" : "b/"), folders.bundle + "b/"});
        for (int i = 0; i < 8; ++i)
            if (!files->fullPathForFilename("name" + std::to_string(i) + ".txt").empty()) ++resolved;
    }
    stop = true;
    loader.join();
    EXPECT_EQ(resolved, 200 * 8);
    EXPECT_EQ(badReads.load(), 0);
}

}  // namespace worker_thread_test
}  // namespace bolt
