/*
 * Turns a failed tinyxml2 parse into one line of text, the second function putting the line
 * number, when there is one, before what the first one builds.
 */
#include "bolt/foundation/XmlErrors.h"

#include <tinyxml2.h>

namespace bolt {

std::string xmlErrorWhat(const tinyxml2::XMLDocument& document) {
    std::string text = "not well-formed XML (";
    if (document.ErrorID() == tinyxml2::XML_ERROR_MISMATCHED_ELEMENT) {
        text += "an element begun on this line ends with another element's end tag, or not at all; ";
    }
    // tinyxml2 says "Error=NAME ErrorID=N (0xN) Line number=L: what"; the name and what are kept.
    const std::string said = document.ErrorStr() != nullptr ? document.ErrorStr() : "";
    // The first ": " ends the line number, so any later colon stays in the message; without one,
    // only the error name is given.
    const std::size_t what = said.find(": ");
    text += document.ErrorName();
    if (what != std::string::npos) text += ", " + said.substr(what + 2);
    return text + ")";
}

std::string xmlErrorText(const tinyxml2::XMLDocument& document) {
    if (document.ErrorLineNum() <= 0) return xmlErrorWhat(document);
    return "line " + std::to_string(document.ErrorLineNum()) + ": " + xmlErrorWhat(document);
}

}  // namespace bolt
