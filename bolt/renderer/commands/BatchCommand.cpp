/*
 * Draws a texture atlas's quads with values captured by init. That call copies the blend function
 * and model-view and looks up the texture's name once, so a later texture change in the atlas is
 * not seen until the next init. drawAtlas does nothing without a program or atlas.
 */
#include "bolt/renderer/commands/BatchCommand.h"

#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"

namespace bolt {

BatchCommand::BatchCommand() {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalZOrder, GLProgram* program, const BlendFunc& blend, TextureAtlas* atlas,
                        const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelView, flags);
    Texture2D* texture = atlas ? atlas->getTexture() : nullptr;
    _textureName = texture ? texture->getName() : 0;
    _program = program;
    _blendFunc = blend;
    _textureAtlas = atlas;
    _modelView = modelView;
}

void BatchCommand::drawAtlas() const {
    if (!_program || !_textureAtlas) return;
    _program->use();
    _program->setUniformsForBuiltins(_modelView);
    glstate::bindTexture(_textureName);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    _textureAtlas->drawAllQuads();
}

}  // namespace bolt
