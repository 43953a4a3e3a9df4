/*
 * Draws a label and keeps its colours, effects and shader program current. A visit first settles
 * pending font and content changes, then takes one of two paths. A label with _textSprite passes
 * the visit on to that sprite and its shadow node, while other labels queue a command whose
 * callback, drawBatches, later draws the atlas quads. Many setters only record values and flags
 * such as _contentDirty and _shadowDirty, which the next visit acts on. The uniform locations used
 * in drawBatches come from refreshProgramAndEffect, so both must work with the same program.
 */
#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {

namespace label_drawing_detail {

Color4F floatsOf(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

}  // namespace label_drawing_detail

namespace ldd = label_drawing_detail;

// ---- program and effects ----

void Label::refreshProgramAndEffect() {
    // Picks the program from the effect and the way glyphs are stored, starting from the plain
    // textured one. The effect must therefore be set before this is called.
    const char* key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
    switch (_currLabelEffect) {
        case LabelEffectKind::NORMAL:
            if (_useDistanceField) {
                key = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
            } else if (_useA8Shader) {
                key = GLProgram::SHADER_NAME_LABEL_NORMAL;
            }
            break;
        case LabelEffectKind::OUTLINE:
            key = GLProgram::SHADER_NAME_LABEL_OUTLINE;
            break;
        case LabelEffectKind::GLOW:
            // Glow has a program only for distance-field glyphs. Otherwise the key is null and the
            // label keeps the program it has.
            key = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW : nullptr;
            break;
    }
    if (key) {
        if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(key)) {
            setGLProgramState(state);
            for (size_t i = 1; i < _batchNodes.size(); ++i) _batchNodes[i]->setGLProgramState(state);
        }
        if (_currLabelEffect != LabelEffectKind::NORMAL) {
            GLProgram* program = getGLProgram();
            _uniformEffectColor = program ? program->queryUniformLocation("u_effectColor") : -1;
        }
    }
    // Locations belong to one linked program, so they are looked up again after a possible switch.
    // In GL, -1 means that the program has no such uniform.
    GLProgram* program = getGLProgram();
    _uniformTextColor = program ? program->queryUniformLocation("u_textColor") : -1;
}

// The colour is kept in two forms: the bytes are compared with the fill colour of a system font,
// and the floats are sent to the shader.
void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    _textColorF = ldd::floatsOf(color);
}

// The offset is stored multiplied by the content scale, and this undoes it. With a scale of 2, an
// offset of (2, -2) is stored as (4, -4) and comes back as (2, -2).
Vec2 Label::shadowOffsetInPoints() const {
    const float c = usableContentScaleFactor();
    return Vec2(_shadowOffset.width / c, _shadowOffset.height / c);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float c = usableContentScaleFactor();
    _shadowOffset = Size(offset.width * c, offset.height * c);
    // Shadows are drawn sharp whatever radius is asked for.
    _shadowBlurRadius = 0;

    // A shadow sprite that already exists is updated at once; otherwise drawSystemFontSprite makes
    // it from the stored values. For example, shadow alpha 128 with displayed opacity 200 gives
    // about 0.502 * 200, cut to 100.
    if (_textSprite && _shadowNode) {
        _shadowNode->setColor(_shadowColor3B);
        _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
        _shadowNode->setPosition(shadowOffsetInPoints());
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = ldd::floatsOf(outlineColor);
    // A size of zero or less changes only the stored colour; the current effect and outline size
    // stay.
    if (outlineSize <= 0) return;
    _outlineSize = outlineSize;
    // For TTF the outline width is part of the font configuration, so a new width means setting
    // the font again, while an unchanged width skips that work.
    if (_currentLabelType == LabelFontKind::TTF && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        refreshProgramAndEffect();
    }
    _currLabelEffect = LabelEffectKind::OUTLINE;
    _contentDirty = true;
}

// Glow works for TTF labels only and needs distance-field glyphs. If the font lacks them, it is
// set again with them on and with its outline size at 0.
void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelFontKind::TTF) return;
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Set before the refresh below, which reads the effect to choose the program.
    _currLabelEffect = LabelEffectKind::GLOW;
    _effectColor = glowColor;
    _effectColorF = ldd::floatsOf(glowColor);
    refreshProgramAndEffect();
}

