#pragma once

#include "bolt/scene/actions/ActionInstant.h"

namespace bolt {

// Sets the horizontal flip of its target sprite. A target that is not a sprite is left alone.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);
    bool initWithFlipX(bool x);
    void update(float t) override;
    FlipX* reverse() const override;
    FlipX* clone() const override;

protected:
    FlipX() = default;
    bool _flipX = false;
};

// Sets the vertical flip of its target sprite. A target that is not a sprite is left alone.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);
    bool initWithFlipY(bool y);
    void update(float t) override;
    FlipY* reverse() const override;
    FlipY* clone() const override;

protected:
    FlipY() = default;
    bool _flipY = false;
};

}  // namespace bolt
