#pragma once

#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

// A layout project is often written or touched by hand, and a misspelt attribute or element is
// read as absent: a callback left unbound, a node at 0,0. Before a project's content converts,
// every element and attribute in it that the converter does not read is told: one warning each
// naming the file, the line and the name, with the name it most likely meant when one is close.
// What the converter reads is the set of names its readers quote in their sources, collected at
// build time (see cmake/BoltQuotedNames.cmake).
class SldNameCheck {
public:
    // A project full of unknown names says so this many times, then once how many more there are.
    static constexpr int kMaxWarnings = 50;

    // `content` is the project's inner Content element; `sourceName` names the file in warnings.
    // Returns how many unknown names were found.
    static int warnUnknownNames(const tinyxml2::XMLElement* content, const std::string& sourceName);

    static bool isKnownName(const char* name);
    // The known name a misspelt one most likely meant: the same letters in another case, else the
    // only known name at most two edits away; empty when there is none.
    static std::string likelyMeant(const char* name);
};

}  // namespace studio
