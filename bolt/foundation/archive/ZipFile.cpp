/*
 * Opens a zip archive over bytes in memory through minizip and reads its entries by name. Opening
 * walks the archive once and records each readable entry's position and size in a table; a later
 * read looks the name up there and jumps straight to the position. The table, the name walk and
 * the reads share one minizip handle with a single current entry, so each of them moves the place
 * where the others stand.
 */
#include "bolt/foundation/archive/ZipFile.h"

#include <minizip/unzip.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/archive/ZipMemoryIO.h"

namespace bolt {

namespace zip_file_detail {

const std::string kEmptyFilter;

struct ZipEntryInfo {
    unz64_file_pos pos;
    uint64_t uncompressedSize;
};

// Reads the current entry's whole name, however long: the name length comes from the archive,
// and a fixed buffer would either cut it or be left unterminated.
bool readCurrentEntry(unzFile zip, std::string* name, unz_file_info64* info) {
    unz_file_info64 fileInfo;
    // The first call fetches only the sizes; the second fills a buffer one byte longer than the
    // name, so it stays terminated.
    if (unzGetCurrentFileInfo64(zip, &fileInfo, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::vector<char> buffer(fileInfo.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &fileInfo, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
        return false;
    }
    // A name with a zero byte inside is cut there.
    name->assign(buffer.data(), strnlen(buffer.data(), fileInfo.size_filename));
    if (info) *info = fileInfo;
    return true;
}

}  // namespace zip_file_detail

// The handle reads through `stream`, so it is closed in the destructor's body, before the members
// are destroyed.
struct ZipFilePrivate {
    archive::MemoryZipStream stream;
    zlib_filefunc64_def functions;
    unzFile zipFile = nullptr;
    std::unordered_map<std::string, zip_file_detail::ZipEntryInfo> fileList;

    ZipFilePrivate() { fileList.max_load_factor(1.0f); }
    // May be called repeatedly: the handle is set to null, so it is not closed twice.
    void close() {
        if (zipFile) unzClose(zipFile);
        zipFile = nullptr;
        fileList.clear();
    }
    ~ZipFilePrivate() { close(); }
};

ZipFile* ZipFile::createWithBuffer(const void* buffer, uint64_t size) {
    auto* zip = new (std::nothrow) ZipFile();
    if (zip && zip->initWithBuffer(buffer, size)) return zip;
    delete zip;
    return nullptr;
}

ZipFile::ZipFile() : _data(std::make_unique<ZipFilePrivate>()) {}

ZipFile::~ZipFile() = default;

// Can be called again on a used object: the old archive and its table go first, so after a failure
// the object is simply without an archive.
bool ZipFile::initWithBuffer(const void* buffer, uint64_t size) {
    _data->close();
    if (buffer == nullptr || size == 0) return false;
    _data->stream.bytes = static_cast<const unsigned char*>(buffer);
    _data->stream.size = size;
    _data->stream.position = 0;
    archive::fillMemoryZipFunctions(&_data->functions, &_data->stream);
    // The stream's address stands in for the path; the open callback casts it back.
    _data->zipFile = unzOpen2_64(&_data->stream, &_data->functions);
    if (_data->zipFile == nullptr) {
        printLog("ZipFile: not a readable zip archive (%llu bytes)", static_cast<unsigned long long>(size));
        return false;
    }
    // Fills the table; until this has run, getFileData would find no entry.
    setFilter(zip_file_detail::kEmptyFilter);
    return true;
}

// Leaves the handle's current entry moved, so a name walk in progress has to start again from
// getFirstFilename.
bool ZipFile::setFilter(const std::string& filter) {
    unzFile zip = _data->zipFile;
    if (zip == nullptr) return false;
    _data->fileList.clear();

    int err = unzGoToFirstFile(zip);
    while (err == UNZ_OK) {
        std::string name;
        unz_file_info64 info;
        unz64_file_pos pos;
        // An entry that cannot be read is skipped and the walk goes on. With the filter "img/",
        // "img/a.png" is kept, while "im" is shorter than the filter and does not match.
        if (zip_file_detail::readCurrentEntry(zip, &name, &info) &&
            name.compare(0, filter.size(), filter) == 0 && unzGetFilePos64(zip, &pos) == UNZ_OK) {
            // When two entries have the same name, the later one in the archive wins.
            _data->fileList[name] = zip_file_detail::ZipEntryInfo{pos, info.uncompressed_size};
        }
        err = unzGoToNextFile(zip);
    }
    return true;
}

// Finds only entries that passed the last filter. It also moves the current entry, so a following
// getNextFilename goes on from the entry read here.
unsigned char* ZipFile::getFileData(const std::string& fileName, ssize_t* size) {
    if (size) *size = 0;
    unzFile zip = _data->zipFile;
    if (zip == nullptr || fileName.empty()) return nullptr;

    auto it = _data->fileList.find(fileName);
    if (it == _data->fileList.end()) {
        printLog("ZipFile: no entry \"%s\"", fileName.c_str());
        return nullptr;
    }
    const zip_file_detail::ZipEntryInfo& entry = it->second;
    // The cap of 268435456 bytes also keeps the length within `unsigned` and within the `int` that
    // unzReadCurrentFile returns.
    if (entry.uncompressedSize > kMaxEntryLength) {
        printLog("ZipFile: entry \"%s\" claims %llu bytes, refused", fileName.c_str(),
                 static_cast<unsigned long long>(entry.uncompressedSize));
        return nullptr;
    }
    if (unzGoToFilePos64(zip, &entry.pos) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        printLog("ZipFile: cannot open entry \"%s\"", fileName.c_str());
        return nullptr;
    }

    const unsigned length = static_cast<unsigned>(entry.uncompressedSize);
    // At least one byte, so that an empty entry still gives a buffer, told apart from failure.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (buffer == nullptr) {
        // The entry is already open here, so it has to be closed on this path too.
        unzCloseCurrentFile(zip);
        printLog("ZipFile: out of memory for entry \"%s\"", fileName.c_str());
        return nullptr;
    }
    int read = unzReadCurrentFile(zip, buffer, length);
    // Closing checks the CRC once everything was read.
    int closed = unzCloseCurrentFile(zip);
    // A short read is a failure as well, so the caller never gets a buffer whose tail was not
    // filled.
    if (read < 0 || static_cast<unsigned>(read) != length || closed != UNZ_OK) {
        printLog("ZipFile: entry \"%s\" is truncated or corrupt", fileName.c_str());
        std::free(buffer);
        return nullptr;
    }
    if (size) *size = static_cast<ssize_t>(length);
    return buffer;
}

// The walk asks the archive itself, not the table, so it also gives names that the filter left
// out.
std::string ZipFile::getFirstFilename() {
    if (_data->zipFile == nullptr || unzGoToFirstFile(_data->zipFile) != UNZ_OK) return std::string();
    return getCurrentFilename();
}

std::string ZipFile::getNextFilename() {
    if (_data->zipFile == nullptr || unzGoToNextFile(_data->zipFile) != UNZ_OK) return std::string();
    return getCurrentFilename();
}

std::string ZipFile::getCurrentFilename() {
    std::string name;
    if (_data->zipFile == nullptr || !zip_file_detail::readCurrentEntry(_data->zipFile, &name, nullptr)) {
        return std::string();
    }
    return name;
}

}  // namespace bolt
