#pragma once

#include <string>

#include "bolt/controls/Control.h"

namespace bolt {

class ProgressTimer;
class Sprite;

namespace extension {

// A rotary knob: dragging round its centre changes the value by the angle swept, a full turn
// covering the whole range; a progress timer shows the value and the thumb turns with it.
class ControlPotentiometer : public Control {
public:
    // Null when an image cannot be loaded.
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);

    // Clamped to the range; sends ValueChanged even when the value stays.
    void setValue(float value);
    float getValue() const { return _value; }
    // The value jumps to the new maximum.
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    // The value jumps to the new minimum.
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    void setEnabled(bool enabled) override;
    // Strictly within half the smaller side from the centre.
    bool isTouchInside(Touch* touch) override;
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    // A cancelled turn ends like a released one.
    void handleTouchCancelled(Touch* touch, Event* event) override;

    float distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2);
    // Angles measured from the y axis, clockwise.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginLineA,
                                                                              const Vec2& endLineA,
                                                                              const Vec2& beginLineB,
                                                                              const Vec2& endLineB);
    void potentiometerBegan(const Vec2& location);
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);

protected:
    ControlPotentiometer() = default;
    ~ControlPotentiometer() override;

private:
    // The point the dial turns about, in the control's space.
    Vec2 knobCentre() const;

    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    Sprite* _thumbSprite = nullptr;
    ProgressTimer* _progressTimer = nullptr;
    Vec2 _previousLocation;
};

}  // namespace extension
}  // namespace bolt
