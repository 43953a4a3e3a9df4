#pragma once

// What the script front-end tests share: one-line dumps of token lists, parse trees and compiled
// trees, compiling a text in place, and a scratch folder for script and material files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "bolt/particle3d/script/PUScriptParser.h"
#include "bolt/particle3d/script/PUScriptTokenizer.h"

namespace bolt {
namespace puscript_test {

// "kind:lexeme@line" per token, separated by blanks; line ends are shown as \n and \r.
inline std::string dumpTokens(const PUTextTokenList& tokens) {
    static const char* const kinds[] = {"open", "close", "colon", "var", "word", "quoted", "nl"};
    std::string out;
    for (const auto& token : tokens) {
        std::string lexeme;
        for (char c : token->lexeme) {
            lexeme += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
        }
        if (!out.empty()) out += ' ';
        out += std::string(kinds[token->kind]) + ":" + lexeme + "@" + std::to_string(token->line);
    }
    return out;
}

inline std::string tokenize(const std::string& text) {
    PUTextTokenList tokens;
    PUScriptTokenizer().scan(text, "test.pu", tokens);
    return dumpTokens(tokens);
}

// Words as they stand, the other kinds tagged (Q: quoted, V: variable, S: set, I: import), braces
// and colons as themselves; children in parentheses.
inline std::string dumpParsed(const PUParsedNode& node) {
    std::string out;
    switch (node.kind) {
        case PUParsedNode::Word: out = node.lexeme; break;
        case PUParsedNode::Quoted: out = "Q:" + node.lexeme; break;
        case PUParsedNode::Variable: out = "V:" + node.lexeme; break;
        case PUParsedNode::VariableSet: out = "S:" + node.lexeme; break;
        case PUParsedNode::Import: out = "I:" + node.lexeme; break;
        case PUParsedNode::OpenBrace: out = "{"; break;
        case PUParsedNode::CloseBrace: out = "}"; break;
        case PUParsedNode::Colon: out = ":"; break;
    }
    if (!node.children.empty()) {
        out += "(";
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) out += " ";
            out += dumpParsed(*node.children[i]);
        }
        out += ")";
    }
    return out;
}

inline std::string dumpParsed(const PUParsedNodeList& nodes) {
    std::string out;
    for (const auto& node : nodes) {
        if (!out.empty()) out += " ";
        out += dumpParsed(*node);
    }
    return out;
}

// Atoms as their value; properties as name(values); objects as class:name[values]{children}.
inline std::string dumpNode(const PUAbstractNode& node);

inline std::string dumpNodes(const PUAbstractNodeList& nodes) {
    std::string out;
    for (const auto& node : nodes) {
        if (!out.empty()) out += " ";
        out += dumpNode(*node);
    }
    return out;
}

inline std::string dumpNode(const PUAbstractNode& node) {
    switch (node.type) {
        case PUAbstractNode::Atom:
            return static_cast<const PUAtomAbstractNode&>(node).value;
        case PUAbstractNode::Property: {
            const auto& property = static_cast<const PUPropertyAbstractNode&>(node);
            return property.name + "(" + dumpNodes(property.values) + ")";
        }
        case PUAbstractNode::Object: {
            const auto& object = static_cast<const PUObjectAbstractNode&>(node);
            return object.className + ":" + object.name + "[" + dumpNodes(object.values) + "]{" +
                   dumpNodes(object.children) + "}";
        }
    }
    return "?";
}

// Compiles a text without the compiler's file cache; null-like empty list when nothing parsed.
struct CompiledText {
    bool compiled = false;
    PUAbstractNodeList nodes;
    std::string dump() const { return dumpNodes(nodes); }
};

inline CompiledText compile(const std::string& text, const std::string& file = "test.pu") {
    CompiledText result;
    result.compiled = PUScriptCompiler::getInstance()->compileText(text, file, result.nodes);
    return result;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "puscript-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return _path; }

    // Writes the text to a file at the relative path, making its folders; returns the full path.
    std::string write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path full = std::filesystem::path(_path) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
        return full.string();
    }

private:
    std::string _path;
};

}  // namespace puscript_test
}  // namespace bolt
