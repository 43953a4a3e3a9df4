#pragma once

#include <cstdint>
#include <string>

namespace bolt {

class PUAbstractNode;

// What a particle or material script says that its reader cannot use: one warning line naming the
// file and the line, `Particle script: "FILE" line N: what`. Scripts are written by hand and are
// translated again for every system made from them, so each distinct line is told once; a file
// full of mistakes (or one that is no script at all) is told at most a bounded number of times.
// Main thread only, like the compiler and the translators.
void warnScriptLine(const std::string& file, uint32_t line, const std::string& what);
void warnScriptNode(const PUAbstractNode* node, const std::string& what);

// An emitter, affector, renderer, observer, handler or behaviour whose kind (the word after its
// class) no registry knows, or that names none: it is left out of the system.
void warnUnknownKind(const PUAbstractNode* object);

// "emitter Point spout", "technique", "system": how a warning names the object a node stands in.
std::string describeScriptObject(const PUAbstractNode* node);

}  // namespace bolt
