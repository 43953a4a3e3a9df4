#include "bolt/renderer/commands/TrianglesCommand.h"

#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {

TriangleBatchCommand::TriangleBatchCommand() {
    _type = Type::TRIANGLES_COMMAND;
}

TriangleBatchCommand::~TriangleBatchCommand() = default;

void TriangleBatchCommand::init(float globalZOrder, uint32_t textureName, GLProgramState* programState,
                                const BlendFunc& blend, const Triangles& triangles, const Mat4& modelView,
                                uint32_t flags) {
    RenderCommand::init(globalZOrder, modelView, flags);
    _triangles = triangles;
    _modelView = modelView;
    if (_textureName != textureName || _blendFunc != blend || _programState != programState) {
        _textureName = textureName;
        _blendFunc = blend;
        _programState = programState;
        _materialId = computeMaterialId2D(_programState, _textureName, _blendFunc);
    }
}

void TriangleBatchCommand::applyMaterial() const {
    glstate::bindTexture(_textureName);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    if (!_programState) return;
    // The batch draws the renderer's vertices with the renderer's layout (position, colour,
    // texture coordinate) and arrays: attribute arrays set on the state have nothing to read here,
    // and enabling them would take the batch's vertex-array object away from under its draw.
    _programState->applyGLProgram(_modelView);
    _programState->applyUniforms();
}

}  // namespace bolt
