#pragma once

#include <sys/types.h>

#include <cstdint>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

class GLProgramState;

// Textured quads that the renderer transforms on the CPU into its shared vertex store and draws in
// runs: consecutive quad commands with the same non-zero material id become one draw call.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand();

    // The quads and the model-view matrix (both owned by the issuer, which keeps only a pointer to
    // each) must stay alive and unchanged until the frame is drawn: a node passes its own
    // model-view transform. The material id is recomputed only when the texture, blend function
    // or program state change.
    void init(float globalZOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              ColorTexQuad* quads, ssize_t quadCount, const Mat4& modelView, uint32_t flags);
    void init(float globalZOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              ColorTexQuad* quads, ssize_t quadCount, const Mat4& modelView) {
        init(globalZOrder, textureName, programState, blend, quads, quadCount, modelView, 0);
    }

    // Texture on unit 0, blend function, then the program state with the model-view.
    void applyMaterial() const;

    uint32_t getMaterialId() const { return _materialId; }
    uint32_t getTextureName() const { return _textureName; }
    GLProgramState* getGLProgramState() const { return _programState; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    ColorTexQuad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return *_modelView; }

protected:
    void updateMaterialId();

    uint32_t _materialId = 0;
    uint32_t _textureName = 0;
    GLProgramState* _programState = nullptr;  // not retained
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    ColorTexQuad* _quads = nullptr;
    ssize_t _quadCount = 0;
    // Not a copy: a sprite's command would otherwise double its node's matrix.
    const Mat4* _modelView = &Mat4::IDENTITY;
};

// The batching key of a 2D command: 0 (never batched) when the program state has user uniforms,
// else XXH32 (seed 0) of the program name, texture name and both blend factors as four int32.
uint32_t computeMaterialId2D(GLProgramState* programState, uint32_t textureName, const BlendFunc& blend);

}  // namespace bolt
