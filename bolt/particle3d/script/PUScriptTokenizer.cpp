/*
 * Cuts script text into tokens with a state machine that sees one byte at a time and remembers
 * only the byte before it. scan collects a lexeme while its state says what sort of text it is in,
 * and hands each finished one to emit, which stamps it with file and line, has classify choose its
 * kind and appends it to the caller's list. The text of comments never reaches emit. No state
 * survives a call, but runs of line ends are merged against whatever the list already ends with.
 */
#include "bolt/particle3d/script/PUScriptTokenizer.h"

#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

namespace script_tokenizer_detail {

enum State {
    Ready = 0,
    LineComment = 1,
    BlockComment = 2,
    InWord = 3,
    InQuoted = 4,
    InVariable = 5,
    SlashStart = 6,
};

bool isLineEnd(unsigned char c) {
    return c == '\r' || c == '\n';
}

// Carriage return is a blank too, but every state tests for line ends first.
bool isBlank(unsigned char c) {
    return c == '\t' || c == '\r' || c == ' ';
}

bool isSpecial(unsigned char c) {
    return c == ':' || c == '{' || c == '}';
}

// The kind follows from the finished lexeme, not from the state that collected it.
PUTextToken::Kind classify(const std::string& lexeme) {
    // Only a bare character counts as punctuation. Quoted text keeps its quotes in the lexeme, so
    // a quoted brace is three characters long and comes out as Quoted.
    if (lexeme.size() == 1) {
        switch (lexeme[0]) {
            case '\r':
            case '\n':
                return PUTextToken::Newline;
            case '{':
                return PUTextToken::OpenBrace;
            case '}':
                return PUTextToken::CloseBrace;
            case ':':
                return PUTextToken::Colon;
            default:
                break;
        }
    }
    if (!lexeme.empty() && lexeme[0] == '$') {
        return PUTextToken::Variable;
    }
    if (lexeme.size() >= 2 && lexeme.front() == '"' && lexeme.back() == '"') {
        return PUTextToken::Quoted;
    }
    return PUTextToken::Word;
}

void emit(const std::string& lexeme, const std::string& file, uint32_t line, PUTextTokenList& tokens) {
    auto token = std::make_unique<PUTextToken>();
    token->lexeme = lexeme;
    token->file = file;
    token->line = line;
    token->kind = classify(lexeme);
    // Runs of line ends become one token; a line end at the very start is still kept.
    if (token->kind == PUTextToken::Newline && !tokens.empty() && tokens.back()->kind == PUTextToken::Newline) {
        // The later token is the one discarded, so the token kept bears the line of the first line
        // end in the run.
        return;
    }
    tokens.push_back(std::move(token));
}

}  // namespace script_tokenizer_detail

void PUScriptTokenizer::scan(const std::string& text, const std::string& file, PUTextTokenList& tokens) {
    using namespace script_tokenizer_detail;
    State state = Ready;
    std::string lexeme;
    unsigned char previous = 0;
    uint32_t line = 1;
    uint32_t quoteLine = 1;  // where the quoted text being read began

    for (char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        switch (state) {
            case Ready:
                // In Ready the byte before can be '/' only right after a block comment has closed;
                // any other slash waits in SlashStart.
                if (previous == '/' && c == '/') {
                    lexeme.clear();
                    state = LineComment;
                } else if (previous == '/' && c == '*') {
                    lexeme.clear();
                    state = BlockComment;
                } else if (c == '"') {
                    lexeme.assign(1, '"');
                    // Quoted text may run over several lines and its token gets the line of the
                    // closing quote, so the opening line is kept apart for the warning.
                    quoteLine = line;
                    state = InQuoted;
                } else if (isLineEnd(c)) {
                    lexeme.assign(1, static_cast<char>(c));
                    emit(lexeme, file, line, tokens);
                } else if (c == '$') {
                    lexeme.assign(1, '$');
                    state = InVariable;
                } else if (isBlank(c)) {
                    // stay ready
                } else {
                    // A special at the start of a token is not split from the characters behind it.
                    lexeme.assign(1, static_cast<char>(c));
                    state = c == '/' ? SlashStart : InWord;
                }
                break;
            case LineComment:
                // The line end that closes the comment is counted but not emitted.
                if (isLineEnd(c)) {
                    state = Ready;
                }
                break;
            case BlockComment:
                if (c == '/' && previous == '*') {
                    state = Ready;
                }
                break;
            case SlashStart:
            case InWord:
            case InVariable:
                if (state == SlashStart && c == '/') {
                    lexeme.clear();
                    state = LineComment;
                } else if (state == SlashStart && c == '*') {
                    lexeme.clear();
                    state = BlockComment;
                } else if (isLineEnd(c) || isSpecial(c)) {
                    // This byte yields two tokens: the word it ends, then the byte itself. "a:b"
                    // gives "a", ":" and, from Ready again, "b".
                    emit(lexeme, file, line, tokens);
                    lexeme.assign(1, static_cast<char>(c));
                    emit(lexeme, file, line, tokens);
                    state = Ready;
                } else if (isBlank(c)) {
                    emit(lexeme, file, line, tokens);
                    state = Ready;
                } else {
                    lexeme.push_back(static_cast<char>(c));
                    if (state == SlashStart) {
                        state = InWord;
                    }
                }
                break;
            case InQuoted:
                // The test for an escaped quote must come before the one for a plain quote, or \"
                // would end the string. A backslash before an ordinary character is put back, so
                // \n in quotes stays two characters.
                if (c == '\\') {
                    // dropped; the byte after it decides
                } else if (previous == '\\' && c == '"') {
                    lexeme.push_back('"');
                } else if (c == '"') {
                    lexeme.push_back('"');
                    emit(lexeme, file, line, tokens);
                    state = Ready;
                } else if (previous == '\\') {
                    lexeme.push_back('\\');
                    lexeme.push_back(static_cast<char>(c));
                } else {
                    lexeme.push_back(static_cast<char>(c));
                }
                break;
        }
        // A "\r\n" pair counts once, at its '\r'. Counting after the switch gives a line end token
        // the number of the line it closes.
        if (c == '\r' || (c == '\n' && previous != '\r')) {
            ++line;
        }
        previous = c;
    }

    // The text may stop with no delimiter behind its last word, so that word is emitted here.
    if ((state == InWord || state == InVariable) && !lexeme.empty()) {
        emit(lexeme, file, line, tokens);
    } else if (state == InQuoted) {
        warnScriptLine(file, quoteLine, "this quoted text is never closed (a '\"' is missing)");
    }
}

}  // namespace bolt
