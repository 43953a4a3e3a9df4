#pragma once

// The transform and colour shared by a bone definition, a key frame and a sprite skin: plain
// values (position in points, skews in radians, scales as factors, colour channels 0..255).

#include <cstdint>
#include <cstring>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"

namespace studio {

class BaseData : public bolt::Ref {
public:
    static BaseData* create();
    BaseData() = default;
    ~BaseData() override = default;

    // Every field below from the other record.
    virtual void copy(const BaseData* node);
    // This record becomes `to` minus `from`: the change a tween applies between two key frames.
    // With `limit`, skews are brought into (-pi, pi] so the tween takes the short way round; a
    // `tweenRotation` of `to` then adds whole turns. Z order and tween rotation stay as they are.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    // Neither touches hasColor.
    virtual void setColor(const bolt::Color4B& color);
    virtual bolt::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int32_t zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotation = 0.0f;  // whole turns added when tweening towards this record

    bool hasColor = false;
    int32_t alpha = 255;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
};

namespace detail {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFullTurn = 6.2831855f;

// A skew difference brought into [-pi, pi] by one turn at most.
inline float limitSkew(float skew) {
    if (skew > kPi) skew -= kFullTurn;
    if (skew < -kPi) skew += kFullTurn;
    return skew;
}

// Whether the two records agree on everything but the transform: z order, tween rotation, colour.
// The rotation is compared bit for bit: a copy would carry a zero's sign or a NaN over.
inline bool sameMeta(const BaseData& a, const BaseData& b) {
    return a.zOrder == b.zOrder && std::memcmp(&a.tweenRotation, &b.tweenRotation, sizeof(float)) == 0 &&
           a.hasColor == b.hasColor &&
           a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// BaseData::subtract into any record with the same transform and colour fields (the records
// themselves, and the values a tween keeps of its span).
template <class Values>
void subtractRecords(Values& out, const BaseData& from, const BaseData& to, bool limit) {
    out.x = to.x - from.x;
    out.y = to.y - from.y;
    out.skewX = to.skewX - from.skewX;
    out.skewY = to.skewY - from.skewY;
    out.scaleX = to.scaleX - from.scaleX;
    out.scaleY = to.scaleY - from.scaleY;

    if (out.hasColor || from.hasColor || to.hasColor) {
        // Wide enough for any two channels read from outside.
        auto difference = [](int32_t a, int32_t b) {
            return static_cast<int32_t>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
        };
        out.alpha = difference(to.alpha, from.alpha);
        out.red = difference(to.red, from.red);
        out.green = difference(to.green, from.green);
        out.blue = difference(to.blue, from.blue);
        out.hasColor = true;
    } else {
        out.alpha = out.red = out.green = out.blue = 0;
        out.hasColor = false;
    }

    if (limit) {
        out.skewX = limitSkew(out.skewX);
        out.skewY = limitSkew(out.skewY);
    }

    if (to.tweenRotation != 0.0f) {
        const double turns = static_cast<double>(to.tweenRotation) * 2.0 * kPi;
        out.skewX = static_cast<float>(out.skewX + turns);
        out.skewY = static_cast<float>(out.skewY - turns);
    }
}

}  // namespace detail
}  // namespace studio
