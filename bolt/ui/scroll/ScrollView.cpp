// The scroll view's model: the inner container and its size rules, the child forwarding, event
// delivery, touch handling and the per-frame update. The motion itself is in ScrollViewMotion.cpp.

#include "bolt/ui/scroll/ScrollView.h"

#include <new>

#include "bolt/director/events/Touch.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/HoldLinks.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create scroll views by class name.
const ObjectFactory::TypeInfo kScrollViewTypeInfo("ScrollView", &ScrollView::createInstance);

}  // namespace

// The container of the view's children. A child may leave it without the view being asked (its own
// removeFromParent calls the container's removeChild): the container tells the view of every child
// that leaves, so that what the view lists stays in step with its children.
class ScrollView::InnerContainer : public Layout {
public:
    static InnerContainer* create(ScrollView* view) {
        auto* container = new (std::nothrow) InnerContainer(view);
        if (container && container->init()) {
            container->autorelease();
            return container;
        }
        delete container;
        return nullptr;
    }

    // The view is going: the container may outlive it (a script holds it).
    void forgetView() { _view = nullptr; }

    void removeChild(Node* child, bool cleanup) override {
        if (!child || child->getParent() != this) {
            Layout::removeChild(child, cleanup);
            return;
        }
        // The view is told once the child is out; the child, and this container, last until then.
        LifecycleHold hold(this);
        RefPtr<Node> leaving(child);
        Layout::removeChild(child, cleanup);
        if (_view && child->getParent() != this) _view->onInnerChildRemoved(child);
    }

    void removeAllChildrenWithCleanup(bool cleanup) override {
        LifecycleHold hold(this);
        const std::vector<RefPtr<Node>> leaving(_children.begin(), _children.end());
        Layout::removeAllChildrenWithCleanup(cleanup);
        // The view may be freed by a child's exit handler meanwhile, which clears _view.
        for (const RefPtr<Node>& child : leaving) {
            if (_view && child->getParent() != this) _view->onInnerChildRemoved(child.get());
        }
    }

private:
    explicit InnerContainer(ScrollView* view) : _view(view) {}

    ScrollView* _view;  // observes: the view clears it when it dies
};

ScrollView::ScrollView() {
    setTouchEnabled(true);
}

ScrollView::~ScrollView() {
    if (_innerContainer) static_cast<InnerContainer*>(_innerContainer.get())->forgetView();
    HoldLinks::replace(this, _innerContainer, static_cast<Layout*>(nullptr), HoldLinks::Link::Contains);
}

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ScrollView::createInstance() {
    return create();
}

std::string ScrollView::getDescription() const {
    return "ScrollView";
}

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    if (_innerContainer) _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::createRenderers() {
    Layout::createRenderers();
    // Listed as held: a script can take the container off the view (it removes the view's
    // protected children) and the view still adds its children there, so only the listed link
    // tells the container's addChild that an ancestor of the view would come to contain itself.
    if (_innerContainer) static_cast<InnerContainer*>(_innerContainer.get())->forgetView();
    HoldLinks::replace(this, _innerContainer, InnerContainer::create(this), HoldLinks::Link::Contains);
    if (!_innerContainer) return;
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // Long contents draw only the children the view shows.
    _innerContainer->setCullsChildrenToParentClip(true);
    addProtectedChild(_innerContainer.get(), 1, 1);
}

// ---- children ----

// The short forms call the scroll view's own three-argument form, not a subclass's: a list view
// that keeps its items in step relies on that to add an item it has already listed.
void ScrollView::addChild(Node* child) {
    if (!child) return;
    ScrollView::addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    ScrollView::addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer.get() ? _innerContainer->getChildByTag(tag) : nullptr;
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer.get() ? _innerContainer->getChildByName(name) : nullptr;
}

std::vector<Node*>& ScrollView::getChildren() {
    return _innerContainer.get() ? _innerContainer->getChildren() : _children;
}

const std::vector<Node*>& ScrollView::getChildrenConst() const {
    return _innerContainer.get() ? _innerContainer->getChildrenConst() : _children;
}

