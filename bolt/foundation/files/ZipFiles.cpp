// FileUtils' two uses of zip archives on disk: reading one entry and unpacking a whole archive.
#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/ZipExtraction.h"

namespace bolt {

// The buffer comes from malloc and passes to the caller, who releases it with free. An empty entry
// gives a non-null buffer and size 0, while a failure gives null, so test the pointer, not the
// size.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) *size = 0;
    if (zipFilePath.empty()) return nullptr;
    unzFile zip = zip_extraction::openArchive(zipFilePath);
    if (!zip) return nullptr;

    unz_file_info64 info{};
    // The order matters: locating makes the entry current, and the other two calls act on the
    // current entry. The 1 asks for a case-sensitive match.
    if (unzLocateFile(zip, filename.c_str(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        return nullptr;
    }

    const uint64_t expected = info.uncompressed_size;
    // The spare byte keeps an empty entry from asking for malloc(0), which may return null and
    // would then read as out of memory. The strict limit keeps the + 1 and the later ssize_t cast
    // in range.
    auto* buffer = expected < static_cast<uint64_t>(SSIZE_MAX)
                       ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(expected) + 1))
                       : nullptr;
    if (!buffer) {
        printLog("getFileDataFromZip: no memory for %s in %s", filename.c_str(), zipFilePath.c_str());
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return nullptr;
    }
    // The header's size is only a claim: count what the entry really holds, and never hand out
    // bytes that were not filled.
    uint64_t total = 0;
    int got = 0;
    while (total < expected) {
        // unzReadCurrentFile returns its count as an int, so one request stays within INT_MAX.
        const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(expected - total, INT_MAX));
        got = unzReadCurrentFile(zip, buffer + total, chunk);
        if (got <= 0) break;
        total += static_cast<uint64_t>(got);
    }
    unzCloseCurrentFile(zip);
    unzClose(zip);
    if (got < 0 || total != expected) {
        printLog("getFileDataFromZip: entry %s of %s is damaged", filename.c_str(), zipFilePath.c_str());
        std::free(buffer);
        return nullptr;
    }
    if (size) *size = static_cast<ssize_t>(total);
    return buffer;
}

// A failure part-way leaves the files already written in destDir; just the entry list is cleared.
bool FileUtils::uncompressDir(const std::string& zipFilePath, const std::string& destDir) {
    std::vector<zip_extraction::ExtractedEntry> entries;
    std::string error;
    if (!zip_extraction::extractArchive(zipFilePath, destDir, &entries, &error)) {
        printLog("uncompressDir: %s: %s", zipFilePath.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace bolt
