#pragma once

#include "bolt/controls/Control.h"

namespace bolt {

class Sprite;

namespace extension {

// A hue ring with a slider; its sprites live in the target node given at creation.
class ControlHuePicker : public Control {
public:
    // Null when the picker's frames are not in the sprite-frame cache.
    static ControlHuePicker* create(Node* target, const Vec2& pos);
    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);

    virtual float getHue() const { return _hue; }
    // Moves the slider; sends no event.
    virtual void setHue(float hue);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float percentage);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;

protected:
    ControlHuePicker() = default;
    ~ControlHuePicker() override;

    void hueFromLocation(const Vec2& location);
    bool trackTouch(const Vec2& location);

private:
    Vec2 ringCentre() const;

    float _hue = 0;
    float _huePercentage = 0;
    Sprite* _background = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
};

}  // namespace extension
}  // namespace bolt
