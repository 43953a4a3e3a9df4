#include "bolt/editor-support/armature/runtime/Bone.h"

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/DisplayBuilder.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Tween.h"
#include "bolt/editor-support/armature/utils/NodeCast.h"
#include "bolt/editor-support/armature/utils/Prefetch.h"
#include "bolt/editor-support/armature/utils/TransformMath.h"

namespace studio {

namespace bone_detail {
constexpr float kDegreesToRadians = 0.017453292f;

// Replaces an owned engine object by another (or none).
template <class T>
void replaceOwned(T*& field, T* object) {
    if (field) field->release();
    field = object;
}
}  // namespace bone_detail

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name) {
    auto* bone = new Bone();
    return detail::autoreleaseInitialised(bone, bone->init(name));
}

Bone::Bone() = default;

Bone::~Bone() {
    // Whatever outlives this bone must not point back to it.
    for (Bone* child : _childBones) {
        if (child->_parentBone == this) child->_parentBone = nullptr;
    }
    // The display manager, going below, unlinks the displays; the child armature is held here.
    setChildArmature(nullptr);
    // A skin that outlives the bone (a script holds it) keeps the place the last update gave it.
    placeShownSkin(_shownSkin);
    if (_tween) _tween->detachBone();
    bone_detail::replaceOwned(_tweenData, static_cast<FrameData*>(nullptr));
    bone_detail::replaceOwned(_tween, static_cast<Tween*>(nullptr));
    if (_displayManager) _displayManager->detachBone(this);
    bone_detail::replaceOwned(_displayManager, static_cast<DisplayManager*>(nullptr));
    bone_detail::replaceOwned(_worldInfo, static_cast<BaseData*>(nullptr));
    bone_detail::replaceOwned(_boneData, static_cast<BoneData*>(nullptr));
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name) {
    setName(name);
    bone_detail::replaceOwned(_tweenData, new FrameData());
    auto* tween = new Tween();
    tween->init(this);
    bone_detail::replaceOwned(_tween, tween);
    // The manager is the bone's own before its init, so that it does not hold the bone.
    auto* displayManager = new DisplayManager();
    bone_detail::replaceOwned(_displayManager, displayManager);
    displayManager->init(this);
    cacheDisplayRenderNode(displayManager->getDisplayRenderNode(), displayManager->getDisplayRenderNodeType(),
                           displayManager->getCurrentDisplayEntry());
    bone_detail::replaceOwned(_worldInfo, new BaseData());
    bone_detail::replaceOwned(_boneData, new BoneData());
    return true;
}

void Bone::placeShownSkin(const Skin* skin) {
    if (!_skinPlacementPending || !skin || skin != _shownSkin) return;
    _skinPlacementPending = false;
    _shownSkin->updateArmatureTransformFor(this, _worldTransform);
}

void Bone::cacheDisplayRenderNode(bolt::Node* node, int type, DecorativeDisplay* entry) {
    // The skin that goes keeps the place the last update gave it.
    placeShownSkin(_shownSkin);
    _skinPlacementPending = false;
    _displayRenderNode = node;
    _displayRenderNodeType = type;
    _displayEntry = node ? entry : nullptr;
    _shownSkin = type == DISPLAY_SPRITE ? nodeAs<Skin>(node) : nullptr;
}

void Bone::setTransformDirty(bool dirty) { _transformDirty = dirty; }
bool Bone::isTransformDirty() const { return _transformDirty; }
bolt::Mat4 Bone::getNodeToArmatureTransform() const { return _worldTransform; }

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* entry = _displayManager ? _displayManager->getCurrentDisplayEntry() : nullptr;
    return entry ? entry->getColliderDetector() : nullptr;
}

void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) return;
    if (boneData != _boneData) {
        boneData->retain();
        if (_boneData) _boneData->release();
        _boneData = boneData;
    }
    setName(_boneData->name);
    // The parent is not re-sorted: the armature adds the bone after this.
    setLocalZOrderDirect(_boneData->zOrder);
    _displayManager->rebuildDisplays(_boneData);
}

BoneData* Bone::getBoneData() const { return _boneData; }

void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (armature) {
        _tween->setAnimation(armature->getAnimation());
        _dataVersion = armature->getArmatureData() ? armature->getArmatureData()->dataVersion : 0.0f;
        _armatureParentBone = armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
        // The animation and the track being played belong to the armature this bone leaves.
        _tween->stop();
        _tween->setBoneMovement(nullptr);
        _tween->setAnimation(nullptr);
    }
}

Armature* Bone::getArmature() const { return _armature; }

void Bone::setChildArmature(Armature* armature) {
    if (armature == _childArmature) return;
    if (!armature && _childArmature) _childArmature->setParentBone(nullptr);
    if (armature) armature->retain();
    if (_childArmature) _childArmature->release();
    _childArmature = armature;
}

Armature* Bone::getChildArmature() const { return _childArmature; }
DisplayManager* Bone::getDisplayManager() const { return _displayManager; }
void Bone::setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
bool Bone::isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
bool Bone::getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }

void Bone::setBlendFunc(const bolt::BlendFunc& blendFunc) {
    if (blendFunc == _blendFunc) return;
    _blendFunc = blendFunc;
    _blendDirty = true;
}

const bolt::BlendFunc& Bone::getBlendFunc() const { return _blendFunc; }
void Bone::setBlendDirty(bool dirty) { _blendDirty = dirty; }
bool Bone::isBlendDirty() const { return _blendDirty; }
FrameData* Bone::getTweenData() const { return _tweenData; }
BaseData* Bone::getWorldInfo() const { return _worldInfo; }

