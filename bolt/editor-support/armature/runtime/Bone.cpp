#include "bolt/editor-support/armature/runtime/Bone.h"

#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Tween.h"

namespace studio {

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name) {
    auto* bone = new Bone();
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

Bone::Bone() = default;
Bone::~Bone() = default;

bool Bone::init() { return init(""); }
bool Bone::init(const std::string&) { return true; }
void Bone::setTransformDirty(bool dirty) { _transformDirty = dirty; }
bool Bone::isTransformDirty() const { return _transformDirty; }
bolt::Mat4 Bone::getNodeToArmatureTransform() const { return _worldTransform; }
ColliderDetector* Bone::getColliderDetector() const { return nullptr; }
void Bone::setBoneData(BoneData*) {}
BoneData* Bone::getBoneData() const { return _boneData; }
void Bone::setArmature(Armature* armature) { _armature = armature; }
Armature* Bone::getArmature() const { return _armature; }
void Bone::setChildArmature(Armature*) {}
Armature* Bone::getChildArmature() const { return _childArmature; }
DisplayManager* Bone::getDisplayManager() const { return _displayManager; }
void Bone::setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
bool Bone::isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
bool Bone::getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
void Bone::setBlendFunc(const bolt::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
const bolt::BlendFunc& Bone::getBlendFunc() const { return _blendFunc; }
void Bone::setBlendDirty(bool dirty) { _blendDirty = dirty; }
bool Bone::isBlendDirty() const { return _blendDirty; }
FrameData* Bone::getTweenData() const { return _tweenData; }
BaseData* Bone::getWorldInfo() const { return _worldInfo; }
void Bone::setLocalZOrder(int localZOrder) { bolt::Node::setLocalZOrder(localZOrder); }
void Bone::update(float) {}
bolt::Mat4 Bone::getNodeToWorldTransform() const { return _worldTransform; }
void Bone::updateDisplayedOpacity(uint8_t parentOpacity) { bolt::Node::updateDisplayedOpacity(parentOpacity); }
void Bone::updateDisplayedColor(const bolt::Color3B& parentColor) { bolt::Node::updateDisplayedColor(parentColor); }
void Bone::updateColor() {}
void Bone::updateZOrder() {}
void Bone::addChildBone(Bone*) {}
void Bone::removeChildBone(Bone*, bool) {}
void Bone::removeFromParent(bool) {}
void Bone::addDisplay(DisplayData*, int) {}
void Bone::addDisplay(bolt::Node*, int) {}
void Bone::removeDisplay(int) {}
void Bone::changeDisplayWithIndex(int, bool) {}
void Bone::changeDisplayWithName(const std::string&, bool) {}
bolt::Node* Bone::getDisplayRenderNode() const { return nullptr; }
int Bone::getDisplayRenderNodeType() const { return DISPLAY_UNSET; }
void Bone::composeWithParentBone(Bone*) {}

}  // namespace studio
