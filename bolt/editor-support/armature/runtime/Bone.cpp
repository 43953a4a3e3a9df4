#include "bolt/editor-support/armature/runtime/Bone.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/DisplayBuilder.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/display/detail/DisplayKeeping.h"
#include "bolt/editor-support/armature/runtime/detail/PoseTable.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Tween.h"
#include "bolt/editor-support/armature/utils/NodeCast.h"
#include "bolt/editor-support/armature/utils/Prefetch.h"
#include "bolt/editor-support/armature/utils/TransformMath.h"
#include "bolt/effects/particles/ParticleSystem.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/HoldLinks.h"

namespace studio {

namespace bone_detail {
constexpr float kDegreesToRadians = 0.017453292f;

inline bool sameBits(float a, float b) {
    uint32_t x;
    uint32_t y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// The tween's current values, from the bone's record into its pose and back.
inline void copyLocal(detail::BonePose& pose, const BaseData& record) {
    pose.x = record.x;
    pose.y = record.y;
    pose.skewX = record.skewX;
    pose.skewY = record.skewY;
    pose.scaleX = record.scaleX;
    pose.scaleY = record.scaleY;
}

inline void copyLocal(BaseData& record, const detail::BonePose& pose) {
    record.x = pose.x;
    record.y = pose.y;
    record.skewX = pose.skewX;
    record.skewY = pose.skewY;
    record.scaleX = pose.scaleX;
    record.scaleY = pose.scaleY;
}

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

// A bone made without init (scripts' "new") has its tween, records and display manager all the
// same: every operation and the update read them without asking.
Bone::Bone() { Bone::init(std::string()); }

Bone::~Bone() {
    if (_poseTable) invalidateArmaturePoses();
    // Whatever outlives this bone must not point back to it.
    for (Bone* child : _childBones) {
        if (child->_parentBone.get() == this) child->_parentBone.reset();
    }
    // The display manager, going below, unlinks the displays; the child armature is held here.
    setChildArmature(nullptr);
    // A skin that outlives the bone (a script holds it) keeps the place the last update gave it.
    placeShownSkin(_shownSkin);
    if (_tween) _tween->detachBone();
    bone_detail::replaceOwned(_tweenData, static_cast<FrameData*>(nullptr));
    bone_detail::replaceOwned(_tween, static_cast<Tween*>(nullptr));
    if (_displayManager) _displayManager->detachBone(this);
    bolt::HoldLinks::remove(this, _displayManager, bolt::HoldLinks::Link::Contains);
    bone_detail::replaceOwned(_displayManager, static_cast<DisplayManager*>(nullptr));
    bone_detail::replaceOwned(_worldInfo, static_cast<BaseData*>(nullptr));
    bone_detail::replaceOwned(_boneData, static_cast<BoneData*>(nullptr));
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name) {
    // The displays of the manager replaced below leave the bone; none when it is being made.
    const DisplayManager::PartList previousParts =
        _displayManager ? _displayManager->parts(false) : DisplayManager::PartList();
    setName(name);
    bone_detail::replaceOwned(_tweenData, new FrameData());
    auto* tween = new Tween();
    tween->initForOwner(this);
    // The tween this bone had moves it no more: only its own tween is cleared when it goes.
    if (_tween) _tween->detachBone();
    bone_detail::replaceOwned(_tween, tween);
    // The manager is the bone's own before its init, so that it does not hold the bone.
    auto* displayManager = new DisplayManager();
    bolt::HoldLinks::add(this, displayManager, bolt::HoldLinks::Link::Contains);
    bolt::HoldLinks::remove(this, _displayManager, bolt::HoldLinks::Link::Contains);
    bone_detail::replaceOwned(_displayManager, displayManager);
    displayManager->init(this);
    cacheDisplayRenderNode(displayManager->getDisplayRenderNode(), displayManager->getDisplayRenderNodeType(),
                           displayManager->getCurrentDisplayEntry());
    bone_detail::replaceOwned(_worldInfo, new BaseData());
    bone_detail::replaceOwned(_boneData, new BoneData());
    for (const bolt::RefPtr<bolt::Node>& part : previousParts) {
        if (!part->getParent() && !_displayManager->listsDisplay(part.get())) letPartGo(part.get());
    }
    return true;
}

bool Bone::runsWithBone(bolt::Node* part) {
    return part && !nodeAs<Armature>(part) && !dynamic_cast<bolt::ParticleSystem*>(part);
}

void Bone::enterParts() {
    if (!_running) return;
    LifecycleHold hold(this);
    for (const bolt::RefPtr<bolt::Node>& part : _displayManager->parts(false)) {
        // The handlers of an earlier part may have taken the bone off the stage, or this part off
        // the bone.
        if (!_running || hold.isReleased()) return;
        bolt::Node* node = part.get();
        if (!runsWithBone(node) || node->getParent() || !isToEnter(node) || !_displayManager->listsDisplay(node))
            continue;
        // Running again: the cleanup its bone owed it when it was cleaned up is off.
        detail::OwedCleanups::forgive(node);
        node->onEnter();
        if (_running && _isTransitionFinished && node->isRunning() && !node->getParent())
            node->onEnterTransitionDidFinish();
    }
}

void Bone::letPartGo(bolt::Node* part) {
    const bolt::RefPtr<bolt::Node> held(part);
    if (runsWithBone(part)) {
        // As a child taken out of its parent: one whose enter is under way exits what it entered,
        // a running one hears that its exit begins before it exits, unless that handler put it
        // under a parent of its own (which it follows then) or gave it to a bone that runs.
        if (isEntering(part)) {
            part->onExit();
        } else if (part->isRunning()) {
            part->onExitTransitionDidStart();
            if (part->isRunning() && !part->getParent() && !runsInAList(part)) part->onExit();
        }
    }
    // A list that holds it now cleans it up with its bone, or when it leaves that list.
    if (!part->getParent() && !detail::DisplayHolders::holderOf(part)) detail::OwedCleanups::owe(part);
}

bool Bone::runsInAList(const bolt::Node* part) {
    DisplayManager* holder = detail::DisplayHolders::holderOf(part);
    Bone* bone = holder ? holder->ownBone() : nullptr;
    return bone && bone->isRunning();
}

void Bone::onEnter() {
    LifecycleHold hold(this);
    if (_scriptType == 2 && bolt::ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, bolt::kScriptNodeEnter)) {
        return;
    }
    bolt::Node::onEnter();
    // Not under a node that a handler took off the stage meanwhile.
    if (hold.isReleased() || !_running) return;
    enterParts();
}

void Bone::onEnterTransitionDidFinish() {
    LifecycleHold hold(this);
    bolt::Node::onEnterTransitionDidFinish();
    if (hold.isReleased()) return;
    for (const bolt::RefPtr<bolt::Node>& part : _displayManager->parts(false)) {
        bolt::Node* node = part.get();
        if (!_running || hold.isReleased()) return;
        if (runsWithBone(node) && node->isRunning() && !node->getParent()) node->onEnterTransitionDidFinish();
    }
}

void Bone::onExitTransitionDidStart() {
    LifecycleHold hold(this);
    for (const bolt::RefPtr<bolt::Node>& part : _displayManager->parts(false)) {
        bolt::Node* node = part.get();
        if (runsWithBone(node) && node->isRunning() && !node->getParent()) node->onExitTransitionDidStart();
    }
    bolt::Node::onExitTransitionDidStart();
}

void Bone::onExit() {
    LifecycleHold hold(this);
    // The parts leave before the bone, as its children would.
    for (const bolt::RefPtr<bolt::Node>& part : _displayManager->parts(false)) {
        bolt::Node* node = part.get();
        if (runsWithBone(node) && isToExit(node) && !node->getParent()) node->onExit();
    }
    bolt::Node::onExit();
}

void Bone::cleanup() {
    LifecycleHold hold(this);
    bolt::Node::cleanup();
    // The walk over the children passed the parts by. Child armatures and particle systems too:
    // their actions and timers go as any part's. Owed, not given now: the next level's armature
    // may take a display the game keeps from its enter handler, after this level is cleaned up.
    for (const bolt::RefPtr<bolt::Node>& part : _displayManager->parts(true))
        detail::OwedCleanups::owe(part.get());
}

void Bone::notePlacementPending() {
    if (!_shownSkin) return;
    if (_poseTable) {
        uint8_t& flags = _poseTable->flags[static_cast<std::size_t>(_poseIndex)];
        flags = static_cast<uint8_t>(flags | detail::PoseTable::kPlacementPending);
        return;
    }
    _skinPlacementPending = true;
}

bool Bone::takePlacementPending() {
    if (_poseTable) {
        uint8_t& flags = _poseTable->flags[static_cast<std::size_t>(_poseIndex)];
        const bool pending = (flags & detail::PoseTable::kPlacementPending) != 0;
        flags = static_cast<uint8_t>(flags & ~detail::PoseTable::kPlacementPending);
        return pending;
    }
    const bool pending = _skinPlacementPending;
    _skinPlacementPending = false;
    return pending;
}

void Bone::placeShownSkin(const Skin* skin) {
    if (!skin || skin != _shownSkin || !takePlacementPending()) return;
    if (_poseTable && (_poseTable->flags[static_cast<std::size_t>(_poseIndex)] & detail::PoseTable::kWorldUnsynced)) {
        // Built on the stack: the bone's own matrix is brought up to date only for those who ask.
        bolt::Mat4 matrix;
        poseMatrix(_poseTable->poses[static_cast<std::size_t>(_poseIndex)], matrix);
        _shownSkin->updateArmatureTransformFor(this, matrix);
        return;
    }
    _shownSkin->updateArmatureTransformFor(this, _worldTransform);
}

void Bone::cacheDisplayRenderNode(bolt::Node* node, int type, DecorativeDisplay* entry) {
    // The skin that goes keeps the place the last update gave it.
    placeShownSkin(_shownSkin);
    takePlacementPending();
    _displayRenderNode = node;
    _displayRenderNodeType = type;
    _displayEntry = node ? entry : nullptr;
    _shownDetector = nullptr;
    _shownDetectorChanges = 0;
    _shownSkin = type == DISPLAY_SPRITE ? nodeAs<Skin>(node) : nullptr;
    // Displays the pose table's pass does not place (armatures, particles, other nodes) send the
    // armature back to the bone by bone update; it tries the table again after a display change.
    if (Armature* armature = _armature.get()) armature->noteDisplayChanged(this);
}

ColliderDetector* Bone::getShownColliderDetector() const {
    if (!_displayEntry) return nullptr;
    const uint32_t changes = DecorativeDisplay::detectorChanges();
    if (changes != _shownDetectorChanges) {
        _shownDetector = _displayEntry->getColliderDetector();
        _shownDetectorChanges = changes;
    }
    return _shownDetector;
}

bool Bone::hasSpecialDisplay() const { return _displayRenderNode && _displayRenderNodeType != DISPLAY_SPRITE; }

void Bone::invalidateArmaturePoses() const {
    if (Armature* armature = _armature.get()) armature->invalidatePoses();
}

void Bone::setTransformDirty(bool dirty) {
    if (_poseTable) {
        uint8_t& flags = _poseTable->flags[static_cast<std::size_t>(_poseIndex)];
        flags = dirty ? static_cast<uint8_t>(flags | detail::PoseTable::kDirty)
                      : static_cast<uint8_t>(flags & ~detail::PoseTable::kDirty);
        return;
    }
    _transformDirty = dirty;
}

bool Bone::isTransformDirty() const {
    if (_poseTable) return (_poseTable->flags[static_cast<std::size_t>(_poseIndex)] & detail::PoseTable::kDirty) != 0;
    return _transformDirty;
}

bolt::Mat4 Bone::getNodeToArmatureTransform() const {
    syncWorldRecords();
    return _worldTransform;
}

const bolt::Mat4& Bone::worldTransform() const {
    syncWorldRecords();
    return _worldTransform;
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* entry = _displayManager ? _displayManager->getCurrentDisplayEntry() : nullptr;
    return entry ? entry->getColliderDetector() : nullptr;
}

void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) return;
    forgetEnteredKeyFrame();
    if (boneData != _boneData) {
        invalidateArmaturePoses();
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
    invalidateArmaturePoses();
    forgetEnteredKeyFrame();
    _armature = armature;
    invalidateArmaturePoses();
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

Armature* Bone::getArmature() const { return _armature.get(); }

void Bone::setChildArmature(Armature* armature) {
    if (armature == _childArmature) return;
    // The bone plays its child armature with its own movements: one that contains the bone (its
    // own armature, an ancestor, or through other links that run it) would play itself for ever.
    if (armature &&
        !bolt::HoldLinks::mayTake(this, armature, bolt::HoldLinks::Link::Contains, "Bone::setChildArmature"))
        return;
    if (!armature && _childArmature) _childArmature->setParentBone(nullptr);
    bolt::HoldLinks::replace(this, _childArmature, armature, bolt::HoldLinks::Link::Contains);
}

Armature* Bone::getChildArmature() const { return _childArmature; }
DisplayManager* Bone::getDisplayManager() const { return _displayManager; }
void Bone::setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
bool Bone::isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
bool Bone::getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }

void Bone::setBlendFunc(const bolt::BlendFunc& blendFunc) {
    if (blendFunc == _blendFunc) return;
    forgetEnteredKeyFrame();
    _blendFunc = blendFunc;
    _blendDirty = true;
}

const bolt::BlendFunc& Bone::getBlendFunc() const { return _blendFunc; }
void Bone::setBlendDirty(bool dirty) { _blendDirty = dirty; }
bool Bone::isBlendDirty() const { return _blendDirty; }
FrameData* Bone::getTweenData() const {
    _recordsHandedOut = true;
    forgetEnteredKeyFrame();
    if (Armature* armature = _armature.get()) armature->refusePoseTable();
    return _tweenData;
}

BaseData* Bone::getWorldInfo() const {
    _recordsHandedOut = true;
    if (Armature* armature = _armature.get()) armature->refusePoseTable();
    return _worldInfo;
}

void Bone::setLocalZOrder(int localZOrder) {
    if (localZOrder == _localZOrder) return;
    forgetEnteredKeyFrame();
    bolt::Node::setLocalZOrder(localZOrder);
}

void Bone::setLocalZOrderDirect(int localZOrder) {
    if (localZOrder != _localZOrder) forgetEnteredKeyFrame();
    bolt::Node::setLocalZOrderDirect(localZOrder);
}

void Bone::forgetEnteredKeyFrame() const {
    if (_tween) _tween->forgetEnteredKeyFrame();
}

void Bone::update(float dt) {
    // Called on its own, the bone works on its records.
    if (_poseTable) invalidateArmaturePoses();
    Bone* parentBone = _parentBone.get();
    Bone* armatureParentBone = _armatureParentBone.get();
    Armature* armature = _armature.get();
    if (parentBone) _transformDirty = _transformDirty || parentBone->isTransformDirty();
    if (armatureParentBone && !_transformDirty) _transformDirty = armatureParentBone->isTransformDirty();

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

        if (parentBone) {
            composeWithParentBone(parentBone);
        } else if (armatureParentBone) {
            composeWithParentBone(armatureParentBone);
        }

        TransformMath::valuesToMatrix(*_worldInfo, _worldTransform);
        if (armatureParentBone && armature) _worldTransform = _worldTransform * armature->getNodeToParentTransform();
    }

