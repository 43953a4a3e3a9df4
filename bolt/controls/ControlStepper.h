#pragma once

#include "bolt/controls/Control.h"

namespace bolt {

class Label;
class Sprite;

namespace extension {

// A minus/plus stepper: each tap steps a double value, a held half repeats the step, the ends clamp
// or wrap, and the label of a reached end is greyed.
class ControlStepper : public Control {
public:
    enum class Part { Minus, Plus, None };

    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);
    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double stepValue) { _stepValue = stepValue; }
    // Clamped, or wrapped to the other end; ValueChanged is sent even when the value stays.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    // The autorepeat tick.
    void update(float dt) override;

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    // A cancelled press stops the autorepeat and takes no step.
    void handleTouchCancelled(Touch* touch, Event* event) override;

    void startAutorepeat();
    void stopAutorepeat();
    Part getTouchedPart() const { return _touchedPart; }

protected:
    ControlStepper() = default;
    ~ControlStepper() override;

    void updateLayoutUsingTouchLocation(const Vec2& location);

private:
    void whitenSprites();
    // The width of the minus part: the minus sprite's, or none without one.
    float minusWidth() const;

    double _value = 0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0;
    double _maximumValue = 0;
    double _stepValue = 0;
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::None;
    int _autorepeatCount = 0;
    Sprite* _minusSprite = nullptr;
    Sprite* _plusSprite = nullptr;
    Label* _minusLabel = nullptr;
    Label* _plusLabel = nullptr;
};

}  // namespace extension
}  // namespace bolt
