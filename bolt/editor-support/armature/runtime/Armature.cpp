#include "bolt/editor-support/armature/runtime/Armature.h"

#include <cfloat>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/BatchNode.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/editor-support/armature/utils/NodeCast.h"
#include "bolt/editor-support/armature/utils/Prefetch.h"
#include "bolt/editor-support/armature/utils/SelfDrawingVisit.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/text-and-drawing/drawing/DrawPrimitives.h"

namespace studio {

namespace armature_detail {
const char* const kNewArmatureName = "new_armature";

// An armature name nothing defines is the script's (or a data file's) mistake, told once per name:
// armatures are often made in numbers (one per enemy, per bullet). Not told when a data file the
// script asked for is missing: that file's own warning already explains it, and the name is most
// likely one the file would have defined.
void warnNoArmatureData(const std::string& name) {
    static bolt::WarnedNames warned;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager && manager->hasMissingConfigFile()) return;
    if (warned.firstTime(name)) BOLT_LOG_WARN("Armature: no armature data named \"%s\"", name.c_str());
}
}  // namespace armature_detail

Armature* Armature::create() { return create(""); }

Armature* Armature::create(const std::string& name) {
    auto* armature = new Armature();
    return detail::autoreleaseInitialised(armature, armature->init(name));
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    auto* armature = new Armature();
    return detail::autoreleaseInitialised(armature, armature->init(name, parentBone));
}

Armature::Armature() = default;

Armature::~Armature() {
    dropBones();
    dropAnimation();
    if (_armatureData) _armatureData->release();
}

void Armature::dropBones() {
    invalidatePoses();
    // Bones a script still holds must not point back to this armature.
    for (const auto& entry : _boneDic) entry.second->setArmature(nullptr);
    _boneDic.clear();
    _rootBones.clear();
}

void Armature::dropAnimation() {
    if (!_animation) return;
    _animation->init(nullptr);
    bolt::HoldLinks::replace(this, _animation, static_cast<ArmatureAnimation*>(nullptr),
                             bolt::HoldLinks::Link::Contains);
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name) {
    invalidatePoses();
    removeAllChildren();

    dropAnimation();
    auto* animation = new ArmatureAnimation();
    animation->init(this);
    bolt::HoldLinks::replace(this, _animation, animation, bolt::HoldLinks::Link::Contains);
    animation->release();  // the armature's is the one reference

    dropBones();
    _blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!name.empty()) {
        ArmatureData* armatureData = manager->getArmatureData(name);
        if (!armatureData) {
            armature_detail::warnNoArmatureData(name);
            return false;
        }
        AnimationData* animationData = manager->getAnimationData(name);
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);

        // Each bone shows its pose of the first movement's first frame until a movement plays.
        MovementData* firstMovement = nullptr;
        if (animationData && !animationData->movementNames.empty()) {
            firstMovement = animationData->getMovement(animationData->movementNames.front());
        }
        std::unordered_map<const Bone*, int> depths;
        bool refused = false;
        for (const auto& entry : armatureData->bones) {
            Bone* bone = buildBone(entry.first, depths, refused);
            if (refused) return false;
            if (!bone || !firstMovement) continue;
            MovementBoneData* track = firstMovement->getMovementBoneData(bone->getName());
            FrameData* frame = track ? track->getFrameData(0) : nullptr;
            if (!frame) continue;
            bone->forgetEnteredKeyFrame();
            bone->tweenRecord()->copy(frame);
            bone->changeDisplayWithIndex(frame->displayIndex, false);
        }

        update(0.0f);
        updateOffsetPoint();
    } else {
        setName(armature_detail::kNewArmatureName);
        ArmatureData* armatureData = ArmatureData::create();
        AnimationData* animationData = AnimationData::create();
        armatureData->name = armature_detail::kNewArmatureName;
        animationData->name = armature_detail::kNewArmatureName;
        manager->addArmatureData(armature_detail::kNewArmatureName, armatureData, "");
        manager->addAnimationData(armature_detail::kNewArmatureName, animationData, "");
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(bolt::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

bool Armature::init(const std::string& name, Bone* parentBone) {
    _parentBone = parentBone;
    return init(name);
}

Bone* Armature::buildBone(const std::string& boneName, std::unordered_map<const Bone*, int>& depths,
                           bool& refused) {
    if (Bone* existing = getBone(boneName)) return existing;
    // Parents first, whatever order the bone map yields: the chain of ancestors not built yet is
    // walked up once, then built from the top down. The walk stops at a built bone, a name
    // without data, a root, or a name already in the chain (a file whose parents form a cycle:
    // the bone where the walk closes it becomes a root bone). A loop, not a recursion: a file's
    // chains may be long, and each bone is walked once.
    std::vector<std::pair<const std::string*, BoneData*>> chain;
    std::unordered_set<std::string> inChain;
    const std::string* name = &boneName;
    int baseDepth = -1;
    while (true) {
        BoneData* boneData = _armatureData->getBoneData(*name);
        if (!boneData || !inChain.insert(*name).second) break;
        chain.emplace_back(name, boneData);
        const std::string& parentName = boneData->parentName;
        if (parentName.empty()) break;
        if (Bone* parent = getBone(parentName)) {
            const auto found = depths.find(parent);
            baseDepth = found != depths.end() ? found->second : 0;
            break;
        }
        if (static_cast<int>(chain.size()) > kMaxBoneDepth) break;
        name = &parentName;
    }
    if (chain.empty()) return nullptr;
    if (baseDepth + 1 + static_cast<int>(chain.size()) > kMaxBoneDepth) {
        bolt::printLog("Armature: the bones of \"%s\" nest more than %d deep; not built", getName().c_str(),
                       kMaxBoneDepth);
        refused = true;
        return nullptr;
    }

    Bone* bone = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        BoneData* boneData = it->second;
        bone = Bone::create(*it->first);
        addBone(bone, boneData->parentName);
        bone->setBoneData(boneData);
        bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
        Bone* parent = bone->getParentBone();
        const auto found = parent ? depths.find(parent) : depths.end();
        depths[bone] = found != depths.end() ? found->second + 1 : 0;
    }
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone) return;
    if (bone->getParent() || (bone->getArmature() && bone->getArmature() != this)) {
        BOLT_LOG_WARN("Armature: bone \"%s\" already belongs to a node", bone->getName().c_str());
        return;
    }
    invalidatePoses();
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent) {
        parent->addChildBone(bone);
    } else {
        _rootBones.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone || bone->getArmature() != this) return;
    invalidatePoses();
    Bone* newParent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (newParent && (newParent == bone || newParent->hasAncestor(bone))) {
        BOLT_LOG_WARN("Armature: bone \"%s\" cannot become a child of its own descendant \"%s\"",
                       bone->getName().c_str(), parentName.c_str());
        return;
    }
    if (Bone* oldParent = bone->getParentBone()) oldParent->detachChildBone(bone);
    if (parentName.empty()) return;
    if (newParent) {
        newParent->addChildBone(bone);
        _rootBones.eraseObject(bone);
    } else if (!_rootBones.contains(bone)) {
        _rootBones.pushBack(bone);
    }
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone || bone->getArmature() != this) return;
    invalidatePoses();
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _rootBones.eraseObject(bone);
    if (_boneDic.at(bone->getName()) == bone) _boneDic.erase(bone->getName());
    removeChild(bone, true);
    // The animation must not move a bone that left.
    if (_animation) _animation->forgetTween(bone->getTween());
    bone->release();
}

