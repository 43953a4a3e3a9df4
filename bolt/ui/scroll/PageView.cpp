#include "bolt/ui/scroll/PageView.h"

#include <cmath>
#include <new>

#include "bolt/director/events/Touch.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/HoldLinks.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create page views by class name.
const ObjectFactory::TypeInfo kPageViewTypeInfo("PageView", &PageView::createInstance);

// A slide starts at this many times its distance per second and brakes harder as it nears the
// target; once the speed has fallen below 0 it moves on at half its distance per second.
constexpr double kStartSpeedFactor = 0.5 * 10.0;
constexpr double kBrakingFactor = 1.2;
constexpr float kMinimumSpeedFactor = 0.5f;
constexpr float kBrakingStiffness = 15.0f;

}  // namespace

PageView::PageView() {
    setTouchEnabled(true);
}

PageView::~PageView() {
    _leftBoundaryChild = nullptr;
    _rightBoundaryChild = nullptr;
    for (Layout* page : _pages) HoldLinks::remove(this, page, HoldLinks::Link::Contains);
    _pages.clear();
}

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* PageView::createInstance() {
    return create();
}

std::string PageView::getDescription() const {
    return "PageView";
}

bool PageView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    return true;
}

void PageView::onEnter() {
    LifecycleHold hold(this);
    if (_scriptType == 2 && ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, kScriptNodeEnter)) {
        return;
    }
    Layout::onEnter();
    if (hold.isReleased()) return;
    scheduleUpdate();
}

void PageView::update(float dt) {
    // The scroll sends events, whose receivers may take the view away.
    CallbackGuard guard(this);
    if (_isAutoScrolling) stepAutoScroll(dt);
    if (guard.isGone()) return;
    // Then the script's update handler and the components, as on any node (see ScrollView::update).
    Layout::update(dt);
}

// ---- pages ----

// A page is listed only once it is a child of the view: one addChild refused (an
// ancestor of the view, a node with another parent) would be held by the page list alone, and an
// ancestor held that way would hold the view for ever. The list's hold is listed among the strong
// links too: a script may take a page off the view and hang the view's ancestor below it.
bool PageView::adoptPage(Layout* page) {
    addChild(page);
    if (page->getParent() != this) {
        BOLT_LOG_WARN(
            "PageView: the page cannot be a child of the view (it contains the view, or has another "
            "parent); it is not added");
        return false;
    }
    HoldLinks::add(this, page, HoldLinks::Link::Contains);
    return true;
}

void PageView::addPage(Layout* page) {
    if (!page || _pages.contains(page)) return;
    if (!adoptPage(page)) return;
    _pages.pushBack(page);
    cacheBoundaryPages();
    _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int index) {
    if (!page || index < 0 || _pages.contains(page)) return;
    if (index < _pages.size()) {
        if (!adoptPage(page)) return;
        _pages.insert(index, page);
        cacheBoundaryPages();
    } else {
        addPage(page);
    }
    _doLayoutDirty = true;
}

void PageView::addWidgetToPage(Widget* widget, ssize_t index, bool forceCreate) {
    if (!widget || index < 0) return;
    if (index < _pages.size()) {
        _pages.at(index)->addChild(widget);
        return;
    }
    if (!forceCreate) return;
    Layout* page = Layout::create();
    if (!page) return;
    page->setContentSize(_contentSize);
    page->addChild(widget);
    addPage(page);
}

void PageView::removePage(Layout* page) {
    if (!page) return;
    // The page may hold the last reference to the view (its user object): the view outlives the
    // call.
    LifecycleHold hold(this);
    removeChild(page, true);  // which takes it off the pages too
    _doLayoutDirty = true;
}

void PageView::removePageAtIndex(ssize_t index) {
    if (Layout* page = getPage(index)) removePage(page);
}

void PageView::removeAllPages() {
    LifecycleHold hold(this);  // as in removePage
    const Vector<Layout*> pages = _pages;
    for (Layout* page : pages) removeChild(page, true);
    for (Layout* page : _pages) HoldLinks::remove(this, page, HoldLinks::Link::Contains);
    _pages.clear();
    cacheBoundaryPages();
}

void PageView::removeChild(Node* child, bool cleanup) {
    LifecycleHold hold(this);  // as in removePage
    // Kept alive until both the children and the pages have let it go.
    const RefPtr<Node> leaving(child);
    Layout::removeChild(child, cleanup);
    if (child && child->getParent() != this) forgetPage(child);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    LifecycleHold hold(this);  // as in removePage
    Layout::removeAllChildrenWithCleanup(cleanup);
    const Vector<Layout*> pages = _pages;
    for (Layout* page : pages) {
        if (page->getParent() != this) forgetPage(page);
    }
}

