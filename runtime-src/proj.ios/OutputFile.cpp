#include "OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace mirbolt
