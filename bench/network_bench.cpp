// The download benchmark: the downloader's batch API fetches, from an HTTP server on 127.0.0.1 in
// this process, (a) many small files (1-4 KB each, served from memory) and (b) one big file
// (streamed from disk by the server, so the server adds little to the memory figure), into a
// temporary folder, while the main thread runs frames for the callbacks. Every file is checked
// afterwards (size of each, checksum of each small one and of the big one) so a figure cannot come
// from a short or broken transfer. Prints one line of figures per case:
//
//   network_download case=small files=N bytes=B seconds=S files_per_s=F mb_per_s=M peak_rss_kb=K
//   network_download case=big files=1 bytes=B seconds=S files_per_s=F mb_per_s=M peak_rss_kb=K
//
// Then (c) quick HTTP requests (bolt::extra::HTTPRequest): --requests N (1,000 by default) started
// at once against the same server, each answer checked, reported on the main thread:
//
//   network_quick_http requests=N seconds=S requests_per_s=R peak_workers=W worker_bound=B peak_threads=T
//
// peak_workers is the most transfer threads that ran at once (never above worker_bound,
// HTTPRequest::kMaxWorkerThreads, whatever N is); peak_threads the process's own thread count,
// sampled every frame (the server's threads included).
//
// peak_rss_kb is the process's peak resident size during the case (VmHWM, reset before each case
// where the kernel allows it; otherwise the peak since start). Exits 1 when a check fails.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchCommandLine.h"
#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/extra_libs/src/extra/HTTPRequest.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/network/download/Downloader.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"

namespace bolt {
namespace network_bench {

using bench::parseNumber;
using bench::peakResidentKilobytes;
using bench::readFlags;

using extension::Downloader;
using testnet::LoopbackHttpServer;
using testnet::TempFolder;

struct Options {
    int files = 1000;
    int bigMegabytes = 100;
    int timeoutSeconds = 600;
    int requests = 1000;
};

void usage() {
    std::fprintf(stderr, "usage: network_bench [--files N] [--big-mb M] [--requests N] [--timeout S]\n");
}

bool parseOptions(int argc, char** argv, Options* options) {
    return readFlags(argc, argv, [options](const std::string& flag, const std::string& value) {
        int* target = flag == "--files"     ? &options->files
                      : flag == "--big-mb"  ? &options->bigMegabytes
                      : flag == "--timeout" ? &options->timeoutSeconds
                      : flag == "--requests" ? &options->requests
                                            : nullptr;
        return target && parseNumber(value, 1, 100000, target);
    });
}

// FNV-1a, 64 bits: enough to tell a wrong byte, cheap enough for 100 MB.
struct Checksum {
    std::uint64_t value = 1469598103934665603ull;
    void add(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            value ^= static_cast<unsigned char>(data[i]);
            value *= 1099511628211ull;
        }
    }
};

// Deterministic bytes that differ from file to file and from block to block (xorshift).
void fillBlock(std::uint64_t seed, char* out, std::size_t size) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = static_cast<char>(state);
    }
}

struct FileCheck {
    std::size_t size = 0;
    std::uint64_t checksum = 0;
};

// Size and checksum of a file on disk; size is SIZE_MAX when it cannot be read.
FileCheck checkFile(const std::string& path) {
    FileCheck check;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        check.size = SIZE_MAX;
        return check;
    }
    Checksum sum;
    std::vector<char> buffer(1 << 20);
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(file.gcount());
        sum.add(buffer.data(), got);
        check.size += got;
    }
    check.checksum = sum.value;
    return check;
}

// Resets the peak resident size (Linux 4.0 and later); false where the kernel does not allow it.
bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

struct BatchResult {
    bool finished = false;
    int succeeded = 0;
    int failed = 0;
    std::string firstError;
    double seconds = 0;
};