    DisplayBuilder::placeDisplay(this, dt, _transformDirty || (armature && armature->getArmatureTransformDirty()));

    for (ssize_t i = 0; i < _childBones.size(); ++i) _childBones.at(i)->update(dt);

    _transformDirty = false;
}

void Bone::composeWithParentBone(Bone* parent) {
    // The parent bone may be one of another armature, kept in that armature's pose table.
    parent->syncWorldRecords();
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
    if (!_poseTable) {
        prefetchRange(_tweenData, sizeof(BaseData));
        prefetchRange(_worldInfo, sizeof(BaseData));
    }
    prefetchRange(_boneData, sizeof(BaseData));
}

bolt::Mat4 Bone::getNodeToWorldTransform() const {
    syncWorldRecords();
    Armature* armature = _armature.get();
    return armature ? armature->getNodeToWorldTransform() * _worldTransform : _worldTransform;
}

void Bone::poseMatrix(const detail::BonePose& pose, bolt::Mat4& matrix) {
    matrix = bolt::Mat4::IDENTITY;
    matrix.m[0] = pose.a;
    matrix.m[1] = pose.b;
    matrix.m[4] = pose.c;
    matrix.m[5] = pose.d;
    matrix.m[12] = pose.worldX;
    matrix.m[13] = pose.worldY;
}

