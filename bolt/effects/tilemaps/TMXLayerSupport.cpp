#include "bolt/effects/tilemaps/TMXLayerSupport.h"

#include <cmath>
#include <string>

#include "bolt/director/Director.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace tmx_layer_detail {

float contentScale() {
    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

bool cellIndexAt(const Size& layerSize, const Vec2& coordinate, std::size_t* index) {
    const float x = std::floor(coordinate.x);
    const float y = std::floor(coordinate.y);
    if (!(x >= 0.0f) || !(y >= 0.0f) || x >= layerSize.width || y >= layerSize.height) return false;
    *index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(layerSize.width);
    return true;
}

LayerDepth readLayerDepth(const ValueMap& properties) {
    LayerDepth depth;
    const Value vertexZ = propertyOf(properties, "bt_vertexz");
    if (vertexZ.isNull()) return depth;
    if (vertexZ.asString() == "automatic") {
        depth.automatic = true;
        depth.alphaValue = propertyOf(properties, "bt_alpha_func").asFloat();
    } else {
        depth.vertexZ = vertexZ.asInt();
    }
    return depth;
}

void useAlphaTestProgram(Node* node, float alphaValue, bool throughProgramState) {
    GLProgramState* state = nullptr;
    if (throughProgramState) {
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (state) node->setGLProgramState(state);
    } else if (GLProgramCache* cache = GLProgramCache::getInstance()) {
        node->setGLProgram(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
        state = node->getGLProgramState();
    }
    if (!state) return;
    state->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, alphaValue);
    // Batch drawing uses the program without its state: the threshold goes into the program too.
    if (GLProgram* program = state->getGLProgram()) {
        const GLint location = program->queryUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
        if (location >= 0) {
            program->use();
            program->setUniformLocationF32(location, alphaValue);
        }
    }
}

void applyTileFlips(Sprite* sprite, const Vec2& position, uint32_t value) {
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (value & kTMXTileDiagonalFlag) {
        const Size size = sprite->getContentSize();
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        sprite->setPosition(Vec2(position.x + size.height * 0.5f, position.y + size.width * 0.5f));
        const uint32_t flips = value & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flips == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flips == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flips) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (value & kTMXTileHorizontalFlag) sprite->setFlippedX(true);
        if (value & kTMXTileVerticalFlag) sprite->setFlippedY(true);
    }
}

Value propertyOf(const ValueMap& properties, const std::string& name) {
    auto it = properties.find(name);
    return it == properties.end() ? Value() : it->second;
}

}  // namespace tmx_layer_detail
}  // namespace bolt
