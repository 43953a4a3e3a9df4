// Touch handling of widgets: claiming a touch, tracking the finger with the press look, telling the
// container ancestors (so that a scroll container can take a drag over) and calling back.

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {

// The listener exists only while touch is enabled: it is made here and dropped when touch is
// disabled. Its settings go with it, so a widget that is disabled and enabled again starts out
// swallowing touches, whatever was set before.
void Widget::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        if (!_touchListener) {
            // The flag goes back to false, so that a later call to enable tries again instead of
            // stopping at the equality test above.
            _touchEnabled = false;
            return;
        }
        // The widget's own reference, given back in the disabling branch; the pointer has to stay
        // valid until then.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        // Through virtual dispatch, so subclasses' handlers take the touches.
        _touchListener->onTouchBegin = [this](Touch* touch, Event* event) {
            return handleTouchBegan(touch, event);
        };
        _touchListener->onTouchMove = [this](Touch* touch, Event* event) { handleTouchMoved(touch, event); };
        _touchListener->onTouchEnd = [this](Touch* touch, Event* event) { handleTouchEnded(touch, event); };
        _touchListener->onTouchCancel = [this](Touch* touch, Event* event) {
            handleTouchCancelled(touch, event);
        };
        if (eventDispatcher())
            eventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        // Removed before the release, because the dispatcher is handed this pointer and it must
        // still point to a live listener.
        if (eventDispatcher()) eventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

// Without a listener the value is dropped, not remembered: it has to be set after touch is
// enabled.
void Widget::setSwallowTouches(bool swallow) {
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const {
    return _touchListener && _touchListener->isSwallowTouches();
}

Widget* Widget::getWidgetParent() {
    return dynamic_cast<Widget*>(getParent());
}

// Tests in the widget's own coordinates, with all four edges counted as inside: at a content size
// of 100 x 40 the local point (100, 40) hits and (100.5, 40) does not. The size is settled before
// it is read.
bool Widget::hitTest(const Vec2& worldPoint) {
    settleContentSize();
    const Vec2 local = convertToNodeSpace(worldPoint);
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= _contentSize.width &&
           local.y <= _contentSize.height;
}

// Climbs through the widget parents and tests the point against each layout that clips, stopping
// at the first that excludes it. Each such layout then becomes the widget whose
// _affectedByClipping is worked out. For a widget in clipping layout A in clipping layout B, with
// the point inside both, the widget and A end up true and B false. Without a clipping ancestor the
// answer is true. A parent that is not a widget ends the climb.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) {
    Widget* widget = this;
    widget->_affectedByClipping = false;
    for (Widget* parent = widget->getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout || !layout->isClippingEnabled()) continue;
        widget->_affectedByClipping = true;
        // The plain rectangle test: a subclass's own hit test (a slider's bar) is not a clip.
        if (!layout->Widget::hitTest(worldPoint)) return false;
        widget = layout;
        widget->_affectedByClipping = false;
    }
    return true;
}

namespace {

// Whether the widget, its widget ancestors and every node above it let a touch reach it.
bool canTakeTouches(Widget* widget) {
    if (!widget->isVisible() || !widget->isEnabled()) return false;
    // Climbs with getParent, not getWidgetParent, so a plain node between two widgets does not end
    // the walk. Visibility counts for every node, being enabled only for widgets.
    for (Node* node = widget->getParent(); node; node = node->getParent()) {
        if (!node->isVisible()) return false;
        if (auto* ancestor = dynamic_cast<Widget*>(node)) {
            if (!ancestor->isEnabled()) return false;
        }
    }
    return true;
}

}  // namespace

// Answering true claims the touch. The clipping test runs only after the widget's own hit test
// succeeds, so _affectedByClipping is refreshed only by touches that land on the widget.
bool Widget::handleTouchBegan(Touch* touch, Event* event) {
    _hit = false;
    if (canTakeTouches(this)) {
        _touchBeganPosition = touch->getLocation();
        _hit = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    if (!_hit) return false;
    // The ancestors' events and this widget's callbacks may take it away.
    CallbackGuard guard(this);
    setHighlighted(true);
    if (_propagateTouchEvents) {
        if (Widget* parent = getWidgetParent())
            parent->interceptTouchFromChild(TouchEventType::BEGAN, this, touch);
    }
    // The touch was claimed before the widget went, so the answer stays true, but no member may be
    // used from here on.
    if (guard.isGone()) return true;
    notifyTouchBegan();
    return true;
}

void Widget::handleTouchMoved(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    _touchMovePosition = touch->getLocation();
    // The press look follows the finger out of the widget and back in. Only the widget's own area
    // counts here; clipping ancestors are not asked again.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents) {
        if (Widget* parent = getWidgetParent())
            parent->interceptTouchFromChild(TouchEventType::MOVED, this, touch);
    }
    if (guard.isGone()) return;
    notifyTouchMoved();
}

void Widget::handleTouchEnded(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) {
        if (Widget* parent = getWidgetParent())
            parent->interceptTouchFromChild(TouchEventType::ENDED, this, touch);
    }
    if (guard.isGone()) return;
    // Read after the ancestors were told, so one that cleared the highlight turns this release
    // into CANCELED, and before the next line clears it. The end position is not hit-tested: the
    // highlight left by the last move decides.
    const bool highlighted = _highlighted;
    setHighlighted(false);
    if (highlighted) {
        notifyTouchEnded();
    } else {
        notifyTouchCanceled();
    }
}

// The ancestors are not told of a cancelled touch. The callback comes last, so nothing here uses
// the widget after it.
void Widget::handleTouchCancelled(Touch* touch, Event* event) {
    setHighlighted(false);
    notifyTouchCanceled();
}

// Hands the event up one widget level at a time. The sender remains the widget that was touched,
// so an ancestor can tell where the drag began.
void Widget::interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchFromChild(type, sender, touch);
}

// ---- calling out to user code ----

void Widget::notifyTouchBegan() {
    // A copy: the callback may replace itself.
    const TouchEventCallback callback = _touchEventCallback;
    callOut([&] {
        if (callback) callback(this, TouchEventType::BEGAN);
    });
}

void Widget::notifyTouchMoved() {
    const TouchEventCallback callback = _touchEventCallback;
    callOut([&] {
        if (callback) callback(this, TouchEventType::MOVED);
    });
}

// ENDED comes first, then the click. Both callbacks are copied before either runs, so an ENDED
// callback that sets another click callback changes the next click, not this one.
void Widget::notifyTouchEnded() {
    const TouchEventCallback callback = _touchEventCallback;
    const ClickCallback click = _clickCallback;
    callOut([&] {
        if (callback) callback(this, TouchEventType::ENDED);
        if (click) click(this);
    });
}

// Reached both by a release without highlight and by a cancelled touch; the callback gets CANCELED
// for either, and no click follows.
void Widget::notifyTouchCanceled() {
    const TouchEventCallback callback = _touchEventCallback;
    callOut([&] {
        if (callback) callback(this, TouchEventType::CANCELED);
    });
}

}  // namespace ui
}  // namespace bolt
