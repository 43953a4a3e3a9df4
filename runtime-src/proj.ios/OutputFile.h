#pragma once

#include <string>

namespace mirbolt {

// The one check of a file the run will write at its end (the last frame, the sound mix), made
// before the run starts so that a bad name fails at once: the folder exists and is writable, and
// the name is new or a regular file this user may write (never a link, a folder, a FIFO or a
// device, which are left alone). `what` names the file in the error ("the screenshot"). False,
// with `error` set, otherwise.
bool checkOutputFile(const std::string& path, const std::string& what, std::string& error);

// The check of the Documents folder, made before the run starts as the output files' is: the
// game's settings and files go there, and a folder they cannot reach would lose them without a word
// at the end. The folder is made when it is missing; it must be a folder (a link to one is taken)
// that this user may write. `what` names it as the user gave it ("--documents"). False, with
// `error` set, otherwise.
bool checkDocumentsFolder(const std::string& folder, const std::string& what, std::string& error);

}  // namespace mirbolt
