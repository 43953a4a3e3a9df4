/*
 * Resolves resource names against the application bundle and reads and writes property lists.
 * Relative directories are joined to the bundle root and absolute ones are used as they stand; a
 * lookup gives out a path only after stat has found it. The readers that take a file name share
 * one loading step, which finds the file, checks its size and returns the bytes for plist to
 * parse. Among the readers, only readValueMapFromFile tells a failed read from an empty
 * dictionary.
 */
#include "bolt/foundation/FileUtilsApple.h"

#include <sys/stat.h>

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/Plist.h"
#include "sim/Paths.h"

namespace bolt {

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        // A failed init deletes the object and resets the pointer, so the caller gets null and the
        // next call tries again from the start.
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() = default;

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const {
    // A path held in _writablePath wins; otherwise the Documents folder is asked for on each call
    // and not stored.
    if (!_writablePath.empty()) return _writablePath;
    return sim::Paths::documents();
}

std::string FileUtilsApple::bundleResourcePath(const std::string& directory,
                                               const std::string& filename) const {
    if (filename.empty()) return std::string();
    std::string path = sim::Paths::bundle() + directory;
    // "ui" and "a.png" give "ui/a.png" under the bundle. An empty directory adds no slash, so the
    // bundle root has to end with one itself.
    if (!directory.empty() && directory.back() != '/') path.push_back('/');
    path += filename;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

bool FileUtilsApple::fileExistsAtFullPath(const std::string& path) const {
    if (path.empty()) return false;
    if (path[0] == '/') {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    // Splits at the last slash and keeps it with the directory: "ui/icons/a.png" becomes
    // "ui/icons/" and "a.png". A relative path that ends with a slash leaves an empty file name,
    // which counts as not existing.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return !bundleResourcePath(std::string(), path).empty();
    return !bundleResourcePath(path.substr(0, slash + 1), path.substr(slash + 1)).empty();
}

// Relative folders live in the bundle, like relative files; asking the process's working
// directory would make the answer depend on where the program was started.
bool FileUtilsApple::directoryExistsAtFullPath(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    const std::string path = dirPath[0] == '/' ? dirPath : sim::Paths::bundle() + dirPath;
    return FileUtils::directoryExistsAtFullPath(path);
}

std::string FileUtilsApple::searchPathFolder(const std::string& searchPath) const {
    return isAbsolutePath(searchPath) ? searchPath : sim::Paths::bundle() + searchPath;
}

std::string FileUtilsApple::fullPathForDirectoryAndFilename(const std::string& directory,
                                                            const std::string& filename) const {
    if (!directory.empty() && directory[0] == '/') {
        // Joined as given, so an absolute directory must end with "/": "/data/x" with "a.png"
        // would look for "/data/xa.png".
        const std::string path = directory + filename;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? path : std::string();
    }
    return bundleResourcePath(directory, filename);
}

Data FileUtilsApple::readPropertyListFile(const std::string& filename) {
    const std::string fullPath = fullPathOrWarn("FileUtils", filename);
    struct stat st {};
    if (fullPath.empty() || ::stat(fullPath.c_str(), &st) != 0) return Data();
    // Checked from stat's size before the read, so an oversized file is never loaded into memory.
    if (static_cast<unsigned long long>(st.st_size) > plist::kMaxDocumentBytes) {
        BOLT_LOG_WARN("Property list: \"%s\" is too large (%lld bytes)", filename.c_str(),
                      static_cast<long long>(st.st_size));
        return Data();
    }
    Data data = getDataFromFile(fullPath);
    // The reader names what is not a regular file or cannot be read; an empty file is said here.
    if (data.isNull() && S_ISREG(st.st_mode) && st.st_size == 0)
        BOLT_LOG_WARN("Property list: \"%s\" is empty", filename.c_str());
    return data;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    ValueMap map;
    readValueMapFromFile(filename, &map);
    return map;
}

bool FileUtilsApple::readValueMapFromFile(const std::string& filename, ValueMap* out) {
    // Cleared first, so a failed read cannot leave the caller's earlier entries looking like the
    // file's content.
    out->clear();
    Data data = readPropertyListFile(filename);
    return !data.isNull() && plist::parseMap(reinterpret_cast<const char*>(data.getBytes()),
                                             static_cast<size_t>(data.getSize()), *out, filename.c_str());
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
    ValueMap map;
    // The size is signed; a negative one would turn into a huge length in the cast below.
    if (!filedata || filesize <= 0) {
        BOLT_LOG_WARN("Property list: no data given");
        return map;
    }
    plist::parseMap(filedata, static_cast<size_t>(filesize), map);
    return map;
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    ValueVector vector;
    // A null result skips the parser, and the caller gets an empty vector.
    Data data = readPropertyListFile(filename);
    if (!data.isNull()) {
        plist::parseVector(reinterpret_cast<const char*>(data.getBytes()),
                           static_cast<size_t>(data.getSize()), vector, filename.c_str());
    }
    return vector;
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    // The whole dictionary is serialised in memory before the write begins; fullPath goes through
    // no search path lookup.
    return plist::writeFileAtomically(fullPath, plist::serializeMap(dict));
}

}  // namespace bolt