void Bone::syncWorldRecords() const {
    if (!_poseTable) return;
    const auto index = static_cast<std::size_t>(_poseIndex);
    uint8_t& flags = _poseTable->flags[index];
    if (!(flags & detail::PoseTable::kWorldUnsynced)) return;
    flags = static_cast<uint8_t>(flags & ~detail::PoseTable::kWorldUnsynced);
    const detail::BonePose& pose = _poseTable->poses[index];
    _worldInfo->x = pose.worldX;
    _worldInfo->y = pose.worldY;
    _worldInfo->skewX = pose.worldSkewX;
    _worldInfo->skewY = pose.worldSkewY;
    _worldInfo->scaleX = pose.worldScaleX;
    _worldInfo->scaleY = pose.worldScaleY;
    poseMatrix(pose, _worldTransform);
}

void Bone::captureWorldMeta() {
    if (!_poseTable) return;
    uint8_t& flags = _poseTable->flags[static_cast<std::size_t>(_poseIndex)];
    if (!(flags & detail::PoseTable::kMetaPending)) return;
    flags = static_cast<uint8_t>(flags & ~detail::PoseTable::kMetaPending);
    // What an update copies from the tween data besides the transform.
    _worldInfo->zOrder = _tweenData->zOrder;
    _worldInfo->tweenRotation = _tweenData->tweenRotation;
    _worldInfo->hasColor = _tweenData->hasColor;
    _worldInfo->alpha = _tweenData->alpha;
    _worldInfo->red = _tweenData->red;
    _worldInfo->green = _tweenData->green;
    _worldInfo->blue = _tweenData->blue;
}

