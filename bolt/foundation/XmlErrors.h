#pragma once

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace bolt {

// Why tinyxml2 refused a text, in the words every reader of ours uses for it: "not well-formed XML
// (NAME, what tinyxml2 says)". A mismatched end tag gets a plain sentence first, since tinyxml2
// names only the element it was in. For a document whose last Parse failed.
std::string xmlErrorWhat(const tinyxml2::XMLDocument& document);
// The same led by the line: "line L: not well-formed XML (...)" (no lead when there is no line).
std::string xmlErrorText(const tinyxml2::XMLDocument& document);

}  // namespace bolt