Bone* Armature::getBoneAtPoint(float x, float y) const {
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* bone = dynamic_cast<Bone*>(*it);
        if (bone && bone->getDisplayManager()->containPoint(x, y)) return bone;
    }
    return nullptr;
}

void Armature::setBlendFunc(const bolt::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
const bolt::BlendFunc& Armature::getBlendFunc() const { return _blendFunc; }

void Armature::updateOffsetPoint() {
    const bolt::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = bolt::Vec2(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0.0f && rect.size.height != 0.0f) {
        setAnchorPoint(bolt::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

const bolt::Vec2& Armature::getOffsetPoints() const { return _offsetPoint; }

void Armature::setAnimation(ArmatureAnimation* animation) {
    if (animation == _animation) return;
    // The armature runs its animation; one whose user object holds the armature is taken, with a
    // warning. Held like the one init makes, so that the destructor's release matches.
    bolt::HoldLinks::take(this, _animation, animation, bolt::HoldLinks::Link::Contains,
                          "Armature::setAnimation");
}

ArmatureAnimation* Armature::getAnimation() const { return _animation; }
bool Armature::getArmatureTransformDirty() const { return _armatureTransformDirty; }

void Armature::drawColliderOutlines() {
    for (const auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector) continue;
        for (ColliderBody* body : detector->getBodies()) {
            const std::vector<bolt::Vec2>& vertices = body->getTransformedVertices();
            if (vertices.empty()) continue;
            bolt::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
        }
    }
}

void Armature::setArmatureData(ArmatureData* armatureData) {
    if (armatureData == _armatureData) return;
    // Retained: the data manager may drop its own reference while this armature lives.
    if (armatureData) armatureData->retain();
    if (_armatureData) _armatureData->release();
    _armatureData = armatureData;
}

ArmatureData* Armature::getArmatureData() const { return _armatureData; }

void Armature::setParentBone(Bone* parentBone) {
    invalidatePoses();
    _parentBone = parentBone;
    // Each bone refreshes its armature parent bone, data version and tween animation, and composes
    // its transform anew on the next update: the space it is placed in is another now.
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(this);
        entry.second->setTransformDirty(true);
    }
}

Bone* Armature::getParentBone() const { return _parentBone.get(); }
void Armature::setVersion(float version) { _version = version; }
float Armature::getVersion() const { return _version; }
void Armature::setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
BatchNode* Armature::getBatchNode() const { return _batchNode.get(); }

void Armature::setAnchorPoint(const bolt::Vec2& point) {
    if (std::fabs(point.x - _anchorPoint.x) < FLT_EPSILON && std::fabs(point.y - _anchorPoint.y) < FLT_EPSILON) return;
    _anchorPoint = point;
    _anchorPointInPoints = bolt::Vec2(_contentSize.width * point.x - _offsetPoint.x,
                                      _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints = bolt::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

const bolt::Vec2& Armature::getAnchorPointInPoints() const { return _realAnchorPointInPoints; }

void Armature::onEnter() {
    LifecycleHold hold(this);
    if (_scriptType == 2 && bolt::ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, bolt::kScriptNodeEnter)) {
        return;
    }
    bolt::Node::onEnter();
    if (hold.isReleased()) return;
    scheduleUpdate();
}

void Armature::onExit() {
    LifecycleHold hold(this);
    bolt::Node::onExit();
    unscheduleUpdate();
}

void Armature::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    prefetchBones(true);
    for (std::size_t i = 0; i < _children.size(); ++i) {
        bolt::Node* child = _children[i];
        auto* bone = nodeAs<Bone>(child);
        if (!bone) {
            if (child) child->visit(renderer, transform, flags);
            continue;
        }
        bolt::Node* node = bone->getDisplayRenderNode();
        if (!node) continue;

        switch (bone->getDisplayRenderNodeType()) {
        case DISPLAY_ARMATURE:
            if (auto* armature = nodeAs<Armature>(node)) {
                armature->draw(renderer, transform, flags);
                continue;
            }
            break;
        case DISPLAY_SPRITE:
            if (Skin* skin = bone->getShownSkin()) {
                bone->placeShownSkin(skin);
                skin->updateQuad();
                const bolt::BlendFunc& boneBlend = bone->getBlendFunc();
                if (boneBlend != bolt::BlendFunc::ALPHA_PREMULTIPLIED) {
                    skin->setBlendFunc(boneBlend);
                } else if (_blendFunc == bolt::BlendFunc::ALPHA_PREMULTIPLIED && skin->getTexture() &&
                           !skin->getTexture()->hasPremultipliedAlpha()) {
                    skin->setBlendFunc(bolt::BlendFunc::ALPHA_NON_PREMULTIPLIED);
                } else {
                    skin->setBlendFunc(_blendFunc);
                }
                skin->draw(renderer, transform, flags);
                continue;
            }
            break;
        default:
            break;
        }
        node->visit(renderer, transform, flags);
    }
}

void Armature::visit(bolt::Renderer* renderer, const bolt::Mat4& parentTransform, uint32_t parentFlags) {
    // The bones are drawn by draw, not visited.
    visitDrawingChildrenItself(this, director(), renderer, parentTransform, parentFlags);
}

bolt::Rect Armature::getBoundingBox() const {
    bolt::Rect box(0.0f, 0.0f, 0.0f, 0.0f);
    bool first = true;
    for (bolt::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) continue;
        const bolt::Rect rect = bone->getDisplayManager()->getBoundingBox();
        if (rect.equalsWithin(bolt::Rect::ZERO)) continue;
        if (first) {
            box = rect;
            first = false;
        } else {
            box.expandToInclude(rect);
        }
    }
    return bolt::applyTransformToRect(box, getNodeToParentTransform());
}

void Armature::prefetchBones(bool shownNodesOnly) const {
    // The pose table's pass gains nothing from asking ahead (measured): it reads fewer objects.
    if (!shownNodesOnly && _poseTableState == PoseTableState::built) return;
    // Two rounds: the bones first, then what each bone points at, once its own lines are coming.
    for (bolt::Node* child : _children) prefetchRange(child, sizeof(Bone));
    for (bolt::Node* child : _children) {
        auto* bone = nodeAs<Bone>(child);
        if (!bone) continue;
        if (shownNodesOnly) {
            prefetchRange(bone->getDisplayRenderNode(), sizeof(Skin));
        } else {
            bone->prefetchFrameState();
        }
    }
}

void Armature::update(float dt) {
    prefetchBones(false);
    if (_animation) _animation->update(dt);
    // After the animation: its listeners may have changed the bones.
    if (preparePoses()) {
        updatePoses(dt);
    } else {
        for (ssize_t i = 0; i < _rootBones.size(); ++i) _rootBones.at(i)->update(dt);
    }
    _armatureTransformDirty = false;
}

void Armature::invalidatePoses() {
    if (_poseTableState == PoseTableState::built) {
        // Marked first: the bones leaving the table call back here.
        _poseTableState = PoseTableState::unbuilt;
        for (Bone* bone : _poseTable->bones) bone->detachPose();
        _poseTable->clear();
    }
    if (_poseTableState != PoseTableState::refused) _poseTableState = PoseTableState::unbuilt;
}

void Armature::refusePoseTable() {
    invalidatePoses();
    _poseTableState = PoseTableState::refused;
}

void Armature::noteDisplayChanged(const Bone* bone) {
    if (_poseTableState == PoseTableState::unusable) {
        _poseTableState = PoseTableState::unbuilt;
    } else if (_poseTableState == PoseTableState::built && bone->isPosed()) {
        if (bone->hasSpecialDisplay()) {
            invalidatePoses();
        } else {
            _poseTable->displaysStale = true;
        }
    }
}

bool Armature::preparePoses() {
    if (_poseTableState == PoseTableState::built) return true;
    if (_poseTableState != PoseTableState::unbuilt) return false;
    // Bones composed with a bone of another armature take the bone by bone update.
    if (_parentBone) {
        _poseTableState = PoseTableState::unusable;
        return false;
    }
    if (!_poseTable) _poseTable = std::make_unique<detail::PoseTable>();
    detail::PoseTable& table = *_poseTable;
    table.clear();
    bool usable = true;
    for (ssize_t i = 0; usable && i < _rootBones.size(); ++i) usable = addToPoseTable(_rootBones.at(i), -1);
    if (!usable) {
        for (Bone* bone : table.bones) bone->detachPose();
        table.clear();
        _poseTableState = PoseTableState::unusable;
        return false;
    }
    _poseTableState = PoseTableState::built;
    return true;
}

bool Armature::addToPoseTable(Bone* bone, int32_t parent) {
    detail::PoseTable& table = *_poseTable;
    // Only a tree of plain bones of this armature, each reached once, its parent the one it hangs
    // from, its node a child of this armature (so that moving it marks this one), showing nothing
    // but sprites: anything else takes the bone by bone update, which
    // handles every case.
    const Bone* parentBone = parent < 0 ? nullptr : table.bones[static_cast<std::size_t>(parent)];
    if (!bone || bone->isPosed() || bone->getArmature() != this || typeid(*bone) != typeid(Bone) ||
        bone->getParent() != this || bone->recordsHandedOut() || bone->getParentBone() != parentBone ||
        bone->getArmatureParentBone() ||
        bone->hasSpecialDisplay()) {
        return false;
    }
    const auto index = static_cast<int32_t>(table.bones.size());
    table.bones.push_back(bone);
    table.parents.push_back(parent);
    table.flags.push_back(0);
    table.poses.emplace_back();
    table.rests.emplace_back();
    bone->attachPose(&table, index);
    const bolt::Vector<Bone*>& children = bone->getChildBones();
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (!addToPoseTable(children.at(i), index)) return false;
    }
    return true;
}

