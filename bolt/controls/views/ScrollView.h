#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/actions/ActionTween.h"
#include "bolt/scene/layers/Layer.h"

namespace bolt {

class Touch;
class Event;

namespace extension {

class ScrollView;

// Told when the content of a scroll view moves or zooms.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() {}
    virtual void scrollViewDidScroll(ScrollView* view) {}
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

// A window of the view size onto a larger container node: one finger drags the container (with an
// elastic pull past the edges, a glide after release and a settle back inside), two fingers pinch
// it between the minimum and maximum scale, and the children are clipped to the window.
//
// The view owns its container and always has one, from construction on (a view made without an
// initialiser, as scripts can, is inert but safe): children added to the view go into it, removing
// all children empties it, and the container itself leaves only for another (setContainer).
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    // Null when the view cannot be initialised.
    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    ScrollView();
    ~ScrollView() override;

    bool init() override;
    // A null container makes an empty layer the container.
    bool initWithViewSize(Size size, Node* container = nullptr);

    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float duration);

    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float scale, float duration);

    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }

    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();

    // Whether the node's bounding box meets the part of the container shown in the window.
    bool isNodeVisible(Node* node);
    bool hasVisibleParents() const;

    using Layer::pause;
    using Layer::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);

    void setTouchEnabled(bool enabled) override;
    bool isTouchEnabled() const override;

    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }

    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);

    Node* getContainer();
    // A null container, or one that is placed elsewhere in a scene or holds this view, is refused.
    void setContainer(Node* container);

    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }

    ScrollViewDelegate* getDelegate() { return _delegate; }
    // Not retained: the delegate outlives the view, or leaves before it goes.
    void setDelegate(ScrollViewDelegate* delegate) {
        _delegate = delegate;
        _ownedDelegate.reset();
    }
    // For a delegate that is an engine object nothing else keeps (a script adapter): the view holds
    // it for as long as it is the delegate.
    template <class Adapter>
    void adoptDelegate(Adapter* adapter) {
        RefPtr<Ref> keep(adapter);
        setDelegate(adapter);
        _ownedDelegate = std::move(keep);
    }

    void updateInset();

    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;

    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    void updateTweenAction(float value, const std::string& key) override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // The container stays: it is what the view shows. Removing all children empties it.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The window in world coordinates, the scales of the view and its ancestors applied.
    Rect viewRectInWorld() const;

protected:
    void settleContainer(bool animated);
    void decelerateStep(float dt);
    void animatedScrollStep(float dt);
    void animatedScrollEnded(Node* node);
    void applyClipping();
    void restoreClipping();
    void endGesture();
    // Drops a finger from the held ones; with none left the gesture is over.
    void forgetTouch(Touch* touch);
    // Drops the held fingers that died without this view hearing of their end (it was hidden, or
    // its listener off, when they lifted); with none left the gesture is over.
    void forgetDeadTouches();
    bool holdsTouch(const Touch* touch) const;
    // The touches' distance in the container's node space.
    float pinchLength() const;
    // Whether the node may become the container: not null, not placed elsewhere, and not this view
    // or one of its ancestors (which would then own each other).
    bool acceptsContainer(Node* node) const;
    // Takes the node as the container in place of the current one.
    void installContainer(Node* container);

    ScrollViewDelegate* _delegate = nullptr;
    RefPtr<Ref> _ownedDelegate;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    RefPtr<Node> _container;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    // Not owned: the view hears of a finger's end only while visible and listening, and a touch
    // dies with its finger.
    std::vector<WeakRef<Touch>> _touches;
    Size _viewSize;
    float _minScale = 0.0f;
    float _maxScale = 0.0f;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

}  // namespace extension
}  // namespace bolt
