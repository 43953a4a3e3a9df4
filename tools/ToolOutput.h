#pragma once

// The command-line tools' one way of making what they write. The folder an output goes into is made
// when it is missing (with its parents, as mkdir -p does): a README example's output folder need not
// exist yet. What cannot be made or written is one line on standard error that names the tool, the
// place and the system's reason, and the tool stops there.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace tool_output {

// One line naming why `path` cannot be written, the system's reason being `error`; false.
inline bool cannotWrite(const char* tool, const std::string& path, int error) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.c_str(), std::strerror(error));
    return false;
}

// The folder `path` is in ("." for a bare name).
inline std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Ready to write `path`: its folder made when missing, and one the tool may write in; else the one
// line and false.
inline bool prepare(const char* tool, const std::string& path) {
    const std::string folder = folderOf(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", tool, folder.c_str(),
                     error.message().c_str());
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return cannotWrite(tool, path, errno);
    return true;
}

// `path` holding exactly these bytes; else the one line and false.
inline bool writeFile(const char* tool, const std::string& path, const void* bytes, size_t size) {
    if (!prepare(tool, path)) return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return cannotWrite(tool, path, errno);
    const bool written = std::fwrite(bytes, 1, size, out) == size;
    const int writeError = errno;
    if (std::fclose(out) != 0 || !written) return cannotWrite(tool, path, written ? errno : writeError);
    return true;
}

inline bool writeFile(const char* tool, const std::string& path, const std::string& bytes) {
    return writeFile(tool, path, bytes.data(), bytes.size());
}

}  // namespace tool_output
