#pragma once

#include <map>
#include <string>
#include <utility>

#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptParser.h"

namespace bolt {

// Turns a script file into abstract nodes: reads it through the file utilities, tokenizes, parses
// and converts the parse tree, and caches the result per file name and kind for the rest of the
// process.
// The conversion is purely structural: directives, variables and base names are not interpreted
// (an "import" line is a property named "import"; no other file is read).
class PUScriptCompiler {
public:
    static PUScriptCompiler* getInstance();

    // What a file is read as. Each kind's translators leave objects of their own kind in the tree,
    // so a file given both as a particle script and as a material file gets one tree per kind.
    enum class FileKind { ParticleScript, Material };

    PUScriptCompiler() = default;
    PUScriptCompiler(const PUScriptCompiler&) = delete;
    PUScriptCompiler& operator=(const PUScriptCompiler&) = delete;
    virtual ~PUScriptCompiler();

    // The cached top-level nodes of the file, compiling it on the first call; null when the file
    // cannot be read or holds nothing to parse (then nothing is cached and a later call reads the
    // file again). `firstCompile` tells whether this call compiled the file as that kind.
    PUAbstractNodeList* compileFile(const std::string& file, bool& firstCompile,
                                    FileKind kind = FileKind::ParticleScript);

    // Compiles a text held by the caller into `output`, without the cache; `file` is the name the
    // nodes carry. False, with `output` untouched, when the text holds nothing to parse.
    bool compileText(const std::string& text, const std::string& file, PUAbstractNodeList& output);

private:
    void visit(const PUParsedNode* node);
    void append(std::unique_ptr<PUAbstractNode> node);

    std::map<std::pair<FileKind, std::string>, PUAbstractNodeList> _cache;
    PUAbstractNode* _current = nullptr;
    PUAbstractNodeList* _output = nullptr;
};

}  // namespace bolt
