/*
 * Turns the keyframes of a model file into retained curves grouped by bone name, and keeps a
 * registry of animations under string keys. Creating an animation asks the registry first; on a
 * miss the file is read through a temporary bundle and its key lists become curves. A freshly
 * loaded animation is not registered by this path, so a later request loads it again unless
 * addAnimation was called for it. Animate3D then fetches the curves bone by bone.
 */
#include "bolt/3d/animation/Animation3D.h"

#include <new>
#include <vector>

#include "bolt/3d/model/Bundle3D.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"

namespace bolt {

namespace animation3d_detail {
// Exists so that curveFromKeys compiles for Vec3 keys: its N == 4 test is an ordinary condition,
// so both branches must be valid for either key type.
inline float componentW(const Vec3&) {
    return 0.0f;
}
inline float componentW(const Quaternion& q) {
    return q.w;
}

// Builds one curve of N floats per key from a bone's key list; null for an empty list.
template <int N, class Keyframe>
AnimationCurve<N>* curveFromKeys(const std::vector<Keyframe>& keys) {
    if (keys.empty()) return nullptr;
    std::vector<float> times;
    std::vector<float> values;
    times.reserve(keys.size());
    values.reserve(keys.size() * N);
    for (const Keyframe& key : keys) {
        times.push_back(key._time);
        const float components[4] = {key._key.x, key._key.y, key._key.z, N == 4 ? componentW(key._key) : 0.0f};
        // Takes the first N of the four components, so a translation key adds x, y, z and a
        // rotation key x, y, z, w.
        values.insert(values.end(), components, components + N);
    }
    AnimationCurve<N>* curve = AnimationCurve<N>::create(times.data(), values.data(), static_cast<int>(keys.size()));
    // The curve comes back autoreleased; this reference is the one the bone's record holds and
    // later gives up.
    if (curve) curve->retain();
    return curve;
}
}  // namespace animation3d_detail

// Gives back the references taken in curveFromKeys.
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
    // The key uses the resolved path, so different spellings that resolve to one file share an
    // entry. The result is the registry's own pointer, with no reference added for the caller.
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
    const std::string fullPath = FileUtils::getInstance()->fullPathOrWarn("Animation3D", fileName);
    if (fullPath.empty()) return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle) return false;
    Animation3DData data;
    const bool fileLoaded = bundle->load(fullPath);
    // The two results are kept apart so that the warning below is about a missing name only, not
    // about a file that failed to load.
    const bool loaded = fileLoaded && bundle->loadAnimationData(animationName, &data);
    // Done before any of the later returns, so the bundle is freed on success and failure alike.
    Bundle3D::destroyBundle(bundle);
    // A name the model lacks is the caller's mistake, told once per model and name (animations may
    // be asked for each time a model is spawned). No name asks for the model's first animation if
    // it has one: a model without animations is no mistake.
    if (fileLoaded && !loaded && !animationName.empty()) {
        static WarnedNames warned;
        if (warned.firstTime(fullPath + "#" + animationName))
            BOLT_LOG_WARN("Animation3D: no animation named \"%s\" in \"%s\"", animationName.c_str(),
                          fileName.c_str());
    }
    if (!loaded) return false;
    return initFromData(data);
}

bool Animation3D::initFromData(const Animation3DData& data) {
    using animation3d_detail::curveFromKeys;
    _duration = data.totalTime;
    // Finds or makes the record of a bone, so the three key lists add to one record when they name
    // the same bone. A bone whose lists are all empty still gets a record, with three null curves;
    // users must check each curve.
    auto recordOf = [this](const std::string& boneName) -> BoneCurves& {
        std::unique_ptr<BoneCurves>& record = _boneCurves[boneName];
        if (!record) record.reset(new BoneCurves());
        return *record;
    };
    for (const auto& entry : data.translationKeys) {
        BoneCurves& record = recordOf(entry.first);
        if (Curve3* curve = curveFromKeys<3>(entry.second)) {
            // An earlier curve is released only once its replacement exists; an empty key list
            // leaves it in place.
            if (record.translateCurve) record.translateCurve->release();
            record.translateCurve = curve;
        }
    }
    for (const auto& entry : data.rotationKeys) {
        BoneCurves& record = recordOf(entry.first);
        if (Curve4* curve = curveFromKeys<4>(entry.second)) {
            if (record.rotCurve) record.rotCurve->release();
            record.rotCurve = curve;
        }
    }
    for (const auto& entry : data.scaleKeys) {
        BoneCurves& record = recordOf(entry.first);
        if (Curve3* curve = curveFromKeys<3>(entry.second)) {
            if (record.scaleCurve) record.scaleCurve->release();
            record.scaleCurve = curve;
        }
    }
    return true;
}

// The record stays owned by this animation, so a caller that keeps the pointer must keep the
// animation alive, as Animate3D does by retaining it.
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
    // Retained before the old entry is released, so adding the same animation again under its key
    // cannot free it in between.
    animation->retain();
    Animation3D*& slot = _animations[key];
    if (slot) slot->release();
    slot = animation;
}

// Returns a borrowed pointer; a caller that holds on to it needs its own reference, since
// replacing or clearing the entry drops the registry's.
Animation3D* Animation3DRegistry::getAnimation(const std::string& key) const {
    auto found = _animations.find(key);
    return found == _animations.end() ? nullptr : found->second;
}

void Animation3DRegistry::removeAllAnimations() {
    // No null check is needed, as addAnimation turns null away and is the one place that creates
    // slots.
    for (auto& entry : _animations) entry.second->release();
    _animations.clear();
}

}  // namespace bolt
