/*
 * Poses a skeleton from key-framed timelines at one moment and reports the events of the span just
 * played. spAnimation_mix first runs the posing timelines once, at the wrapped or clamped time,
 * then runs the event timelines over the stretches of loops that the span crossed. Value timelines
 * pick and interpolate their keys through sample, then write into bones or slots; before their
 * first key they leave the pose alone. Nothing is remembered between calls, so the caller supplies
 * lastTime and, for an alpha below 1, a skeleton that already holds the pose to mix from.
 */
#include "sim/spine/Animation.h"

#include <algorithm>
#include <cmath>

#include "sim/spine/Attachment.h"
#include "sim/spine/Skeleton.h"

namespace {

// At most this many loops of one animation report their events in one step: a tiny animation
// stepped by a long frame would otherwise fire without end.
constexpr int kMaxLoopsPerStep = 64;

float mixValue(float current, float target, float alpha) {
    return current + (target - current) * alpha;
}

// The last key at or before time in ascending times, -1 before the first.
int lastKeyAtOrBefore(const std::vector<float>& times, float time) {
    // upper_bound finds the first key strictly after time, so a key exactly at time counts as
    // reached and the later of two equal keys wins. With keys 0, 0.5 and 1, time 0.5 gives index
    // 1.
    auto after = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(after - times.begin()) - 1;
}

// Interpolates the stride values of key `frame` toward the next key.
void interpolate(const std::vector<float>& values, int stride, int frame, float percent, float* out) {
    std::size_t at = static_cast<std::size_t>(frame) * stride;
    for (int i = 0; i < stride; ++i) {
        float value = values[at + i];
        // The next key is read only when percent is above 0. frameAt leaves it 0 on the last key,
        // where a read one stride further would run past the end of values.
        out[i] = percent > 0 ? value + (values[at + stride + i] - value) * percent : value;
    }
}

}  // namespace

int spCurveTimeline::frameAt(float time, float* percent) const {
    *percent = 0;
    int frame = lastKeyAtOrBefore(times, time);
    // Before the first key there is nothing to show, and after the last one its value holds; both
    // return with percent still 0.
    if (frame < 0 || frame + 1 >= framesCount()) return frame;
    if (curves[static_cast<std::size_t>(frame)] == SP_CURVE_STEPPED) return frame;
    float span = times[static_cast<std::size_t>(frame) + 1] - times[static_cast<std::size_t>(frame)];
    *percent =
        span > 0 ? std::min(1.0f, std::max(0.0f, (time - times[static_cast<std::size_t>(frame)]) / span)) : 1;
    return frame;
}

bool spCurveTimeline::sample(float time, const std::vector<float>& values, int stride, float* out) const {
    float percent;
    int frame = frameAt(time, &percent);
    // Returns before out is written, so callers must not use it after false.
    if (frame < 0) return false;
    interpolate(values, stride, frame, percent, out);
    return true;
}

void spRotateTimeline::apply(spSkeleton* skeleton, float, float time, std::vector<spEvent*>*,
                             float alpha) const {
    float angle;
    if (!sample(time, angles, 1, &angle)) return;
    spBone* bone = skeleton->bones[static_cast<std::size_t>(boneIndex)];
    // The turn that takes the bone from its present angle to setup plus key. At alpha 1 it is
    // applied whole, so the bone lands on the keyed angle whatever it was before. When mixing from
    // 350 to 10, the raw -340 becomes 20, and alpha 0.5 then gives 360 rather than 180.
    float amount = bone->data->rotation + angle - bone->rotation;
    if (alpha < 1) {
        // Mix along the shorter way round.
        amount = std::remainder(amount, 360.0f);
    }
    bone->rotation += amount * alpha;
}

void spTranslateTimeline::apply(spSkeleton* skeleton, float, float time, std::vector<spEvent*>*,
                                float alpha) const {
    float value[2];
    if (!sample(time, values, 2, value)) return;
    spBone* bone = skeleton->bones[static_cast<std::size_t>(boneIndex)];
    // The target is built from the setup position, not the current one, so repeated applies at
    // alpha 1 do not drift. Below 1 the result depends on the pose found: from 0 toward 10 at 0.5
    // gives 5, and a second apply gives 7.5.
    bone->x = mixValue(bone->x, bone->data->x + value[0], alpha);
    bone->y = mixValue(bone->y, bone->data->y + value[1], alpha);
}

void spScaleTimeline::apply(spSkeleton* skeleton, float, float time, std::vector<spEvent*>*,
                            float alpha) const {
    float value[2];
    if (!sample(time, values, 2, value)) return;
    spBone* bone = skeleton->bones[static_cast<std::size_t>(boneIndex)];
    // Keys are factors: a setup scale of 2 with a key of 1.5 aims at 3.
    bone->scaleX = mixValue(bone->scaleX, bone->data->scaleX * value[0], alpha);
    bone->scaleY = mixValue(bone->scaleY, bone->data->scaleY * value[1], alpha);
}