void PageView::forgetPage(Node* child) {
    auto* page = dynamic_cast<Layout*>(child);
    if (!page || !_pages.contains(page)) return;
    HoldLinks::remove(this, page, HoldLinks::Link::Contains);
    _pages.eraseObject(page);
    // The cached first and last pages are not retained: never one that has gone.
    cacheBoundaryPages();
}

Layout* PageView::getPage(ssize_t index) const {
    if (index < 0 || index >= _pages.size()) return nullptr;
    return _pages.at(index);
}

void PageView::cacheBoundaryPages() {
    _leftBoundaryChild = _pages.empty() ? nullptr : _pages.front();
    _rightBoundaryChild = _pages.empty() ? nullptr : _pages.back();
}

// ---- listeners ----

void PageView::addEventListener(const PageViewCallback& callback) {
    _pageViewEventListener = callback;
}

void PageView::addScrollEventListener(const ScrollCallback& callback) {
    _scrollEventListener = callback;
}

void PageView::setCustomScrollThreshold(float threshold) {
    _customScrollThreshold = threshold;
    _usingCustomScrollThreshold = true;
}

// ---- layout ----

void PageView::setLayoutType(ArrangeKind /*type*/) {}

Layout::ArrangeKind PageView::getLayoutType() const {
    return ArrangeKind::ABSOLUTE;
}

void PageView::doLayout() {
    if (!_doLayoutDirty) return;
    placePages();
    resizePages();
    cacheBoundaryPages();
    _doLayoutDirty = false;
}

void PageView::placePages() {
    const ssize_t count = _pages.size();
    if (count == 0) {
        _curPageIdx = 0;
        return;
    }
    if (_curPageIdx >= count) _curPageIdx = count - 1;
    const float width = _contentSize.width;
    for (ssize_t i = 0; i < count; ++i) {
        _pages.at(i)->setPosition(Vec2(static_cast<float>(i - _curPageIdx) * width, 0.0f));
    }
}

void PageView::resizePages() {
    for (Layout* page : _pages) page->setContentSize(_contentSize);
}

void PageView::handleSizeChanged() {
    Layout::handleSizeChanged();
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

// ---- shifting ----

bool PageView::shiftPages(float offset) {
    if (offset != 0.0f && _scrollEventListener) {
        const ScrollCallback listener = _scrollEventListener;
        if (!callOut([&] { listener(offset); })) return false;
    }
    for (Layout* page : _pages)
        page->setPosition(Vec2(page->getPosition().x + offset, page->getPosition().y));
    return true;
}

bool PageView::shiftPagesWithinEdges(float offset) {
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild) return false;
    if (_touchMoveDirection == 0) {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + offset <= _rightBoundary) {
            shiftPages(_rightBoundary - right);
            return false;
        }
    } else {
        const float left = _leftBoundaryChild->getLeftBoundary();
        if (left + offset >= _leftBoundary) {
            shiftPages(_leftBoundary - left);
            return false;
        }
    }
    shiftPages(offset);
    return true;
}

// ---- turning ----

void PageView::scrollToPage(ssize_t index) {
    Layout* page = getPage(index);
    if (!page) return;
    _curPageIdx = index;
    const float x = page->getPosition().x;
    const double distance = std::fabs(static_cast<double>(x));
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) * kMinimumSpeedFactor;
    _autoScrollDirection = x < 0.0f ? 1 : 0;
    _brakingDistance = static_cast<float>(distance * kBrakingFactor);
    _runningSpeed = static_cast<float>(distance * kStartSpeedFactor);
    _acceleration = 0.0f;
    _isAutoScrolling = true;
}

void PageView::jumpToPage(ssize_t index) {
    Layout* page = getPage(index);
    if (!page) return;
    _curPageIdx = index;
    const float x = page->getPosition().x;
    _autoScrollDistance = -x;
    shiftPages(-x);
}

