/*
 * Saves encoded images as numbered files in a folder under Documents and remembers the paths it
 * wrote. saveImage checks for an injected failure, gets the folder, lets saveNew create and fill a
 * file, and adds the path to the list. The caller learns the outcome through the completion, as an
 * error text that is empty on success. One mutex guards the list and the injected failure; it is
 * not held during file work.
 */
#include "sim/PhotoAlbum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sim/Paths.h"

namespace sim {

namespace album_detail {
struct State {
    std::vector<std::string> saved;
    std::string failure;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}

// write may store fewer bytes than asked, so the loop goes on from what is done. An interrupted
// call is repeated, while a result of 0 counts as failure and so cannot loop forever.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates the next free "IMG_NNNN.ext" exclusively, so an existing file is never overwritten.
std::string saveNew(const std::string& folder, const std::vector<uint8_t>& bytes,
                    const std::string& extension, std::string& error) {
    // %04d is a minimum width: 1 gives IMG_0001 and 12345 gives IMG_12345. The search starts at 1
    // each time, so the number of a deleted file can be used again.
    for (int number = 1; number < 100000; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.%s", number, extension.c_str());
        const std::string path = folder + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = std::string("cannot create ") + name + ": " + std::strerror(errno);
            return "";
        }
        const bool written = writeAll(fd, bytes);
        // close can report a late write error, so its result counts too. After either failure the
        // file is removed, so that no partial image stays in the album.
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(path.c_str());
            error = std::string("cannot write ") + name;
            return "";
        }
        return path;
    }
    error = "the album is full";
    return "";
}
}  // namespace album_detail

using album_detail::mutex;
using album_detail::state;

std::string PhotoAlbum::folder() {
    const std::string documents = Paths::documents();
    if (documents.empty()) return "";
    const std::string dir = documents + kFolderName + "/";
    return Paths::makeDirectories(dir) ? dir : "";
}

void PhotoAlbum::saveImage(const std::vector<uint8_t>& encodedImage, const std::string& extension,
                           const Completion& completion) {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = state().failure;
    }
    if (error.empty()) {
        const std::string dir = folder();
        if (dir.empty()) {
            error = "the photo album is not available";
        } else {
            const std::string path =
                album_detail::saveNew(dir, encodedImage, extension == "jpg" ? "jpg" : "png", error);
            if (!path.empty()) {
                std::lock_guard<std::mutex> lock(mutex);
                state().saved.push_back(path);
            }
        }
    }
    // Runs without the mutex, so it may call savedFiles or setFailure without a deadlock.
    if (completion) completion(error);
}

std::vector<std::string> PhotoAlbum::savedFiles() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().saved;
}

void PhotoAlbum::setFailure(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex);
    state().failure = error;
}

void PhotoAlbum::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Clears the list and the injected failure; the files stay on disk.
    state() = album_detail::State();
}

}  // namespace sim
