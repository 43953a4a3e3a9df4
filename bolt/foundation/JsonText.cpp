/*
 * Parses JSON text into a rapidjson document once a scan has bounded how deeply it nests. The scan
 * runs before the parser, and a parser failure is worded with a line and column worked out from
 * its byte offset. Nothing is kept between calls.
 */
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
            // An escaped quote does not end the string, while the quote after an escaped backslash
            // does.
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
            // With a limit of 64, the 65th open level returns 65 without reading on.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers are ignored at depth zero; a negative depth would hide later openings
            // from the count.
            --depth;
        }
    }
    return deepest;
}

std::string JsonText::placeOf(const char* text, size_t size, size_t offset) {
    if (offset > size) offset = size;
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

std::string JsonText::describeError(const char* text, size_t size, size_t offset,
                                    rapidjson::ParseErrorCode code) {
    return placeOf(text, size, offset) + ": " + rapidjson::GetParseError_En(code);
}

bool JsonText::parse(rapidjson::Document* document, const char* text, size_t size, std::string* error,
                     int maxNesting) {
    // Also covers the early refusal below, which would otherwise leave old content in place.
    document->SetNull();
    if (nestingDepth(text, size, maxNesting) > maxNesting) {
        if (error) *error = "nested deeper than " + std::to_string(maxNesting) + " levels";
        return false;
    }
    // Iterative parsing keeps the parser itself off the stack whatever the text holds.
    document->Parse<rapidjson::kParseIterativeFlag>(text, size);
    if (document->HasParseError()) {
        if (error) *error = describeError(text, size, document->GetErrorOffset(), document->GetParseError());
        document->SetNull();
        return false;
    }
    return true;
}

}  // namespace bolt
