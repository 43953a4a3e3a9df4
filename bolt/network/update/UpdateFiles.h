#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/files/ZipExtraction.h"

namespace bolt {
namespace extension {

// What both updaters do with the files of an update: unpack an archive into a staging folder, and
// put a fully staged update in place all at once.
//
// An update is applied in two steps. First every file is staged beside the live ones (downloaded or
// extracted into a staging folder) and checked; nothing live has changed yet, so any failure up to
// here leaves the installed version as it was. Then the list of what to move and what to remove
// is written to a journal file, and only after that are the live files touched. A process killed
// while they are moved finds the journal on its next start and finishes the moves (rollForward):
// the files of the update are all in place or none are, and a half-applied update never runs.
namespace update_files {

// The checks and the extraction are foundation's, shared with FileUtils::uncompressDir: an
// update's paths are checked by the same rule as any other archive's entry names.
using zip_extraction::extractArchive;
using zip_extraction::ExtractedEntry;
using zip_extraction::isFolder;
using zip_extraction::isSafeRelativePath;

// Removes the folder and everything below it (links are not followed); true when it is gone.
bool removeFolder(const std::string& folder);

// One step of applying a staged update. Paths are relative to the root the journal belongs to.
struct CommitStep {
    enum Kind { Move, Remove, MakeFolder };
    Kind kind = Move;
    std::string from;  // Move: the staged file
    std::string to;    // Move: its live place; Remove, MakeFolder: the path
};

// Writes the steps to journalPath (through a scratch file, synced, then renamed), which is the
// moment the update is decided; false, with no journal, when that failed.
bool writeJournal(const std::string& journalPath, const std::vector<CommitStep>& steps);

// Empty when every step can be carried out below root without going through a link (a folder
// still missing is made then); else why not, naming the first link, or file in a folder's place,
// on the way. The updaters ask before writing the journal, so that such an update is refused
// before anything moves rather than stopped half-way.
std::string findLinkOnTheWay(const std::string& root, const std::vector<CommitStep>& steps);

// Carries out the journal below root, step by step, skipping the moves already done by an earlier
// attempt (their staged file is gone), then removes the journal. False, with the journal kept for
// the next attempt, when a step failed; a journal that cannot be read is removed and refused.
// True when there is no journal. Links on root's own path are followed; below root no step goes
// through a link (one on the way fails the step, naming it).
bool rollForward(const std::string& root, const std::string& journalPath, std::string* error = nullptr);

}  // namespace update_files
}  // namespace extension
}  // namespace bolt
