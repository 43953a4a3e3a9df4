#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bolt {
namespace zip_extraction {

// Archives arrive from the network (update packages, files a game downloads): these bound what one
// may name and declare.
constexpr size_t kMaxRelativePathBytes = 511;
constexpr uint64_t kMaxEntries = 100000;
constexpr uint64_t kMaxTotalBytes = 4ULL << 30;

// True for a non-empty relative path that stays under its root: no leading '/', no drive letter
// ("C:..."), no '\\', no control byte, no ".." segment and at most kMaxRelativePathBytes bytes.
// The one check for every path an archive or an update names (entry names, manifest asset paths).
bool isSafeRelativePath(const std::string& path);

// A plain file-system call, safe on any thread (FileUtils' caches belong to the main thread):
// a folder, not a link to one.
bool isFolder(const std::string& path);

// The zip archive at archivePath opened with minizip for reading (an unzFile, which the caller
// closes with unzClose), or null. The file is opened by regular_file::openForReading, so a FIFO or a
// device in the archive's place is refused with its warning instead of stopping the thread.
void* openArchive(const std::string& archivePath);

// One extracted archive entry: its name in the archive (without a folder's trailing '/').
struct ExtractedEntry {
    std::string name;
    bool isFolder = false;
};

// Extracts every entry of the zip archive at archivePath below destination (a folder path ending
// in '/', created as needed). Every entry name is checked first (isSafeRelativePath; no NUL, no
// name given twice, none both a file and a folder; at most kMaxEntries entries declaring at most
// kMaxTotalBytes), so a refused archive writes nothing. The destination is opened once, following
// links on its own path; below it every entry is reached name by name (ContainedFolder), so a
// link inside it, to a folder or to a file, is refused rather than written through. A corrupt or
// truncated entry, one whose size is not the declared one, or one whose place holds anything but
// a regular file (a FIFO, a device, a link: regular_file::openForWritingAt) or a folder fails the
// whole archive. On failure `error` says why and the caller throws the destination away. On
// success `entries` lists the entries in archive order.
bool extractArchive(const std::string& archivePath, const std::string& destination,
                    std::vector<ExtractedEntry>* entries, std::string* error);

}  // namespace zip_extraction
}  // namespace bolt