// Runs one batch through the downloader, running frames until its closing success arrives.
BatchResult runBatch(const Downloader::DownloadUnits& units, const std::string& batchId, int timeoutSeconds) {
    BatchResult result;
    auto downloader = std::make_shared<Downloader>();
    downloader->successCallback = [&](const std::string& srcUrl, const std::string&,
                                      const std::string& customId) {
        if (srcUrl.empty() && customId == batchId)
            result.finished = true;
        else
            ++result.succeeded;
    };
    downloader->errorCallback = [&](const Downloader::Error& error) {
        ++result.failed;
        if (result.firstError.empty()) result.firstError = error.customId + ": " + error.message;
    };
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    downloader->batchDownloadAsync(units, batchId);
    while (!result.finished && std::chrono::steady_clock::now() < deadline) {
        scheduler->runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void printLine(const char* name, int files, std::size_t bytes, double seconds, long peakKb) {
    std::printf(
        "network_download case=%s files=%d bytes=%zu seconds=%.3f files_per_s=%.1f mb_per_s=%.1f "
        "peak_rss_kb=%ld\n",
        name, files, bytes, seconds, files / seconds, bytes / (1024.0 * 1024.0) / seconds, peakKb);
    std::fflush(stdout);
}

bool smallFiles(LoopbackHttpServer& server, const std::string& storage, const Options& options) {
    std::vector<FileCheck> expected(static_cast<std::size_t>(options.files));
    Downloader::DownloadUnits units;
    std::size_t totalBytes = 0;
    for (int i = 0; i < options.files; ++i) {
        const std::size_t size = 1024 + (static_cast<std::size_t>(i) * 2654435761u) % 3073;  // 1-4 KB
        std::string bytes(size, '\0');
        fillBlock(static_cast<std::uint64_t>(i) + 1, &bytes[0], size);
        Checksum sum;
        sum.add(bytes.data(), size);
        expected[static_cast<std::size_t>(i)] = {size, sum.value};
        totalBytes += size;
        const std::string name = "f" + std::to_string(i) + ".bin";
        server.serveBytes("/small/" + name, std::move(bytes));
        Downloader::DownloadUnit unit;
        unit.srcUrl = server.url("/small/" + name);
        unit.storagePath = storage + name;
        unit.customId = name;
        units.emplace(unit.customId, unit);
    }

    const bool resetWorked = resetPeakMemory();
    BatchResult result = runBatch(units, "small-batch", options.timeoutSeconds);
    const long peakKb = peakResidentKilobytes();
    if (!result.finished || result.failed || result.succeeded != options.files) {
        std::fprintf(stderr, "small files: finished=%d succeeded=%d failed=%d %s\n", result.finished,
                     result.succeeded, result.failed, result.firstError.c_str());
        return false;
    }
    for (int i = 0; i < options.files; ++i) {
        const FileCheck got = checkFile(storage + "f" + std::to_string(i) + ".bin");
        const FileCheck& want = expected[static_cast<std::size_t>(i)];
        if (got.size != want.size || got.checksum != want.checksum) {
            std::fprintf(stderr, "small files: f%d.bin has %zu bytes (want %zu) or a wrong checksum\n", i,
                         got.size, want.size);
            return false;
        }
    }
    printLine("small", options.files, totalBytes, result.seconds, peakKb);
    if (!resetWorked) std::fprintf(stderr, "note: peak_rss_kb is the peak since start\n");
    return true;
}

bool bigFile(LoopbackHttpServer& server, const std::string& source, const std::string& storage,
             const Options& options) {
    // Written block by block: the benchmark itself never holds the whole file.
    const std::size_t block = 1 << 20;
    const std::size_t size = static_cast<std::size_t>(options.bigMegabytes) * block;
    Checksum sum;
    {
        std::ofstream out(source + "/big.bin", std::ios::binary);
        std::vector<char> buffer(block);
        for (std::size_t offset = 0; offset < size; offset += block) {
            fillBlock(offset / block + 7919, buffer.data(), block);
            sum.add(buffer.data(), block);
            out.write(buffer.data(), static_cast<std::streamsize>(block));
        }
        if (!out) {
            std::fprintf(stderr, "big file: cannot write the source file\n");
            return false;
        }
    }
    server.serveFolder("/big/", source);

    Downloader::DownloadUnits units;
    Downloader::DownloadUnit unit;
    unit.srcUrl = server.url("/big/big.bin");
    unit.storagePath = storage + "big.bin";
    unit.customId = "big";
    units.emplace(unit.customId, unit);

    resetPeakMemory();
    BatchResult result = runBatch(units, "big-batch", options.timeoutSeconds);
    const long peakKb = peakResidentKilobytes();
    if (!result.finished || result.failed || result.succeeded != 1) {
        std::fprintf(stderr, "big file: finished=%d succeeded=%d failed=%d %s\n", result.finished,
                     result.succeeded, result.failed, result.firstError.c_str());
        return false;
    }
    const FileCheck got = checkFile(unit.storagePath);
    if (got.size != size || got.checksum != sum.value) {
        std::fprintf(stderr, "big file: %zu bytes (want %zu) or a wrong checksum\n", got.size, size);
        return false;
    }
    printLine("big", 1, size, result.seconds, peakKb);
    return true;
}

// The process's thread count now (Threads: of /proc/self/status), 0 when unreadable.
int processThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 8, "Threads:") == 0) return std::atoi(line.c_str() + 8);
    }
    return 0;
}