void Bone::pullTweenValues() {
    if (!_poseTable) return;
    const auto index = static_cast<std::size_t>(_poseIndex);
    uint8_t& flags = _poseTable->flags[index];
    if (flags & detail::PoseTable::kLocalInRecord) return;
    flags = static_cast<uint8_t>(flags | detail::PoseTable::kLocalInRecord);
    bone_detail::copyLocal(*_tweenData, _poseTable->poses[index]);
}

void Bone::noteTweenValuesWritten() {
    if (!_poseTable) return;
    uint8_t& flags = _poseTable->flags[static_cast<std::size_t>(_poseIndex)];
    flags = static_cast<uint8_t>(flags | detail::PoseTable::kLocalInRecord);
}

void Bone::attachPose(detail::PoseTable* table, int32_t index) {
    const auto at = static_cast<std::size_t>(index);
    detail::BonePose& pose = table->poses[at];
    bone_detail::copyLocal(pose, *_tweenData);
    pose.worldX = _worldInfo->x;
    pose.worldY = _worldInfo->y;
    pose.worldSkewX = _worldInfo->skewX;
    pose.worldSkewY = _worldInfo->skewY;
    pose.worldScaleX = _worldInfo->scaleX;
    pose.worldScaleY = _worldInfo->scaleY;
    pose.a = _worldTransform.m[0];
    pose.b = _worldTransform.m[1];
    pose.c = _worldTransform.m[4];
    pose.d = _worldTransform.m[5];
    uint8_t flags = _transformDirty ? detail::PoseTable::kDirty : 0;
    if (_skinPlacementPending) flags |= detail::PoseTable::kPlacementPending;
    _skinPlacementPending = false;
    table->flags[at] = flags;
    readRestNode(table->rests[at]);
    readRestDisplay(table->rests[at]);
    _poseTable = table;
    _poseIndex = index;
    _tween->setPose(table, index);
}

