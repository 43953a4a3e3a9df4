/*
 * Turns file names into full paths and reads files through them. A relative name goes through the
 * alias dictionary, then is tried in each search path with each resolution folder until a file
 * exists; the hit is cached under the name first asked for. Absolute names bypass aliases, search
 * and cache. The loaders resolve the name first, log a warning when it leads nowhere, and hand the
 * bytes back in a Data. init must run before relative names can be found, since it seeds both
 * search lists.
 */
#include "bolt/foundation/FileUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/files/RegularFile.h"

namespace bolt {

namespace file_utils_detail {
// Process-wide, shared by every instance; only the not-found path of fullPathForFilename reads it.
bool popupNotify = true;

// An empty path stays empty: turning it into "/" would make it the file system root.
void appendSlash(std::string& path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
}

// Behind getStringFromFile and getDataFromFile: strings get a NUL after the bytes read. A name
// that leads nowhere is named here; a file that is there and cannot be read, by the reader.
Data readWholeFile(FileUtils* fileUtils, const std::string& filename, bool forString) {
    Data result;
    if (filename.empty()) return result;
    const std::string fullPath = fileUtils->fullPathOrWarn("FileUtils", filename);
    if (fullPath.empty()) return result;
    ssize_t size = 0;
    unsigned char* bytes = fileUtils->getFileData(fullPath, forString ? "rt" : "rb", &size);
    if (!bytes) return result;
    // An empty file can still come with an allocated block, which has to be freed here because the
    // result does not adopt it.
    if (size == 0) {
        std::free(bytes);
        return result;
    }
    if (forString) {
        auto* grown = static_cast<unsigned char*>(std::realloc(bytes, static_cast<size_t>(size) + 1));
        // A failed realloc leaves the old block allocated, so it is freed before giving up.
        if (!grown) {
            std::free(bytes);
            return result;
        }
        grown[size] = '\0';
        bytes = grown;
    }
    // The size leaves out the added NUL: a 5-byte text file occupies 6 bytes but reports 5.
    result.takeBuffer(bytes, size);
    return result;
}
}  // namespace file_utils_detail

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

FileUtils::FileUtils() = default;

// Scripts are handed the instance and can destroy it: their handle goes with it.
FileUtils::~FileUtils() {
    forgetScriptHandles(this);
}

// Calling this without an instance does nothing, as deleting null is harmless.
void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// The empty resolution entry stands for "no resolution folder". With either list empty the nested
// search loops would try nothing.
bool FileUtils::init() {
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    _fullPathCache.clear();
}

// A missing, unreadable or empty file gives an empty string alike. File bytes "ab", NUL, "cd" give
// "ab"; getDataFromFile keeps all five.
std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data data = file_utils_detail::readWholeFile(this, filename, true);
    if (data.isNull()) return std::string();
    // The reader put a NUL after the bytes, so the text stops at the first NUL in the file.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    return file_utils_detail::readWholeFile(this, filename, false);
}

// The mode is only checked for null; text and binary reads are the same here. The size is zeroed
// first, so the early failures report 0 bytes. The caller owns the returned block and releases it
// with free, as readWholeFile does.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    if (size) *size = 0;
    if (filename.empty() || !mode) return nullptr;
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return nullptr;
    return regular_file::readWhole(fullPath, size);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) return std::string();
    // Absolute names skip the cache entirely, which is what lets the texture loader thread call this.
    if (isAbsolutePath(filename)) return filename;

    // Keyed by the name before aliasing, so a hit skips the alias lookup as well. The stored path
    // is returned without checking the disk again.
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;

    const std::string newFilename = lookupFilenameAlias(filename);
    // Search paths take precedence over resolutions: every resolution folder of the first path is
    // tried before the second path is looked at.
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = composeCandidatePath(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Only hits are stored. A name that was not found is searched again next time, so
                // a file created later can still turn up.
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    (void)isPopupNotify();
    return std::string();
}

void FileUtils::warnFileNotFound(const char* loader, const std::string& filename) const {
    if (filename.empty()) {
        BOLT_LOG_WARN("%s: no file name given", loader);
    } else if (isAbsolutePath(filename)) {
        BOLT_LOG_WARN("%s: cannot find \"%s\"", loader, filename.c_str());
    } else {
        BOLT_LOG_WARN("%s: cannot find \"%s\" in any search path", loader, filename.c_str());
    }
}

// fullPathForFilename returns absolute names unchecked, so their existence is tested here.
// Relative names were tested when the search found them.
std::string FileUtils::fullPathOrWarn(const char* loader, const std::string& filename) {
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty() || (isAbsolutePath(filename) && !fileExistsAtFullPath(fullPath))) {
        warnFileNotFound(loader, filename);
        return std::string();
    }
    return fullPath;
}

