#include "bolt/editor-support/armature/runtime/Tween.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/editor-support/armature/utils/Prefetch.h"
#include "bolt/editor-support/armature/utils/TransformMath.h"
#include "bolt/foundation/SlotPool.h"
#include "bolt/scene/actions/TweenFunction.h"

namespace studio {

namespace tween_detail {
constexpr double kHalfPi = 1.5707963267948966;
// Never destroyed: a tween released during static destruction still comes back.
bolt::SlotPool& tweenSlots() {
    static auto* pool = new bolt::SlotPool(sizeof(Tween), 64);
    return *pool;
}
}  // namespace tween_detail

// An armature's tweens are made one after another: from a pool of their own they lie side by
// side, so that the frame's pass over them reads memory in order. A subclass of another size
// takes the heap.
void* Tween::operator new(std::size_t size) {
    if (size != sizeof(Tween)) return ::operator new(size);
    void* slot = tween_detail::tweenSlots().take();
    if (!slot) throw std::bad_alloc();
    return slot;
}

void Tween::operator delete(void* pointer, std::size_t size) {
    if (!pointer) return;
    if (size != sizeof(Tween)) {
        ::operator delete(pointer);
        return;
    }
    tween_detail::tweenSlots().give(pointer);
}

Tween* Tween::create(Bone* bone) {
    auto* tween = new Tween();
    return detail::autoreleaseInitialised(tween, tween->init(bone));
}

Tween::Tween() = default;

Tween::~Tween() = default;

void Tween::SpanValues::take(const BaseData& values) {
    x = values.x;
    y = values.y;
    skewX = values.skewX;
    skewY = values.skewY;
    scaleX = values.scaleX;
    scaleY = values.scaleY;
    alpha = values.alpha;
    red = values.red;
    green = values.green;
    blue = values.blue;
    hasColor = values.hasColor;
}

bool Tween::SpanValues::holds(const BaseData& values) const {
    return x == values.x && y == values.y && skewX == values.skewX && skewY == values.skewY &&
           scaleX == values.scaleX && scaleY == values.scaleY && alpha == values.alpha && red == values.red &&
           green == values.green && blue == values.blue && hasColor == values.hasColor;
}

void Tween::startSpanAt(const FrameData& keyFrame) {
    _heldFrame = nullptr;
    _from.take(keyFrame);
    _fromTweened = keyFrame.tweened;
    const float* params = keyFrame.easingParams.get();
    const int32_t count = params ? keyFrame.easingParamCount : 0;
    _fromEasingParams.assign(params, params + (count > 0 ? count : 0));
}

bool Tween::init(Bone* bone) {
    if (!bone) return false;
    return start(bone, false);
}

bool Tween::initForOwner(Bone* owner) {
    if (!owner) return false;
    return start(owner, true);
}

bool Tween::start(Bone* bone, bool owned) {
    _from = SpanValues();
    _between = SpanValues();
    _heldFrame = nullptr;
    _fromTweened = true;
    _fromEasingParams.clear();
    _entered = EnteredKeyFrame();
    _ownedByBone = owned;
    _bone = owned ? bone : nullptr;
    _boneLink = owned ? nullptr : bone;
    _tweenData = bone->tweenRecord();
    _tweenData->displayIndex = -1;
    Armature* armature = bone->getArmature();
    _animation = armature ? armature->getAnimation() : nullptr;
    return true;
}

void Tween::setAnimation(ArmatureAnimation* animation) { _animation = animation; }

void Tween::detachBone() {
    stop();
    _entered.holds = false;
    _bone = nullptr;
    _boneLink.reset();
    _tweenData.reset();
    _animation.reset();
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    Bone* bone = getBone();
    if (!bone || !movementBoneData || movementBoneData->frames.empty()) return;
    _entered.holds = false;
    startProcess(durationTo, durationTween, loop, tweenEasing);
    _loopMode = loop != 0 ? blendInLoop : blendInOnce;
    _spanStart = _spanLength = _fromIndex = _toIndex = 0;

    // Held: the track the tween lets go may be freed, and another take its address.
    const bolt::RefPtr<MovementBoneData> previous = _movementBoneData;
    setBoneMovement(movementBoneData);
    _frameCount = truncateFrames(movementBoneData->duration);
    // The blend starts from the record: it takes the current values from the pose table first.
    bone->pullTweenValues();

    FrameData* first = movementBoneData->getFrameData(0);
    _tweenData->displayIndex = first->displayIndex;

    // From data version 0.3 the bone adds its rest values to the tween data: blend from the pose
    // without them.
    if (bone->getDataVersion() >= 0.3f && bone->getBoneData()) {
        TransformMath::subtractValues(*_tweenData, *bone->getBoneData());
        _tweenData->scaleX += 1.0f;
        _tweenData->scaleY += 1.0f;
    }

    const bool blend = durationTo != 0 && previous.get() != movementBoneData;
    if (_frameCount == 0) {
        _loopMode = singleFrame;
        setSpan(durationTo == 0 ? first : _tweenData.get(), first);
        _frameEasing = 0;
    } else if (movementBoneData->frames.size() > 1) {
        _tweenDuration = truncateFrames(static_cast<float>(durationTween) * movementBoneData->scale);
        if (loop != 0 && movementBoneData->delay != 0.0f) {
            // The pose the track shows at its delayed start is the blend target. The pose is worked
            // out over the span's change, whose colour it keeps where it writes none.
            FrameData delayedStart;
            delayedStart.hasColor = _between.hasColor;
            delayedStart.alpha = _between.alpha;
            delayedStart.red = _between.red;
            delayedStart.green = _between.green;
            delayedStart.blue = _between.blue;
            setSpan(_tweenData.get(), applyTween(locateKeyFrames(1.0f - movementBoneData->delay), &delayedStart));
        } else {
            setSpan(blend ? _tweenData.get() : first, first);
        }
    } else {
        // A track of one key frame holds it; the blend-in still starts from the current pose.
        _tweenDuration = truncateFrames(static_cast<float>(durationTween) * movementBoneData->scale);
        setSpan(blend ? _tweenData.get() : first, first);
    }
    applyTween(0.0f);
}

void Tween::gotoAndPlay(int frameIndex) {
    seekFrame(frameIndex);
    _spanStart = _spanLength = _fromIndex = _toIndex = 0;
    _playing = true;
    _complete = false;
    _paused = false;
    _progress = playedFraction(_playedFrameIndex, _frameCount);
    _currentFrame = static_cast<float>(_passLength) * _progress;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::setBoneMovement(MovementBoneData* movementBoneData) { _movementBoneData = movementBoneData; }
MovementBoneData* Tween::getBoneMovement() const { return _movementBoneData.get(); }

void Tween::handleProgress() {
    if (!_movementBoneData || !getBone()) return;
    if (_progress >= 1.0f) {
        switch (_loopMode) {
        case singleFrame:
        case playingOnce:
            _progress = 1.0f;
            _complete = true;
            _playing = false;
            break;
        case blendInOnce:
            _loopMode = playingOnce;
            if (_tweenDuration > 0) {
                _progress = (_progress - 1.0f) * static_cast<float>(_passLength) / static_cast<float>(_tweenDuration);
            }
            if (_tweenDuration <= 0 || _progress >= 1.0f) {
                _progress = 1.0f;
                _complete = true;
                _playing = false;
            } else {
                _passLength = _tweenDuration;
                _currentFrame = _progress * static_cast<float>(_passLength);
                _spanStart = _spanLength = _fromIndex = _toIndex = 0;
            }
            break;
        case blendInLoop:
            _loopMode = looping;
            _passLength = _tweenDuration >= 1 ? _tweenDuration : 1;
            if (_movementBoneData->delay != 0.0f) {
                _currentFrame = static_cast<float>(_passLength) * (1.0f - _movementBoneData->delay);
                _progress = _currentFrame / static_cast<float>(_passLength);
            } else {
                _progress = 0.0f;
                _currentFrame = 0.0f;
            }
            _spanStart = _spanLength = _fromIndex = _toIndex = 0;
            break;
        default:
            if (_passLength > 0) _currentFrame = std::fmod(_currentFrame, static_cast<float>(_passLength));
            break;
        }
    }

    float fraction = _progress;
    if (_progress < 1.0f && _loopMode < 0) {
        // The blend-in eases out.
        fraction = static_cast<float>(std::sin(static_cast<double>(_progress) * tween_detail::kHalfPi));
        _progress = fraction;
    }
    if (_loopMode >= 0) fraction = locateKeyFrames(_progress);
    if (_frameEasing != FrameData::kNoTween) applyTween(fraction);
}

inline void Tween::writePose(float fraction) {
    const auto index = static_cast<std::size_t>(_poseIndex);
    detail::BonePose& pose = _poseTable->poses[index];
    pose.x = _from.x + _between.x * fraction;
    pose.y = _from.y + _between.y * fraction;
    pose.skewX = _from.skewX + _between.skewX * fraction;
    pose.skewY = _from.skewY + _between.skewY * fraction;
    pose.scaleX = _from.scaleX + _between.scaleX * fraction;
    pose.scaleY = _from.scaleY + _between.scaleY * fraction;
    uint8_t& flags = _poseTable->flags[index];
    flags = static_cast<uint8_t>((flags & ~detail::PoseTable::kLocalInRecord) | detail::PoseTable::kDirty);
}

inline bool Tween::updateWithinSpan(float dt) {
    // What ProcessBase::update does, up to the call of handleProgress.
    if (_complete || _paused) return true;
    if (!(dt <= 1.0f) || _frameCount < 1) return true;
    if (_passLength <= 0 || _loopMode < 0 || !_poseTable || !_movementBoneData || _between.hasColor ||
        _frameEasing == FrameData::kNoTween) {
        return false;
    }
    const float passLength = static_cast<float>(_passLength);
    const float currentFrame = _currentFrame + _progressScale * (dt / _frameInterval);
    const float progress = currentFrame / passLength;
    // A pass that ends or wraps is update's.
    if (!(std::fabs(currentFrame) < passLength) || !(progress < 1.0f)) return false;
    // What handleProgress and locateKeyFrames do while the played time stays in the span.
    if (_movementBoneData->frames.empty()) return false;
    const float playedTime = progress * (static_cast<float>(_frameCount) - 1.0f);
    if (playedTime < static_cast<float>(_spanStart) || playedTime >= static_cast<float>(_spanStart + _spanLength)) {
        return false;
    }
    _currentFrame = currentFrame;
    _progress = progress;
    // Inside the span its length is at least one.
    float fraction = (playedTime - static_cast<float>(_spanStart)) / static_cast<float>(_spanLength);
    const int easing = _frameEasing != 0 ? _frameEasing : _tweenEasing;
    if (easing != 0 && easing != FrameData::kNoTween && !_passedLastFrame) {
        fraction = bolt::tweenByType(fraction, easing, _fromEasingParams.empty() ? nullptr : _fromEasingParams.data(),
                                     _fromEasingParams.size());
    }
    // What applyTween does for a posed bone (alive: it left the table before it went).
    writePose(_fromTweened ? fraction : 0.0f);
    return true;
}

void Tween::updateList(const bolt::Vector<Tween*>& tweens, float dt) {
    // Most frames of a plain tween stay inside its span and take the short way, which reads the
    // tween and the pose table only. The others (a new key frame, the end of a pass) read the
    // bone, its display manager and its records as well: taken one after another those wait for
    // memory one object at a time. So each group of tweens runs its short ways first, noting the
    // others and asking for what they will read, then runs the noted ones, in list order. A long
    // way changes only its own bone and queues its events, which the short ways neither read nor
    // raise: the order between the two kinds changes nothing. By index on the list itself: a copy
    // would allocate and retain every tween each frame; the list's tweens are owned by the bones
    // too, so one leaving the list mid-loop stays alive.
    constexpr ssize_t kGroup = 16;
    Tween* noted[kGroup];
    for (ssize_t start = 0; start < tweens.size(); start += kGroup) {
        const ssize_t end = std::min(start + kGroup, tweens.size());
        int count = 0;
        for (ssize_t i = start; i < end; ++i) {
            // The short way's three lines of the tween four ahead, asked for reading: the shared
            // helper asks for writing, which measured slower here.
            if (i + 4 < tweens.size()) {
                const char* next = reinterpret_cast<const char*>(tweens.at(i + 4));
                __builtin_prefetch(next);
                __builtin_prefetch(next + 64);
                __builtin_prefetch(next + 128);
            }
            Tween* tween = tweens.at(i);
            if (typeid(*tween) == typeid(Tween) && tween->updateWithinSpan(dt)) continue;
            // A tween whose last key frame still holds most likely enters one that sets the same.
            Bone* bone = tween->getBone();
            if (bone && !tween->_entered.holds) {
                prefetchRange(bone, sizeof(Bone));
                prefetchRange(tween->_tweenData.get(), sizeof(BaseData));
            }
            noted[count++] = tween;
        }
        // The display managers' addresses are in the bones, which have come by now.
        for (int k = 0; k < count; ++k) {
            Bone* bone = noted[k]->getBone();
            if (bone && !noted[k]->_entered.holds) prefetchRange(bone->getDisplayManager(), sizeof(DisplayManager));
        }
        for (int k = 0; k < count; ++k) noted[k]->update(dt);
    }
}

float Tween::locateKeyFrames(float progress) {
    if (!_movementBoneData || _movementBoneData->frames.empty()) return 0.0f;
    const bolt::Vector<FrameData*>& frames = _movementBoneData->frames;
    const int count = static_cast<int>(frames.size());

    if (progress > 1.0f && _movementBoneData->delay != 0.0f) progress = std::fmod(progress, 1.0f);
    const float playedTime = progress * (static_cast<float>(_frameCount) - 1.0f);

    if (playedTime < static_cast<float>(_spanStart) || playedTime >= static_cast<float>(_spanStart + _spanLength)) {
        FrameData* first = frames.at(0);
        FrameData* last = frames.at(count - 1);
        if (playedTime < static_cast<float>(first->frameIndex)) {
            setSpan(first, first);
            return _progress;
        }
        if (playedTime >= static_cast<float>(last->frameIndex)) {
            if (_passedLastFrame) {
                if (!holdsLastFrame(*last)) {
                    setSpan(last, last);
                    _heldFrame = last;
                }
                return _progress;
            }
            _passedLastFrame = true;
        } else {
            _passedLastFrame = false;
        }

        // Step over every key frame on the way, so that each one's event is queued even when a
        // long frame skipped it. A track read from a file may be out of order: one round past the
        // whole track is as far as the search goes.
        FrameData* from = nullptr;
        FrameData* to = nullptr;
        for (int steps = 0; steps <= 2 * count; ++steps) {
            if (_toIndex < 0 || _toIndex >= count) _toIndex = 0;
            _fromIndex = _toIndex;
            from = frames.at(_fromIndex);
            _spanStart = from->frameIndex;
            _toIndex = _fromIndex + 1 >= count ? 0 : _fromIndex + 1;
            to = frames.at(_toIndex);
            if (!from->eventName.empty()) {
                ArmatureAnimation* animation = _animation.get();
                if (animation && !animation->isIgnoreFrameEvent())
                    animation->frameEvent(getBone(), from->eventName, from->frameIndex, truncateFrames(playedTime));
            }
            if (playedTime == static_cast<float>(from->frameIndex) || (_passedLastFrame && _fromIndex == count - 1)) {
                break;
            }
            if (!(playedTime < static_cast<float>(from->frameIndex) || playedTime >= static_cast<float>(to->frameIndex))) {
                break;
            }
        }
        _spanLength = to->frameIndex - from->frameIndex;
        _frameEasing = from->easingType;
        setSpan(from, to, false);
    }

    float fraction = _spanLength != 0 ? (playedTime - static_cast<float>(_spanStart)) / static_cast<float>(_spanLength) : 0.0f;
    const int easing = _frameEasing != 0 ? _frameEasing : _tweenEasing;
    if (easing != 0 && easing != FrameData::kNoTween && !_passedLastFrame) {
        fraction = bolt::tweenByType(fraction, easing, _fromEasingParams.empty() ? nullptr : _fromEasingParams.data(),
                                     _fromEasingParams.size());
    }
    return fraction;
}

bool Tween::holdsLastFrame(const FrameData& last) const {
    if (_heldFrame != &last) return false;
    const Bone* bone = getBone();
    if (!bone) return false;
    // A key frame that does not tween copies itself into the tween data each time; a child
    // armature's movement is played again each time.
    if (!last.tweened || !_fromTweened) return false;
    if (!last.movementName.empty() && bone->getChildArmature()) return false;
    // The key frame itself may have been edited since.
    if (!_from.holds(last)) return false;
    const int32_t count = last.easingParams ? last.easingParamCount : 0;
    if (_fromEasingParams.size() != static_cast<std::size_t>(count > 0 ? count : 0)) return false;
    for (std::size_t i = 0; i < _fromEasingParams.size(); ++i) {
        if (!(_fromEasingParams[i] == last.easingParams[i])) return false;
    }
    // What entering the key frame sets on the bone, still as it left it.
    const DisplayManager* displayManager = bone->getDisplayManager();
    if (!displayManager->isForceChangeDisplay() && displayManager->getCurrentDisplayIndex() != last.displayIndex) {
        return false;
    }
    if (_tweenData->zOrder != last.zOrder || !(bone->getBlendFunc() == last.blendFunc)) return false;
    return bone->getLocalZOrder() == bone->zOrderFor(last.zOrder);
}

void Tween::setSpan(FrameData* from, FrameData* to, bool limit) {
    Bone* bone = getBone();
    if (!bone || !from || !to) return;
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        // Appearing: take the next key frame's values without interpolating.
        startSpanAt(*to);
        detail::subtractRecords(_between, *to, *to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        startSpanAt(*from);
        detail::subtractRecords(_between, *to, *to, limit);
    } else {
        startSpanAt(*from);
        detail::subtractRecords(_between, *from, *to, limit);
    }

    if (!from->tweened) {
        if (!detail::sameMeta(*_tweenData, *from)) bone->captureWorldMeta();
        _entered.holds = false;
        _tweenData->copy(from);
        _tweenData->tweened = true;
        bone->noteTweenValuesWritten();
    }
    enterKeyFrame(from);
}

FrameData* Tween::applyTween(float fraction, FrameData* target) {
    if (!target) target = _tweenData.get();
    Bone* bone = getBone();
    if (!bone || !target) return target;
    // A key frame that does not tween holds its values for its whole span.
    if (!_fromTweened) fraction = 0.0f;

    if (_poseTable && target == _tweenData.get()) {
        // The bone's values live in its armature's pose table.
        writePose(fraction);
    } else {
        target->x = _from.x + _between.x * fraction;
        target->y = _from.y + _between.y * fraction;
        target->skewX = _from.skewX + _between.skewX * fraction;
        target->skewY = _from.skewY + _between.skewY * fraction;
        target->scaleX = _from.scaleX + _between.scaleX * fraction;
        target->scaleY = _from.scaleY + _between.scaleY * fraction;
        bone->setTransformDirty(true);
    }

    if (_between.hasColor) applyTweenColor(fraction, target);
    return target;
}

void Tween::applyTweenColor(float fraction, FrameData* target) {
    Bone* bone = getBone();
    if (!bone || !target) return;
    // Channels come from files: keep the value inside what an int holds before truncating.
    auto channel = [fraction](int32_t from, int32_t between) {
        const float value = static_cast<float>(from) + static_cast<float>(between) * fraction;
        if (!(value > -2147483520.0f)) return value != value ? 0 : -2147483520;
        if (!(value < 2147483520.0f)) return 2147483520;
        return static_cast<int32_t>(value);
    };
    const int32_t alpha = channel(_from.alpha, _between.alpha);
    const int32_t red = channel(_from.red, _between.red);
    const int32_t green = channel(_from.green, _between.green);
    const int32_t blue = channel(_from.blue, _between.blue);
    if (target == _tweenData.get() &&
        (alpha != target->alpha || red != target->red || green != target->green || blue != target->blue)) {
        bone->captureWorldMeta();
    }
    target->alpha = alpha;
    target->red = red;
    target->green = green;
    target->blue = blue;
    bone->updateColor();
}

void Tween::enterKeyFrame(FrameData* keyFrame) {
    Bone* bone = getBone();
    if (!keyFrame || !bone) return;
    if (_entered.setsNothingNew(*keyFrame)) return;
    _entered.holds = false;
    DisplayManager* displayManager = bone->getDisplayManager();
    if (!displayManager->isForceChangeDisplay()) displayManager->changeDisplayWithIndex(keyFrame->displayIndex, false);

    if (_tweenData->zOrder != keyFrame->zOrder) bone->captureWorldMeta();
    _tweenData->zOrder = keyFrame->zOrder;
    bone->updateZOrder();
    bone->setBlendFunc(keyFrame->blendFunc);

    Armature* childArmature = bone->getChildArmature();
    if (childArmature && childArmature->getAnimation() && !keyFrame->movementName.empty()) {
        childArmature->getAnimation()->play(keyFrame->movementName);
    }
    // What the bone now shows is remembered, unless a display could not be shown (entering the
    // key frame again says so again), a forced display stands, a child armature plays, or the
    // bone's records are out where others may change them.
    if (keyFrame->movementName.empty() && !displayManager->isForceChangeDisplay() &&
        displayManager->getCurrentDisplayIndex() == keyFrame->displayIndex && !bone->recordsHandedOut()) {
        const BoneData* boneData = bone->getBoneData();
        _entered.zBase = bone->getDataVersion() >= 0.3f ? boneData : nullptr;
        _entered.zBaseOrder = _entered.zBase ? _entered.zBase->zOrder : 0;
        _entered.displayIndex = keyFrame->displayIndex;
        _entered.zOrder = keyFrame->zOrder;
        _entered.blendFunc = keyFrame->blendFunc;
        _entered.holds = true;
    }
}

}  // namespace studio
