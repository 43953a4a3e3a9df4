#pragma once

#include "bolt/controls/Control.h"
#include "bolt/scene/actions/ActionTween.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

class Label;
class Texture2D;

namespace extension {

// The face of a switch: a strip of the "on" image, the thumb, the "off" image and two optional
// labels, clipped to the mask's shape and slid horizontally.
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
public:
    // Null when the mask has no texture.
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    float getSliderXPosition() const { return _sliderXPosition; }
    // Held between the off and on positions.
    void setSliderXPosition(float sliderXPosition);
    void needsLayout();

    void updateTweenAction(float value, const std::string& key) override;
    virtual float getOnPosition() const { return _onPosition; }
    virtual void setOnPosition(float position) { _onPosition = position; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float position) { _offPosition = position; }
    virtual Texture2D* getMaskTexture() const { return _maskTexture; }
    virtual void setMaskTexture(Texture2D* texture);
    virtual int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(int location) { _textureLocation = location; }
    virtual int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(int location) { _maskLocation = location; }
    virtual Sprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(Label* label);

protected:
    ControlSwitchSprite() = default;
    ~ControlSwitchSprite() override;

private:
    float _sliderXPosition = 0;
    float _onPosition = 0;
    float _offPosition = 0;
    Texture2D* _maskTexture = nullptr;
    int _textureLocation = 0;
    int _maskLocation = 0;
    Sprite* _onSprite = nullptr;
    Sprite* _offSprite = nullptr;
    Sprite* _thumbSprite = nullptr;
    Label* _onLabel = nullptr;
    Label* _offLabel = nullptr;
    Sprite* _clipperStencil = nullptr;
};

// An on/off switch: a tap toggles it, a drag slides the strip and the release position decides.
class ControlSwitch : public Control {
public:
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    // Fails when the face cannot be made (a mask without a texture).
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    void setOn(bool isOn);
    // Sends ValueChanged even when the switch already was so; animated slides over 0.2 s.
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    // Only the flag and the face's opacity: the state and the layout stay.
    void setEnabled(bool enabled) override;

    Vec2 locationFromTouch(Touch* touch);

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;

    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

protected:
    ControlSwitch() = default;
    ~ControlSwitch() override;

private:
    void settle(Touch* touch);

    ControlSwitchSprite* _switchSprite = nullptr;
    float _initialTouchXPosition = 0;
    bool _moved = false;
    bool _on = false;
};

}  // namespace extension
}  // namespace bolt
