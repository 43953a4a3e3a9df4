#include "bolt/3d/animation/Animation3D.h"

#include <new>
#include <vector>

#include "bolt/foundation/FileUtils.h"

namespace bolt {

Animation3D::BoneCurves::~BoneCurves() {
    if (translateCurve) translateCurve->release();
    if (rotCurve) rotCurve->release();
    if (scaleCurve) scaleCurve->release();
}

Animation3D::Animation3D() {
    _boneCurves.max_load_factor(1.0f);
}

Animation3D::~Animation3D() = default;

Animation3D* Animation3D::create(const std::string& fileName, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (Animation3D* registered = Animation3DRegistry::getInstance()->getAnimation(fullPath + "#" + animationName))
        return registered;

    auto* animation = new (std::nothrow) Animation3D();
    if (!animation) return nullptr;
    if (!animation->loadFromFile(fileName, animationName)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

bool Animation3D::loadFromFile(const std::string& fileName, const std::string& animationName) {
    return false;
}

bool Animation3D::initFromData(const Animation3DData& data) {
    return true;
}

const Animation3D::BoneCurves* Animation3D::findBoneCurves(const std::string& boneName) const {
    auto found = _boneCurves.find(boneName);
    return found == _boneCurves.end() ? nullptr : found->second.get();
}

Animation3DRegistry* Animation3DRegistry::getInstance() {
    static Animation3DRegistry* registry = new Animation3DRegistry();
    return registry;
}

Animation3DRegistry::Animation3DRegistry() {
    _animations.max_load_factor(1.0f);
}

Animation3DRegistry::~Animation3DRegistry() {
    removeAllAnimations();
}

void Animation3DRegistry::addAnimation(const std::string& key, Animation3D* animation) {
    if (!animation) return;
    animation->retain();
    Animation3D*& slot = _animations[key];
    if (slot) slot->release();
    slot = animation;
}

Animation3D* Animation3DRegistry::getAnimation(const std::string& key) const {
    auto found = _animations.find(key);
    return found == _animations.end() ? nullptr : found->second;
}

void Animation3DRegistry::removeAllAnimations() {
    for (auto& entry : _animations) entry.second->release();
    _animations.clear();
}

}  // namespace bolt
