#pragma once

#include "bolt/controls/Control.h"
#include "bolt/controls/ControlCommon.h"

namespace bolt {

class Sprite;

namespace extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

// A hue ring and a saturation-brightness square over a panel, all from the picker sprite sheet.
// The current colour is kept as hue, saturation and value, shown as the control's own colour and
// reported with ValueChanged on every change made by touch.
class ControlColourPicker : public Control {
public:
    // Null when the picker's sprite sheet is missing.
    static ControlColourPicker* create();

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    bool init() override;
    // Moves both pickers to the colour; sends no event.
    void setColor(const Color3B& colour) override;
    void setEnabled(bool enabled) override;
    // The picker takes no touches itself; its two sub-pickers do.
    bool handleTouchBegan(Touch* touch, Event* event) override { return false; }

    const HsvColour& getHsv() const { return _hsv; }

    // The target-actions on the two sub-pickers.
    void hueSliderValueChanged(Ref* sender, int controlEvent);
    void colourSliderValueChanged(Ref* sender, int controlEvent);

protected:
    ControlColourPicker() = default;
    ~ControlColourPicker() override;

    void updateControlPicker();
    void updateHueAndControlPicker();

private:
    void showHsv();

    HsvColour _hsv;
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;
    ControlHuePicker* _huePicker = nullptr;
    Sprite* _background = nullptr;
};

}  // namespace extension
}  // namespace bolt
