#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace bolt {

// Every JSON text the program reads from outside (files that can arrive by hot update, server
// answers) is parsed here. The parser and everything that walks a document afterwards (the writer,
// readers of nested values) recurse once per level, so a text nested deeper than any real file of
// ours is refused before it is parsed: a crafted "[[[[..." must not run the stack out.
class JsonText {
public:
    // Deeper than any manifest or configuration file needs, far below what the stack can take.
    static constexpr int kMaxNesting = 64;
    // Layout files hold node trees two levels a node (an entry, its children array): room for the
    // 256 levels their readers walk, and a few for the document around the tree.
    static constexpr int kMaxLayoutNesting = 2 * 256 + 8;

    // Parses `size` bytes into `document`. False (and a null document) for a text that is not JSON
    // or nests arrays and objects more than `maxNesting` deep; `error`, when given, says why (where
    // the text stops being JSON, and what was wrong there). A
    // reader whose documents nest deeper by design (a widget tree two levels per widget) gives its
    // own bound, one its walks of the document are built for.
    static bool parse(rapidjson::Document* document, const char* text, size_t size,
                      std::string* error = nullptr, int maxNesting = kMaxNesting);
    static bool parse(rapidjson::Document* document, const std::string& text, std::string* error = nullptr,
                      int maxNesting = kMaxNesting) {
        return parse(document, text.data(), text.size(), error, maxNesting);
    }

    // Where a parse error stands, for a person reading the text in an editor: "line L, column C"
    // (both from 1; a column counts bytes). `describeError` adds the parser's words for the code:
    // what parse() gives as its error for a text that nests within bounds but is not JSON.
    static std::string placeOf(const char* text, size_t size, size_t offset);
    static std::string describeError(const char* text, size_t size, size_t offset,
                                     rapidjson::ParseErrorCode code);

    // The deepest nesting of arrays and objects in the text, counting only brackets outside strings;
    // stops counting (and answers more than `limit`) once it passes `limit`.
    static int nestingDepth(const char* text, size_t size, int limit = kMaxNesting);
};

}  // namespace bolt