std::size_t ScrollView::getChildrenCount() const {
    return _innerContainer.get() ? _innerContainer->getChildrenCount() : 0;
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (!_innerContainer) return;
    // The child may hold the last reference to the view (its user object): the container's own
    // hold does not keep the view, which a list or page view goes on using once this returns.
    LifecycleHold hold(this);
    _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (!_innerContainer) return;
    LifecycleHold hold(this);  // as in removeChild
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

// ---- configuration ----

void ScrollView::setDirection(ScrollAxis direction) {
    _direction = direction;
}

void ScrollView::addEventListener(const ScrollViewCallback& callback) {
    _scrollViewEventListener = callback;
}

void ScrollView::setLayoutType(ArrangeKind type) {
    if (_innerContainer) _innerContainer->setLayoutType(type);
}

Layout::ArrangeKind ScrollView::getLayoutType() const {
    return _innerContainer.get() ? _innerContainer->getLayoutType() : ArrangeKind::ABSOLUTE;
}

void ScrollView::doLayout() {
    // The inner container arranges its own children when it is visited.
    _doLayoutDirty = false;
}

const Size& ScrollView::getInnerContainerSize() const {
    return _innerContainer.get() ? _innerContainer->getContentSize() : Size::ZERO;
}

void ScrollView::handleSizeChanged() {
    Layout::handleSizeChanged();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    _topBoundary = height;
    _rightBoundary = width;
    _bottomBoundary = 0.0f;
    _leftBoundary = 0.0f;
    const float thirdHeight = height / 3.0f;
    const float thirdWidth = width / 3.0f;
    _bounceTopBoundary = height - thirdHeight;
    _bounceBottomBoundary = thirdHeight;
    _bounceLeftBoundary = thirdWidth;
    _bounceRightBoundary = width - thirdWidth;
    if (!_innerContainer) return;
    const Size inner = _innerContainer->getContentSize();
    _innerContainer->setContentSize(
        Size(inner.width < width ? width : inner.width, inner.height < height ? height : inner.height));
    // The top-left of the content shows again after any size change.
    _innerContainer->setPosition(Vec2(0.0f, height - _innerContainer->getContentSize().height));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer) return;
    const Size oldSize = _innerContainer->getContentSize();
    const float viewWidth = _contentSize.width;
    const float viewHeight = _contentSize.height;
    const Size newSize(size.width < viewWidth ? viewWidth : size.width,
                       size.height < viewHeight ? viewHeight : size.height);
    _innerContainer->setContentSize(newSize);

    // The scroll below sends events, whose receivers may take the view away.
    CallbackGuard guard(this);
    // Keep the visible part of the content where it was.
    switch (_direction) {
        case ScrollAxis::VERTICAL:
            scrollInnerBy(0.0f, oldSize.height - newSize.height);
            break;
        case ScrollAxis::HORIZONTAL:
            if (_innerContainer->getRightBoundary() <= viewWidth) {
                scrollInnerBy(oldSize.width - newSize.width, 0.0f);
            }
            break;
        case ScrollAxis::BOTH: {
            const float dx =
                _innerContainer->getRightBoundary() <= viewWidth ? oldSize.width - newSize.width : 0.0f;
            scrollInnerBy(dx, oldSize.height - newSize.height);
            break;
        }
        default:
            break;
    }
    if (guard.isGone()) return;

    // Back into the rest range.
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    const Size inner = _innerContainer->getContentSize();
    if (_innerContainer->getLeftBoundary() > 0.0f) {
        _innerContainer->setPosition(Vec2(anchor.x * inner.width, _innerContainer->getPosition().y));
    }
    if (_innerContainer->getRightBoundary() < viewWidth) {
        _innerContainer->setPosition(
            Vec2(viewWidth - (1.0f - anchor.x) * inner.width, _innerContainer->getPosition().y));
    }
    if (_innerContainer->getBottomBoundary() > 0.0f) {
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, anchor.y * inner.height));
    }
    if (_innerContainer->getTopBoundary() < viewHeight) {
        _innerContainer->setPosition(
            Vec2(_innerContainer->getPosition().x, viewHeight - (1.0f - anchor.y) * inner.height));
    }
}

// ---- events ----

bool ScrollView::dispatchScrollEvent(EventType type) {
    // Copies: a receiver may replace the callbacks.
    const ScrollViewCallback listener = _scrollViewEventListener;
    const EventCallback callback = _eventCallback;
    return callOut([&] {
        if (listener) listener(this, type);
        if (callback) callback(this, static_cast<int>(type));
    });
}

// ---- frame update ----

