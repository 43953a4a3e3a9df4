#include "bolt/controls/Control.h"

#include <new>
#include <vector>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/director/script/ScriptEngineRegistry.h"

namespace bolt {
namespace extension {

Invocation* Invocation::create(Ref* target, ControlAction action, int controlEvent) {
    auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
    if (invocation) invocation->autorelease();
    return invocation;
}

void Invocation::invoke(Ref* sender) {
    if (_target && _action) (_target->*_action)(sender, _controlEvent);
}

Control* Control::create() {
    auto* control = new (std::nothrow) Control();
    return detail::autoreleaseIfInitialised(control, control && control->init());
}

Control::~Control() = default;

bool Control::init() {
    if (!Layer::init()) return false;
    _state = ControlState::Normal;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Through the virtual handlers, so each widget's overrides receive the touches.
    listener->onTouchBegin = [this](Touch* touch, Event* event) { return handleTouchBegan(touch, event); };
    listener->onTouchMove = [this](Touch* touch, Event* event) { handleTouchMoved(touch, event); };
    listener->onTouchEnd = [this](Touch* touch, Event* event) { handleTouchEnded(touch, event); };
    listener->onTouchCancel = [this](Touch* touch, Event* event) { handleTouchCancelled(touch, event); };
    // A control made while the director has no dispatcher takes no touches, like any node.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    _state = enabled ? ControlState::Normal : ControlState::Disabled;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

void Control::setOpacityModifyRGB(bool opacityModifyRGB) {
    _isOpacityModifyRGB = opacityModifyRGB;
    for (Node* child : getChildren()) child->setOpacityModifyRGB(opacityModifyRGB);
}

bool Control::hasVisibleParents() const {
    for (const Node* parent = getParentConst(); parent; parent = parent->getParentConst()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

Vec2 Control::getTouchLocation(Touch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    // The bounding box is in the parent's space; a control without a parent has its own space
    // stand in for it.
    Vec2 location = touch->getLocation();
    if (Node* parent = getParent()) location = parent->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

Vector<Invocation*>& Control::dispatchListForControlEvent(int controlEvent) {
    auto& list = _dispatchTable[controlEvent];
    if (!list) list.reset(new Vector<Invocation*>());
    return *list;
}

void Control::sendActionsForControlEvents(int controlEvents) {
    // Actions and script handlers may remove this control or drop the last reference to it: once
    // one has, the events of the later bits are not sent.
    CallbackGuard guard(this);
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        int bit = 1 << i;
        if (!(controlEvents & bit)) continue;
        // A copy holds the invocations: an action may add or remove target-actions meanwhile.
        Vector<Invocation*> invocations = dispatchListForControlEvent(bit);
        for (Invocation* invocation : invocations) invocation->invoke(this);
        if (guard.isGone()) return;

        if (getScriptType() == 1) {
            if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
                // The script engine calls the handler of every bit the event carries: one event per
                // bit must carry that bit alone, or a handler would run once per set bit.
                int single = bit;
                ScriptObjectData data{this, &single};
                ScriptEngineEvent event{kScriptEventControl, &data};
                engine->sendScriptEvent(&event);
                if (guard.isGone()) return;
            }
        }
    }
}

void Control::addTargetAction(Ref* target, ControlAction action, int controlEvents) {
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        int bit = 1 << i;
        if (!(controlEvents & bit)) continue;
        dispatchListForControlEvent(bit).pushBack(Invocation::create(target, action, bit));
    }
}

void Control::removeTargetAction(Ref* target, ControlAction action, int controlEvents) {
    for (int i = 0; i < ControlEvent::kBitCount; ++i) {
        int bit = 1 << i;
        if (!(controlEvents & bit)) continue;
        Vector<Invocation*>& list = dispatchListForControlEvent(bit);
        if (!target && !action) {
            list.clear();
            continue;
        }
        // Every match is collected first, so a pair added twice goes entirely.
        std::vector<Invocation*> matches;
        for (Invocation* invocation : list) {
            if ((!target || invocation->getTarget() == target) &&
                (!action || invocation->getAction() == action))
                matches.push_back(invocation);
        }
        for (Invocation* invocation : matches) list.eraseObject(invocation);
    }
}

}  // namespace extension
}  // namespace bolt
