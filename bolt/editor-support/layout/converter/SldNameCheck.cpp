/*
 * Walks a project's element tree and warns about element and attribute names absent from the
 * generated table of names the converter reads, adding a spelling suggestion where one stands out.
 * The walk uses its own stack instead of recursion, and each entry carries what the parent decided
 * about name checking and which node to mention. Lookup is a binary search, while the costlier
 * suggestion scan runs only for names that are about to be logged.
 */
#include "bolt/editor-support/layout/converter/SldNameCheck.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "bolt/editor-support/layout/converter/SldReadNames_generated.h"
#include "bolt/foundation/Log.h"

namespace studio {

namespace sld_name_check_detail {

using tinyxml2::XMLElement;

// Folds ASCII letters only, independent of locale. The loop stops at the shorter string's end, so
// the final comparison is true only when both ended together.
bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

// Edits (insertions, deletions, substitutions) from a to b, counted up to `limit` + 1.
int editDistance(const char* a, const char* b, int limit) {
    const std::size_t n = std::strlen(a), m = std::strlen(b);
    if (n > 64 || m > 64) return limit + 1;  // names of ours are short; a long one is no typo of them
    // Each edit changes the length by at most one, so a length gap above the limit already rules
    // the pair out.
    if ((n > m ? n - m : m - n) > static_cast<std::size_t>(limit)) return limit + 1;
    // Two rows of the edit table are enough: previous[j] is the cost of turning the prefix of a
    // handled so far into the first j characters of b. It starts as j insertions from an empty
    // prefix. "Nmae" to "Name" ends at 2, since swapped neighbours count as two substitutions.
    std::vector<int> previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[m];
}

// Element names the converter does not look at: every child of these is taken whatever its name
// (a node of a Children list, a timeline, a frame, a range).
bool takesAnyChildName(const char* parent) {
    return std::strcmp(parent, "Children") == 0 || std::strcmp(parent, "Animation") == 0 ||
           std::strcmp(parent, "Timeline") == 0 || std::strcmp(parent, "AnimationList") == 0;
}

// One stack entry of the walk. The two flags relax only the check on element names; attributes are
// checked regardless.
struct Visit {
    const XMLElement* element;
    const XMLElement* node;  // the nearest node element at or above it, for the warning
    bool nameFree;           // its parent takes it whatever its name
    bool childrenNameFree;   // a frame: its own children are taken whatever their names
};

class Walk {
public:
    explicit Walk(const std::string& sourceName) : _sourceName(sourceName) {}

    int run(const XMLElement* content) {
        std::vector<Visit> pending;
        // Starts from the children, so the name and attributes of `content` itself are not
        // checked.
        for (const XMLElement* child = content->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            pending.push_back({child, nullptr, false, false});
        // Depth first in document order: the stack holds the later siblings under the earlier ones.
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            const Visit visit = pending.back();
            pending.pop_back();
            const XMLElement* element = visit.element;
            const bool isNode =
                element->Attribute("ctype") != nullptr || std::strcmp(element->Name(), "ObjectData") == 0;
            const XMLElement* node = isNode ? element : visit.node;
            // An unknown element is reported under the node around it, whereas its attributes are
            // reported under the element itself when that is a node.
            if (!visit.nameFree && !SldNameCheck::isKnownName(element->Name()))
                tell(element, "element", element->Name(), visit.node);
            for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
                if (!SldNameCheck::isKnownName(a->Name())) tell(element, "attribute", a->Name(), node);
            }
            // Free naming reaches two levels below a Timeline: its frames, and the frames' own
            // children through childrenNameFree. Deeper elements are checked again unless their
            // parent is one of the listed names.
            const bool anyName = visit.childrenNameFree || takesAnyChildName(element->Name());
            const bool isTimeline = std::strcmp(element->Name(), "Timeline") == 0;
            const std::size_t first = pending.size();
            for (const XMLElement* child = element->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement())
                pending.push_back({child, node, anyName, isTimeline});
            // Reverses only the children just pushed. With A and B waiting and A holding a1 and
            // a2, the visits run A, a1, a2, B.
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        }
        if (_found > SldNameCheck::kMaxWarnings) {
            BOLT_LOG_WARN("SldToSlbConverter: %s: %d more names the converter does not read",
                          _sourceName.c_str(), _found - SldNameCheck::kMaxWarnings);
        }
        return _found;
    }

private:
    void tell(const XMLElement* element, const char* what, const char* name, const XMLElement* node) {
        // Counting goes on past the cap so that run can report the remainder and return the full
        // total.
        if (++_found > SldNameCheck::kMaxWarnings) return;
        std::string where;
        if (const char* nodeName = node != nullptr ? node->Attribute("Name") : nullptr)
            where = std::string(" in node \"") + nodeName + "\"";
        const std::string meant = SldNameCheck::likelyMeant(name);
        const std::string hint = meant.empty() ? std::string() : " (did you mean \"" + meant + "\"?)";
        BOLT_LOG_WARN("SldToSlbConverter: %s:%d: unknown %s \"%s\"%s%s; the converter does not read it",
                      _sourceName.c_str(), element->GetLineNum(), what, name, where.c_str(), hint.c_str());
    }

    // A reference, so the caller's string must outlive the walk.
    const std::string& _sourceName;
    int _found = 0;
};

}  // namespace sld_name_check_detail

bool SldNameCheck::isKnownName(const char* name) {
    using namespace sld_read_names;
    // Requires the table to be sorted in strcmp order, the same order as this comparison.
    return std::binary_search(kQuotedNames, kQuotedNames + kQuotedNameCount, name,
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

std::string SldNameCheck::likelyMeant(const char* name) {
    using namespace sld_read_names;
    using namespace sld_name_check_detail;
    // A difference in case alone wins outright, even for short names: "name" finds "Name" if the
    // table has it.
    for (std::size_t i = 0; i < kQuotedNameCount; ++i) {
        if (sameIgnoringCase(name, kQuotedNames[i])) return kQuotedNames[i];
    }
    // Short names are too near too many others for a guess to help.
    if (std::strlen(name) < 4) return std::string();
    const char* best = nullptr;
    // One more than the largest distance accepted, so only names within two edits can become the
    // best.
    int bestDistance = 3;
    bool tie = false;
    for (std::size_t i = 0; i < kQuotedNameCount; ++i) {
        const int distance = editDistance(name, kQuotedNames[i], 2);
        if (distance < bestDistance) {
            best = kQuotedNames[i];
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            // Two equally near names give no suggestion, unless a nearer one follows and clears
            // the tie. A tie at the starting value of 3 has no effect, because `best` is still
            // null.
            tie = true;
        }
    }
    return best != nullptr && !tie ? std::string(best) : std::string();
}

int SldNameCheck::warnUnknownNames(const tinyxml2::XMLElement* content, const std::string& sourceName) {
    if (content == nullptr) return 0;
    return sld_name_check_detail::Walk(sourceName).run(content);
}

}  // namespace studio
