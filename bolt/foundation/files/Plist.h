#pragma once

#include <cstddef>
#include <string>

#include "bolt/foundation/Value.h"

namespace bolt {
namespace plist {

// Property lists arrive from bundles, updates and editors: anything larger is refused unread.
constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;
// Containers nested deeper than this are refused (the XML layer stops far earlier anyway).
constexpr int kMaxNesting = 128;

// Apple XML property lists. Reading maps strings, booleans, integers (truncated to 32 bits),
// reals (DOUBLE), dictionaries and arrays to Values; dates and data are left out. A document that
// is malformed, too large or of the wrong top-level kind gives false, an empty result and one
// warning naming `source` (the file as its user named it) and the line where it is wrong.
bool parseMap(const char* bytes, size_t size, ValueMap& out, const char* source = nullptr);
bool parseVector(const char* bytes, size_t size, ValueVector& out, const char* source = nullptr);

// The XML text of a dictionary; NONE, BYTE and INT_KEY_MAP values are left out, keys are sorted.
std::string serializeMap(const ValueMap& map);

// Writes through a temporary file in the same folder and renames it into place, so readers see the
// old file or the new one, never half of one (sim::writeFileAtomically). Before this process first
// writes a path, the scratch files that killed writes left beside it are removed.
bool writeFileAtomically(const std::string& path, const std::string& contents);

}  // namespace plist
}  // namespace bolt
