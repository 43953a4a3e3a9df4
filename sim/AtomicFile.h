#pragma once

#include <string>

namespace sim {

// Whole-file writes that a reader never sees half done, as the device's atomic writes are: the
// contents go to a scratch file beside path (path + ".XXXXXX"), are flushed to disk and renamed
// over path. A write killed before its rename leaves its scratch file; removeScratchFiles clears
// them, once before a process first writes path (the settings store does it when it is made).

// False (the scratch file gone, path untouched, errno telling why) when any step fails.
bool writeFileAtomically(const std::string& path, const std::string& contents);
// Removes the scratch files killed writes left for path: regular files of this user whose names
// are exactly path's name, a dot and six letters or digits.
void removeScratchFiles(const std::string& path);
// removeScratchFiles the first time this process asks for path, nothing afterwards: a write in
// progress on another thread of this process keeps its scratch file.
void removeScratchFilesOnce(const std::string& path);

}  // namespace sim