void ScrollView::onEnter() {
    LifecycleHold hold(this);
    if (_scriptType == 2 && ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, kScriptNodeEnter)) {
        return;
    }
    Layout::onEnter();
    if (hold.isReleased()) return;
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    // The steps send events, whose receivers may take the view away.
    CallbackGuard guard(this);
    if (_autoScroll) stepAutoScroll(dt);
    if (guard.isGone()) return;
    if (_bouncing) stepBounceBack(dt);
    if (guard.isGone()) return;
    if (_pressed) _pressTime += dt;
    // Then the script's update handler and the components, as on any node: the view's own per-frame
    // update takes the node's one slot in the scheduler.
    Layout::update(dt);
}

// ---- touch ----
// Every handler holds the view: the callbacks and scroll events it causes may take the view away,
// and then it stops where it is.

bool ScrollView::handleTouchBegan(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    const bool claimed = Layout::handleTouchBegan(touch, event);
    if (guard.isGone()) return claimed;
    if (!_isInterceptTouch && _hit) beginDrag(touch);
    return claimed;
}

void ScrollView::handleTouchMoved(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    Layout::handleTouchMoved(touch, event);
    if (guard.isGone()) return;
    if (!_isInterceptTouch) continueDrag(touch);
}

void ScrollView::handleTouchEnded(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    Layout::handleTouchEnded(touch, event);
    if (guard.isGone()) return;
    if (!_isInterceptTouch) endDrag(touch);
    if (guard.isGone()) return;
    _isInterceptTouch = false;
}

void ScrollView::handleTouchCancelled(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    Layout::handleTouchCancelled(touch, event);
    if (guard.isGone()) return;
    if (!_isInterceptTouch) endDrag(touch);
    if (guard.isGone()) return;
    _isInterceptTouch = false;
}

void ScrollView::interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) {
    if (!touch) return;
    // The sender is held by its own touch handler; this view holds itself.
    CallbackGuard guard(this);
    switch (type) {
        case TouchEventType::BEGAN:
            _isInterceptTouch = true;
            _touchBeganPosition = touch->getLocation();
            beginDrag(touch);
            break;
        case TouchEventType::MOVED: {
            _touchMovePosition = touch->getLocation();
            const Vec2 began = sender ? sender->getTouchBeganPosition() : _touchBeganPosition;
            const float distance = (began - _touchMovePosition).length();
            if (distance > _childFocusCancelOffset) {
                if (sender) sender->setHighlighted(false);
                continueDrag(touch);
            }
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            _touchEndPosition = touch->getLocation();
            endDrag(touch);
            if (guard.isGone()) return;
            if (sender && sender->isSwallowTouches()) _isInterceptTouch = false;
            break;
        default:
            break;
    }
}

void ScrollView::beginDrag(Touch* /*touch*/) {
    if (_autoScroll) stopAutoScroll();
    if (_bouncing) stopBounceBack();
    _pressTime = 0.0f;
    _pressed = true;
}

void ScrollView::continueDrag(Touch* touch) {
    const Vec2 delta =
        convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    switch (_direction) {
        case ScrollAxis::VERTICAL:
            scrollInnerBy(0.0f, delta.y);
            break;
        case ScrollAxis::HORIZONTAL:
            scrollInnerBy(delta.x, 0.0f);
            break;
        case ScrollAxis::BOTH:
            scrollInnerBy(delta.x, delta.y);
            break;
        default:
            break;
    }
}

void ScrollView::endDrag(Touch* /*touch*/) {
    startInertiaScroll();
    if (isGoneDuringCallbacks()) return;
    _pressed = false;
}

// ---- focus ----

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const ArrangeKind type = getLayoutType();
    if (_innerContainer && (type == ArrangeKind::VERTICAL || type == ArrangeKind::HORIZONTAL)) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- cloning ----

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

void ScrollView::copyOwnProperties(Widget* model) {
    auto* view = dynamic_cast<ScrollView*>(model);
    if (!view) return;
    Layout::copyOwnProperties(model);
    // The layout's copy reads the model's own (unused) type; the arrangement is the inner container's.
    setLayoutType(view->getLayoutType());
    setInnerContainerSize(view->getInnerContainerSize());
    setDirection(view->getDirection());
    setBounceEnabled(view->_bounceEnabled);
    setInertiaScrollEnabled(view->_inertiaScrollEnabled);
    _scrollViewEventListener = view->_scrollViewEventListener;
    _eventCallback = view->_eventCallback;
}

}  // namespace ui
}  // namespace bolt