void Bone::detachPose() {
    if (!_poseTable) return;
    const auto index = static_cast<std::size_t>(_poseIndex);
    const detail::BonePose& pose = _poseTable->poses[index];
    const uint8_t flags = _poseTable->flags[index];
    if (!(flags & detail::PoseTable::kLocalInRecord)) bone_detail::copyLocal(*_tweenData, pose);
    syncWorldRecords();
    captureWorldMeta();
    _transformDirty = (flags & detail::PoseTable::kDirty) != 0;
    _skinPlacementPending = (flags & detail::PoseTable::kPlacementPending) != 0;
    _poseTable = nullptr;
    _poseIndex = -1;
    _tween->setPose(nullptr, -1);
}

void Bone::readRestNode(detail::BoneRest& rest) const {
    // The table holds plain bones only: the node's own getters, without the virtual calls.
    rest.data = _dataVersion >= 0.3f ? _boneData : nullptr;
    rest.nodeX = bolt::Node::getPositionX();
    rest.nodeY = bolt::Node::getPositionY();
    rest.nodeScaleX = bolt::Node::getScaleX();
    rest.nodeScaleY = bolt::Node::getScaleY();
    rest.nodeSkewX = bolt::Node::getSkewX() + bolt::Node::getRotationSkewX() * bone_detail::kDegreesToRadians;
    rest.nodeSkewY = bolt::Node::getSkewY() - bolt::Node::getRotationSkewY() * bone_detail::kDegreesToRadians;
}

