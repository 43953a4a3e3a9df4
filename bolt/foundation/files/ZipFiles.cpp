// FileUtils' two uses of zip archives on disk: reading one entry and unpacking a whole archive.
#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"

namespace bolt {

namespace zip_files_detail {
constexpr size_t kEntryNameBuffer = 512;
constexpr unsigned kCopyChunk = 8192;

// Archives come from the network: an entry name must stay below the destination folder.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The current entry's name, refused when the fixed buffer would cut it (minizip then leaves it
// without a terminator) or when it hides a NUL.
bool readEntryName(unzFile zip, std::string& name) {
    unz_file_info64 info{};
    char buffer[kEntryNameBuffer];
    if (unzGetCurrentFileInfo64(zip, &info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    if (info.size_filename >= sizeof buffer) return false;
    name.assign(buffer, info.size_filename);
    return name.find('\0') == std::string::npos;
}

// Checks every entry name before anything is written, so a refused archive leaves no trace.
bool allEntryNamesSafe(unzFile zip, uint64_t entries, const std::string& zipFilePath) {
    if (unzGoToFirstFile(zip) != UNZ_OK) return false;
    for (uint64_t i = 0; i < entries; ++i) {
        std::string name;
        if (!readEntryName(zip, name)) {
            printLog("uncompressDir: malformed or overlong entry name in %s", zipFilePath.c_str());
            return false;
        }
        if (!isSafeEntryName(name)) {
            printLog("uncompressDir: refusing entry \"%s\" of %s: it leaves the destination", name.c_str(),
                     zipFilePath.c_str());
            return false;
        }
        if (i + 1 < entries && unzGoToNextFile(zip) != UNZ_OK) return false;
    }
    return true;
}

// Copies the open entry into outPath; false on a read error or a short write.
bool copyOpenEntry(unzFile zip, const std::string& outPath) {
    FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) {
        printLog("uncompressDir: can not create %s", outPath.c_str());
        return false;
    }
    char buffer[kCopyChunk];
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, buffer, kCopyChunk);
        if (got < 0) {
            printLog("uncompressDir: damaged entry %s", outPath.c_str());
            ok = false;
            break;
        }
        if (got == 0) break;
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
            printLog("uncompressDir: can not write %s", outPath.c_str());
            ok = false;
            break;
        }
    }
    if (std::fclose(out) != 0) ok = false;
    return ok;
}
}  // namespace zip_files_detail

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) *size = 0;
    if (zipFilePath.empty()) return nullptr;
    unzFile zip = unzOpen64(zipFilePath.c_str());
    if (!zip) return nullptr;

    unz_file_info64 info{};
    if (unzLocateFile(zip, filename.c_str(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        return nullptr;
    }

    const uint64_t expected = info.uncompressed_size;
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

bool FileUtils::uncompressDir(const std::string& zipFilePath, const std::string& destDir) {
    unzFile zip = unzOpen64(zipFilePath.c_str());
    if (!zip) {
        printLog("uncompressDir: can not open %s", zipFilePath.c_str());
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        unzClose(zip);
        return false;
    }
    const uint64_t entries = global.number_entry;
    if (entries == 0) {
        unzClose(zip);
        return true;
    }
    if (!zip_files_detail::allEntryNamesSafe(zip, entries, zipFilePath) || unzGoToFirstFile(zip) != UNZ_OK) {
        unzClose(zip);
        return false;
    }

    for (uint64_t i = 0; i < entries; ++i) {
        std::string name;
        // Checked again here: the archive on disk is read a second time.
        if (!zip_files_detail::readEntryName(zip, name) || !zip_files_detail::isSafeEntryName(name)) {
            unzClose(zip);
            return false;
        }
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            createDirectory(destDir + name.substr(0, slash));
        }
        if (name.back() != '/') {
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                unzClose(zip);
                return false;
            }
            const bool copied = zip_files_detail::copyOpenEntry(zip, destDir + name);
            unzCloseCurrentFile(zip);
            if (!copied) {
                unzClose(zip);
                return false;
            }
        }
        if (i + 1 < entries && unzGoToNextFile(zip) != UNZ_OK) {
            unzClose(zip);
            return false;
        }
    }
    unzClose(zip);
    return true;
}

}  // namespace bolt
