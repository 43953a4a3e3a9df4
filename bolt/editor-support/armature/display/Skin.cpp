#include "bolt/editor-support/armature/display/Skin.h"

#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"

namespace studio {

namespace skin_detail {

// Skews are kept in radians; the node's rotation skews are degrees, the y one turned the other way.
constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace skin_detail

Skin::Skin() = default;
Skin::~Skin() = default;

Skin* Skin::create() {
    auto* skin = new (std::nothrow) Skin();
    return detail::autoreleaseInitialised(skin, skin && skin->init());
}

Skin* Skin::create(const std::string& fileName) {
    auto* skin = new (std::nothrow) Skin();
    return detail::autoreleaseInitialised(skin, skin && skin->initWithFile(fileName));
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName) {
    auto* skin = new (std::nothrow) Skin();
    return detail::autoreleaseInitialised(skin, skin && skin->initWithSpriteFrameName(spriteFrameName));
}

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName) {
    const bool result = bolt::Sprite::initWithSpriteFrameName(spriteFrameName);
    _displayName = spriteFrameName;
    return result;
}

bool Skin::initWithFile(const std::string& fileName) {
    const bool result = bolt::Sprite::initWithFile(fileName);
    _displayName = fileName;
    return result;
}

void Skin::setSkinTransform(const BaseData& values) {
    _skinTransform.copy(&values);
    setScaleX(values.scaleX);
    setScaleY(values.scaleY);
    setRotationSkewX(values.skewX * skin_detail::kDegreesPerRadian);
    setRotationSkewY(values.skewY * -skin_detail::kDegreesPerRadian);
    setPosition(values.x, values.y);
    // From the properties just set: not a placement the bone left pending.
    _skinMatrix = bolt::Sprite::getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone) {
    _bone = BoneLink::to(bone);
    _linkedBone = _bone.get();
}

void Skin::updateArmatureTransform() {
    Bone* bone = _bone.get();
    setNodeToParentTransform(bone ? bone->getNodeToArmatureTransform() * _skinMatrix : _skinMatrix);
}

void Skin::updateArmatureTransformFor(const Bone* bone, const bolt::Mat4& boneTransform) {
    // A skin placed for a bone other than the one it is linked to takes the usual way.
    if (!bone || bone != _linkedBone) {
        updateArmatureTransform();
        return;
    }
    setNodeToParentTransform(boneTransform * _skinMatrix);
}

void Skin::placeIfPending() const {
    if (Bone* bone = _bone.get()) bone->placeShownSkin(this);
}

bolt::Mat4 Skin::getNodeToParentTransform() const {
    placeIfPending();
    return bolt::Sprite::getNodeToParentTransform();
}

const bolt::Mat4& Skin::getParentToNodeTransform() const {
    placeIfPending();
    return bolt::Sprite::getParentToNodeTransform();
}

void Skin::updateTransform() {
    placeIfPending();
    updateQuad();
}

void Skin::updateQuad() {
    // A node setter since the last placement (showing the skin again, for one) asks for the
    // transform to be rebuilt from the properties, which would drop the bone's part: place again.
    if (_transformDirty) updateArmatureTransform();

    if (_visible) {
        const bolt::Mat4 transform = bolt::Sprite::getNodeToParentTransform();
        const float* m = transform.m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        _quad.bl.vertices = bolt::Vec3(x1 * m[0] + y1 * m[4] + m[12], x1 * m[1] + y1 * m[5] + m[13], z);
        _quad.br.vertices = bolt::Vec3(x2 * m[0] + y1 * m[4] + m[12], x2 * m[1] + y1 * m[5] + m[13], z);
        _quad.tr.vertices = bolt::Vec3(x2 * m[0] + y2 * m[4] + m[12], x2 * m[1] + y2 * m[5] + m[13], z);
        _quad.tl.vertices = bolt::Vec3(x1 * m[0] + y2 * m[4] + m[12], x1 * m[1] + y2 * m[5] + m[13], z);
    } else {
        _quad.bl.vertices = _quad.br.vertices = _quad.tr.vertices = _quad.tl.vertices = bolt::Vec3(0, 0, 0);
    }
    fillQuadLooks(_quad);

    // A skin put into a sprite batch appends its quad to the batch's atlas, while there is room.
    if (bolt::TextureAtlas* atlas = getTextureAtlas()) {
        if (atlas->getQuadCount() < atlas->getQuadCapacity()) atlas->setQuadAt(_quad, atlas->getQuadCount());
    }
}

void Skin::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    if (!renderer || !_texture) return;
    bolt::Director* owner = director();
    const bolt::Mat4& modelView =
        keepModelView(owner ? owner->getMatrix(bolt::Director::MatrixStackType::MODELVIEW) : transform);
    bolt::ColorTexQuad* quad = renderer->queueFrameQuad(_globalZOrder, _texture->getName(), getGLProgramState(),
                                                        _blendFunc, modelView, flags);
    if (!quad) return;
    *quad = _quad;
    // Colour and texture coordinates as they are now: a colour set after the last placement counts.
    fillQuadLooks(*quad);
}

bolt::Mat4 Skin::armatureToWorld() const {
    Bone* bone = _bone.get();
    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (armature) return armature->getNodeToWorldTransform();
    // A skin used as a plain sprite lives in its node parent's space.
    return _parent ? _parent->getNodeToWorldTransform() : bolt::Mat4::IDENTITY;
}

bolt::Mat4 Skin::getNodeToWorldTransform() const {
    return armatureToWorld() * getNodeToParentTransform();
}

bolt::Mat4 Skin::getNodeToWorldTransformAR() const {
    bolt::Mat4 displayTransform = getNodeToParentTransform();
    const bolt::Vec2 anchor = bolt::applyTransformToPoint(_anchorPointInPoints, displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    return armatureToWorld() * displayTransform;
}

}  // namespace studio
