#include "bolt/foundation/files/ZipExtraction.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <unordered_set>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/ContainedFolder.h"
#include "bolt/foundation/files/RegularFile.h"

namespace bolt {
namespace zip_extraction {

// A nested named namespace keeps these helpers apart from other files of the unity build.
namespace zip_extraction_detail {

constexpr unsigned kCopyBufferSize = 8192;

// minizip's stdio functions, but for the open: only a regular file, opened without waiting.
voidpf ZCALLBACK openRegularArchive(voidpf, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return regular_file::openStreamForReading(static_cast<const char*>(filename));
}

// The current entry's name; false when it is longer than any safe path (minizip would cut it
// without a terminator) or hides a NUL.
bool readEntryName(unzFile zip, std::string* name, unz_file_info64* info) {
    char buffer[kMaxRelativePathBytes + 2];  // a folder's trailing '/' and the terminator
    if (unzGetCurrentFileInfo64(zip, info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info->size_filename >= sizeof buffer) return false;
    name->assign(buffer, info->size_filename);
    return name->find('\0') == std::string::npos;
}

// Copies the open entry into `out`, which it closes; false on a read error, a short write or a
// size that is not the one the archive declares.
bool copyOpenEntry(unzFile zip, FILE* out, uint64_t declaredSize) {
    char buffer[kCopyBufferSize];
    uint64_t written = 0;
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, buffer, kCopyBufferSize);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
            ok = false;
            break;
        }
        written += static_cast<uint64_t>(got);
    }
    if (std::fclose(out) != 0) ok = false;
    return ok && written == declaredSize;
}

}  // namespace zip_extraction_detail

namespace detail = zip_extraction_detail;

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.size() > kMaxRelativePathBytes || path[0] == '/') return false;
    // "C:x" names a drive (and its current folder) wherever such paths mean something.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    for (unsigned char c : path)
        if (c == '\\' || c < 0x20 || c == 0x7f) return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (path.compare(start, end - start, "..") == 0) return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void* openArchive(const std::string& archivePath) {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = zip_extraction_detail::openRegularArchive;
    return unzOpen2_64(archivePath.c_str(), &functions);
}

bool extractArchive(const std::string& archivePath, const std::string& destination,
                    std::vector<ExtractedEntry>* entries, std::string* error) {
    entries->clear();
    unzFile zip = openArchive(archivePath);
    if (!zip) {
        *error = "not a readable zip archive";
        return false;
    }
    auto fail = [&](const std::string& why) {
        *error = why;
        unzClose(zip);
        entries->clear();
        return false;
    };
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return fail("no central directory");

    // Every name is checked before anything is written. A name given twice would leave one of the
    // two contents depending on the order: such an archive is refused as well.
    if (global.number_entry > kMaxEntries) return fail("too many entries");
    std::vector<uint64_t> sizes;
    std::unordered_set<std::string> seen;
    uint64_t totalSize = 0;
    for (uint64_t index = 0; index < global.number_entry; ++index) {
        if (index > 0 && unzGoToNextFile(zip) != UNZ_OK) return fail("broken central directory");
        std::string name;
        unz_file_info64 info{};
        if (!detail::readEntryName(zip, &name, &info)) return fail("entry name too long or malformed");
        ExtractedEntry entry;
        entry.isFolder = !name.empty() && name.back() == '/';
        entry.name = entry.isFolder ? name.substr(0, name.size() - 1) : name;
        if (!isSafeRelativePath(entry.name)) return fail("entry \"" + name + "\" leaves its folder");
        if (!seen.insert(entry.name).second) return fail("entry \"" + name + "\" is named twice");
        // What the entries declare is what they may write (the reader stops there); an archive
        // declaring more than any update needs would only fill the disk.
        if (info.uncompressed_size > kMaxTotalBytes - totalSize) return fail("declares too many bytes");
        totalSize += info.uncompressed_size;
        entries->push_back(entry);
        sizes.push_back(info.uncompressed_size);
    }
    // A name cannot be a file and the folder of another entry at once.
    std::unordered_set<std::string> fileNames;
    for (const auto& entry : *entries)
        if (!entry.isFolder) fileNames.insert(entry.name);
    for (const auto& entry : *entries) {
        for (size_t slash = entry.name.find('/'); slash != std::string::npos;
             slash = entry.name.find('/', slash + 1)) {
            if (fileNames.count(entry.name.substr(0, slash)))
                return fail("entry \"" + entry.name.substr(0, slash) + "\" is a file and a folder");
        }
    }
    if (!entries->empty() && unzGoToFirstFile(zip) != UNZ_OK) return fail("broken central directory");

    const ContainedFolder root(destination, true);
    if (!root.isOpen()) return fail("cannot make the folder " + destination + ": " + root.error());
    for (size_t index = 0; index < entries->size(); ++index) {
        const ExtractedEntry& entry = (*entries)[index];
        const std::string path = root.path() + entry.name;
        const std::string folderPath = entry.isFolder ? entry.name : ContainedFolder::folderPart(entry.name);
        std::string why;
        const int folder = root.openFolder(folderPath, true, &why);
        if (folder < 0) {
            // A link or a file where a folder goes is refused as one in the place of a file is.
            const bool notAFolder = errno == ENOTDIR;
            if (notAFolder) BOLT_LOG_WARN("FileUtils: %s", why.c_str());
            return fail("cannot make the folder " + root.path() + folderPath +
                        (notAFolder ? "" : ": " + why));
        }
        if (entry.isFolder) {
            ::close(folder);
        } else {
            // Only into a regular file (or a new one): a FIFO there would hold the extraction for
            // good, and a link would send the entry wherever it points.
            FILE* out =
                regular_file::openStreamForWritingAt(folder, ContainedFolder::lastName(entry.name), path);
            ::close(folder);
            if (!out) return fail("cannot write " + path);
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                std::fclose(out);
                return fail("cannot open the entry " + entry.name);
            }
            bool copied = detail::copyOpenEntry(zip, out, sizes[index]);
            // The checksum is checked when an entry read to its end is closed.
            if (unzCloseCurrentFile(zip) != UNZ_OK) copied = false;
            if (!copied) return fail("corrupt or truncated entry " + entry.name);
        }
        if (index + 1 < entries->size() && unzGoToNextFile(zip) != UNZ_OK)
            return fail("cannot reach the entry after " + entry.name);
    }
    unzClose(zip);
    return true;
}

}  // namespace zip_extraction
}  // namespace bolt
