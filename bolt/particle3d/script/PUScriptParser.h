#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bolt/particle3d/script/PUScriptTokenizer.h"

namespace bolt {

// A node of the parse tree of one script; it owns its children.
struct PUParsedNode {
    enum Kind : uint32_t {
        Variable = 0,
        VariableSet = 1,
        Word = 2,
        Import = 3,
        Quoted = 4,
        OpenBrace = 5,
        CloseBrace = 6,
        Colon = 7,  // its children are the base names
    };

    std::string lexeme;  // quotes removed for Quoted nodes, except base names
    std::string file;
    uint32_t line = 0;
    Kind kind = Word;
    std::vector<std::unique_ptr<PUParsedNode>> children;
    PUParsedNode* parent = nullptr;  // null at the top level
};

using PUParsedNodeList = std::vector<std::unique_ptr<PUParsedNode>>;

// Builds the parse tree of a script from its tokens: directives ("import", "set"), item headers
// with their values and base names, bodies in braces. It does not tell objects from properties;
// the compiler does that from the shape of the tree. A mistake (a brace too many or missing, a
// directive without its words) is a warning naming the file and the line, and parsing goes on.
class ScriptParser {
public:
    // Bodies nested deeper than this are dropped with a warning, so that everything that walks the
    // tree afterwards (the compiler, the translators, the destructors) recurses a bounded depth.
    static constexpr int MAX_NESTING = 32;
    // Mistakes one text is told of; more are counted in one last warning.
    static constexpr int MAX_WARNINGS = 20;

    void parse(PUParsedNodeList& nodes, const PUTextTokenList& tokens);
};

}  // namespace bolt
