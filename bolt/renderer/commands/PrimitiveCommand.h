#pragma once

#include <cstdint>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

class GLProgramState;
class Primitive;

// Draws a primitive from its own GPU buffers with a program state, texture and blend function.
class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand();

    using RenderCommand::init;
    // The primitive and program state (not retained) must outlive the frame's drawing.
    void init(float globalZOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              Primitive* primitive, const Mat4& modelView, uint32_t flags);

    // Texture on unit 0, blend function, program state with the model-view, then the primitive.
    // Answers whether a draw was issued.
    bool drawPrimitive() const;

    uint32_t getMaterialId() const { return _materialId; }
    uint32_t getTextureName() const { return _textureName; }
    GLProgramState* getGLProgramState() const { return _programState; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    Primitive* getPrimitive() const { return _primitive; }
    const Mat4& getModelView() const { return _modelView; }

protected:
    uint32_t _materialId = 0;  // never computed: primitives are not merged
    uint32_t _textureName = 0;
    GLProgramState* _programState = nullptr;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    Primitive* _primitive = nullptr;
    Mat4 _modelView;
};

}  // namespace bolt
