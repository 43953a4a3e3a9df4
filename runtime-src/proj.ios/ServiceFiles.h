#pragma once

// File names that the game's scripts hand to the native services (images to save or share) are
// outside input: they are only used when they name a regular file inside the app's own Documents
// folder, after every link and ".." is resolved.

#include <string>

namespace mirbolt {

// The resolved path of `path` when it is an existing regular file inside `folder` (itself resolved);
// "" otherwise.
std::string regularFileInside(const std::string& folder, const std::string& path);

// The resolved path of a file to be written at `path`: its folder must exist and resolve inside
// `folder`, and its name must be a plain one (see isPlainFileName). "" otherwise.
std::string newFileInside(const std::string& folder, const std::string& path);

// A name that stays one file name in its folder: not empty, at most 200 bytes, no "/" or NUL, and
// not "." or "..". Any other bytes (non-ASCII letters included) are kept as they are.
bool isPlainFileName(const std::string& name);

// The writable (Documents) folder with its trailing slash, as the file service answers it.
std::string writableFolder();

// The whole file, or false when it cannot be read (or is larger than `maxBytes`).
bool readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes);

}  // namespace mirbolt
