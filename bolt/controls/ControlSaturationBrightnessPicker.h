#pragma once

#include "bolt/controls/Control.h"
#include "bolt/controls/ControlCommon.h"

namespace bolt {

class Sprite;

namespace extension {

// A square whose slider gives saturation (x) and brightness (y), hit within its inscribed circle;
// its sprites belong to the target node given at creation.
class ControlSaturationBrightnessPicker : public Control {
public:
    // Null when the picker's frames are not in the sprite-frame cache.
    static ControlSaturationBrightnessPicker* create(Node* target, const Vec2& pos);

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual const Vec2& getStartPos() const { return _startPos; }
    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    // Tints the square with the fully saturated, full-value colour of the hue.
    virtual void tintForHue(const HsvColour& hsv);
    virtual void placeSliderForHsv(const HsvColour& hsv);

    int getBoxPos() const { return _boxPos; }
    int getBoxSize() const { return _boxSize; }

    void setEnabled(bool enabled) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;

protected:
    ControlSaturationBrightnessPicker() = default;
    ~ControlSaturationBrightnessPicker() override;

    void placeSlider(const Vec2& location);
    bool trackTouch(const Vec2& location);

private:
    Vec2 squareCentre() const;

    float _saturation = 0;
    float _brightness = 0;
    // Not retained: they belong to the target node.
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 0;
    int _boxSize = 0;
};

}  // namespace extension
}  // namespace bolt
