#include "bolt/network/update/UpdateFiles.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace extension {
namespace update_files {

// A nested named namespace keeps these helpers apart from other files of the unity build.
namespace update_files_detail {

constexpr size_t kEntryNameBufferSize = 512;
constexpr unsigned kCopyBufferSize = 8192;
constexpr uint64_t kMaxEntries = 100000;
constexpr uint64_t kMaxTotalBytes = 4ULL << 30;
const char* const kJournalHeader = "bolt-update-journal 1";

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every folder of the path, as mkdir -p does. Plain system calls: the single-package updater runs
// this on its worker thread, where FileUtils (whose caches belong to the main thread) is no use.
bool makeFolders(const std::string& folder) {
    if (folder.empty() || isFolder(folder)) return true;
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && !(errno == EEXIST && isFolder(part))) return false;
    }
    return folder.back() == '/' || ::mkdir(folder.c_str(), 0777) == 0 || isFolder(folder);
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// The current entry's name; false when the buffer would cut it or it hides a NUL.
bool readEntryName(unzFile zip, std::string* name, unz_file_info64* info) {
    char buffer[kEntryNameBufferSize];
    if (unzGetCurrentFileInfo64(zip, info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info->size_filename >= sizeof buffer) return false;
    name->assign(buffer, info->size_filename);
    return name->find('\0') == std::string::npos;
}

// Copies the open entry to outPath; false on a read error, a short write or a size that is not
// the one the archive declares.
bool copyOpenEntry(unzFile zip, const std::string& outPath, uint64_t declaredSize) {
    FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) return false;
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

std::string stepLine(const CommitStep& step) {
    switch (step.kind) {
        case CommitStep::Move:
            return "M\t" + step.from + "\t" + step.to;
        case CommitStep::Remove:
            return "R\t" + step.to;
        case CommitStep::MakeFolder:
            return "F\t" + step.to;
    }
    return std::string();
}

bool parseStep(const std::string& line, CommitStep* step) {
    if (line.size() < 3 || line[1] != '\t') return false;
    const std::string rest = line.substr(2);
    if (line[0] == 'M') {
        const size_t tab = rest.find('\t');
        if (tab == std::string::npos) return false;
        step->kind = CommitStep::Move;
        step->from = rest.substr(0, tab);
        step->to = rest.substr(tab + 1);
        return isSafeRelativePath(step->from) && isSafeRelativePath(step->to);
    }
    if (line[0] != 'R' && line[0] != 'F') return false;
    step->kind = line[0] == 'R' ? CommitStep::Remove : CommitStep::MakeFolder;
    step->to = rest;
    return isSafeRelativePath(step->to);
}

bool readJournal(const std::string& journalPath, std::vector<CommitStep>* steps) {
    FILE* file = std::fopen(journalPath.c_str(), "rb");
    if (!file) return false;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);

    size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // a journal always ends in a newline
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            if (line != kJournalHeader) return false;
            header = false;
            continue;
        }
        CommitStep step;
        if (!parseStep(line, &step)) return false;
        steps->push_back(step);
    }
    return !header;
}

}  // namespace update_files_detail

namespace detail = update_files_detail;

bool isFolder(const std::string& path) {
    return detail::isFolder(path);
}

bool removeFolder(const std::string& folder) {
    if (!detail::pathExists(folder)) return true;
    // Depth first, links removed rather than followed.
    return ::nftw(folder.c_str(), detail::removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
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

bool extractArchive(const std::string& archivePath, const std::string& destination,
                    std::vector<ExtractedEntry>* entries, std::string* error) {
    entries->clear();
    unzFile zip = unzOpen64(archivePath.c_str());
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
    if (global.number_entry > detail::kMaxEntries) return fail("too many entries");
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
        if (info.uncompressed_size > detail::kMaxTotalBytes - totalSize)
            return fail("declares too many bytes");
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

    for (size_t index = 0; index < entries->size(); ++index) {
        const ExtractedEntry& entry = (*entries)[index];
        const std::string path = destination + entry.name;
        if (entry.isFolder) {
            if (!detail::makeFolders(path + "/")) return fail("cannot make the folder " + path);
        } else {
            if (!detail::makeFolders(detail::parentOf(path)))
                return fail("cannot make the folder of " + path);
            if (unzOpenCurrentFile(zip) != UNZ_OK) return fail("cannot open the entry " + entry.name);
            bool copied = detail::copyOpenEntry(zip, path, sizes[index]);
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

bool writeJournal(const std::string& journalPath, const std::vector<CommitStep>& steps) {
    std::string text = std::string(detail::kJournalHeader) + "\n";
    for (const auto& step : steps) text += detail::stepLine(step) + "\n";
    const std::string scratch = journalPath + ".saving";
    FILE* file = std::fopen(scratch.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(scratch.c_str(), journalPath.c_str()) != 0) {
        std::remove(scratch.c_str());
        return false;
    }
    return true;
}

bool rollForward(const std::string& root, const std::string& journalPath, std::string* error) {
    if (!detail::pathExists(journalPath)) return true;
    std::vector<CommitStep> steps;
    if (!detail::readJournal(journalPath, &steps)) {
        BOLT_LOG_ERROR("update: the journal %s cannot be read; removed", journalPath.c_str());
        std::remove(journalPath.c_str());
        if (error) *error = "unreadable journal " + journalPath;
        return false;
    }
    for (const auto& step : steps) {
        const std::string to = root + step.to;
        bool ok = true;
        switch (step.kind) {
            case CommitStep::Move: {
                const std::string from = root + step.from;
                // Gone: an earlier attempt already moved it.
                if (!detail::pathExists(from)) break;
                ok = detail::makeFolders(detail::parentOf(to)) && std::rename(from.c_str(), to.c_str()) == 0;
                break;
            }
            case CommitStep::Remove:
                if (detail::pathExists(to) && !detail::isFolder(to)) ok = std::remove(to.c_str()) == 0;
                break;
            case CommitStep::MakeFolder:
                ok = detail::makeFolders(to + "/");
                break;
        }
        if (!ok) {
            const std::string why =
                "cannot apply \"" + detail::stepLine(step) + "\": " + std::strerror(errno);
            BOLT_LOG_ERROR("update: %s", why.c_str());
            if (error) *error = why;
            return false;
        }
    }
    if (std::remove(journalPath.c_str()) != 0) {
        if (error) *error = "cannot remove the journal " + journalPath;
        return false;
    }
    return true;
}

}  // namespace update_files
}  // namespace extension
}  // namespace bolt
