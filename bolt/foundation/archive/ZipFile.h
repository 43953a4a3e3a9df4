#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace bolt {

struct ZipFilePrivate;

// A zip archive held in memory, with a table of its entries by name from which single entries
// are read whole. The bytes are not copied: they must outlive the object.
class ZipFile {
public:
    // An entry larger than this is refused: its size comes from the archive's own table.
    static constexpr uint64_t kMaxEntryLength = 256 * 1024 * 1024;

    // A new archive over the bytes, or null when they are not a readable zip archive.
    // The caller deletes the object.
    static ZipFile* createWithBuffer(const void* buffer, uint64_t size);

    ZipFile();
    virtual ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool initWithBuffer(const void* buffer, uint64_t size);

    // Rebuilds the entry table with the entries whose names start with `filter` (all of them for
    // the empty filter). False only without an open archive.
    bool setFilter(const std::string& filter);

    // A malloc'ed copy of the entry's uncompressed bytes, its length in *size; null (size 0) when
    // the entry is not in the table or cannot be read whole and intact. The caller frees it.
    unsigned char* getFileData(const std::string& fileName, ssize_t* size);

    // Walk the archive in its own order; each returns the empty string at the end or on failure.
    std::string getFirstFilename();
    std::string getNextFilename();
    std::string getCurrentFilename();

private:
    std::unique_ptr<ZipFilePrivate> _data;
};

}  // namespace bolt
