#include "bolt/foundation/JsonText.h"

#include <rapidjson/error/en.h>

namespace bolt {

int JsonText::nestingDepth(const char* text, size_t size, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

bool JsonText::parse(rapidjson::Document* document, const char* text, size_t size, std::string* error,
                     int maxNesting) {
    document->SetNull();
    if (nestingDepth(text, size, maxNesting) > maxNesting) {
        if (error) *error = "nested deeper than " + std::to_string(maxNesting) + " levels";
        return false;
    }
    // Iterative parsing keeps the parser itself off the stack whatever the text holds.
    document->Parse<rapidjson::kParseIterativeFlag>(text, size);
    if (document->HasParseError()) {
        if (error) *error = rapidjson::GetParseError_En(document->GetParseError());
        document->SetNull();
        return false;
    }
    return true;
}

}  // namespace bolt