void Armature::updatePoses(float dt) {
    detail::PoseTable& table = *_poseTable;
    // A bone node's position, scale, skew or rotation set since the last update marks its parent,
    // this armature: the table reads them again.
    if (table.nodesStale || childMovedSinceCleared()) {
        clearChildMoved();
        table.nodesStale = false;
        for (std::size_t i = 0; i < table.size(); ++i) table.bones[i]->readRestNode(table.rests[i]);
    }
    const uint32_t detectorChanges = DecorativeDisplay::detectorChanges();
    if (table.displaysStale || table.detectorStamp != detectorChanges) {
        table.displaysStale = false;
        table.detectorStamp = detectorChanges;
        for (std::size_t i = 0; i < table.size(); ++i) table.bones[i]->readRestDisplay(table.rests[i]);
    }
    // Parents come before their children; a bone's dirty flag stays set until every bone was
    // placed, so that its children see it.
    const bool moved = getArmatureTransformDirty();
    Bone::updatePoses(*this, dt, moved);
    for (uint8_t& flags : table.flags) flags = static_cast<uint8_t>(flags & ~detail::PoseTable::kDirty);
}

bolt::Mat4 Armature::getNodeToParentTransform() const {
    // Bones read the flag to know that their displays must be placed anew.
    if (_transformDirty) _armatureTransformDirty = true;
    return bolt::Node::getNodeToParentTransform();
}

}  // namespace studio
