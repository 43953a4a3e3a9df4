/*
 * Builds a tree of parsed nodes from the token list in one forward walk; a mistake gives a warning
 * and the walk goes on. In the Ready state, `current` is null at the top level or else the open
 * brace whose body is being filled, and a word starts an item. In InItem, `current` is that item's
 * header, which collects what follows as children until a line end or a brace. A body hangs under
 * its open brace, and both braces are children of the header, so closing a body means climbing
 * from the brace to the header and on to the header's own parent.
 */
#include "bolt/particle3d/script/PUScriptParser.h"

#include <string>

#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

namespace script_parser_detail {

// Drops the first and the last character without looking at them: `"a b"` gives `a b`. A lexeme of
// one character has no pair to drop and gives an empty text, as `""` does.
std::string unquote(const std::string& lexeme) {
    return lexeme.size() < 2 ? std::string() : lexeme.substr(1, lexeme.size() - 2);
}

// The text is passed apart from the token because a quoted token's node holds it without the
// quotes; file and line come from the token, so that a warning about the node can name its place.
std::unique_ptr<PUParsedNode> makeNode(const PUTextToken& token, PUParsedNode::Kind kind, std::string lexeme) {
    auto node = std::make_unique<PUParsedNode>();
    node->lexeme = std::move(lexeme);
    node->file = token.file;
    node->line = token.line;
    node->kind = kind;
    return node;
}

// A directive's target, source or value: a word as it stands, anything else unquoted.
std::unique_ptr<PUParsedNode> makeValueNode(const PUTextToken& token) {
    if (token.kind == PUTextToken::Word) {
        return makeNode(token, PUParsedNode::Word, token.lexeme);
    }
    return makeNode(token, PUParsedNode::Quoted, unquote(token.lexeme));
}

bool isWordOrQuoted(const PUTextToken& token) {
    return token.kind == PUTextToken::Word || token.kind == PUTextToken::Quoted;
}

// Appends the node to the parent's children, or to the top-level list when there is no parent;
// returns the node, which the parent or the list now owns.
PUParsedNode* attach(std::unique_ptr<PUParsedNode> node, PUParsedNode* parent, PUParsedNodeList& nodes) {
    // Taken before the move empties `node`; the object itself does not move, so the pointer stays
    // good.
    PUParsedNode* raw = node.get();
    raw->parent = parent;
    if (parent != nullptr) {
        parent->children.push_back(std::move(node));
    } else {
        nodes.push_back(std::move(node));
    }
    return raw;
}

// Counts the open braces from the node up to the root, the node itself included. For the header
// `c` in `a { b { c` the result is 2.
int bodyDepth(const PUParsedNode* node) {
    int depth = 0;
    for (; node != nullptr; node = node->parent) {
        if (node->kind == PUParsedNode::OpenBrace) {
            ++depth;
        }
    }
    return depth;
}

}  // namespace script_parser_detail