void spColorTimeline::apply(spSkeleton* skeleton, float, float time, std::vector<spEvent*>*,
                            float alpha) const {
    float value[4];
    if (!sample(time, values, 4, value)) return;
    spSlot* slot = skeleton->slots[static_cast<std::size_t>(slotIndex)];
    // Colour keys are absolute and replace the slot's colour, unlike the bone timelines, which
    // build on the setup pose.
    slot->r = mixValue(slot->r, value[0], alpha);
    slot->g = mixValue(slot->g, value[1], alpha);
    slot->b = mixValue(slot->b, value[2], alpha);
    slot->a = mixValue(slot->a, value[3], alpha);
}

void spAttachmentTimeline::apply(spSkeleton* skeleton, float, float time, std::vector<spEvent*>*,
                                 float) const {
    int frame = lastKeyAtOrBefore(times, time);
    if (frame < 0) return;
    spSlot* slot = skeleton->slots[static_cast<std::size_t>(slotIndex)];
    const std::string& name = names[static_cast<std::size_t>(frame)];
    // Alpha is ignored because an attachment cannot be half shown, so during a mix the incoming
    // animation's attachment appears at once.
    spSlot_setAttachment(slot, name.empty()
                                   ? nullptr
                                   : spSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, name.c_str()));
}

void spDrawOrderTimeline::apply(spSkeleton* skeleton, float, float time, std::vector<spEvent*>*,
                                float) const {
    int frame = lastKeyAtOrBefore(times, time);
    if (frame < 0) return;
    const std::vector<int>& order = drawOrders[static_cast<std::size_t>(frame)];
    // The reader checked that a non-empty order names every slot once.
    if (order.size() != skeleton->slots.size()) {
        // An empty order differs in size from the slots and lands here, which restores the setup
        // order.
        skeleton->drawOrder = skeleton->slots;
        return;
    }
    // Entry i names the slot drawn at position i. The list is written in place, so drawOrder must
    // already have one element per slot.
    for (std::size_t i = 0; i < order.size(); ++i)
        skeleton->drawOrder[i] = skeleton->slots[static_cast<std::size_t>(order[i])];
}

void spEventTimeline::apply(spSkeleton*, float lastTime, float time, std::vector<spEvent*>* fired,
                            float) const {
    if (!fired) return;
    for (const auto& event : events) {
        // The start is exclusive so that an event on the border of two steps fires once: after a
        // step ending at 0.5, the next one skips an event at 0.5. A negative lastTime marks a
        // fresh start and lets an event at 0 through. The pointers handed out still belong to the
        // timeline.
        bool afterStart = lastTime < 0 ? event->time >= 0 : event->time > lastTime;
        if (afterStart && event->time <= time) fired->push_back(event.get());
    }
}

void spAnimation_apply(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time,
                       int loop, std::vector<spEvent*>* events) {
    spAnimation_mix(animation, skeleton, lastTime, time, loop, events, 1);
}

void spAnimation_mix(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                     std::vector<spEvent*>* events, float alpha) {
    // NaN or infinite times are refused before they reach the wrapping and loop arithmetic below.
    if (!animation || !skeleton || !std::isfinite(time) || !std::isfinite(lastTime)) return;
    float duration = animation->duration;
    float poseTime = time;
    if (loop && duration > 0)
        poseTime = std::fmod(time, duration);
    else if (poseTime > duration)
        poseTime = duration;
    // Posing timelines run in list order, so a later one that keys the same property works on top
    // of the earlier one's result.
    for (const auto& timeline : animation->timelines) {
        if (timeline->firesEvents()) continue;
        timeline->apply(skeleton, lastTime, poseTime, nullptr, alpha);
    }
    if (!events) return;
    // Events of the span played, loop by loop in the animation's own time.
    auto fire = [&](float from, float to) {
        for (const auto& timeline : animation->timelines)
            if (timeline->firesEvents()) timeline->apply(skeleton, from, to, events, alpha);
    };
    // Time that ran backwards still poses the skeleton but fires nothing.
    if (!(time >= lastTime) && lastTime >= 0) return;
    if (!loop || duration <= 0) {
        // Once lastTime has passed the duration, the span is empty and no event fires again.
        fire(lastTime, std::min(time, duration));
        return;
    }
    // Example with duration 1, lastTime 0.75 and time 2.25: loop 0 fires (0.75, 1], loop 1 fires
    // from its start to 1, and loop 2 from its start to 0.25. A step ending exactly at 1 reports
    // both the key at 1 and the next loop's key at 0; the following step starts after that 0, so
    // neither repeats.
    double startLoop = lastTime < 0 ? 0 : std::floor(lastTime / duration);
    double lastLoop = std::floor(time / duration);
    // Over the cap, the oldest loops are dropped: with lastLoop 200, firing begins at loop 137.
    double firstLoop = std::max(startLoop, lastLoop - (kMaxLoopsPerStep - 1));
    for (double k = firstLoop; k <= lastLoop; ++k) {
        float offset = static_cast<float>(k * duration);
        // The loop the span started in goes on from lastTime; later loops start with their key at 0.
        float from = k == startLoop && lastTime >= 0 ? lastTime - offset : -1;
        fire(from, std::min(time - offset, duration));
    }
}
