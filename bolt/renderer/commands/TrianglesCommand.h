#pragma once

#include <sys/types.h>

#include <cstdint>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

class GLProgramState;

// Indexed triangles that the renderer transforms on the CPU into its shared triangle store and
// draws in runs, like quads but with arbitrary index lists (rebased onto the shared store).
class TriangleBatchCommand : public RenderCommand {
public:
    // Vertices and indices are owned by the issuer and must outlive the frame's drawing.
    struct Triangles {
        ColorTexVertex* vertices = nullptr;
        uint16_t* indices = nullptr;
        ssize_t vertexCount = 0;
        ssize_t indexCount = 0;
    };

    TriangleBatchCommand();
    ~TriangleBatchCommand();

    // The material id is computed as for quads, and only when texture, blend or state change.
    void init(float globalZOrder, uint32_t textureName, GLProgramState* programState, const BlendFunc& blend,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);

    void applyMaterial() const;

    uint32_t getMaterialId() const { return _materialId; }
    uint32_t getTextureName() const { return _textureName; }
    GLProgramState* getGLProgramState() const { return _programState; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    const Triangles& getTriangles() const { return _triangles; }
    const ColorTexVertex* getVertices() const { return _triangles.vertices; }
    const uint16_t* getIndices() const { return _triangles.indices; }
    ssize_t getVertexCount() const { return _triangles.vertexCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _modelView; }

protected:
    uint32_t _materialId = 0;
    uint32_t _textureName = 0;
    GLProgramState* _programState = nullptr;  // not retained
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    Triangles _triangles;
    Mat4 _modelView;
};

}  // namespace bolt
