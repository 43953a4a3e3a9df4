/*
 * Checks that paths given from elsewhere stay inside one folder, and reads files up to a size
 * limit. Both folder checks compare paths resolved by realpath, so links and ".." cannot lead out
 * unnoticed, and an empty result means refused.
 */
#include "ServiceFiles.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bolt/foundation/FileUtils.h"

namespace mirbolt {

namespace service_files_detail {
std::string resolved(const std::string& path) {
    if (path.empty()) return "";
    char buffer[PATH_MAX];
    // realpath fails for a path that does not exist, which gives an empty text here.
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}
}  // namespace service_files_detail

std::string regularFileInside(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty() || path.find('\0') != std::string::npos) return "";
    std::string root = service_files_detail::resolved(folder);
    const std::string file = service_files_detail::resolved(path);
    if (root.empty() || file.empty()) return "";
    // Without the closing slash, "/data/app" would also match "/data/app2/x".
    if (root.back() != '/') root += '/';
    if (file.compare(0, root.size(), root) != 0) return "";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    return file;
}

std::string newFileInside(const std::string& folder, const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.find('\0') != std::string::npos ||
        !isPlainFileName(path.substr(slash + 1))) {
        return "";
    }
    // The new file may not exist yet, so its folder is resolved and the checked name is added
    // afterwards.
    std::string root = service_files_detail::resolved(folder);
    std::string dir = service_files_detail::resolved(path.substr(0, slash + 1));
    if (root.empty() || dir.empty()) return "";
    if (root.back() != '/') root += '/';
    if (dir.back() != '/') dir += '/';
    if (dir.compare(0, root.size(), root) != 0) return "";
    return dir + path.substr(slash + 1);
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.size() <= 200 && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name != "." && name != "..";
}

std::string writableFolder() {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    return files ? files->getWritablePath() : std::string();
}

bool readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast.
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) return false;
    in.seekg(0, std::ios::beg);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // False if the file gave fewer or more bytes than measured, for example because it changed
    // meanwhile; bytes is already overwritten then.
    return static_cast<std::streamoff>(bytes.size()) == size;
}

}  // namespace mirbolt