void Bone::readRestDisplay(detail::BoneRest& rest) const {
    uint8_t display = 0;
    if (_displayRenderNode) display |= detail::BoneRest::kHasDisplay;
    if (_shownSkin) display |= detail::BoneRest::kShowsSkin;
    if (getShownColliderDetector()) display |= detail::BoneRest::kHasDetector;
    rest.display = display;
}

// Bone::update for the bone at `index` of the pose table, whose parent (if any) came before it;
// true when the bone's display has a collider detector to be placed.
__attribute__((always_inline)) inline bool Bone::updatePose(const detail::PoseArrays& table, std::size_t index,
                                                            bool armatureMoved) {
    detail::BonePose& pose = table.poses[index];
    const detail::BoneRest& rest = table.rests[index];
    uint8_t flags = table.flags[index];
    const int32_t parent = table.parents[index];
    if (parent >= 0 && (table.flags[static_cast<std::size_t>(parent)] & detail::PoseTable::kDirty)) {
        flags = static_cast<uint8_t>(flags | detail::PoseTable::kDirty);
    }
    const bool dirty = (flags & detail::PoseTable::kDirty) != 0;

    if (dirty) {
        if (flags & detail::PoseTable::kLocalInRecord) {
            flags = static_cast<uint8_t>(flags & ~detail::PoseTable::kLocalInRecord);
            bone_detail::copyLocal(pose, *table.bones[index]->_tweenData);
        }
        // The same steps, in the same order, as update takes on the records.
        float x = pose.x;
        float y = pose.y;
        float skewX = pose.skewX;
        float skewY = pose.skewY;
        float scaleX = pose.scaleX;
        float scaleY = pose.scaleY;
        if (const BaseData* data = rest.data) {
            x += data->x;
            y += data->y;
            skewX += data->skewX;
            skewY += data->skewY;
            scaleX += data->scaleX;
            scaleY += data->scaleY;
            scaleX -= 1.0f;
            scaleY -= 1.0f;
        }
        x += rest.nodeX;
        y += rest.nodeY;
        scaleX *= rest.nodeScaleX;
        scaleY *= rest.nodeScaleY;
        skewX += rest.nodeSkewX;
        skewY += rest.nodeSkewY;
        if (parent >= 0) {
            const detail::BonePose& up = table.poses[static_cast<std::size_t>(parent)];
            const float localX = x;
            const float localY = y;
            x = localX * up.a + localY * up.c + up.worldX;
            y = localX * up.b + localY * up.d + up.worldY;
            scaleX *= up.worldScaleX;
            scaleY *= up.worldScaleY;
            skewX += up.worldSkewX;
            skewY += up.worldSkewY;
        }
        // A bone that only moves, or holds still, keeps its sines and cosines: the same bits in
        // give the same bits out.
        const bool linearHolds = (flags & detail::PoseTable::kLinearCurrent) && bone_detail::sameBits(skewX, pose.worldSkewX) &&
                                 bone_detail::sameBits(skewY, pose.worldSkewY) &&
                                 bone_detail::sameBits(scaleX, pose.worldScaleX) &&
                                 bone_detail::sameBits(scaleY, pose.worldScaleY);
        pose.worldX = x;
        pose.worldY = y;
        pose.worldSkewX = skewX;
        pose.worldSkewY = skewY;
        pose.worldScaleX = scaleX;
        pose.worldScaleY = scaleY;
        if (!linearHolds) TransformMath::linearPart(skewX, skewY, scaleX, scaleY, pose.a, pose.b, pose.c, pose.d);
        flags = static_cast<uint8_t>(flags | detail::PoseTable::kWorldUnsynced | detail::PoseTable::kMetaPending |
                                     detail::PoseTable::kLinearCurrent);
    }

    // What placing a sprite display does, from the table: its skin follows when next drawn, and
    // only a display with a collider detector needs the bone itself.
    const uint8_t display = rest.display;
    if ((dirty || armatureMoved) && (display & detail::BoneRest::kHasDisplay)) {
        if (display & detail::BoneRest::kShowsSkin) flags = static_cast<uint8_t>(flags | detail::PoseTable::kPlacementPending);
        table.flags[index] = flags;
        return (display & detail::BoneRest::kHasDetector) != 0;
    }
    table.flags[index] = flags;
    return false;
}

