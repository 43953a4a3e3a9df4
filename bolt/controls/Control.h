#pragma once

#include <memory>
#include <unordered_map>

#include "bolt/foundation/RefVector.h"
#include "bolt/scene/layers/Layer.h"

namespace bolt {

class Touch;
class Event;

namespace extension {

// The states a control can be in. Plain integers: they also key the per-state tables of the button,
// which accept any integer.
struct ControlState {
    enum : int { Normal = 1, Highlighted = 2, Disabled = 4 };
};

// Control events: bit i has the value 1 << i. A mask may hold several; only the nine bits below are
// ever looked at.
struct ControlEvent {
    enum : int {
        TouchDown = 1 << 0,
        DragInside = 1 << 1,
        DragOutside = 1 << 2,
        DragEnter = 1 << 3,
        DragExit = 1 << 4,
        TouchUpInside = 1 << 5,
        TouchUpOutside = 1 << 6,
        TouchCancel = 1 << 7,
        ValueChanged = 1 << 8,
    };
    static constexpr int kBitCount = 9;
};

// A method of the target taking (the sending control, the one event bit that fired).
using ControlAction = void (Ref::*)(Ref* sender, int controlEvent);

// One target-action for one event bit. The target is not retained: a target removes its
// target-actions before it goes, or outlives the control.
class Invocation : public Ref {
public:
    static Invocation* create(Ref* target, ControlAction action, int controlEvent);

    // Calls the action on the target with (sender, this invocation's event bit); nothing when either
    // is missing.
    void invoke(Ref* sender);

    virtual ControlAction getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual int getControlEvent() const { return _controlEvent; }

private:
    Invocation(Ref* target, ControlAction action, int controlEvent)
        : _action(action), _target(target), _controlEvent(controlEvent) {}

    ControlAction _action;
    Ref* _target;
    int _controlEvent;
};

// The base of the touch widgets: enabled, selected and highlighted flags, a state, its own
// single-touch listener, and a list of target-actions per event bit.
class Control : public Layer {
public:
    static Control* create();

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Lays the control out for its current state and flags.
    virtual void needsLayout() {}

    // Runs the target-actions of every set bit (bits 0 to 8) in bit order. For a control owned by
    // the Lua engine each set bit also goes to the script engine as an event of its own. Stops when
    // a receiver took the control away (removed it, or dropped the last reference to it); a widget
    // that goes on using itself after a send makes it through callOut and returns when that says so.
    virtual void sendActionsForControlEvents(int controlEvents);
    // One invocation per set bit; adding the same pair twice makes both run.
    virtual void addTargetAction(Ref* target, ControlAction action, int controlEvents);
    // A null target or a null action matches any; both null empty the lists of the bits.
    virtual void removeTargetAction(Ref* target, ControlAction action, int controlEvents);

    // The touch in this control's own node space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // Whether the touch lies within the bounding box (edges included).
    virtual bool isTouchInside(Touch* touch);
    virtual int getState() const { return _state; }

    bool init() override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // Controls claim no touch unless a widget says so; none reaches the layer's script handler.
    bool handleTouchBegan(Touch* touch, Event* event) override { return false; }
    void handleTouchMoved(Touch* touch, Event* event) override {}
    void handleTouchEnded(Touch* touch, Event* event) override {}
    void handleTouchCancelled(Touch* touch, Event* event) override {}

    // False when the parent or any further ancestor is hidden.
    bool hasVisibleParents() const;

protected:
    Control() = default;
    ~Control() override;

    // The list of one event bit, made empty on first use.
    Vector<Invocation*>& dispatchListForControlEvent(int controlEvent);

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::unordered_map<int, std::unique_ptr<Vector<Invocation*>>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    int _state = ControlState::Normal;
};

}  // namespace extension
}  // namespace bolt
