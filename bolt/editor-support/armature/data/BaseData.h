#pragma once

// The transform and colour shared by a bone definition, a key frame and a sprite skin: plain
// values (position in points, skews in radians, scales as factors, colour channels 0..255).

#include <cstdint>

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

}  // namespace studio
