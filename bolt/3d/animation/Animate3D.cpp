/*
 * Plays an Animation3D's curves on a sprite's bones and cross-fades between actions on the same
 * sprite. Starting an action binds the curves to the skeleton's bones, then either takes the
 * sprite's running slot or, if another action holds it, puts the two into a fade. From then on
 * update does the work: it moves the fade weight, maps the action's progress to a time on the
 * curves and hands the sampled values with the weight to the bones. The phase maps are shared by
 * all actions, so an action has to take its entries out when it stops, dies or moves to another
 * sprite.
 */
#include "bolt/3d/animation/Animate3D.h"

#include <cmath>
#include <new>
#include <unordered_map>

#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

namespace animate3d_detail {
// In seconds. With a class-wide transition time below this, a new action replaces the running one
// without a cross-fade.
constexpr float kMinTransitionTime = 0.001f;

// Which action runs, fades in and fades out on each sprite. Made on first use and never destroyed:
// actions that die during static destruction still erase their entries safely.
struct PhaseMaps {
    // Keys and values are plain pointers that retain nothing, so an entry must go before its
    // action does. Each map holds at most one action per sprite, but one action can stand in two
    // maps: while it fades out it is in both running and fadingOut.
    std::unordered_map<const Node*, Animate3D*> running;
    std::unordered_map<const Node*, Animate3D*> fadingIn;
    std::unordered_map<const Node*, Animate3D*> fadingOut;

    std::unordered_map<const Node*, Animate3D*>& of(Animate3DPhase phase) {
        switch (phase) {
            case Animate3DPhase::FadingIn:
                return fadingIn;
            case Animate3DPhase::FadingOut:
                return fadingOut;
            case Animate3DPhase::Running:
                break;
        }
        return running;
    }
};

PhaseMaps& phaseMaps() {
    static PhaseMaps* maps = new PhaseMaps();
    return *maps;
}

// Searches with find, since operator[] would insert a null entry for every sprite merely asked
// about.
Animate3D* lookUp(const std::unordered_map<const Node*, Animate3D*>& map, const Node* sprite) {
    auto found = map.find(sprite);
    return found == map.end() ? nullptr : found->second;
}

// The skeleton the action drives: the target sprite's. Any other target plays its phases and
// weights but drives no bones.
Skeleton3D* skeletonOf(Node* target) {
    auto* sprite = dynamic_cast<Sprite3D*>(target);
    return sprite ? sprite->getSkeleton() : nullptr;
}
}  // namespace animate3d_detail

// Read on every update of a fade, so changing it also alters fades already under way.
float Animate3D::_transTime = 0.1f;

