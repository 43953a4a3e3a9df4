#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "bolt/3d/animation/AnimationCurve.h"

namespace bolt {

struct Animation3DData;

// One named animation of a model file: its length in seconds and, per animated bone name, up to
// three keyframe curves. The curves' time axis is the fraction of the animation's length.
class Animation3D : public Ref {
public:
    using Curve3 = AnimationCurve<3>;
    using Curve4 = AnimationCurve<4>;

    // The curves of one bone; each retained, or null when the animation does not drive it.
    struct BoneCurves {
        Curve3* translateCurve = nullptr;
        Curve4* rotCurve = nullptr;
        Curve3* scaleCurve = nullptr;

        BoneCurves() = default;
        BoneCurves(const BoneCurves&) = delete;
        BoneCurves& operator=(const BoneCurves&) = delete;
        ~BoneCurves();
    };

    // The animation registered under "<full path>#<name>", else a newly loaded one (autoreleased);
    // null when the file cannot be read or lacks the animation (an empty name takes the first). A
    // missing file gets the missing-file warning, a name the file lacks a warning naming both.
    static Animation3D* create(const std::string& fileName, const std::string& animationName = "");

    bool loadFromFile(const std::string& fileName, const std::string& animationName);
    // Always true.
    bool initFromData(const Animation3DData& data);

    // Null when the animation does not drive that bone.
    const BoneCurves* findBoneCurves(const std::string& boneName) const;
    float getDuration() const { return _duration; }

    ~Animation3D() override;

protected:
    Animation3D();

    std::unordered_map<std::string, std::unique_ptr<BoneCurves>> _boneCurves;
    float _duration = 0.0f;
};

// Animations by "<model full path>#<animation name>"; made on first use, never destroyed.
class Animation3DRegistry {
public:
    static Animation3DRegistry* getInstance();

    // Retains the animation; one already under the key is released.
    void addAnimation(const std::string& key, Animation3D* animation);
    Animation3D* getAnimation(const std::string& key) const;
    void removeAllAnimations();

private:
    Animation3DRegistry();
    ~Animation3DRegistry();

    std::unordered_map<std::string, Animation3D*> _animations;
};

}  // namespace bolt
