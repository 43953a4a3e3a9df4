/*
 * Keeps what one primitive needs for its draw, then at draw time sets texture, blending and
 * program state before the primitive issues the draw itself.
 */
#include "bolt/renderer/commands/PrimitiveCommand.h"

#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Primitive.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {

PrimitiveCommand::PrimitiveCommand() {
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalZOrder, uint32_t textureName, GLProgramState* programState,
                            const BlendFunc& blend, Primitive* primitive, const Mat4& modelView,
                            uint32_t flags) {
    RenderCommand::init(globalZOrder, modelView, flags);
    _primitive = primitive;
    // Copied, so the caller's matrix may change or go away once init returns.
    _modelView = modelView;
    if (_textureName != textureName || _blendFunc != blend || _programState != programState) {
        _textureName = textureName;
        _blendFunc = blend;
        _programState = programState;
    }
}

bool PrimitiveCommand::drawPrimitive() const {
    // Tested before any GL state is touched: a command lacking either pointer answers false and
    // leaves the current bindings alone.
    if (!_primitive || !_programState) return false;
    glstate::bindTexture(_textureName);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    _programState->apply(_modelView);
    return _primitive->drawRange();
}

}  // namespace bolt
