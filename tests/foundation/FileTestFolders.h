#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "bolt/foundation/FileUtils.h"
#include "sim/Paths.h"

namespace bolt {
namespace file_test_folders {

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// A fresh bundle and Documents folder (and its sibling Caches) under one temporary root, made the
// platform's folders for the life of the object. FileUtils is rebuilt around them.
class TempFolders {
public:
    TempFolders() {
        std::string pattern = "/tmp/bolt-files-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();  // never fall back to a shared folder that the destructor would wipe
        root = std::string(made) + "/";
        bundle = root + "bundle/";
        documents = root + "Documents/";
        sim::Paths::makeDirectories(bundle);
        sim::Paths::makeDirectories(documents);
        sim::Paths::setBundle(bundle);
        sim::Paths::setDocuments(documents);
        FileUtils::destroyInstance();
    }
    ~TempFolders() {
        FileUtils::destroyInstance();
        sim::Paths::reset();
        ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    // Writes a file (making its folders) and returns its full path.
    static std::string write(const std::string& path, const std::string& contents) {
        const auto slash = path.rfind('/');
        if (slash != std::string::npos) sim::Paths::makeDirectories(path.substr(0, slash + 1));
        std::ofstream out(path, std::ios::binary);
        out << contents;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    // A FIFO (making its folders) with no writer: opening it for reading in blocking mode waits for
    // good. Returns its full path.
    static std::string makeFifo(const std::string& path) {
        const auto slash = path.rfind('/');
        if (slash != std::string::npos) sim::Paths::makeDirectories(path.substr(0, slash + 1));
        if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
        return path;
    }
    // Ends a blocked open or read of the FIFO: a writer comes and goes, so the reader sees an
    // empty stream. Nothing happens when nobody is reading.
    static void releaseFifo(const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // Runs `call` (a read or a write of the FIFO) on a thread of its own: true when it returned
    // within two seconds. One that is still waiting on the FIFO then is released, so that a failing
    // test ends rather than hangs: a reader stays on the FIFO and takes whatever is written (a
    // writer waits for one, and would be killed by SIGPIPE if it left), and a writer comes and goes
    // for a reader that waits.
    template <class Call>
    static bool returnsPromptly(const std::string& fifo, Call call) {
        std::future<void> done = std::async(std::launch::async, [&call] { call(); });
        if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
        const int drain = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        char sink[4096];
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            releaseFifo(fifo);
            while (drain >= 0 && ::read(drain, sink, sizeof sink) > 0) {
            }
        }
        if (drain >= 0) ::close(drain);
        return false;
    }

    std::string root;
    std::string bundle;
    std::string documents;
};

}  // namespace file_test_folders
}  // namespace bolt
