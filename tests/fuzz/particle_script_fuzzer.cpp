// Particle and material scripts arrive by hot update. The input is a particle script, optionally
// followed by a line "%%MATERIAL" and a material script. Both go the whole way the engine takes
// them: tokenized, parsed and compiled into abstract nodes, the material script translated into a
// material library of its own, the particle script translated into a particle system. The trees
// must hold together (parents, bounded depth, faithful copies) and nothing may read past its input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUMaterial.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "bolt/particle3d/script/PUTranslateManager.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace bolt;

// Deeper than any tree the parser lets through: a header and a body per nesting level, plus the
// header's values below the deepest one.
constexpr int kMaxDepth = 2 * ScriptParser::MAX_NESTING + 4;

const PUAbstractNodeList* childLists(const PUAbstractNode& node, const PUAbstractNodeList** second) {
    *second = nullptr;
    if (node.type == PUAbstractNode::Property) return &static_cast<const PUPropertyAbstractNode&>(node).values;
    if (node.type == PUAbstractNode::Object) {
        const auto& object = static_cast<const PUObjectAbstractNode&>(node);
        *second = &object.values;
        return &object.children;
    }
    return nullptr;
}

void checkTree(const PUAbstractNodeList& nodes, const PUAbstractNode* parent, int depth) {
    if (depth > kMaxDepth) std::abort();
    for (const auto& node : nodes) {
        if (!node || node->parent != parent) std::abort();
        if (node->type != PUAbstractNode::Atom && node->type != PUAbstractNode::Object &&
            node->type != PUAbstractNode::Property)
            std::abort();
        const PUAbstractNodeList* second = nullptr;
        const PUAbstractNodeList* first = childLists(*node, &second);
        if (first != nullptr) checkTree(*first, node.get(), depth + 1);
        if (second != nullptr) checkTree(*second, node.get(), depth + 1);
    }
}

void checkSame(const PUAbstractNode& a, const PUAbstractNode& b) {
    if (a.type != b.type || a.getText() != b.getText() || a.line != b.line || a.file != b.file) std::abort();
    const PUAbstractNodeList* aSecond = nullptr;
    const PUAbstractNodeList* bSecond = nullptr;
    const PUAbstractNodeList* aFirst = childLists(a, &aSecond);
    const PUAbstractNodeList* bFirst = childLists(b, &bSecond);
    for (auto lists : {std::make_pair(aFirst, bFirst), std::make_pair(aSecond, bSecond)}) {
        if ((lists.first == nullptr) != (lists.second == nullptr)) std::abort();
        if (lists.first == nullptr) continue;
        if (lists.first->size() != lists.second->size()) std::abort();
        for (size_t i = 0; i < lists.first->size(); ++i) {
            if ((*lists.second)[i]->parent != &b) std::abort();
            checkSame(*(*lists.first)[i], *(*lists.second)[i]);
        }
    }
}

void checkCompiled(const PUAbstractNodeList& nodes) {
    checkTree(nodes, nullptr, 0);
    for (const auto& node : nodes) {
        std::unique_ptr<PUAbstractNode> copy = node->duplicate();
        checkSame(*node, *copy);
    }
}

bool isBlendFactor(uint32_t factor) {
    switch (factor) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR:
        case GL_DST_COLOR:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
            return true;
        default:
            return false;
    }
}

void translateMaterials(PUScriptCompiler* compiler, const std::string& text) {
    PUAbstractNodeList nodes;
    if (!compiler->compileText(text, "fuzz.material", nodes)) return;
    checkCompiled(nodes);
    PUMaterialLibrary library;
    PUTranslateManager::getInstance()->translateMaterialNodes(&library, nodes);
    for (PUMaterial* material : library.getMaterials()) {
        if (!isBlendFactor(material->blendFunc.src) || !isBlendFactor(material->blendFunc.dst)) std::abort();
        if (material->textureWrap != GL_CLAMP_TO_EDGE && material->textureWrap != GL_REPEAT &&
            material->textureWrap != GL_MIRRORED_REPEAT)
            std::abort();
        if (library.getMaterial(material->name) != material) std::abort();  // names stay unique
    }
}

// Every technique hangs below the system it was translated into, and its quotas kept their caps.
void checkSystem(PUParticleSystem3D* system) {
    for (Node* child : system->getChildren()) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique == nullptr) continue;
        if (technique->getParticleQuota() > PUParticleSystem3D::MAX_PARTICLE_QUOTA ||
            technique->getEmittedEmitterQuota() > PUParticleSystem3D::MAX_EMITTED_QUOTA ||
            technique->getEmittedSystemQuota() > PUParticleSystem3D::MAX_EMITTED_QUOTA)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n%%MATERIAL\n");
    const std::string script = input.substr(0, split);
    const std::string materials = split == std::string::npos ? std::string() : input.substr(split + 12);

    // Materials and systems are autoreleased: one pool per input, drained at its end.
    bolt::AutoreleasePool pool("fuzz");
    bolt::PUScriptCompiler* compiler = bolt::PUScriptCompiler::getInstance();
    translateMaterials(compiler, materials);

    bolt::PUAbstractNodeList nodes;
    if (!compiler->compileText(script, "fuzz.pu", nodes)) return 0;
    checkCompiled(nodes);
    bolt::PUParticleSystem3D* system = bolt::PUParticleSystem3D::create();
    bolt::PUTranslateManager::getInstance()->translateSystemNodes(system, nodes);
    checkSystem(system);
    checkSystem(system->clone());
    return 0;
}
