#include "bolt/editor-support/armature/data/BaseData.h"

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"

namespace studio {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kFullTurn = 6.2831855f;

// A skew difference brought into [-pi, pi] by one turn at most.
float limitSkew(float skew) {
    if (skew > kPi) skew -= kFullTurn;
    if (skew < -kPi) skew += kFullTurn;
    return skew;
}
}  // namespace

BaseData* BaseData::create() { return detail::createRecord<BaseData>(); }

void BaseData::copy(const BaseData* node) {
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotation = node->tweenRotation;
    hasColor = node->hasColor;
    alpha = node->alpha;
    red = node->red;
    green = node->green;
    blue = node->blue;
}

void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    if (hasColor || from->hasColor || to->hasColor) {
        // Wide enough for any two channels read from outside.
        auto difference = [](int32_t a, int32_t b) {
            return static_cast<int32_t>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
        };
        alpha = difference(to->alpha, from->alpha);
        red = difference(to->red, from->red);
        green = difference(to->green, from->green);
        blue = difference(to->blue, from->blue);
        hasColor = true;
    } else {
        alpha = red = green = blue = 0;
        hasColor = false;
    }

    if (limit) {
        skewX = limitSkew(skewX);
        skewY = limitSkew(skewY);
    }

    if (to->tweenRotation != 0.0f) {
        const double turns = static_cast<double>(to->tweenRotation) * 2.0 * kPi;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const bolt::Color4B& color) {
    red = color.r;
    green = color.g;
    blue = color.b;
    alpha = color.a;
}

bolt::Color4B BaseData::getColor() {
    return bolt::Color4B(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                         static_cast<unsigned char>(blue), static_cast<unsigned char>(alpha));
}

}  // namespace studio
