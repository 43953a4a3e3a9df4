#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/ui/layouts/Layout.h"

namespace bolt {
namespace ui {

// The scrolling container: a clipping layout that owns one inner container, at least as large as
// the view, and moves it under a drag, after a flick (inertia), back into its rest range after an
// over-drag (bounce-back) and on request. Every child given to the view goes into the inner
// container. All positions are in the view's node space; the inner container's anchor is (0, 0),
// so its position is its bottom-left corner and it is in its rest range when it covers the view.
class ScrollView : public Layout {
public:
    enum class ScrollAxis : int32_t { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : int32_t {
        TOP_REACHED = 0,
        BOTTOM_REACHED = 1,
        LEFT_REACHED = 2,
        RIGHT_REACHED = 3,
        MOVING = 4,
        TOP_BOUNCED = 5,
        BOTTOM_BOUNCED = 6,
        LEFT_BOUNCED = 7,
        RIGHT_BOUNCED = 8,
    };
    using ScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    // For the object factory, under "ScrollView".
    static Ref* createInstance();

    ~ScrollView() override;
    std::string getDescription() const override;
    bool init() override;

    // ---- children: forwarded to the inner container ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    std::vector<Node*>& getChildren() override;
    const std::vector<Node*>& getChildrenConst() const override;
    std::size_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- configuration ----
    virtual void setDirection(ScrollAxis direction);
    ScrollAxis getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    Layout* getInnerContainer() const { return _innerContainer.get(); }
    // Components below the view's are raised to it; the visible part of the content stays put.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    virtual void addEventListener(const ScrollViewCallback& callback);

    // The inner container arranges the children.
    void setLayoutType(ArrangeKind type) override;
    ArrangeKind getLayoutType() const override;
    void doLayout() override;

    // ---- animated scrolls (time in seconds; attenuated: decelerating, else constant speed) ----
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    // The corner and two-axis forms need the direction BOTH.
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    // Percent 0 is the top (vertical) or the left (horizontal), 100 the bottom or the right.
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    // ---- immediate jumps to the same destinations ----
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // ---- state, for code that follows the motion ----
    bool isAutoScrolling() const { return _autoScroll; }
    bool isBouncing() const { return _bouncing; }
    bool isPressed() const { return _pressed; }

    // ---- motion steps, public for subclasses of other libraries and for the frame update ----
    // One move clamped at the bounce limits (bounce on) or the rest edges; true when nothing clamped.
    virtual bool scrollInnerBy(float dx, float dy);
    // On release: a bounce-back when needed, else a coast after a flick.
    virtual void startInertiaScroll();
    void stepAutoScroll(float dt);
    void stepBounceBack(float dt);

    // ---- node operations ----
    void onEnter() override;
    void update(float dt) override;

    // ---- touch ----
    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) override;

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

protected:
    ScrollView();

    void handleSizeChanged() override;
    void createRenderers() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    virtual void beginDrag(Touch* touch);
    virtual void continueDrag(Touch* touch);
    virtual void endDrag(Touch* touch);

    // ---- motion (ScrollViewMotion.cpp) ----
    void moveInnerBy(float dx, float dy);
    void startAutoScroll(const Vec2& destination, float time, bool attenuated);
    void stopAutoScroll();
    // False when the step reaches the destination (the step is then cut to end on it).
    bool clampToDestination(Vec2& step);
    bool startBounceBack();
    void stopBounceBack();
    // False when an event it sent took the view away.
    bool flagOutOfRangeEdges();
    bool bounceInnerBy(float dx, float dy);
    void jumpToOffset(const Vec2& position);

    // The listener, then the widget event callback, with the view held; false when they took the
    // view away (the caller then stops at once).
    bool dispatchScrollEvent(EventType type);

    // A child left the inner container, by whatever path: the view's removeChild, the container's
    // own, or the child's removeFromParent (which goes to the container, not the view). A view that
    // lists its children (a list view's items) follows here. The child is held for the call.
    virtual void onInnerChildRemoved(Node* /*child*/) {}

    RefPtr<Layout> _innerContainer;  // protected child
    ScrollAxis _direction = ScrollAxis::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _bounceTopBoundary = 0.0f;
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0.0f;
    float _autoScrollOriginalSpeed = 0.0f;
    float _autoScrollAcceleration = -1000.0f;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;
    bool _pressed = false;
    float _pressTime = 0.0f;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.0f;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0.0f;
    bool _inertiaScrollEnabled = true;
    ScrollViewCallback _scrollViewEventListener;

private:
    class InnerContainer;
};

}  // namespace ui
}  // namespace bolt
