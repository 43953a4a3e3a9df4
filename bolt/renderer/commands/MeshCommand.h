#pragma once

#include <sys/types.h>

#include <cstdint>

#include "bolt/foundation/math/Vec4.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

class GLProgramState;

// Draws one part of a 3D mesh from GL buffers the mesh owns, with its own culling and depth
// settings, a tint colour, an optional skinning palette and the running scene's lights. The
// renderer draws consecutive commands of one material as a batch: GL state, texture, blend and
// vertex layout are set once by the first (beginBatch) and each command only draws (drawInBatch).
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand();
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    using RenderCommand::init;
    // The base init, then stores every argument; a mesh command is always 3D.
    void init(float globalZOrder, GLuint textureName, GLProgramState* programState, const BlendFunc& blend,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
              ssize_t indexCount, const Mat4& modelView, uint32_t flags);

    void enableFaceCulling(bool enable) { _cullFaceEnabled = enable; }
    void setCulledFace(GLenum face) { _cullFace = face; }
    void enableDepthTest(bool enable) { _depthTestEnabled = enable; }
    // Keeps depth writes on even while transparent.
    void forceDepthWrite(bool force) {
        _forceDepthWrite = force;
        _depthWriteEnabled = force;
    }
    void setTintColor(const Vec4& color) { _displayColor = color; }
    // Transparent meshes skip batching and, unless forced, do not write depth.
    void setTransparency(bool transparent);

    // XXH32 (seed 0) of texture, program-state address, both buffers and both blend factors; stores
    // and returns it.
    uint32_t computeMaterialId(GLuint textureName, GLProgramState* programState, GLuint vertexBuffer,
                               GLuint indexBuffer, const BlendFunc& blend);

    // Three Vec4 rows per joint, owned by the mesh's skin.
    void setMatrixPalette(const Vec4* palette) { _matrixPalette = palette; }
    void setMatrixPaletteSize(int32_t size) { _matrixPaletteSize = size; }
    // Lights whose flag shares a bit with the mask are used.
    void setLightMask(uint32_t mask) { _lightMask = mask; }

    void beginBatch();
    void drawInBatch();
    void endBatch();
    // The complete draw of a command that skips batching; never uses the vertex-array object.
    void drawAlone();

    uint32_t getMaterialId() const { return _materialId; }
    GLuint getTextureName() const { return _textureName; }
    GLProgramState* getGLProgramState() const { return _programState; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    const Vec4& getTintColor() const { return _displayColor; }
    uint32_t getLightMask() const { return _lightMask; }
    GLuint getVertexBuffer() const { return _vertexBuffer; }
    GLuint getIndexBuffer() const { return _indexBuffer; }
    GLenum getPrimitive() const { return _primitive; }
    GLenum getIndexFormat() const { return _indexFormat; }
    ssize_t getIndexCount() const { return _indexCount; }
    bool isDepthWriteEnabled() const { return _depthWriteEnabled; }
    bool isFaceCullingEnabled() const { return _cullFaceEnabled; }
    GLenum getCulledFace() const { return _cullFace; }
    bool isDepthTestEnabled() const { return _depthTestEnabled; }
    const Mat4& getModelView() const { return _modelView; }

private:
    void applyRenderState();
    void restoreRenderState();
    void setUniformsBeforeDraw();
    void setLightUniforms();
    void buildVAO();
    void releaseVAO();

    GLuint _textureName = 0;
    GLProgramState* _programState = nullptr;  // not retained
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const Vec4* _matrixPalette = nullptr;
    int32_t _matrixPaletteSize = 0;
    uint32_t _materialId = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;

    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    bool _forceDepthWrite = false;

    bool _renderStateCullFaceEnabled = false;
    bool _renderStateDepthTest = false;
    GLboolean _renderStateDepthWrite = GL_FALSE;
    GLenum _renderStateCullFace = GL_BACK;

    Mat4 _modelView;
    uint32_t _lightMask = 0xFFFFFFFFu;
};

}  // namespace bolt
