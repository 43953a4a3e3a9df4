#include "OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/Paths.h"

namespace mirbolt {

bool checkOutputFile(const std::string& path, const std::string& what, std::string& error) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = what + "'s folder " + folder + " does not exist";
        return false;
    }
    // Writing there may mean making a scratch file and renaming it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = what + "'s folder " + folder + " is not writable";
        return false;
    }
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error =
                what + " " + path +
                " exists and is not a regular file (a link, a folder, a FIFO or a device); it is left alone";
            return false;
        }
        // Renaming over a file would replace one the user may not write.
        if (::access(path.c_str(), W_OK) != 0) {
            error = what + " " + path + " exists and is not writable";
            return false;
        }
    } else if (errno != ENOENT) {
        error = "cannot check " + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool checkDocumentsFolder(const std::string& folder, const std::string& what, std::string& error) {
    // Without its final slash: a regular file named with one is "not a directory" to stat.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string named = what + " " + path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            error = named + " cannot be reached: " + std::strerror(errno);
            return false;
        }
        if (!sim::Paths::makeDirectories(path)) {
            const int why = errno;
            // Another folder of the same name may have come in between: then it is looked at below.
            if (::stat(path.c_str(), &info) != 0) {
                error = named + " does not exist and cannot be made: " + std::strerror(why);
                return false;
            }
        } else if (::stat(path.c_str(), &info) != 0) {
            error = named + " cannot be reached: " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        error = named + " is not a folder";
        return false;
    }
    // The settings are written to a scratch file there and renamed.
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        error = named + " is not writable: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace mirbolt
