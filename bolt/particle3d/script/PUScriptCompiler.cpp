/*
 * Carries a script from text to a tree of abstract nodes. compileFile answers from the cache and
 * hands a miss to compileText, which tokenizes, parses and then calls visit on each top-level
 * parsed node. visit decides by the shape of a node's children whether it becomes an atom, a
 * property or an object, and append hangs the result under whatever `_current` points to. Since
 * `_current` and `_output` are shared by these calls, visit puts `_current` back before it
 * returns.
 */
#include "bolt/particle3d/script/PUScriptCompiler.h"

#include "bolt/foundation/FileUtils.h"
#include "bolt/particle3d/script/PUScriptTokenizer.h"

namespace bolt {

PUScriptCompiler* PUScriptCompiler::getInstance() {
    static PUScriptCompiler instance;
    return &instance;
}

PUScriptCompiler::~PUScriptCompiler() = default;

PUAbstractNodeList* PUScriptCompiler::compileFile(const std::string& file, bool& firstCompile, FileKind kind) {
    auto key = std::make_pair(kind, file);
    auto cached = _cache.find(key);
    if (cached != _cache.end()) {
        firstCompile = false;
        return &cached->second;
    }
    PUAbstractNodeList nodes;
    const bool compiled = compileText(FileUtils::getInstance()->getStringFromFile(file), file, nodes);
    firstCompile = true;
    if (!compiled) {
        return nullptr;  // not cached: a later call reads the file again
    }
    // A map keeps its entries in place when others are added, so the returned pointer stays good
    // while further files are compiled. Later calls with the same key get this same tree.
    PUAbstractNodeList& entry = _cache[std::move(key)];
    entry = std::move(nodes);
    return &entry;
}

bool PUScriptCompiler::compileText(const std::string& text, const std::string& file, PUAbstractNodeList& output) {
    PUTextTokenList tokens;
    PUScriptTokenizer tokenizer;
    tokenizer.scan(text, file, tokens);
    PUParsedNodeList parsed;
    ScriptParser parser;
    parser.parse(parsed, tokens);
    // Blank lines or a lone "{" leave no parsed node; a lone "}" leaves one and so counts as
    // content.
    if (parsed.empty()) {
        return false;
    }
    PUAbstractNodeList list;
    // `_output` will point at a local list, so both members must be restored before this returns.
    PUAbstractNode* savedCurrent = _current;
    PUAbstractNodeList* savedOutput = _output;
    _current = nullptr;
    _output = &list;
    for (const auto& node : parsed) {
        visit(node.get());
    }
    _current = savedCurrent;
    _output = savedOutput;
    for (auto& node : list) {
        output.push_back(std::move(node));
    }
    return true;
}

void PUScriptCompiler::append(std::unique_ptr<PUAbstractNode> node) {
    if (_current == nullptr) {
        _output->push_back(std::move(node));
    } else if (_current->type == PUAbstractNode::Property) {
        static_cast<PUPropertyAbstractNode*>(_current)->values.push_back(std::move(node));
    } else {
        static_cast<PUObjectAbstractNode*>(_current)->children.push_back(std::move(node));
    }
}

void PUScriptCompiler::visit(const PUParsedNode* node) {
    const auto& children = node->children;
    // A word alone on its line ends here too: it becomes an atom, not a property without values.
    if (children.empty()) {
        auto atom = std::make_unique<PUAtomAbstractNode>(_current);
        atom->file = node->file;
        atom->line = node->line;
        atom->value = node->lexeme;
        append(std::move(atom));
        return;
    }

    const size_t count = children.size();
    // The parser puts the two braces last among a header's children. `emitter Box Core { }` has
    // four: the name is `Box`, `Core` becomes a value, and the body is read from children[2]. A
    // quoted first word is not taken as the name but becomes the first value.
    const bool isObject = count >= 2 && children[count - 1]->kind == PUParsedNode::CloseBrace &&
                          children[count - 2]->kind == PUParsedNode::OpenBrace;
    if (isObject) {
        auto object = std::make_unique<PUObjectAbstractNode>(_current);
        object->file = node->file;
        object->line = node->line;
        object->className = node->lexeme;
        PUObjectAbstractNode* raw = object.get();
        size_t i = 0;
        if (children[0]->kind == PUParsedNode::Word) {
            object->name = children[0]->lexeme;
            i = 1;
        }
        // Every header word up to the body becomes a value atom, whatever its kind: a colon gives
        // ":" and loses its base names.
        for (; i < count - 2; ++i) {
            auto atom = std::make_unique<PUAtomAbstractNode>(raw);
            atom->file = children[i]->file;
            atom->line = children[i]->line;
            atom->value = children[i]->lexeme;
            object->values.push_back(std::move(atom));
        }
        PUAbstractNode* previous = _current;
        // Must come before `_current` changes, or the object would be appended to itself. The move
        // passes on ownership only, so `raw` stays valid.
        append(std::move(object));
        _current = raw;
        for (const auto& child : children[count - 2]->children) {
            visit(child.get());
        }
        _current = previous;
        return;
    }

    // What has children but no closed body is a property, directives included: `scale 1 2 3` gives
    // the name `scale` and three atoms.
    auto property = std::make_unique<PUPropertyAbstractNode>(_current);
    property->file = node->file;
    property->line = node->line;
    property->name = node->lexeme;
    PUAbstractNode* raw = property.get();
    PUAbstractNode* previous = _current;
    append(std::move(property));
    _current = raw;
    for (const auto& child : children) {
        visit(child.get());
    }
    _current = previous;
}

}  // namespace bolt
