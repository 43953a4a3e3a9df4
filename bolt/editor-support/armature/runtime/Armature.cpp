#include "bolt/editor-support/armature/runtime/Armature.h"

#include "bolt/editor-support/armature/display/BatchNode.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Bone.h"

namespace studio {

Armature* Armature::create() { return create(""); }

Armature* Armature::create(const std::string& name) {
    auto* armature = new Armature();
    if (!armature->init(name)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    auto* armature = new Armature();
    if (!armature->init(name, parentBone)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature::Armature() = default;
Armature::~Armature() = default;

bool Armature::init() { return init(""); }
bool Armature::init(const std::string&) { return true; }
bool Armature::init(const std::string& name, Bone* parentBone) {
    _parentBone = parentBone;
    return init(name);
}
void Armature::addBone(Bone*, const std::string&) {}
Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }
void Armature::changeBoneParent(Bone*, const std::string&) {}
void Armature::removeBone(Bone*, bool) {}
Bone* Armature::getBoneAtPoint(float, float) const { return nullptr; }
void Armature::setBlendFunc(const bolt::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
const bolt::BlendFunc& Armature::getBlendFunc() const { return _blendFunc; }
void Armature::updateOffsetPoint() {}
const bolt::Vec2& Armature::getOffsetPoints() const { return _offsetPoint; }
void Armature::setAnimation(ArmatureAnimation* animation) { _animation = animation; }
ArmatureAnimation* Armature::getAnimation() const { return _animation; }
bool Armature::getArmatureTransformDirty() const { return _armatureTransformDirty; }
void Armature::drawColliderOutlines() {}
void Armature::setArmatureData(ArmatureData* armatureData) { _armatureData = armatureData; }
ArmatureData* Armature::getArmatureData() const { return _armatureData; }
void Armature::setParentBone(Bone* parentBone) { _parentBone = parentBone; }
Bone* Armature::getParentBone() const { return _parentBone; }
void Armature::setVersion(float version) { _version = version; }
float Armature::getVersion() const { return _version; }
void Armature::setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
BatchNode* Armature::getBatchNode() const { return _batchNode; }
void Armature::setAnchorPoint(const bolt::Vec2& point) { bolt::Node::setAnchorPoint(point); }
const bolt::Vec2& Armature::getAnchorPointInPoints() const { return _realAnchorPointInPoints; }
void Armature::onEnter() { bolt::Node::onEnter(); }
void Armature::onExit() { bolt::Node::onExit(); }
void Armature::draw(bolt::Renderer*, const bolt::Mat4&, uint32_t) {}
void Armature::visit(bolt::Renderer*, const bolt::Mat4&, uint32_t) {}
bolt::Rect Armature::getBoundingBox() const { return bolt::Rect(); }
void Armature::update(float) {}
bolt::Mat4 Armature::getNodeToParentTransform() const { return bolt::Node::getNodeToParentTransform(); }
Bone* Armature::buildBone(const std::string&) { return nullptr; }

}  // namespace studio
