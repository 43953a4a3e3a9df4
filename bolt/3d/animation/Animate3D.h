#pragma once

#include <utility>
#include <vector>

#include "bolt/3d/animation/Animation3D.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

class Bone3D;
class Skeleton3D;
class Sprite3D;

enum class Animate3DPhase : int { FadingIn = 0, FadingOut = 1, Running = 2 };

// Plays an Animation3D on a 3D sprite: a sub-range of it, at a speed, backwards and with a weight.
// Each update deposits the curves' values with the weight into the bones it drives; the skeleton
// blends the deposits of every action before the sprite draws. An action started on a sprite that
// already runs one fades in over the class-wide transition time while the other fades out.
class Animate3D : public ActionInterval {
public:
    // The whole animation.
    static Animate3D* create(Animation3D* animation);
    // From fromTime (seconds) for duration seconds, cut to what remains of the animation.
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    // Frames startFrame to endFrame at frameRate frames a second.
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate = 30.0f);

    // A negative speed plays backwards; the duration is the played span divided by |speed|.
    void setSpeed(float speed);
    float getSpeed() const;
    // Stored as its absolute value.
    void setWeight(float weight);
    float getWeight() const { return _weight; }
    // The played span in seconds at speed 1; the duration is not changed.
    void setOriginInterval(float interval) { _originInterval = interval; }
    float getOriginInterval() const { return _originInterval; }

    Animate3DPhase getPhase() const { return _state; }
    Animation3D* getAnimation() const { return _animation; }

    // Class-wide cross-fade time in seconds (0.1 at start); a negative value is ignored.
    static void setTransitionTime(float transitionTime);
    static float getTransitionTime() { return _transTime; }

    // The actions running, fading in and fading out on a sprite; null when there is none.
    static Animate3D* getRunningAction(const Node* sprite);
    static Animate3D* getFadingInAction(const Node* sprite);
    static Animate3D* getFadingOutAction(const Node* sprite);

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    ~Animate3D() override;

protected:
    Animate3D() = default;

    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    // Erases the target's entry in the map of the current phase, whatever action that entry holds.
    void removeFromMap();
    // Erases the entries of the sprite that hold this action, in every map.
    void eraseOwnEntries(const Node* sprite);
    // The bones of the skeleton that the animation has curves for.
    void bindBones(Skeleton3D* skeleton);

    Animate3DPhase _state = Animate3DPhase::Running;
    Animation3D* _animation = nullptr;
    float _absSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;
    float _span = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    float _originInterval = 0.0f;
    // The bones the animation drives with their curves, in the skeleton's bone order: one small
    // array per action rather than a node per bone, since every model playing carries one. The
    // skeleton holds the bones; it is watched rather than each bone, and the bones are looked up
    // again when the sprite's skeleton is not the one they came from (a sprite re-initialised
    // while the action runs frees its old skeleton).
    std::vector<std::pair<Bone3D*, const Animation3D::BoneCurves*>> _boneCurves;
    WeakRef<Skeleton3D> _skeleton;

    static float _transTime;
};

}  // namespace bolt