Animate3D* Animate3D::create(Animation3D* animation) {
    auto* action = new (std::nothrow) Animate3D();
    if (!action) return nullptr;
    if (!action->init(animation)) {
        // The destructor releases the animation only if init got as far as retaining it, so
        // deleting here is balanced on either failure.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    auto* action = new (std::nothrow) Animate3D();
    if (!action) return nullptr;
    if (!action->init(animation, fromTime, duration)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// Frames 30 to 60 at 30 frames a second give a start of 1 s and a duration of 1 s.
Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate) {
    const float frameTime = 1.0f / frameRate;
    const float fromTime = startFrame * frameTime;
    // In double: the difference of two frame numbers a script gives may leave the int range.
    const float duration = frameTime * static_cast<float>(static_cast<double>(endFrame) - startFrame);
    return create(animation, fromTime, duration);
}

bool Animate3D::init(Animation3D* animation) {
    if (!animation) return false;
    _animation = animation;
    animation->retain();
    _start = 0.0f;
    _span = 1.0f;
    _originInterval = animation->getDuration();
    return initWithDuration(_originInterval);
}

// Cuts the range to the animation's end and stores it as fractions of the full length, the unit of
// the curves' key times. For a 4 s animation, fromTime 3 and duration 2 leave 1 s played, so
// _start is 0.75 and _span 0.25.
bool Animate3D::init(Animation3D* animation, float fromTime, float duration) {
    if (!animation) return false;
    const float full = animation->getDuration();
    const float played = full - fromTime < duration ? full - fromTime : duration;
    _animation = animation;
    animation->retain();
    // A zero-length animation has nothing to cut: it is played whole.
    _start = full > 0.0f ? fromTime / full : 0.0f;
    _span = full > 0.0f ? played / full : 1.0f;
    _originInterval = played;
    return initWithDuration(played);
}

// _target serves only as a map key here and is not dereferenced. An action that was never started
// has no target and nothing to erase.
Animate3D::~Animate3D() {
    removeFromMap();
    if (_animation) _animation->release();
}

void Animate3D::setSpeed(float speed) {
    _absSpeed = std::fabs(speed);
    _playReverse = speed < 0.0f;
    // Derived from the origin interval, not the current duration, so repeated calls do not
    // compound: a 2 s span lasts 1 s at speed -2 and 4 s if the speed is then set to 0.5.
    _duration = _originInterval / _absSpeed;
}

float Animate3D::getSpeed() const {
    return _playReverse ? -_absSpeed : _absSpeed;
}

void Animate3D::setWeight(float weight) {
    _weight = std::fabs(weight);
}

void Animate3D::setTransitionTime(float transitionTime) {
    // NaN fails this comparison too and is ignored. Zero is accepted and turns cross-fading off.
    if (transitionTime >= 0.0f) _transTime = transitionTime;
}

Animate3D* Animate3D::getRunningAction(const Node* sprite) {
    return animate3d_detail::lookUp(animate3d_detail::phaseMaps().running, sprite);
}

Animate3D* Animate3D::getFadingInAction(const Node* sprite) {
    return animate3d_detail::lookUp(animate3d_detail::phaseMaps().fadingIn, sprite);
}

Animate3D* Animate3D::getFadingOutAction(const Node* sprite) {
    return animate3d_detail::lookUp(animate3d_detail::phaseMaps().fadingOut, sprite);
}

// Creates a whole-animation action first, then overwrites range, speed, weight and timing. Phase,
// fade progress and bone bindings are not copied; startWithTarget sets up the bindings when the
// copy is started.
Animate3D* Animate3D::clone() const {
    Animate3D* copy = Animate3D::create(_animation);
    if (!copy) return nullptr;
    copy->_absSpeed = _absSpeed;
    copy->_weight = _weight;
    copy->_elapsed = _elapsed;
    copy->_start = _start;
    copy->_span = _span;
    copy->_playReverse = _playReverse;
    copy->setDuration(getDuration());
    copy->_originInterval = _originInterval;
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    if (copy) copy->_playReverse = !copy->_playReverse;
    return copy;
}

// The curve pointers belong to _animation, which this action retains, so they stay valid as long
// as the action. Clearing first means a null skeleton leaves no bones of the old one behind.
void Animate3D::bindBones(Skeleton3D* skeleton) {
    _boneCurves.clear();
    _skeleton = skeleton;
    if (!skeleton) return;
    const auto count = static_cast<unsigned int>(skeleton->getBoneCount());
    for (unsigned int i = 0; i < count; ++i) {
        Bone3D* bone = skeleton->getBoneByIndex(i);
        if (const Animation3D::BoneCurves* curves = _animation->findBoneCurves(bone->getName()))
            _boneCurves.emplace_back(bone, curves);
    }
}

void Animate3D::startWithTarget(Node* target) {
    // An action started on another sprite no longer plays on the one before: that sprite's entries
    // must not keep it, or they would outlive it.
    if (_target && _target != target) eraseOwnEntries(_target);
    ActionInterval::startWithTarget(target);

    bindBones(animate3d_detail::skeletonOf(target));

    auto& maps = animate3d_detail::phaseMaps();
    if (Animate3D* other = animate3d_detail::lookUp(maps.running, target)) {
        // A restart on the same sprite keeps phase and weight; going on would make the action fade
        // out against itself.
        if (other == this) return;
        if (_transTime >= animate3d_detail::kMinTransitionTime) {
            maps.fadingOut[target] = other;
            other->_state = Animate3DPhase::FadingOut;
            other->_weight = 1.0f;
            other->_accTransTime = 0.0f;
            other->_lastTime = 0.0f;

            maps.fadingIn[target] = this;
            _state = Animate3DPhase::FadingIn;
            _weight = 0.0f;
            _accTransTime = 0.0f;
            _lastTime = 0.0f;
            return;
        }
    }
    maps.running[target] = this;
    _state = Animate3DPhase::Running;
    _weight = 1.0f;
}

void Animate3D::stop() {
    // removeFromMap needs _target, so it runs before the base class's stop.
    removeFromMap();
    ActionInterval::stop();
}

void Animate3D::step(float dt) {
    ActionInterval::step(dt);
}

void Animate3D::removeFromMap() {
    if (!_target) return;
    animate3d_detail::phaseMaps().of(_state).erase(_target);
    // An action that faded out still stands in the running map until its successor has faded in;
    // no map may keep it once it stops, or the next action started on the sprite would reach a
    // freed action through it.
    eraseOwnEntries(_target);
}

void Animate3D::eraseOwnEntries(const Node* sprite) {
    auto& maps = animate3d_detail::phaseMaps();
    for (auto* map : {&maps.running, &maps.fadingIn, &maps.fadingOut}) {
        auto found = map->find(sprite);
        // The pointer comparison spares an entry that another action has since taken over.
        if (found != map->end() && found->second == this) map->erase(found);
    }
}

void Animate3D::update(float t) {
    if (!_target) return;
    auto& maps = animate3d_detail::phaseMaps();

    // Both fades start with _lastTime at 0, so the first update only records its time and the fade
    // advances from the next one.
    if (_state == Animate3DPhase::FadingIn && _lastTime > 0.0f) {
        // Progress times duration gives seconds: with a 2 s duration, t going from 0.10 to 0.12
        // adds 0.04 s, which at a transition time of 0.1 s raises the weight by 0.4.
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _transTime > 0.0f ? _accTransTime / _transTime : 1.0f;
        if (_weight >= 1.0f) {
            _accTransTime = _transTime;
            _weight = 1.0f;
            _state = Animate3DPhase::Running;
            maps.fadingIn.erase(_target);
            // Replaces the entry of the action that was fading out, completing the handover.
            maps.running[_target] = this;
        }
    } else if (_state == Animate3DPhase::FadingOut && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _transTime > 0.0f ? 1.0f - _accTransTime / _transTime : 0.0f;
        if (_weight <= 0.0f) {
            _accTransTime = _transTime;
            _weight = 0.0f;
            maps.fadingOut.erase(_target);
        }
    }
    // Must be set before the return below: a fading-in action begins at weight 0, and without a
    // recorded time its fade would never get going.
    _lastTime = t;

    if (_weight <= 0.0f) return;
    Skeleton3D* skeleton = animate3d_detail::skeletonOf(_target);
    // The bone pointers are good only for the skeleton they were taken from, so this check has to
    // come before the loop.
    if (skeleton != _skeleton.get()) bindBones(skeleton);
    const float u = _playReverse ? 1.0f - t : t;
    // With _start 0.75 and _span 0.25, t = 0.4 samples the curves at 0.85, or at 0.9 when playing
    // in reverse.
    const float curveTime = _start + u * _span;
    for (const auto& entry : _boneCurves) {
        const Animation3D::BoneCurves* curves = entry.second;
        float translation[3];
        float rotation[4];
        float scale[3];
        // A pointer stays null where the bone has no such curve, so the matching unfilled buffer
        // is never passed on.
        const float* translationIn = nullptr;
        const float* rotationIn = nullptr;
        const float* scaleIn = nullptr;
        if (curves->translateCurve) {
            curves->translateCurve->evaluate(curveTime, translation, CurveEvaluation::Linear);
            translationIn = translation;
        }
        if (curves->rotCurve) {
            curves->rotCurve->evaluate(curveTime, rotation, CurveEvaluation::QuatSlerp);
            rotationIn = rotation;
        }
        if (curves->scaleCurve) {
            curves->scaleCurve->evaluate(curveTime, scale, CurveEvaluation::Linear);
            scaleIn = scale;
        }
        entry.first->setAnimationValue(translationIn, rotationIn, scaleIn, this, _weight);
    }
}

}  // namespace bolt