// Returns the label to plain text and takes the shadow away too, not just the outline or glow.
void Label::disableEffect() {
    // This test has to run before the effect is reset, because it reads the old effect to tell
    // whether the font still carries an outline.
    if (_currentLabelType == LabelFontKind::TTF && _currLabelEffect == LabelEffectKind::OUTLINE) {
        _fontConfig.outlineSize = 0;
        const TTFConfig config = _fontConfig;
        setTTFConfig(config);
    }
    _currLabelEffect = LabelEffectKind::NORMAL;
    refreshProgramAndEffect();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode) {
        Node::removeChild(_shadowNode, true);
        // Cleared so that a later enableShadow leads to a new sprite instead of touching the
        // removed one.
        _shadowNode = nullptr;
    }
}

// ---- visiting and drawing ----

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden or empty label returns before the flags are looked at, so pending changes wait
    // until it is shown with some text.
    if (!_visible || _originalUTF8String.empty()) return;
    if (_systemFontDirty) applySystemFontChange();
    if (_contentDirty) updateContent();

    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);

    if (_shadowEnabled && _shadowBlurRadius < 1 && ((flags & FLAGS_DIRTY_MASK) || _shadowDirty)) {
        // The shadow is the label moved by the offset in its parent's space.
        const Vec2 offset = shadowOffsetInPoints();
        Mat4 moved;
        Mat4::createTranslation(offset.x, offset.y, 0.0f, &moved);
        // The offset is applied outside the label's own transform, so rotating or scaling the
        // label does not turn or stretch it. A label rotated by 90 degrees with offset (2, -2)
        // still has its shadow at (2, -2) along the parent's axes.
        _shadowTransform = parentTransform * moved * getNodeToParentTransform();
        _shadowDirty = false;
    }

    // Tested only after the shadow transform is settled, so a camera that skips this label does
    // not leave the shadow out of date for the next one.
    if (!passesCameraMask()) return;

    // The push here and the pop below must stay paired, so no early return may be added between
    // them.
    if (director()) {
        director()->pushMatrix(Director::MatrixStackType::MODELVIEW);
        director()->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    if (_textSprite) {
        drawSystemFontSprite(renderer, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    if (director()) director()->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A system-font label shows only its sprite: quads left from an atlas it gave up are stale.
    if (!renderer || _currentLabelType == LabelFontKind::SYSTEM_FONT) return;
    // The view test is repeated only when the transform changed; otherwise the last answer is used
    // again.
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        _insideBounds = renderer->isInsideView(transform, _contentSize);
    }
    if (!_insideBounds) return;

    _customCommand.init(_globalZOrder, transform, flags);
    const bool transformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    // The callback runs later, when the renderer reaches the command. It holds its own copy of the
    // transform but a bare pointer to the label, and the command is a member too, so the label
    // must live until then.
    _customCommand.func = [this, transform, transformUpdated]() { drawBatches(transform, transformUpdated); };
    renderer->queueCommand(&_customCommand);
}

void Label::drawBatches(const Mat4& transform, bool transformUpdated) {
    // State may have changed since the command was queued, so atlas and program are checked at
    // drawing time.
    if (!_textureAtlas) return;
    // Only a single batch can be judged by this atlas; with more batches, another one may still
    // hold quads.
    if (_batchNodes.size() == 1 && _textureAtlas->getQuadCount() == 0) return;
    GLProgram* program = getGLProgram();
    if (!program) return;

    program->use();
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);

    if (_currentLabelType == LabelFontKind::TTF) {
        program->setUniformLocationF32(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                       _textColorF.a);
    }
    if (_currLabelEffect == LabelEffectKind::OUTLINE || _currLabelEffect == LabelEffectKind::GLOW) {
        program->setUniformLocationF32(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                       _effectColorF.a);
    }

    // Drawn first so that the text lies over its shadow.
    if (_shadowEnabled && _shadowBlurRadius < 1) drawPlainShadow();

    // Comes after the shadow, which loaded its own transform into the same program; without this
    // the text would land on the shadow's place.
    program->setUniformsForBuiltins(transform);
    for (Sprite* letter : collectLetterSprites()) letter->updateTransform();
    for (SpriteBatchNode* batch : _batchNodes) {
        if (TextureAtlas* atlas = batch->getTextureAtlas()) atlas->drawAllQuads();
    }
}

