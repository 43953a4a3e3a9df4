#include "bolt/renderer/commands/QuadCommand.h"

#include <xxhash.h>

#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {

uint32_t computeMaterialId2D(GLProgramState* programState, uint32_t textureName, const BlendFunc& blend) {
    // A command without a program state cannot be drawn as part of a run.
    if (!programState || programState->getUniformCount() > 0) return 0;
    GLProgram* program = programState->getGLProgram();
    const int32_t key[4] = {
        static_cast<int32_t>(program ? program->getProgram() : 0),
        static_cast<int32_t>(textureName),
        static_cast<int32_t>(blend.src),
        static_cast<int32_t>(blend.dst),
    };
    return XXH32(key, sizeof(key), 0);
}

QuadCommand::QuadCommand() {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalZOrder, uint32_t textureName, GLProgramState* programState,
                       const BlendFunc& blend, ColorTexQuad* quads, ssize_t quadCount, const Mat4& modelView,
                       uint32_t flags) {
    RenderCommand::init(globalZOrder, modelView, flags);
    _quads = quads;
    _quadCount = quadCount;
    _modelView = &modelView;
    if (_textureName != textureName || _blendFunc != blend || _programState != programState) {
        _textureName = textureName;
        _blendFunc = blend;
        _programState = programState;
        updateMaterialId();
    }
}

void QuadCommand::updateMaterialId() {
    _materialId = computeMaterialId2D(_programState, _textureName, _blendFunc);
}

void QuadCommand::applyMaterial() const {
    glstate::bindTexture(_textureName);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    if (!_programState) return;
    // The batch draws the renderer's vertices with the renderer's layout (position, colour,
    // texture coordinate) and arrays: attribute arrays set on the state have nothing to read here,
    // and enabling them would take the batch's vertex-array object away from under its draw.
    _programState->applyGLProgram(*_modelView);
    _programState->applyUniforms();
}

}  // namespace bolt
