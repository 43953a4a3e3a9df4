#pragma once

#include <cstdint>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

class GLProgram;
class TextureAtlas;

// Draws all quads of a texture atlas in one call with the atlas's own buffers.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand();

    using RenderCommand::init;
    // The program and atlas (not retained) must outlive the frame's drawing.
    void init(float globalZOrder, GLProgram* program, const BlendFunc& blend, TextureAtlas* atlas,
              const Mat4& modelView, uint32_t flags);

    // Program with its built-ins, texture on unit 0, blend function, then the atlas's quads.
    void drawAtlas() const;

    uint32_t getMaterialId() const { return _materialId; }
    uint32_t getTextureName() const { return _textureName; }
    GLProgram* getGLProgram() const { return _program; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _modelView; }

protected:
    uint32_t _materialId = 0;  // never computed: batch commands are not merged
    uint32_t _textureName = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _modelView;
};

}  // namespace bolt
