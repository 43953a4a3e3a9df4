#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Quaternion.h"

namespace bolt {

// How a curve fills the values between two keys.
enum class CurveEvaluation : int {
    Linear = 0,
    Nearest = 1,
    // Spherical interpolation of (x, y, z, w) quaternions; meant for four-component curves.
    QuatSlerp = 2,
    // Whatever the user function writes; it is handed the time, not the fraction between keys.
    UserFunction = 3,
};

// Keyframes of N floats each (3 for translations and scales, 4 for rotations). The key times are
// fractions of the animation's length and are expected not to decrease.
template <int N>
class AnimationCurve : public Ref {
public:
    // Copies count key times and count * N values; null for a negative count or a missing array.
    static AnimationCurve* create(const float* keytimes, const float* values, int count);

    // Writes N floats: the first key's value up to its time, the last key's from its time on, and
    // between two keys the mode's blend of them. A time that is no number gives the first key's
    // value. An unknown mode writes nothing between keys.
    void evaluate(float time, float* dst, CurveEvaluation mode) const;

    void setEvaluateFun(std::function<void(float time, float* dst)> fun) { _evaluateFun = std::move(fun); }

    // The index i with keytime i <= time <= keytime i+1, or -1.
    int findKeyIndex(float time) const;

    float getStartTime() const { return _count > 0 ? _keytime[0] : 0.0f; }
    float getEndTime() const { return _count > 0 ? _keytime[_count - 1] : 0.0f; }
    int getKeyCount() const { return _count; }
    const float* getValue(int key) const { return _value.get() + key * N; }

private:
    AnimationCurve() = default;

    std::unique_ptr<float[]> _value;
    std::unique_ptr<float[]> _keytime;
    int _count = 0;
    int _componentSizeByte = N * static_cast<int>(sizeof(float));
    std::function<void(float time, float* dst)> _evaluateFun;
};

template <int N>
AnimationCurve<N>* AnimationCurve<N>::create(const float* keytimes, const float* values, int count) {
    if (count < 1 || !keytimes || !values) return nullptr;
    auto* curve = new (std::nothrow) AnimationCurve();
    if (!curve) return nullptr;
    curve->_keytime.reset(new (std::nothrow) float[count]);
    curve->_value.reset(new (std::nothrow) float[static_cast<size_t>(count) * N]);
    if (!curve->_keytime || !curve->_value) {
        delete curve;
        return nullptr;
    }
    std::memcpy(curve->_keytime.get(), keytimes, sizeof(float) * count);
    std::memcpy(curve->_value.get(), values, sizeof(float) * N * count);
    curve->_count = count;
    curve->autorelease();
    return curve;
}

template <int N>
void AnimationCurve<N>::evaluate(float time, float* dst, CurveEvaluation mode) const {
    // Written as "not after the first key" so that a NaN time lands here too: every comparison with
    // NaN is false, and the callers hand what is written straight to bones.
    if (_count == 1 || !(time > _keytime[0])) {
        std::memcpy(dst, _value.get(), _componentSizeByte);
        return;
    }
    if (time >= _keytime[_count - 1]) {
        std::memcpy(dst, getValue(_count - 1), _componentSizeByte);
        return;
    }
    if (static_cast<int>(mode) < 0 || static_cast<int>(mode) > 3) return;
    const int index = findKeyIndex(time);
    if (index < 0) {
        std::memcpy(dst, _value.get(), _componentSizeByte);  // key times that are no numbers
        return;
    }
    const float gap = _keytime[index + 1] - _keytime[index];
    // Two keys at one time: the earlier one's value, not 0 / 0.
    const float t = gap > 0.0f ? (time - _keytime[index]) / gap : 0.0f;
    const float* from = getValue(index);
    const float* to = getValue(index + 1);
    switch (mode) {
        case CurveEvaluation::Linear:
            for (int k = 0; k < N; ++k) dst[k] = from[k] + t * (to[k] - from[k]);
            break;
        case CurveEvaluation::Nearest:
            std::memcpy(dst, t > 0.5f ? to : from, _componentSizeByte);
            break;
        case CurveEvaluation::QuatSlerp: {
            if (N < 4) break;  // a three-component curve holds no quaternion
            const Quaternion q1(from[0], from[1], from[2], from[3]);
            const Quaternion q2(to[0], to[1], to[2], to[3]);
            Quaternion q;
            if (t >= 0.0f)
                Quaternion::slerp(q1, q2, t, &q);
            else
                Quaternion::slerp(q2, q1, t, &q);
            const float out[4] = {q.x, q.y, q.z, q.w};
            std::memcpy(dst, out, sizeof(out));
            break;
        }
        case CurveEvaluation::UserFunction:
            if (_evaluateFun) _evaluateFun(time, dst);
            break;
    }
}

template <int N>
int AnimationCurve<N>::findKeyIndex(float time) const {
    if (_count < 2) return -1;
    unsigned int lo = 0;
    unsigned int hi = static_cast<unsigned int>(_count - 1);
    while (hi >= lo) {
        const unsigned int mid = (lo + hi) / 2;
        if (mid + 1 >= static_cast<unsigned int>(_count)) return -1;
        if (time >= _keytime[mid] && time <= _keytime[mid + 1]) return static_cast<int>(mid);
        if (time < _keytime[mid]) {
            if (mid == 0) return -1;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

}  // namespace bolt
