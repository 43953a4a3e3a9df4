// Animations: named sets of key-framed timelines that pose a skeleton at a time, fully or mixed
// with the pose it already has.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct spSkeleton;
struct spEventData;

// A user event fired by an animation's event timeline.
struct spEvent {
    spEventData* data = nullptr;
    float time = 0;  // in the animation
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum spCurveType { SP_CURVE_LINEAR = 0, SP_CURVE_STEPPED = 1 };

struct spTimeline {
    virtual ~spTimeline() = default;
    // Poses the skeleton at time; lastTime..time is the span just played (events fire in
    // (lastTime, time]). alpha 1 sets the keyed values, less mixes them into the current pose.
    virtual void apply(spSkeleton* skeleton, float lastTime, float time, std::vector<spEvent*>* events,
                       float alpha) const = 0;
    // Event timelines only report events; the others only pose.
    virtual bool firesEvents() const { return false; }
};

// Key frames shared by the value timelines: times ascending, per key a curve for the span to the next.
struct spCurveTimeline : spTimeline {
    std::vector<float> times;
    std::vector<spCurveType> curves;
    int framesCount() const { return static_cast<int>(times.size()); }
    // The index of the last key at or before time (-1 before the first) and the 0..1 progress
    // toward the next key after its curve.
    int frameAt(float time, float* percent) const;
    // The stride values keyed at time (interpolated by the curve); false before the first key.
    bool sample(float time, const std::vector<float>& values, int stride, float* out) const;
};

struct spRotateTimeline : spCurveTimeline {
    int boneIndex = 0;
    std::vector<float> angles;  // degrees added to the setup rotation
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
};
struct spTranslateTimeline : spCurveTimeline {
    int boneIndex = 0;
    std::vector<float> values;  // x, y per key, added to the setup position
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
};
struct spScaleTimeline : spCurveTimeline {
    int boneIndex = 0;
    std::vector<float> values;  // x, y per key, multiplying the setup scale
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
};
struct spColorTimeline : spCurveTimeline {
    int slotIndex = 0;
    std::vector<float> values;  // r, g, b, a per key
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
};
// Attachment changes are stepped: the name of the last key at or before time (empty: none).
struct spAttachmentTimeline : spTimeline {
    int slotIndex = 0;
    std::vector<float> times;
    std::vector<std::string> names;
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
};
// Stepped as well: per key the whole draw order as slot indices (empty: the setup order).
struct spDrawOrderTimeline : spTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> drawOrders;
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
};
struct spEventTimeline : spTimeline {
    std::vector<std::unique_ptr<spEvent>> events;  // by time, ascending
    void apply(spSkeleton*, float, float, std::vector<spEvent*>*, float) const override;
    bool firesEvents() const override { return true; }
};

struct spAnimation {
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<spTimeline>> timelines;
};

// Poses the skeleton at time (wrapped into the duration when loop is set, clamped otherwise) and
// appends the events of the span lastTime..time to events (may be null). lastTime < 0 means the
// span starts at 0 inclusive.
void spAnimation_apply(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time,
                       int loop, std::vector<spEvent*>* events);
// The same, mixing the keyed values into the current pose by alpha (0..1).
void spAnimation_mix(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                     std::vector<spEvent*>* events, float alpha);
