#include "bolt/editor-support/armature/display/Skin.h"

#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Bone.h"

namespace studio {

Skin* Skin::create() {
    auto* skin = new Skin();
    if (!skin->init()) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::create(const std::string& file) {
    auto* skin = new Skin();
    if (!skin->initWithFile(file)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::createWithSpriteFrameName(const std::string& name) {
    auto* skin = new Skin();
    if (!skin->initWithSpriteFrameName(name)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin::Skin() = default;
Skin::~Skin() = default;

bool Skin::initWithSpriteFrameName(const std::string& name) {
    _displayName = name;
    return false;
}

bool Skin::initWithFile(const std::string& file) {
    _displayName = file;
    return bolt::Sprite::initWithFile(file);
}

void Skin::setSkinTransform(const BaseData& values) { _skinData.copy(&values); }
const BaseData& Skin::getSkinTransform() const { return _skinData; }
void Skin::setBone(Bone* bone) { _bone = bone; }
Bone* Skin::getBone() const { return _bone; }
const std::string& Skin::getDisplayName() const { return _displayName; }
void Skin::draw(bolt::Renderer*, const bolt::Mat4&, uint32_t) {}
void Skin::updateTransform() {}
bolt::Mat4 Skin::getNodeToWorldTransform() const { return bolt::Sprite::getNodeToWorldTransform(); }
void Skin::updateArmatureTransform() {}
bolt::Mat4 Skin::getNodeToWorldTransformAR() const { return bolt::Mat4(); }

}  // namespace studio