// Counts the final answers and checks each body against the one its path was given.
struct QuickHttpTally : extra::HTTPRequestDelegate {
    int finished = 0;
    int failed = 0;
    int wrong = 0;
    std::string firstError;
    void onRequestFinished(extra::HTTPRequest* request) override {
        ++finished;
        const std::string& url = request->getRequestUrl();
        const std::string want = "answer " + url.substr(url.rfind('=') + 1);
        if (request->getResponseStatusCode() != 200 || request->getResponseData() != want) ++wrong;
    }
    void onRequestFailed(extra::HTTPRequest* request) override {
        ++failed;
        if (firstError.empty()) firstError = request->getErrorMessage();
    }
};

bool quickHttp(LoopbackHttpServer& server, const Options& options) {
    // One route answers every request with the number its query carries.
    server.route("GET", "/q", [](const testnet::RecordedRequest& request) {
        LoopbackHttpServer::Response response;
        response.body = "answer " + request.target.substr(request.target.find('=') + 1);
        return response;
    });
    QuickHttpTally tally;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const int threadsBefore = processThreads();
    int peakThreads = threadsBefore;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(options.timeoutSeconds);
    for (int i = 0; i < options.requests; ++i) {
        extra::HTTPRequest::createWithUrl(&tally, server.url("/q?n=" + std::to_string(i)))->start();
    }
    // The requests hold themselves until their worker ends; the creation references go here.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    while (tally.finished + tally.failed < options.requests && std::chrono::steady_clock::now() < deadline) {
        scheduler->runFrame(1.0f / 60.0f);
        peakThreads = std::max(peakThreads, processThreads());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A few more frames let the release watchers see the last workers end.
    for (int i = 0; i < 10; ++i) {
        scheduler->runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (tally.finished != options.requests || tally.wrong != 0) {
        std::fprintf(stderr, "quick http: finished=%d failed=%d wrong=%d %s\n", tally.finished, tally.failed,
                     tally.wrong, tally.firstError.c_str());
        return false;
    }
    const int peakWorkers = extra::HTTPRequest::peakWorkerThreads();
    std::printf("network_quick_http requests=%d seconds=%.3f requests_per_s=%.1f peak_workers=%d worker_bound=%d "
                "peak_threads=%d\n",
                options.requests, seconds, options.requests / seconds, peakWorkers,
                extra::HTTPRequest::kMaxWorkerThreads, peakThreads);
    std::fflush(stdout);
    if (peakWorkers > extra::HTTPRequest::kMaxWorkerThreads) {
        std::fprintf(stderr, "quick http: %d workers ran at once, above the bound\n", peakWorkers);
        return false;
    }
    return true;
}

int run(const Options& options) {
    TempFolder source("bolt-bench-source");
    TempFolder storage("bolt-bench-storage");
    LoopbackHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the loopback server\n");
        return 1;
    }
    const bool small = smallFiles(server, storage.path() + "/", options);
    const bool big = bigFile(server, source.path(), storage.path() + "/", options);
    const bool quick = quickHttp(server, options);
    server.stop();
    return small && big && quick ? 0 : 1;
}

}  // namespace network_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::network_bench::Options options;
    if (!bolt::network_bench::parseOptions(argc, argv, &options)) {
        bolt::network_bench::usage();
        return 2;
    }
    return bolt::network_bench::run(options);
}
