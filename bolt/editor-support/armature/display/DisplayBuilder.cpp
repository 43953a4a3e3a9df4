#include "bolt/editor-support/armature/display/DisplayBuilder.h"

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/editor-support/armature/utils/NodeCast.h"
#include "bolt/editor-support/armature/utils/TransformMath.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace DisplayBuilder {

namespace display_builder_detail {

// Armatures shown inside bones of armatures: deeper than this is taken for a data error.
constexpr int kMaxArmatureNesting = 16;

// Whether an armature of that name may be built inside the bone: not when it is one of the
// armatures the bone already sits in (a file whose armature shows itself would build for ever),
// nor beyond the nesting limit.
bool mayNestArmature(Bone* bone, const std::string& name) {
    int depth = 0;
    for (Bone* at = bone; at; ++depth) {
        Armature* armature = at->getArmature();
        if (!armature) break;
        if (depth >= kMaxArmatureNesting || armature->getName() == name) return false;
        at = armature->getParentBone();
    }
    return true;
}

}  // namespace display_builder_detail

void attach(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData) {
    if (!entry || !displayData) return;
    DisplayData* own = nullptr;
    switch (displayData->displayType) {
        case DISPLAY_SPRITE:
            own = SpriteDisplayData::create();
            break;
        case DISPLAY_ARMATURE:
            own = ArmatureDisplayData::create();
            break;
        case DISPLAY_PARTICLE:
            own = ParticleDisplayData::create();
            break;
        default:
            return;
    }
    if (!own) return;
    own->copy(displayData);
    entry->setDisplayData(own);
    build(bone, entry);
}

void build(Bone* bone, DecorativeDisplay* entry) {
    DisplayData* displayData = entry ? entry->getDisplayData() : nullptr;
    if (!displayData) return;
    switch (displayData->displayType) {
        case DISPLAY_SPRITE:
            buildSprite(bone, entry);
            break;
        case DISPLAY_ARMATURE:
            buildArmature(bone, entry);
            break;
        case DISPLAY_PARTICLE:
            buildParticle(bone, entry);
            break;
        default:
            break;
    }
}

void buildSprite(Bone* bone, DecorativeDisplay* entry) {
    DisplayData* displayData = entry->getDisplayData();
    const std::string textureName = DisplayData::changeDisplayToTexture(displayData->displayName);
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    entry->setDisplay(skin);
    if (!skin) return;

    skin->setBone(bone);
    fitSpriteToTexture(bone, entry, displayData->displayName, skin);

    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (!armature) return;
    ArmatureData* armatureData = armature->getArmatureData();
    if (armatureData && armatureData->dataVersion >= 0.3f) {
        auto* spriteData = dynamic_cast<SpriteDisplayData*>(displayData);
        skin->setSkinTransform(spriteData ? spriteData->skinTransform : BaseData());
    } else if (BoneData* boneData = bone->getBoneData()) {
        skin->setSkinTransform(*boneData);
    }
}

void fitSpriteToTexture(Bone* bone, DecorativeDisplay* entry, const std::string& displayName, Skin* skin) {
    if (!entry || !skin) return;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!manager) return;
    // A loader thread may be adding records: the texture data is read under the manager's lock.
    auto lock = manager->lock();
    TextureData* textureData = manager->getTextureData(DisplayData::changeDisplayToTexture(displayName));
    if (!textureData) return;
    skin->setAnchorPoint(bolt::Vec2(textureData->pivotX, textureData->pivotY));
    if (textureData->contours.empty()) return;
    ColliderDetector* detector = ColliderDetector::create(bone);
    if (!detector) return;
    detector->addContours(textureData->contours);
    entry->setColliderDetector(detector);
}

void buildArmature(Bone* bone, DecorativeDisplay* entry) {
    const std::string& name = entry->getDisplayData()->displayName;
    if (!display_builder_detail::mayNestArmature(bone, name)) {
        bolt::printLog("DisplayBuilder: armature '%s' is not shown inside itself", name.c_str());
        entry->setDisplay(nullptr);
        return;
    }
    entry->setDisplay(Armature::create(name, bone));
}

void buildParticle(Bone* bone, DecorativeDisplay* entry) {
    // Null when the list cannot be loaded: the entry then shows nothing.
    bolt::ParticleSystemQuad* system = bolt::ParticleSystemQuad::create(entry->getDisplayData()->displayName);
    if (system) detachParticleSystem(system);
    entry->setDisplay(system);
}

void detachParticleSystem(bolt::Node* system) {
    // Its parent may have been all that held it, and cleanup may call a script handler.
    bolt::RefPtr<bolt::Node> hold(system);
    system->removeFromParent();
    system->cleanup();
}

void placeDisplay(Bone* bone, float dt, bool dirty) {
    bolt::Node* display = bone ? bone->getDisplayRenderNode() : nullptr;
    if (!display) return;

    switch (bone->getDisplayRenderNodeType()) {
        case DISPLAY_SPRITE:
            if (dirty) bone->notePlacementPending();
            break;
        case DISPLAY_PARTICLE:
            placeParticle(bone, display, dt);
            break;
        case DISPLAY_ARMATURE:
            // Never entered into the running scene: the parent's update is its only one.
            if (auto* armature = nodeAs<Armature>(display)) {
                armature->sortAllChildren();
                armature->update(dt);
            }
            break;
        default: {
            const bolt::Mat4 transform = bone->getNodeToArmatureTransform();
            display->setAdditionalTransform(&transform);
            break;
        }
    }

    if (!dirty) return;
    ColliderDetector* detector = bone->getShownColliderDetector();
    Armature* armature = bone->getArmature();
    if (!detector || !armature) return;
    bolt::Mat4 displayTransform = display->getNodeToParentTransform();
    const bolt::Vec2 anchor = bolt::applyTransformToPoint(display->getAnchorPointInPoints(), displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    detector->transformBodies(armature->getNodeToParentTransform() * displayTransform);
}

void placeParticle(Bone* bone, bolt::Node* display, float dt) {
    if (!bone || !display) return;
    BaseData values;
    TransformMath::matrixToValues(bone->getNodeToArmatureTransform(), values);
    display->setPosition(values.x, values.y);
    display->setScaleX(values.scaleX);
    display->setScaleY(values.scaleY);

    // The system is no child of the armature, yet free particles are born where its parent chain
    // puts them in the world: the armature is its parent for the step only, so that it never keeps
    // a pointer to an armature that may go before it.
    Armature* armature = bone->getArmature();
    const bool borrowParent = armature && !display->getParent();
    if (borrowParent) display->setParent(armature);
    display->update(dt);
    if (borrowParent && display->getParent() == armature) display->setParent(nullptr);
}

bool spriteContainsPoint(bolt::Node* sprite, const bolt::Vec2& point, bolt::Vec2* out) {
    if (!sprite) return false;
    const bolt::Vec2 local = sprite->convertToNodeSpace(point);
    if (out) *out = local;
    const bolt::Size& size = sprite->getContentSize();
    return bolt::Rect(0, 0, size.width, size.height).containsPoint(local);
}

}  // namespace DisplayBuilder
}  // namespace studio