// Draws the same quads a second time in the shadow's colour and place. The label's colour and
// displayed opacity are borrowed for this and must be put back before returning, as the text is
// drawn next.
void Label::drawPlainShadow() {
    const Color3B realColor = _realColor;
    const uint8_t displayedOpacity = _displayedOpacity;

    // Set ahead of setColor, so that the quads recoloured through it get the shadow's opacity as
    // well. Shadow opacity 0.5 with displayed opacity 200 gives 100. The restore below keeps the
    // same order.
    _displayedOpacity = static_cast<uint8_t>(_shadowOpacity * displayedOpacity);
    setColor(_shadowColor3B);

    if (GLProgram* program = getGLProgram()) program->setUniformsForBuiltins(_shadowTransform);
    for (Sprite* letter : collectLetterSprites()) letter->updateTransform();
    for (SpriteBatchNode* batch : _batchNodes) {
        if (TextureAtlas* atlas = batch->getTextureAtlas()) atlas->drawAllQuads();
    }

    _displayedOpacity = displayedOpacity;
    setColor(realColor);
}

void Label::drawSystemFontSprite(Renderer* renderer, uint32_t parentFlags) {
    const Color3B& fill = _fontDefinition.fillColor;
    // The fill colour is part of the rendered text image, so a different text colour means
    // rendering again. Only red, green and blue are compared; a change of alpha alone does not
    // trigger it.
    if (fill.r != _textColor.r || fill.g != _textColor.g || fill.b != _textColor.b) {
        if (_compatibleMode) {
            // A definition given explicitly is kept, but its colour follows the text colour, so
            // that the text is rendered again once, in the colour asked for.
            _fontDefinition.fillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            _fontDefinition.fontAlpha = _textColor.a;
        }
        updateContent();
        // The rebuild may have replaced or dropped the sprite, so it is checked again before use.
        if (!_textSprite) return;
    }

    // The shadow sprite is made on the first draw that needs it. It shares the text sprite's
    // texture and is tinted, so the text is not rendered twice.
    if (_shadowEnabled && !_shadowNode) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode) {
            // The sprite did not exist when a blend function was set earlier, so it is handed over
            // now.
            if (_blendFuncDirty) _shadowNode->setBlendFunc(_blendFunc);
            _shadowNode->setCameraMask(getCameraMask(), true);
            _shadowNode->setAnchorPoint(Vec2(0.0f, 0.0f));
            _shadowNode->setColor(_shadowColor3B);
            _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
            _shadowNode->setPosition(shadowOffsetInPoints());
            Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
        }
    }

    // Visited before the text so that it ends up underneath.
    if (_shadowNode) _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

// ---- colour, blending, cameras ----

void Label::updateColor() {
    if (!_textureAtlas) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Here the colour is multiplied by the opacity beforehand: red 200 at opacity 128 becomes 200
    // * 128 / 255, cut to 100.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas) continue;
        const int64_t count = atlas->getQuadCount();
        if (count == 0) continue;
        ColorTexQuad* quads = atlas->editQuads();
        for (int64_t i = 0; i < count; ++i) {
            ColorTexQuad quad = quads[i];
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
            atlas->setQuadAt(quad, i);
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Parent and own colour are multiplied as fractions of 255: 128 under a parent of 128 gives
    // 64, and 255 leaves the other value unchanged.
    _displayedColor.r = static_cast<uint8_t>(parentColor.r * _realColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(parentColor.g * _realColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(parentColor.b * _realColor.b / 255.0);
    updateColor();
    // The sprites are not part of the atlas quads, so they are told separately and combine this
    // result with their own colour.
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode) _shadowNode->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::setOpacityModifyRGB(bool modify) {
    if (modify == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = modify;
    // The quads store colours already multiplied or not, so switching the mode means writing them
    // again.
    updateColor();
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // Remembers that a blend function was chosen, for a shadow sprite made later. Atlas quads need
    // no push, because drawBatches reads _blendFunc when it draws.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    // The text and shadow sprites get the mask even when applyChildren is false, as they are what
    // the label shows.
    if (_textSprite) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode) _shadowNode->setCameraMask(mask, applyChildren);
}

}  // namespace bolt
