/*
 * Carries out a staged update as a list of steps kept in a small text journal. findLinkOnTheWay
 * looks at the folders the steps would pass through, writeJournal puts the list on disk with a
 * rename as its last act, and rollForward reads it back, applies it in order and then removes it.
 * A run that was cut short starts again from the first step, so applyStep has to accept a step
 * that is already done. Any change to a step kind must keep that property.
 */
#include "bolt/network/update/UpdateFiles.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/ContainedFolder.h"
#include "bolt/foundation/files/RegularFile.h"

namespace bolt {
namespace extension {
namespace update_files {

// A nested named namespace keeps these helpers apart from other files of the unity build.
namespace update_files_detail {

const char* const kJournalHeader = "bolt-update-journal 1";

// Uses lstat, so a link counts as present even when its target is gone.
bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// nftw stops at the first non-zero answer and returns it, so one entry that cannot be removed
// makes removeFolder answer false. remove() takes a folder only when it is empty, which is why the
// walk goes depth first.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// One line per step: a letter, a tab and the path or paths, such as "M", "stage/a", "live/a"
// joined by tabs. Nothing is escaped, so parseStep relies on tabs and newlines being separators
// only.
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
    // The shortest line is three bytes: the letter, the tab and a path of one byte.
    if (line.size() < 3 || line[1] != '\t') return false;
    const std::string rest = line.substr(2);
    if (line[0] == 'M') {
        const size_t tab = rest.find('\t');
        if (tab == std::string::npos) return false;
        step->kind = CommitStep::Move;
        step->from = rest.substr(0, tab);
        step->to = rest.substr(tab + 1);
        // The paths are checked again on reading, so what the journal holds on disk must pass the
        // same rule as the paths of an archive.
        return isSafeRelativePath(step->from) && isSafeRelativePath(step->to);
    }
    if (line[0] != 'R' && line[0] != 'F') return false;
    step->kind = line[0] == 'R' ? CommitStep::Remove : CommitStep::MakeFolder;
    step->to = rest;
    return isSafeRelativePath(step->to);
}

// Steps read before a bad line stay in `steps`, so the caller must ignore the list on false. An
// empty file is refused because no header was seen; a header alone is a valid journal without
// steps.
bool readJournal(const std::string& journalPath, std::vector<CommitStep>* steps) {
    FILE* file = regular_file::openStreamForReading(journalPath);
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

// The folder of `relative` below root and its descriptor, or -1; a missing folder is -1 with
// errno ENOENT and no `why` when not `create`.
int openFolderOf(const ContainedFolder& root, const std::string& relative, bool create, std::string* why) {
    return root.openFolder(ContainedFolder::folderPart(relative), create, why);
}

// Whether `name` is in the open folder (a link counts, and is not followed).
bool entryExists(int folder, const std::string& name, struct stat* info) {
    return ::fstatat(folder, name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Works through folder descriptors, so the folder that was opened and checked is the one the
// rename or unlink acts in, even if its path changes meanwhile.
bool applyStep(const ContainedFolder& root, const CommitStep& step, std::string* why) {
    const std::string to = ContainedFolder::lastName(step.to);
    struct stat info {};
    switch (step.kind) {
        case CommitStep::Move: {
            const int fromFolder = openFolderOf(root, step.from, false, why);
            const std::string from = ContainedFolder::lastName(step.from);
            // Gone: an earlier attempt already moved it.
            if (fromFolder < 0 && errno == ENOENT) return true;
            if (fromFolder < 0) return false;
            if (!entryExists(fromFolder, from, &info)) {
                ::close(fromFolder);
                return true;
            }
            // Missing folders on the way to the live place are made here, so a Move needs no
            // MakeFolder step before it.
            const int toFolder = openFolderOf(root, step.to, true, why);
            bool ok = toFolder >= 0;
            // renameat replaces a file already at the live place in one go, so no Remove is needed
            // first and there is no moment without a file.
            if (ok && ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) != 0) {
                *why = std::strerror(errno);
                ok = false;
            }
            ::close(fromFolder);
            if (toFolder >= 0) ::close(toFolder);
            return ok;
        }
        case CommitStep::Remove: {
            const int folder = openFolderOf(root, step.to, false, why);
            if (folder < 0) return errno == ENOENT;  // nothing there to remove
            bool ok = true;
            // A folder under this name is left alone and the step still succeeds. For a link,
            // `info` describes the link itself, so the link is removed and its target stays.
            if (entryExists(folder, to, &info) && !S_ISDIR(info.st_mode) &&
                ::unlinkat(folder, to.c_str(), 0) != 0) {
                *why = std::strerror(errno);
                ok = false;
            }
            ::close(folder);
            return ok;
        }
        case CommitStep::MakeFolder: {
            const int folder = root.openFolder(step.to, true, why);
            if (folder < 0) return false;
            ::close(folder);
            return true;
        }
    }
    return false;
}

}  // namespace update_files_detail

namespace detail = update_files_detail;

bool removeFolder(const std::string& folder) {
    if (!detail::pathExists(folder)) return true;
    // Depth first, links removed rather than followed.
    return ::nftw(folder.c_str(), detail::removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// Opens the folders without creating any. Only ENOTDIR counts as an obstacle; other failures, a
// missing folder among them, are passed over here.
std::string findLinkOnTheWay(const std::string& root, const std::vector<CommitStep>& steps) {
    const ContainedFolder live(root, false);
    for (const auto& step : steps) {
        // MakeFolder needs its whole path to be a folder. The other kinds need only the parent,
        // since a link as the last name is itself renamed, replaced or unlinked.
        const std::string folders[] = {
            step.kind == CommitStep::MakeFolder ? step.to : ContainedFolder::folderPart(step.to),
            step.kind == CommitStep::Move ? ContainedFolder::folderPart(step.from) : std::string()};
        for (const std::string& folder : folders) {
            std::string why;
            const int fd = live.openFolder(folder, false, &why);
            if (fd >= 0) {
                ::close(fd);
            } else if (errno == ENOTDIR) {
                return why;
            }
        }
    }
    return std::string();
}

bool writeJournal(const std::string& journalPath, const std::vector<CommitStep>& steps) {
    std::string text = std::string(detail::kJournalHeader) + "\n";
    for (const auto& step : steps) text += detail::stepLine(step) + "\n";
    const std::string scratch = journalPath + ".saving";
    FILE* file = regular_file::openStreamForWriting(scratch);
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Each call stands before `&& ok`, so that it runs even after an earlier failure; otherwise
    // the stream could stay open.
    ok = std::fflush(file) == 0 && ok;
    // The bytes must reach the disk before the rename, or a crash could leave a journal under its
    // final name with incomplete contents.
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
    // The root is opened once (a link on its own path, such as a linked Documents folder, is
    // followed); below it no link is: a step never moves, makes or removes anything outside it.
    const ContainedFolder live(root, true);
    // The first failing step ends the run. If step 3 of 5 fails, the next call starts at step 1
    // again, finds the first two done and retries the third.
    for (const auto& step : steps) {
        std::string why;
        if (!detail::applyStep(live, step, &why)) {
            why = "cannot apply \"" + detail::stepLine(step) + "\": " + why;
            BOLT_LOG_ERROR("update: %s", why.c_str());
            if (error) *error = why;
            return false;
        }
    }
    // Comes last: a process killed just before this line repeats steps that are all done and gets
    // here again.
    if (std::remove(journalPath.c_str()) != 0) {
        if (error) *error = "cannot remove the journal " + journalPath;
        return false;
    }
    return true;
}

}  // namespace update_files
}  // namespace extension
}  // namespace bolt