void ScriptParser::parse(PUParsedNodeList& nodes, const PUTextTokenList& tokens) {
    using namespace script_parser_detail;
    // A text that is no script at all (a binary file given by mistake) would be a mistake a token:
    // the first few are told, then once that there are more.
    int warnings = 0;
    const auto warn = [&warnings](const std::string& file, uint32_t line, const std::string& what) {
        // Mistakes past the limit are counted though not shown; the closing message needs their
        // number.
        if (++warnings <= MAX_WARNINGS) warnScriptLine(file, line, what);
    };
    enum { Ready, InItem } state = Ready;
    PUParsedNode* current = nullptr;
    const size_t count = tokens.size();
    size_t i = 0;

    while (i < count) {
        const PUTextToken& token = *tokens[i];
        if (state == Ready) {
            if (token.kind == PUTextToken::CloseBrace) {
                if (current == nullptr) {
                    warn(token.file, token.line, "\"}\" closes no \"{\" (one brace too many?)");
                }
                // `current` is the open brace here, so `up` is the object's header. In `a { b { }
                // }` the first "}" goes to `b`, and `current` becomes the brace of `a`. With no
                // body open, the "}" becomes a top-level node and reading goes on at the top
                // level.
                PUParsedNode* up = current != nullptr ? current->parent : nullptr;
                attach(makeNode(token, PUParsedNode::CloseBrace, token.lexeme), up, nodes);
                current = up != nullptr ? up->parent : nullptr;
                ++i;
            } else if (token.kind == PUTextToken::Word && token.lexeme == "import") {
                // The parts are found by position: in `import X from "f"` the target is one token
                // after the keyword and the source three. Each is read only if the list reaches
                // that far, and the step of 4 may run past the end, which simply ends the loop.
                auto directive = makeNode(token, PUParsedNode::Import, token.lexeme);
                if (i + 1 >= count || !isWordOrQuoted(*tokens[i + 1])) {
                    warn(token.file, token.line, "\"import\" names nothing to import");
                }
                if (i + 1 < count) {
                    directive->children.push_back(makeValueNode(*tokens[i + 1]));
                }
                // The token between target and source ("from") is skipped without a test.
                if (i + 3 >= count || !isWordOrQuoted(*tokens[i + 3])) {
                    warn(token.file, token.line, "\"import\" names no file to import from");
                }
                if (i + 3 < count) {
                    directive->children.push_back(makeValueNode(*tokens[i + 3]));
                }
                // These children were pushed without attach, so their parent is set here.
                for (auto& child : directive->children) {
                    child->parent = directive.get();
                }
                attach(std::move(directive), current, nodes);
                i += 4;
            } else if (token.kind == PUTextToken::Word && token.lexeme == "set") {
                // `set $size 5` becomes a node with two children, the variable and its value. The
                // directive is complete at once, so the state stays Ready and `current` does not
                // change.
                auto directive = makeNode(token, PUParsedNode::VariableSet, token.lexeme);
                if (i + 1 >= count || tokens[i + 1]->kind != PUTextToken::Variable) {
                    warn(token.file, token.line, "\"set\" is not followed by a $variable");
                }
                if (i + 1 < count) {
                    directive->children.push_back(makeNode(*tokens[i + 1], PUParsedNode::Variable, tokens[i + 1]->lexeme));
                }
                if (i + 2 >= count || !isWordOrQuoted(*tokens[i + 2])) {
                    warn(token.file, token.line, "\"set\" gives its variable no value");
                }
                if (i + 2 < count) {
                    directive->children.push_back(makeValueNode(*tokens[i + 2]));
                }
                for (auto& child : directive->children) {
                    child->parent = directive.get();
                }
                attach(std::move(directive), current, nodes);
                i += 3;
            } else if (token.kind == PUTextToken::Word) {
                // The new header becomes `current`, so the rest of its line is attached to it.
                current = attach(makeNode(token, PUParsedNode::Word, token.lexeme), current, nodes);
                state = InItem;
                ++i;
            } else {
                // Line ends are what they are; a brace, colon, variable or string before any name
                // belongs to nothing and is dropped.
                if (token.kind == PUTextToken::OpenBrace) {
                    warn(token.file, token.line,
                         "\"{\" opens nothing: no name stands before it (one brace too many?)");
                } else if (token.kind != PUTextToken::Newline) {
                    const char* what = token.kind == PUTextToken::Quoted     ? "the text "
                                       : token.kind == PUTextToken::Variable ? "the variable "
                                                                             : "";
                    const std::string shown =
                        token.kind == PUTextToken::Quoted ? token.lexeme : "\"" + token.lexeme + "\"";
                    warn(token.file, token.line,
                         what + shown + " stands before any name: it belongs to nothing");
                }
                ++i;
            }
            continue;
        }

        // InItem: `current` is the header being read.
        switch (token.kind) {
            case PUTextToken::OpenBrace:
                // `current` is the header, so this counts the bodies around it. With a limit of 2,
                // the body of `c` in `a { b { c {` would be dropped. The limit also bounds the
                // recursion of the compiler, which visits the tree body by body.
                if (bodyDepth(current) >= MAX_NESTING) {
                    warn(token.file, token.line,
                         "objects nested more than " + std::to_string(MAX_NESTING) +
                             " deep; this body is left out");
                    // Drop the body up to its balancing brace; the header is left as a property.
                    int open = 0;
                    // Starts on the opening brace, so `open` is 1 after the first round. A body
                    // that is never closed ends with the tokens. The state stays InItem, and words
                    // after the dropped body still go to the header.
                    do {
                        if (tokens[i]->kind == PUTextToken::OpenBrace) {
                            ++open;
                        } else if (tokens[i]->kind == PUTextToken::CloseBrace) {
                            --open;
                        }
                        ++i;
                    } while (i < count && open > 0);
                    break;
                }
                // From here `current` is the brace, not the header: the items of the body become
                // its children, while the header keeps what stood before the body.
                current = attach(makeNode(token, PUParsedNode::OpenBrace, token.lexeme), current, nodes);
                state = Ready;
                ++i;
                break;
            case PUTextToken::CloseBrace: {
                // `current` is the unfinished property, not the brace. In `a { b 1 }` the climb
                // goes from `b` to the brace and then to `a`, so that the "}" becomes a child of
                // `a`, just as it would after a line end. For a top-level item `up` is null and
                // the "}" joins the top-level list.
                PUParsedNode* up = current->parent;
                // A brace closing the body right after a property on the same line.
                if (up != nullptr && up->kind == PUParsedNode::OpenBrace && up->parent != nullptr) {
                    up = up->parent;
                }
                attach(makeNode(token, PUParsedNode::CloseBrace, token.lexeme), up, nodes);
                current = up != nullptr ? up->parent : nullptr;
                state = Ready;
                ++i;
                break;
            }
            case PUTextToken::Colon: {
                auto colon = makeNode(token, PUParsedNode::Colon, token.lexeme);
                ++i;
                // Base names may stand on the next line.
                while (i < count && tokens[i]->kind == PUTextToken::Newline) {
                    ++i;
                }
                if (i >= count || !isWordOrQuoted(*tokens[i])) {
                    warn(colon->file, colon->line, "\":\" names no object to build on");
                }
                // The names hang under the colon, not under the header. A line end stops the loop,
                // so a "{" on the line after them is found by the Newline case.
                while (i < count && isWordOrQuoted(*tokens[i])) {
                    const PUTextToken& base = *tokens[i];
                    auto name = makeNode(base, base.kind == PUTextToken::Word ? PUParsedNode::Word : PUParsedNode::Quoted,
                                         base.lexeme);
                    name->parent = colon.get();
                    colon->children.push_back(std::move(name));
                    ++i;
                }
                attach(std::move(colon), current, nodes);
                break;
            }
            case PUTextToken::Variable:
                attach(makeNode(token, PUParsedNode::Variable, token.lexeme), current, nodes);
                ++i;
                break;
            case PUTextToken::Word:
                attach(makeNode(token, PUParsedNode::Word, token.lexeme), current, nodes);
                ++i;
                break;
            case PUTextToken::Quoted:
                // The quotes go but the kind stays Quoted, by which the compiler tells such a text
                // from an object's name.
                attach(makeNode(token, PUParsedNode::Quoted, unquote(token.lexeme)), current, nodes);
                ++i;
                break;
            case PUTextToken::Newline: {
                // This only looks ahead. `i` moves by one, so further line ends are met again:
                // skipped in Ready, looked past once more in InItem.
                size_t next = i + 1;
                while (next < count && tokens[next]->kind == PUTextToken::Newline) {
                    ++next;
                }
                // An object's body may start on the next line; otherwise the line was a property.
                if (next >= count || tokens[next]->kind != PUTextToken::OpenBrace) {
                    // The header's parent is the enclosing open brace or null, which is what Ready
                    // expects of `current`.
                    current = current->parent;
                    state = Ready;
                }
                ++i;
                break;
            }
        }
    }
    // A body still open at the end of the text: its closing brace is missing.
    for (const PUParsedNode* node = current; node != nullptr; node = node->parent) {
        // The climb meets the innermost open body first, and the break keeps it to one warning
        // however many bodies are open.
        if (node->kind == PUParsedNode::OpenBrace) {
            warn(node->file, node->line, "this \"{\" is never closed (a \"}\" is missing)");
            break;
        }
    }
    // With a limit of 10, 13 mistakes would give 10 warnings and then "3 more", placed at the line
    // of the last token.
    if (warnings > MAX_WARNINGS && count > 0) {
        warnScriptLine(
            tokens[0]->file, tokens[count - 1]->line,
            std::to_string(warnings - MAX_WARNINGS) + " more mistakes up to this line are not told");
    }
}

}  // namespace bolt
