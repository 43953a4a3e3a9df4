#pragma once

// Writing a binary layout file (".slb") from an editor project file: what the command-line
// converter does, and what tests use to make layout files from projects they write.

#include <string>

namespace studio {

// Converts the project file at projectPath (a relative path is taken from the working directory)
// and writes the finished buffer to outPath. False, with a one-line reason in *error when error is
// not null, when the project does not convert, its buffer does not verify, or the file cannot be
// written; outPath is then left untouched or removed.
bool writeSlbFromProject(const std::string& projectPath, const std::string& outPath, std::string* error);

}  // namespace studio
