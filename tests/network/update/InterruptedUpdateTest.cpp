/*
 * Checks that a download cut short by SIGKILL is picked up again by a second updater from the
 * bytes already on disk. The test publishes two manifests and two assets on a local server, spawns
 * a child process that starts the update, and kills it once enough of the throttled asset is in
 * its temporary file. It then turns throttling off and runs an updater in its own process over the
 * same storage folder. The server answers each connection on a separate thread and records the
 * Range header of the request, which lets the test prove that the second transfer did not begin at
 * byte zero.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "tests/network/update/UpdateTestSupport.h"

extern char** environ;

namespace update_test {

// A plain HTTP/1.1 server on 127.0.0.1 that can send one file slowly, so that a download of it is
// still running when the test kills the process that downloads it. It honours "Range: bytes=N-"
// (206) and closes every connection after one answer.
class SlowServer {
public:
    ~SlowServer() { stop(); }

    // On failure this returns with the socket possibly still open; stop(), which the destructor
    // also calls, closes it.
    bool start() {
        _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_listenFd < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, and getsockname() below reads back which one it
        // chose.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(_listenFd, 16) != 0 ||
            ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        _port = ntohs(address.sin_port);
        _acceptThread = std::thread([this] { acceptLoop(); });
        return true;
    }

    // May be called more than once: after the first call there is nothing left to join and the
    // descriptor is -1. That is why the test can call it explicitly and the destructor can repeat
    // it.
    void stop() {
        _stopping = true;
        // The accept thread is joined first, so no new worker can be added once the list is taken
        // below.
        if (_acceptThread.joinable()) _acceptThread.join();
        std::vector<std::thread> workers;
        {
            // The workers are moved out under the lock but joined without it, because answer()
            // takes the same mutex and would otherwise deadlock with the join.
            std::lock_guard<std::mutex> lock(_mutex);
            workers.swap(_workers);
        }
        for (auto& worker : workers) worker.join();
        if (_listenFd >= 0) ::close(_listenFd);
        _listenFd = -1;
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    void serve(const std::string& path, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(_mutex);
        _files[path] = bytes;
    }
    void setSlowPath(const std::string& path) {
        std::lock_guard<std::mutex> lock(_mutex);
        _slowPath = path;
    }
    // Written by the test thread while workers read it, hence atomic. A worker samples it once per
    // answer, so a change affects only answers whose body has not begun.
    std::atomic<bool> slow{true};

    // The Range headers of the requests for `path` ("" for a request without one).
    std::vector<std::string> ranges(const std::string& path) {
        // Looking up a path that was never requested yields an empty list. The result is a copy,
        // usable without the lock.
        std::lock_guard<std::mutex> lock(_mutex);
        return _ranges[path];
    }

private:
    void acceptLoop() {
        while (!_stopping) {
            pollfd pfd{_listenFd, POLLIN, 0};
            // The 20 ms timeout bounds how long the loop takes to notice _stopping when nobody
            // connects.
            if (::poll(&pfd, 1, 20) <= 0) continue;
            const int fd = ::accept(_listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(_mutex);
            _workers.emplace_back([this, fd] {
                answer(fd);
                ::close(fd);
            });
        }
    }

    bool sendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            // MSG_NOSIGNAL matters because the client gets killed mid-transfer: writing to its
            // closed connection must return an error here, not raise SIGPIPE and end the test
            // process.
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    void answer(int fd) {
        std::string request;
        char buffer[4096];
        // Headers may arrive in several pieces, so reading goes on until the blank line. A silent
        // client is dropped after two seconds.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 2000) <= 0) return;
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        const size_t firstSpace = request.find(' ');
        const size_t secondSpace = request.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos) return;
        const std::string method = request.substr(0, firstSpace);
        const std::string path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::string range;
        for (const char* name : {"\r\nRange: ", "\r\nrange: "}) {
            const size_t at = request.find(name);
            // Both spellings of the header are 9 characters long including the leading line break,
            // so at + 9 is where the value starts.
            if (at != std::string::npos)
                range = request.substr(at + 9, request.find("\r\n", at + 9) - at - 9);
        }
        std::string bytes;
        bool known = false, slowPath = false;
        {
            // The contents are copied under the lock, so a slow transfer does not block other
            // requests or the test thread.
            std::lock_guard<std::mutex> lock(_mutex);
            _ranges[path].push_back(range);
            auto file = _files.find(path);
            if (file != _files.end()) {
                known = true;
                bytes = file->second;
            }
            slowPath = path == _slowPath;
        }
        if (!known) {
            const std::string notFound =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll(fd, notFound.data(), notFound.size());
            return;
        }
        size_t from = 0;
        // std::stoul stops at the dash, so "bytes=524288-" gives 524288.
        if (range.compare(0, 6, "bytes=") == 0) from = std::stoul(range.substr(6));
        std::string head;
        if (!range.empty()) {
            // Rejecting this case also keeps the unsigned subtractions below from wrapping. For a
            // 3145728-byte file and from = 524288, the answer is "bytes 524288-3145727/3145728"
            // with a length of 2621440.
            if (from >= bytes.size()) {
                head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                       std::to_string(bytes.size()) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                sendAll(fd, head.data(), head.size());
                return;
            }
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                   std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size()) + "\r\n";
        } else {
            head = "HTTP/1.1 200 OK\r\n";
        }
        head += "Accept-Ranges: bytes\r\nContent-Length: " + std::to_string(bytes.size() - from) +
                "\r\nConnection: close\r\n\r\n";
        if (!sendAll(fd, head.data(), head.size()) || method == "HEAD") return;
        const bool slowly = slow && slowPath;
        for (size_t at = from; at < bytes.size() && !_stopping;) {
            const size_t chunk = std::min<size_t>(16384, bytes.size() - at);
            if (!sendAll(fd, bytes.data() + at, chunk)) return;
            at += chunk;
            // 3 MiB is 192 chunks of 16 KiB, so the throttled file takes at least about 1.9 s,
            // while the 512 KiB the test waits for is reached after 32 chunks. That gap is the
            // window for the kill.
            if (slowly) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _acceptThread;
    // Guards _workers, _files, _ranges and _slowPath.
    std::mutex _mutex;
    std::vector<std::thread> _workers;
    std::map<std::string, std::string> _files;
    std::map<std::string, std::vector<std::string>> _ranges;
    std::string _slowPath;
};

using InterruptedUpdateTest = UpdaterFixture;

// A child process runs the update and is killed in the middle of the big download; a new updater in
// this process on the same storage folder then finishes it, resuming the partial file.
TEST_F(InterruptedUpdateTest, UpdateKilledMidDownloadResumesWithNothingLost) {
    SlowServer slowServer;
    site.base = "";  // set once the server has its port
    const std::vector<Asset> assets{{"small", "small.txt", "small file"},
                                    {"big", "data/big.bin", noise(3 * 1024 * 1024, 9)}};
    ASSERT_TRUE(slowServer.start());
    // The base must be set before the manifests below are built from site.
    site.base = slowServer.baseUrl();
    slowServer.serve("/version.manifest", versionJson(site, "2"));
    slowServer.serve("/project.manifest", manifestJson(site, "2", assets));
    for (const auto& asset : assets) slowServer.serve("/pkg/" + asset.path, asset.content);
    slowServer.setSlowPath("/pkg/data/big.bin");
    ship("1", {});

    pid_t child = -1;
    std::string shipped = shippedPath();
    std::vector<char*> argv{const_cast<char*>(BOLT_UPDATE_CHILD_PATH), shipped.data(), storage.data(),
                            nullptr};
    ASSERT_EQ(posix_spawn(&child, BOLT_UPDATE_CHILD_PATH, nullptr, nullptr, argv.data(), environ), 0);

    // Killed once a good part of the big file has arrived (downloads are staged until applied).
    const std::string partial = storage + "project.manifest.download/data/big.bin.temp";
    const bool midway = pumpUntil(
        [&] {
            struct stat st {};
            return ::stat(partial.c_str(), &st) == 0 && st.st_size >= 512 * 1024;
        },
        30.0);
    ::kill(child, SIGKILL);
    // The child is reaped before any assertion can leave the test, so a failure leaves no process
    // behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(midway) << "the child never got half-way";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    ASSERT_FALSE(exists(storage + "project.manifest"));

    // The second run needs no window for a kill, so it gets the file at full speed.
    slowServer.slow = false;
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd(30.0));
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    bool resumed = false;
    for (const auto& e : events)
        resumed |= e.message.rfind("Resuming from previous unfinished update, ", 0) == 0;
    EXPECT_TRUE(resumed);

    for (const auto& asset : assets)
        EXPECT_TRUE(readFile(storage + asset.path) == asset.content) << asset.path;
    EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "2");
    // The second transfer of the big file went on from where the first stopped.
    size_t resumedFrom = 0;
    // Requests without a Range header were recorded as "" and are skipped. The largest offset must
    // reach the 512 KiB seen on disk before the kill.
    for (const auto& range : slowServer.ranges("/pkg/data/big.bin"))
        if (range.compare(0, 6, "bytes=") == 0)
            resumedFrom = std::max<size_t>(resumedFrom, std::stoul(range.substr(6)));
    EXPECT_GE(resumedFrom, 512u * 1024u);
    destroyManager();
    slowServer.stop();
}

}  // namespace update_test