void Bone::setLocalZOrder(int localZOrder) {
    if (localZOrder == _localZOrder) return;
    bolt::Node::setLocalZOrder(localZOrder);
}

void Bone::update(float dt) {
    if (_parentBone) _transformDirty = _transformDirty || _parentBone->isTransformDirty();
    if (_armatureParentBone && !_transformDirty) _transformDirty = _armatureParentBone->isTransformDirty();

    if (_transformDirty) {
        _worldInfo->copy(_tweenData);
        // From data version 0.3 the key frames are relative to the bone's rest values.
        if (_dataVersion >= 0.3f && _boneData) {
            TransformMath::addValues(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1.0f;
            _worldInfo->scaleY -= 1.0f;
        }

        // The bone node's own properties: rotations are degrees, skews are taken as stored.
        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        _worldInfo->skewX += getSkewX() + getRotationSkewX() * bone_detail::kDegreesToRadians;
        _worldInfo->skewY += getSkewY() - getRotationSkewY() * bone_detail::kDegreesToRadians;

        if (_parentBone) {
            composeWithParentBone(_parentBone);
        } else if (_armatureParentBone) {
            composeWithParentBone(_armatureParentBone);
        }

        TransformMath::valuesToMatrix(*_worldInfo, _worldTransform);
        if (_armatureParentBone && _armature) _worldTransform = _worldTransform * _armature->getNodeToParentTransform();
    }

    DisplayBuilder::placeDisplay(this, dt, _transformDirty || (_armature && _armature->getArmatureTransformDirty()));

    for (ssize_t i = 0; i < _childBones.size(); ++i) _childBones.at(i)->update(dt);

    _transformDirty = false;
}

void Bone::composeWithParentBone(Bone* parent) {
    const bolt::Mat4& m = parent->_worldTransform;
    const BaseData* parentInfo = parent->_worldInfo;
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + parentInfo->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + parentInfo->y;
    _worldInfo->scaleX *= parentInfo->scaleX;
    _worldInfo->scaleY *= parentInfo->scaleY;
    _worldInfo->skewX += parentInfo->skewX;
    _worldInfo->skewY += parentInfo->skewY;
}

void Bone::prefetchFrameState() const {
    prefetchRange(_tween, sizeof(Tween));
    prefetchRange(_tweenData, sizeof(BaseData));
    prefetchRange(_worldInfo, sizeof(BaseData));
    prefetchRange(_boneData, sizeof(BaseData));
}

bolt::Mat4 Bone::getNodeToWorldTransform() const {
    return _armature ? _armature->getNodeToWorldTransform() * _worldTransform : _worldTransform;
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The bone passes its parent's opacity through.
    _realOpacity = 255;
    bolt::Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateDisplayedColor(const bolt::Color3B& parentColor) {
    _realColor = bolt::Color3B(255, 255, 255);
    bolt::Node::updateDisplayedColor(parentColor);
}

void Bone::updateColor() {
    bolt::Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display) return;
    // Key frame channels come from files: wide arithmetic, then the low 8 bits.
    auto scaled = [](uint8_t displayed, int32_t channel) {
        return static_cast<uint8_t>(static_cast<int64_t>(displayed) * channel / 255);
    };
    display->setColor(bolt::Color3B(scaled(_displayedColor.r, _tweenData->red), scaled(_displayedColor.g, _tweenData->green),
                                    scaled(_displayedColor.b, _tweenData->blue)));
    display->setOpacity(scaled(_displayedOpacity, _tweenData->alpha));
}

void Bone::updateZOrder() {
    if (_dataVersion >= 0.3f && _boneData) {
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

void Bone::addChildBone(Bone* child) {
    if (!child || child == this || hasAncestor(child)) return;
    if (_childBones.empty()) _childBones.reserve(4);
    if (_childBones.contains(child)) return;
    _childBones.pushBack(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* child, bool recursion) {
    if (!child || !_childBones.contains(child)) return;
    if (recursion) {
        const bolt::Vector<Bone*> grandChildren = child->_childBones;
        for (Bone* grandChild : grandChildren) child->removeChildBone(grandChild, recursion);
    }
    child->setParentBone(nullptr);
    child->getDisplayManager()->setCurrentDisplayEntry(nullptr);
    _childBones.eraseObject(child);
}

void Bone::detachChildBone(Bone* child) {
    if (!child || !_childBones.contains(child)) return;
    child->setParentBone(nullptr);
    _childBones.eraseObject(child);
}

bool Bone::hasAncestor(const Bone* bone) const {
    for (const Bone* parent = _parentBone; parent; parent = parent->_parentBone) {
        if (parent == bone) return true;
    }
    return false;
}

void Bone::removeFromParent(bool recursion) {
    if (_parentBone) _parentBone->removeChildBone(this, recursion);
}

void Bone::addDisplay(DisplayData* displayData, int index) { _displayManager->addDisplay(displayData, index); }
void Bone::addDisplay(bolt::Node* display, int index) { _displayManager->addDisplay(display, index); }
void Bone::removeDisplay(int index) { _displayManager->removeDisplay(index); }
void Bone::changeDisplayWithIndex(int index, bool force) { _displayManager->changeDisplayWithIndex(index, force); }
void Bone::changeDisplayWithName(const std::string& name, bool force) {
    _displayManager->changeDisplayWithName(name, force);
}

}  // namespace studio