void PageView::stepAutoScroll(float dt) {
    // The shift tells the scroll listener, which may take the view away.
    CallbackGuard guard(this);
    _acceleration = (std::fabs(_autoScrollDistance) - _brakingDistance) * kBrakingStiffness;
    _runningSpeed += _acceleration * dt;
    const float speed = _runningSpeed >= 0.0f ? _runningSpeed : _autoScrollSpeed;
    const float step = speed * dt;
    float shift = 0.0f;
    if (_autoScrollDirection == 0) {
        if (_autoScrollDistance + step >= 0.0f) {
            shift = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance += step;
            shift = -step;
        }
    } else {
        if (_autoScrollDistance - step <= 0.0f) {
            shift = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance -= step;
            shift = step;
        }
    }
    shiftPagesWithinEdges(shift);
    if (guard.isGone()) return;
    if (!_isAutoScrolling) firePageTurned();
}

void PageView::firePageTurned() {
    // Copies: a callback may replace itself.
    const PageViewCallback listener = _pageViewEventListener;
    const EventCallback callback = _eventCallback;
    callOut([&] {
        if (listener) listener(this, EventType::PAGE_TURNED);
        if (callback) callback(this, static_cast<int>(EventType::PAGE_TURNED));
    });
}

// ---- touch ----

void PageView::continueDrag(Touch* touch) {
    const float dx = touch->getLocation().x - touch->getPreviousLocation().x;
    if (dx < 0.0f) {
        _touchMoveDirection = 0;
    } else if (dx > 0.0f) {
        _touchMoveDirection = 1;
    }
    shiftPagesWithinEdges(dx);
}

void PageView::endDrag(Touch* /*touch*/) {
    Layout* page = getPage(_curPageIdx);
    if (!page) return;
    const float x = page->getPosition().x;
    float threshold = _customScrollThreshold;
    if (!_usingCustomScrollThreshold) {
        threshold = _contentSize.width / 2.0f;
        _customScrollThreshold = threshold;
    }
    const ssize_t count = _pages.size();
    if (x <= -threshold) {
        if (_curPageIdx >= count - 1) {
            shiftPagesWithinEdges(-x);
        } else {
            scrollToPage(_curPageIdx + 1);
        }
    } else if (x >= threshold) {
        if (_curPageIdx <= 0) {
            shiftPagesWithinEdges(-x);
        } else {
            scrollToPage(_curPageIdx - 1);
        }
    } else {
        scrollToPage(_curPageIdx);
    }
}

// Every handler holds the view: the callbacks and scroll events it causes may take the view away,
// and then it stops where it is.

void PageView::handleTouchMoved(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    Layout::handleTouchMoved(touch, event);
    if (guard.isGone()) return;
    if (!_isInterceptTouch) continueDrag(touch);
}

void PageView::handleTouchEnded(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    Layout::handleTouchEnded(touch, event);
    if (guard.isGone()) return;
    if (!_isInterceptTouch) endDrag(touch);
    if (guard.isGone()) return;
    _isInterceptTouch = false;
}

void PageView::handleTouchCancelled(Touch* touch, Event* event) {
    CallbackGuard guard(this);
    Layout::handleTouchCancelled(touch, event);
    if (guard.isGone()) return;
    if (!_isInterceptTouch) endDrag(touch);
    if (guard.isGone()) return;
    _isInterceptTouch = false;
}

void PageView::interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) {
    if (!touch) return;
    // The sender is held by its own touch handler; this view holds itself.
    CallbackGuard guard(this);
    switch (type) {
        case TouchEventType::BEGAN:
            _touchBeganPosition = touch->getLocation();
            _isInterceptTouch = true;
            break;
        case TouchEventType::MOVED: {
            const Vec2 location = touch->getLocation();
            const float began = sender ? sender->getTouchBeganPosition().x : _touchBeganPosition.x;
            const float offset = std::fabs(began - location.x);
            _touchMovePosition = location;
            if (offset > _childFocusCancelOffset) {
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

// ---- cloning ----

Widget* PageView::createCloneInstance() {
    return PageView::create();
}

void PageView::copyOwnProperties(Widget* model) {
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) return;
    Layout::copyOwnProperties(model);
    _pageViewEventListener = view->_pageViewEventListener;
    _eventCallback = view->_eventCallback;
    _usingCustomScrollThreshold = view->_usingCustomScrollThreshold;
    _customScrollThreshold = view->_customScrollThreshold;
}

void PageView::cloneChildWidgets(Widget* model) {
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) return;
    const Vector<Layout*> pages = view->_pages;
    for (Layout* page : pages) {
        if (auto* made = dynamic_cast<Layout*>(page->clone())) addPage(made);
    }
}

}  // namespace ui
}  // namespace bolt
