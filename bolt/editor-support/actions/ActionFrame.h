#pragma once

// Key frames of the older per-widget UI actions. A frame holds one target value of one widget
// property at a frame index, with an easing type, and makes the interval action that takes a widget
// to that value in a given time, wrapped in the ease its easing type names. Action nodes keep the
// frames in one list per kind and chain their actions.

#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class ActionInterval;
}

namespace studio {

// The kinds, which are also the indexes of an action node's frame lists.
enum ActionFrameType {
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

// Easing type of the curve made from the easing parameters.
constexpr int kCustomEasing = -1;

class ActionFrame : public bolt::Ref {
public:
    ActionFrame() = default;
    ~ActionFrame() override;

    void setFrameIndex(int frameIndex) { _frameIndex = frameIndex; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float frameTime) { _frameTime = frameTime; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int frameType) { _frameType = frameType; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int easingType) { _easingType = easingType; }
    int getEasingType() const { return _easingType; }

    // A new autoreleased action that takes a widget to this frame's value in `duration` seconds,
    // eased; null for the base class, which has no value (and logs so).
    virtual bolt::ActionInterval* getAction(float duration);
    // The same, knowing the key frame before this one; the base ignores it and goes to the value.
    virtual bolt::ActionInterval* getAction(float duration, ActionFrame* previousFrame);
    virtual void setEasingParameter(const std::vector<float>& parameters);
    // The action inside the ease of this frame's easing type; null for null.
    virtual bolt::ActionInterval* wrapWithEasing(bolt::ActionInterval* action);

protected:
    int _frameType = 0;
    int _frameIndex = 0;
    float _frameTime = 0.0f;
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    static ActionMoveFrame* create();
    ActionMoveFrame();

    void setPosition(const bolt::Vec2& position) { _position = position; }
    bolt::Vec2 getPosition() const { return _position; }

    using ActionFrame::getAction;
    bolt::ActionInterval* getAction(float duration) override;

private:
    bolt::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    static ActionScaleFrame* create();
    ActionScaleFrame();

    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

    using ActionFrame::getAction;
    bolt::ActionInterval* getAction(float duration) override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    static ActionRotationFrame* create();
    ActionRotationFrame();

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

    bolt::ActionInterval* getAction(float duration) override;
    // With a rotation frame before it, a rotation by the difference, so that the widget turns the
    // way the editor showed from wherever the previous frame left it.
    bolt::ActionInterval* getAction(float duration, ActionFrame* previousFrame) override;

private:
    float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    static ActionTintFrame* create();
    ActionTintFrame();

    void setColor(const bolt::Color3B& color) { _color = color; }
    bolt::Color3B getColor() const { return _color; }

    using ActionFrame::getAction;
    bolt::ActionInterval* getAction(float duration) override;

private:
    bolt::Color3B _color = bolt::Color3B(255, 255, 255);
};

class ActionFadeFrame : public ActionFrame {
public:
    static ActionFadeFrame* create();
    ActionFadeFrame();

    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    int getOpacity() const;

    using ActionFrame::getAction;
    // Fades to the low 8 bits of the opacity.
    bolt::ActionInterval* getAction(float duration) override;

private:
    float _opacity = 255.0f;
};

}  // namespace studio