void Bone::updatePoses(Armature& armature, float dt, bool armatureMoved) {
    detail::PoseTable& table = *armature._poseTable;
    const std::size_t count = table.size();
    const detail::PoseArrays arrays(table);
    for (std::size_t i = 0; i < count; ++i) {
        if (!updatePose(arrays, i, armatureMoved)) continue;
        DisplayBuilder::placeDisplay(arrays.bones[i], dt, true);
        // Placing a display may end the table; while it stands, its arrays are as they were.
        if (armature._poseTableState != Armature::PoseTableState::built) return;
    }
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

void Bone::updateZOrder() { setLocalZOrder(zOrderFor(_tweenData->zOrder)); }

int Bone::zOrderFor(int tweenZOrder) const {
    if (!(_dataVersion >= 0.3f && _boneData)) return tweenZOrder;
    // Both come from files: the sum saturates at the ends of int rather than overflowing.
    const int64_t sum = static_cast<int64_t>(tweenZOrder) + _boneData->zOrder;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

void Bone::setParentBone(Bone* parent) {
    if (parent == _parentBone.get()) return;
    invalidateArmaturePoses();
    _parentBone = parent;
}

void Bone::addChildBone(Bone* child) {
    if (!child || child == this || hasAncestor(child)) return;
    invalidateArmaturePoses();
    child->invalidateArmaturePoses();
    if (_childBones.empty()) _childBones.reserve(4);
    if (_childBones.contains(child)) return;
    _childBones.pushBack(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* child, bool recursion) {
    if (!child || !_childBones.contains(child)) return;
    invalidateArmaturePoses();
    child->invalidateArmaturePoses();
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
    invalidateArmaturePoses();
    child->invalidateArmaturePoses();
    child->setParentBone(nullptr);
    _childBones.eraseObject(child);
}

bool Bone::hasAncestor(const Bone* bone) const {
    for (const Bone* parent = _parentBone.get(); parent; parent = parent->_parentBone.get()) {
        if (parent == bone) return true;
    }
    return false;
}

void Bone::removeFromParent(bool recursion) {
    if (Bone* parent = _parentBone.get()) parent->removeChildBone(this, recursion);
}

void Bone::addDisplay(DisplayData* displayData, int index) { _displayManager->addDisplay(displayData, index); }
void Bone::addDisplay(bolt::Node* display, int index) { _displayManager->addDisplay(display, index); }
void Bone::removeDisplay(int index) { _displayManager->removeDisplay(index); }
void Bone::changeDisplayWithIndex(int index, bool force) { _displayManager->changeDisplayWithIndex(index, force); }
void Bone::changeDisplayWithName(const std::string& name, bool force) {
    _displayManager->changeDisplayWithName(name, force);
}

}  // namespace studio
