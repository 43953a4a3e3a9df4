#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bolt {

// One token of a particle or material script.
struct PUTextToken {
    enum Kind : uint32_t {
        OpenBrace = 0,
        CloseBrace = 1,
        Colon = 2,
        Variable = 3,
        Word = 4,
        Quoted = 5,
        Newline = 6,
    };

    std::string lexeme;  // as collected: quoted strings keep their quotes, variables their '$'
    std::string file;
    Kind kind = Word;
    uint32_t line = 0;  // counting from 1
};

using PUTextTokenList = std::vector<std::unique_ptr<PUTextToken>>;

// Splits the text of a script into words, quoted strings, variables, the punctuation ':' '{' '}'
// and line ends, dropping comments. It knows no keyword; the parser gives the tokens their meaning.
class PUScriptTokenizer {
public:
    // Appends the tokens of the whole text to `tokens`, each carrying `file`. Never fails: a string
    // left open at the end of the text is dropped with a warning naming the file and the line.
    void scan(const std::string& text, const std::string& file, PUTextTokenList& tokens);
};

}  // namespace bolt