// The resolution folder goes between the file's own directory and its name: "ui/hero.png" with
// resolution "hd/" and search path "/res/" is looked for at "/res/ui/hd/hero.png". The answer is
// empty when no such file exists.
std::string FileUtils::composeCandidatePath(const std::string& filename,
                                            const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
    std::string file = filename;
    std::string fileDirectory;
    const size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        fileDirectory = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    const std::string directory = searchPath + fileDirectory + resolutionDirectory;
    return fullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::fullPathForDirectoryAndFilename(const std::string& directory,
                                                       const std::string& filename) const {
    std::string path = directory;
    file_utils_detail::appendSlash(path);
    path += filename;
    return fileExistsAtFullPath(path) ? path : std::string();
}

// Absolute names come back without an existence check, so isFileExist tests those itself. A
// relative name that resolves to exactly itself counts as not found.
std::string FileUtils::findFullPathOrEmpty(const std::string& filename) {
    if (isAbsolutePath(filename)) return filename;
    std::string fullPath = fullPathForFilename(filename);
    return fullPath == filename ? std::string() : fullPath;
}

std::string FileUtils::lookupFilenameAlias(const std::string& filename) {
    auto found = _filenameLookupDict.find(filename);
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

// The dictionary in use is left alone when the file is missing, yields no entries, or lacks
// metadata with version 1. A file that passes those checks but has no "filenames" entry replaces
// it with an empty one.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    ValueMap dict = getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    auto metadata = dict.find("metadata");
    if (metadata == dict.end()) return;
    const ValueMap& metadataDict = metadata->second.asValueMap();
    auto version = metadataDict.find("version");
    if (version == metadataDict.end() || version->second.asInt() != 1) return;
    auto filenames = dict.find("filenames");
    setFilenameLookupDictionary(filenames == dict.end() ? EMPTY_VALUE_MAP : filenames->second.asValueMap());
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were found through the old aliases and could now point to the wrong file.
    _fullPathCache.clear();
    // Assigning is skipped when the caller passes the member itself.
    if (&filenameLookupDict != &_filenameLookupDict) _filenameLookupDict = filenameLookupDict;
}

// Takes the folder of relativeFile and puts the aliased name behind it: "hero.png" next to
// "/res/ui/hero.plist" gives "/res/ui/hero.png". Nothing checks that the file exists.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    const size_t pos = relativeFile.rfind('/');
    const std::string base = pos == std::string::npos ? std::string() : relativeFile.substr(0, pos + 1);
    return base + lookupFilenameAlias(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (std::string order : searchResolutionsOrder) {
        if (order.empty()) hasEmpty = true;
        file_utils_detail::appendSlash(order);
        _searchResolutionsOrderArray.push_back(order);
    }
    // Files outside any resolution folder must stay reachable, so the empty entry is added last
    // unless the caller placed it elsewhere.
    if (!hasEmpty) _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string resOrder = order;
    file_utils_detail::appendSlash(resOrder);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resOrder);
    } else {
        _searchResolutionsOrderArray.push_back(resOrder);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const auto& entry : searchPaths) {
        // The default root is joined on without a separator, so it has to end in a slash itself:
        // "/app/" and "img" become "/app/img/".
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        file_utils_detail::appendSlash(path);
        if (path == _defaultResRootPath) hasDefaultRoot = true;
        _searchPathArray.push_back(path);
    }
    // The default root stays searchable as the last resort. If the caller listed it, it keeps the
    // place given there.
    if (!hasDefaultRoot) _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPathArray;
}

// With front set, the new path is searched ahead of those already listed. Duplicates are not
// filtered out.
void FileUtils::addSearchPath(const std::string& searchpath, bool front) {
    std::string path = isAbsolutePath(searchpath) ? searchpath : _defaultResRootPath + searchpath;
    file_utils_detail::appendSlash(path);
    if (front) {
        _searchPathArray.insert(_searchPathArray.begin(), path);
    } else {
        _searchPathArray.push_back(path);
    }
}

// Only later calls use the new root; entries already in the search list keep the one they were
// built with.
void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    _defaultResRootPath = path;
}

// scriptReadableFile asks this which folder a search path stands for before comparing files
// against it. Here that is the path unchanged.
std::string FileUtils::searchPathFolder(const std::string& searchPath) const {
    return searchPath;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify) {
    file_utils_detail::popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    return file_utils_detail::popupNotify;
}

ValueMap FileUtils::getValueMapFromFile(const std::string&) {
    return ValueMap();
}

// An empty map means failure, so a file that parses to no entries also answers false. The previous
// content of out is replaced either way.
bool FileUtils::readValueMapFromFile(const std::string& filename, ValueMap* out) {
    *out = getValueMapFromFile(filename);
    return !out->empty();
}

ValueMap FileUtils::getValueMapFromData(const char*, int) {
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&) {
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) {
    return ValueVector();
}

bool FileUtils::isFileExist(const std::string& filename) {
    if (isAbsolutePath(filename)) return fileExistsAtFullPath(filename);
    return !findFullPathOrEmpty(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) {
    if (dirPath.empty()) return false;
    if (isAbsolutePath(dirPath)) return directoryExistsAtFullPath(dirPath);

    // File lookups fill the same cache, so the stored path is checked to be a directory now. If it
    // is not, the answer is false without a new search.
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end()) return directoryExistsAtFullPath(cached->second);

    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            std::string candidate = searchPath + dirPath + resolution;
            if (directoryExistsAtFullPath(candidate)) {
                _fullPathCache.emplace(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::directoryExistsAtFullPath(const std::string& dirPath) const {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Two failures are told apart: a relative name that cannot be resolved gives 0, like an empty
// file, while a path that stat rejects, such as a missing absolute one, gives -1.
long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = findFullPathOrEmpty(filepath);
        if (fullPath.empty()) return 0;
    }
    struct stat st {};
    if (::stat(fullPath.c_str(), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

}  // namespace bolt
