/*
 * Shows a container node through a clipped window that one finger drags and two fingers pinch. The
 * content offset is simply the container's position, so dragging, gliding, zooming and animated
 * moves all end in moving that one node. The touch handlers share the list of held fingers with
 * the dragging and moved flags; when a real drag is released they schedule a glide, which takes
 * the last drag step as its speed and finishes by settling the container inside its limits. Those
 * limits are worked out from the view size and the container's scaled content size. Drawing the
 * children is bracketed by two queued commands, one setting the scissor box and one restoring it.
 */
#include "bolt/controls/views/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/Sequence.h"

namespace bolt {
namespace extension {

namespace {

// Used when a caller asks for an animated move or zoom without giving a duration; the settling
// after a glide takes it too.
constexpr float kAnimationDuration = 0.15f;
// How far past each limit the content may glide, as a share of the view size.
constexpr float kInsetRatio = 0.2f;
// Applied once per glide step, whatever time has passed since the last: a step of 10 becomes 9.5,
// then 9.025.
constexpr float kDecelerationRate = 0.95f;
// In the units of the container's position. A glide that starts with a step of 10 falls below this
// after about 45 steps, unless it meets a limit first.
constexpr float kGlideStopDistance = 1.0f;
// Share of the finger's movement the content follows while pulled past a limit.
constexpr float kPullFactor = 0.35f;
// A finger must travel this far (in inches) before a drag scrolls.
constexpr float kMoveThresholdInches = 7.0f / 160.0f;

// Null without a director or without a GL view; callers then leave the scissor box alone or take a
// point scale of 1.
GLView* glView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

// The container a view makes for itself: an empty layer placed by its bottom-left corner.
Node* newContainer() {
    Layer* layer = Layer::create();
    if (!layer) return nullptr;
    // With a zero anchor the layer also grows from its bottom-left corner when scaled, which the
    // offset limits rely on.
    layer->ignoreAnchorPointForPosition(false);
    layer->setAnchorPoint(Vec2::ZERO);
    return layer;
}

}  // namespace

// On success the view belongs to the autorelease pool, so a caller who wants to keep it must
// retain it or add it to a parent.
ScrollView* ScrollView::create(Size size, Node* container) {
    ScrollView* view = new (std::nothrow) ScrollView();
    if (view && view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    // Also reached when the allocation failed: deleting null does nothing.
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create() {
    ScrollView* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView::ScrollView() {
    // Scripts can make a view with `new` and never initialise it: it still has a container (and so
    // every operation something to work on), shown once an initialiser sets the view up.
    installContainer(newContainer());
}

ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    return initWithViewSize(Size(200, 200), nullptr);
}

bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (!Layer::init()) return false;
    // Sizes and containers come from scripts too: a window of no real extent, or a container that
    // already lives elsewhere in the scene (it could not become this view's child), is refused.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0) return false;
    if (container && !acceptsContainer(container)) return false;
    if (!container) container = newContainer();
    if (!container) return false;

    // The constructor has already installed an empty container; this takes that one out, so the
    // view does not end up with two.
    installContainer(container);
    setViewSize(size);
    setTouchEnabled(true);
    _touches.reserve(15);

    // A delegate set before initialisation is forgotten here, so setDelegate has to come
    // afterwards, as it does in TableView.
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    // With both limits at 1 every requested scale is clamped to 1, so a pinch changes nothing
    // until setMinScale or setMaxScale widens the range.
    _minScale = _maxScale = 1.0f;
    return true;
}

bool ScrollView::acceptsContainer(Node* node) const {
    if (!node) return false;
    // A node already placed in this view passes, so the current container can be handed in again.
    if (node->getParent() && node->getParent() != this) return false;
    for (const Node* n = this; n; n = n->getParentConst()) {
        if (n == node) return false;
    }
    return true;
}

void ScrollView::installContainer(Node* container) {
    if (!container) return;
    RefPtr<Node> keep(container);
    if (_container && _container.get() != container && _container->getParent() == this) {
        // The base-class call is needed because this class's own removeChild refuses to let the
        // container go.
        Layer::removeChild(_container.get(), true);
    }
    _container = std::move(keep);
    if (_container->getParent() != this) {
        Layer::addChild(_container.get(), _container->getLocalZOrder(), _container->getName());
    }
}

// Maps the window back into the container's coordinates. With an offset of (-100, 0), a scale of 2
// and a 200 by 200 view, the part shown starts at x = 50 and is 100 wide. A bounding box is given
// in the space of the node's parent, so the answer is meant for direct children of the container.
// A null node counts as not visible.
bool ScrollView::isNodeVisible(Node* node) {
    const Vec2 offset = getContentOffset();
    const Size size = getViewSize();
    const float scale = getZoomScale();
    const Rect viewRect(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return node && viewRect.intersectsRect(node->getBoundingBox());
}

// Visits the container and its direct children; this loop goes no deeper. The sender is ignored.
void ScrollView::pause(Ref*) {
    _container->pause();
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

bool ScrollView::isTouchEnabled() const {
    return _touchListener != nullptr;
}

void ScrollView::setTouchEnabled(bool enabled) {
    // Dropped first in either case, so enabling twice does not leave two listeners at work.
    dropListener(_touchListener);
    _touchEnabled = false;
    if (enabled) {
        // One finger at a time, never swallowed: what lies under the view still sees the touch.
        EventListener* listener = createTouchListenerFor(this, true, false);
        if (listener) {
            if (eventDispatcher()) eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
            // A reference of the view's own, so _touchListener stays valid whatever the dispatcher
            // does with the listener.
            listener->retain();
            _touchListener = listener;
            _touchEnabled = true;
        }
    } else {
        // Without a listener the view no longer hears the held fingers move or lift, so they must
        // not linger as a half-finished gesture.
        endGesture();
    }
}

// Leaves _scrollDistance alone, so a glide already under way runs on to its end.
void ScrollView::endGesture() {
    _dragging = false;
    _touchMoved = false;
    _touches.clear();
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!_bounceable) {
        // For a view 200 wide over content 500 wide the limits are -300 and 0: an offset of 40
        // becomes 0, and -350 becomes -300. With bouncing on, offsets past the limits are
        // accepted, which is what makes the elastic pull possible.
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        // The upper limit first: content smaller than the view ends up at the lower one.
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    // The handler may take the view away, so nothing of the view is used after this call.
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

// The move action shifts the container without passing through setContentOffset, so nothing is
// clamped and the delegate would hear nothing. animatedScrollStep is scheduled beside it to report
// the progress, and animatedScrollEnded stops that step.
void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    auto* move = MoveTo::create(duration, offset);
    // The move runs on the container, which can outlive the view when something else holds it.
    auto* ended = CallFuncN::create([view = WeakRef<ScrollView>(this)](Node* node) {
        if (ScrollView* live = view.get()) live->animatedScrollEnded(node);
    });
    auto* sequence = (move && ended) ? Sequence::createWithTwoActions(move, ended) : nullptr;
    if (sequence) _container->runAction(sequence);
    schedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
}

Vec2 ScrollView::getContentOffset() {
    return _container->getPosition();
}

void ScrollView::setZoomScale(float scale) {
    if (_container->getScale() == scale) return;

    Vec2 center;
    if (_touchLength == 0.0f) {
        center = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    } else {
        center = _touchPoint;
    }
    // Zooms about a fixed point: remembers which container point lies under the centre, scales,
    // then finds how far that point has moved. For an unscaled 200 wide view at the world's
    // origin, going from scale 1 to 2 at offset 0, point 100 lands at 200, so the shift is -100.
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 shift = center - newCenter;
    // The delegate may take the view away.
    if (_delegate && !callOut([this] { _delegate->scrollViewDidZoom(this); })) return;
    // The position is read after the delegate's handler, so a move made there is kept. Going
    // through setContentOffset applies the limits when bouncing is off and reports a scroll as
    // well.
    setContentOffset(_container->getPosition() + shift);
}

float ScrollView::getZoomScale() {
    return _container->getScale();
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimationDuration);
    } else {
        setZoomScale(scale);
    }
}

// The tween runs on the view and hands each value to updateTweenAction, so every step passes
// through setZoomScale with its clamping, centring and reports.
void ScrollView::setZoomScaleInDuration(float scale, float duration) {
    if (duration <= 0) {
        setZoomScale(scale);
        return;
    }
    if (_container->getScale() != scale) {
        if (auto* tween = ActionTween::create(duration, "zoomScale", _container->getScale(), scale)) runAction(tween);
    }
}

void ScrollView::updateTweenAction(float value, const std::string&) {
    setZoomScale(value);
}

// At zero the bottom-left corners of container and view meet; a larger offset would open a gap at
// the left or bottom.
Vec2 ScrollView::maxContainerOffset() {
    return Vec2::ZERO;
}

// Here the container's right and top edges meet the view's: a 200 wide view over 500 wide content
// at scale 2 gives 200 - 1000 = -800. Content smaller than the view gives a positive value, above
// the upper limit, so the order of clamping decides which limit wins.
Vec2 ScrollView::minContainerOffset() {
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

void ScrollView::settleContainer(bool animated) {
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 old = _container->getPosition();
    float x = old.x;
    float y = old.y;
    // The clamping order differs between the axes and matters for content smaller than the view.
    // With a view of 200 and content of 100, x ends at 0, against the left edge, while y ends at
    // 100, against the top.
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL) {
        x = std::min(std::max(x, minOffset.x), maxOffset.x);
    }
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL) {
        y = std::max(std::min(y, maxOffset.y), minOffset.y);
    }
    if (x != old.x || y != old.y) setContentOffset(Vec2(x, y), animated);
}

void ScrollView::decelerateStep(float) {
    // A new finger takes over from the glide; otherwise both would move the container at once.
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
        return;
    }
    _container->setPosition(_container->getPosition() + _scrollDistance);

    // With bouncing, the glide may run a fifth of the view past each limit: a 200 wide view over
    // 500 wide content stops it at 40 and -340 instead of 0 and -300.
    const Vec2 maxInset = _bounceable ? _maxInset : maxContainerOffset();
    const Vec2 minInset = _bounceable ? _minInset : minContainerOffset();

    const Vec2 position = _container->getPosition();
    _scrollDistance = _scrollDistance * kDecelerationRate;
    // The delegate hears of the move and may take the view away.
    if (!callOut([this, position] { setContentOffset(position); })) return;

    // Both axes are tested whatever the direction.
    if ((std::fabs(_scrollDistance.x) <= kGlideStopDistance && std::fabs(_scrollDistance.y) <= kGlideStopDistance) ||
        position.y >= maxInset.y || position.y <= minInset.y || position.x >= maxInset.x ||
        position.x <= minInset.x) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
        settleContainer(true);
    }
}

// Moves nothing itself: it passes on the progress of the action running on the container.
void ScrollView::animatedScrollStep(float) {
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
        return;
    }
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::animatedScrollEnded(Node*) {
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::animatedScrollStep));
    // One more report after the last step, so the delegate hears of the final position.
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

Node* ScrollView::getContainer() {
    return _container.get();
}

void ScrollView::setContainer(Node* container) {
    if (!container) return;
    if (!acceptsContainer(container)) {
        printLog("ScrollView::setContainer: the node is placed elsewhere or holds the view; "
                 "the container stays");
        return;
    }
    // Held while the view lets go of its children: the node may be the current container.
    RefPtr<Node> keep(container);
    // The base-class call clears the view's own children; this class's override would only empty
    // the container.
    Layer::removeAllChildrenWithCleanup(true);
    _container = std::move(keep);
    _container->ignoreAnchorPointForPosition(false);
    // A container from the caller gets the same anchor as one made here, since the offsets treat
    // its position as the bottom-left corner.
    _container->setAnchorPoint(Vec2::ZERO);
    Layer::addChild(_container.get(), _container->getLocalZOrder(), _container->getName());
    setViewSize(_viewSize);
}

// Sizes the window, not the content: the node's setter is named explicitly because this class's
// override passes sizes on to the container.
void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    if (!_container) return;
    _container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const {
    // Before the container exists (during the layer's own set-up) the node's size stands in.
    return _container ? _container->getContentSize() : Node::getContentSize();
}

// The insets keep the values of the last call. setContentSize refreshes them; after a change of
// view size, container or scale, call this again for the glide to follow.
void ScrollView::updateInset() {
    if (!_container) return;
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 minOffset = minContainerOffset();
    _maxInset = Vec2(maxOffset.x + _viewSize.width * kInsetRatio, maxOffset.y + _viewSize.height * kInsetRatio);
    _minInset = Vec2(minOffset.x - _viewSize.width * kInsetRatio, minOffset.y - _viewSize.height * kInsetRatio);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    // Content goes into the container. The container itself must take the other branch, or it
    // would be added to itself.
    if (_container.get() != child) {
        _container->addChild(child, localZOrder, tag);
    } else {
        Layer::addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_container.get() != child) {
        _container->addChild(child, localZOrder, name);
    } else {
        Layer::addChild(child, localZOrder, name);
    }
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child && child == _container.get()) {
        printLog("ScrollView::removeChild: the container stays with its view (setContainer replaces it)");
        return;
    }
    Layer::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    // The children a script added went into the container; the view goes on showing it.
    _container->removeAllChildrenWithCleanup(cleanup);
}

// Looks at the ancestors only; the view's own flag is tested separately by the touch handlers.
bool ScrollView::hasVisibleParents() const {
    for (const Node* parent = _parent; parent; parent = parent->getParentConst()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

// Serves both the touch test and the scissor box, so both agree on where the window ends. A 200
// wide view at scale 0.5 inside a parent at scale 2 is 200 wide again.
Rect ScrollView::viewRectInWorld() const {
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (const Node* parent = _parent; parent; parent = parent->getParentConst()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // A flipped view has its origin on the other side of the window.
    if (scaleX < 0) {
        // With a scale of -1, an origin at 300 and a width of 200, the window covers 100 to 300,
        // so the origin moves to 100.
        origin.x += scaleX * _viewSize.width;
        scaleX = -scaleX;
    }
    if (scaleY < 0) {
        origin.y += scaleY * _viewSize.height;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

// Runs when the renderer executes the queued command, not during visit, so the scissor state it
// finds is the one in force at that point of the drawing.
void ScrollView::applyClipping() {
    if (!_clippingToBounds) return;
    // Cleared on every pass, because restoreClipping chooses by it between putting an outer box
    // back and switching the test off.
    _scissorRestored = false;
    GLView* view = glView();
    if (!view) return;
    const Rect frame = viewRectInWorld();
    if (view->isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = view->getScissorRect();
        // Nested windows draw in their intersection; apart, the outer window stays in force.
        if (frame.intersectsRect(_parentScissorRect)) {
            // An x range of 0 to 200 inside an outer window of 150 to 400 leaves 150 to 200, a
            // width of 50.
            const float x = std::max(frame.getMinX(), _parentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), _parentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::restoreClipping() {
    // The same test as in applyClipping, so the setting must not change between the two commands
    // of one frame.
    if (!_clippingToBounds) return;
    if (_scissorRestored) {
        if (GLView* view = glView()) {
            view->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                     _parentScissorRect.size.width, _parentScissorRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) return;

    // The commands are members because the renderer is given pointers to them and executes them
    // after visit has returned; the view must live until then too.
    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this] { applyClipping(); };
    renderer->queueCommand(&_beforeDrawCommand);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this] { restoreClipping(); };
    renderer->queueCommand(&_afterDrawCommand);
}

bool ScrollView::handleTouchBegan(Touch* touch, Event*) {
    if (!isVisible() || !hasVisibleParents()) return false;
    // Done before counting: a dead finger still in the list would make a new first finger look
    // like the second of a pinch.
    forgetDeadTouches();
    // A drag in motion takes no further finger, so it cannot turn into a pinch halfway. A third
    // finger is accepted, but moves are ignored while three are held.
    if (_touches.size() > 2 || _touchMoved) return false;
    if (!viewRectInWorld().containsPoint(touch->getLocation())) return false;

    if (!holdsTouch(touch)) _touches.push_back(touch);

    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        // Also stops a running glide at its next step. The flag is set only for a first finger, so
        // the one left after a pinch does not start dragging.
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint =
            (convertTouchToNodeSpace(_touches[0].get()) + convertTouchToNodeSpace(_touches[1].get())) * 0.5f;
        _touchLength = pinchLength();
        _dragging = false;
    }
    return true;
}

// Needs two live touches. The container's own space shrinks on screen terms as its scale grows:
// from scale 1, fingers spread from 100 to 150 give scale 1.5, after which they measure 100 again
// and the scale holds still.
float ScrollView::pinchLength() const {
    return _container->convertTouchToNodeSpace(_touches[0].get())
        .distance(_container->convertTouchToNodeSpace(_touches[1].get()));
}

void ScrollView::handleTouchMoved(Touch* touch, Event*) {
    if (!isVisible()) return;
    forgetDeadTouches();
    if (!holdsTouch(touch)) return;

    if (_touches.size() == 2 && !_dragging) {
        // The start length holds for the whole pinch: the factor applies to the scale reached so far.
        if (_touchLength != 0.0f) setZoomScale(getZoomScale() * pinchLength() / _touchLength);
        return;
    }
    if (_touches.size() != 1 || !_dragging) return;

    const Vec2 newPoint = convertTouchToNodeSpace(_touches[0].get());
    Vec2 move = newPoint - _touchPoint;
    const Vec2 position = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const bool outsideY = position.y < minOffset.y || position.y > maxOffset.y;
    const bool outsideX = position.x < minOffset.x || position.x > maxOffset.x;

    // Taken before the pull factor is applied, so the threshold measures the finger's movement and
    // not the damped movement of the content. Past a limit, 20 points of finger move the content
    // by 7.
    float distance = 0.0f;
    if (_direction == Direction::VERTICAL) {
        distance = move.y;
        if (outsideY) move.y *= kPullFactor;
    } else if (_direction == Direction::HORIZONTAL) {
        distance = move.x;
        if (outsideX) move.x *= kPullFactor;
    } else {
        distance = move.length();
        if (outsideY) move.y *= kPullFactor;
        if (outsideX) move.x *= kPullFactor;
    }

    if (!_touchMoved) {
        GLView* view = glView();
        const float pointScale = view ? (view->getScaleX() + view->getScaleY()) / 2.0f : 1.0f;
        const int dpi = Device::getDPI();
        // Points become pixels, then inches: at a point scale of 2 and 320 dpi, the threshold of
        // 7/160 inch is 14 pixels, or 7 points. Without a usable dpi the distance counts as 0,
        // which stays below it.
        const float inches = dpi > 0 ? std::fabs(distance * pointScale / dpi) : 0.0f;
        // _touchPoint is left as it was, so small movements add up from where the finger came down
        // until they pass the threshold.
        if (inches < kMoveThresholdInches) return;
        // The step that passes the threshold only starts the drag.
        move = Vec2::ZERO;
    }

    _touchPoint = newPoint;
    _touchMoved = true;

    if (_direction == Direction::VERTICAL) {
        move = Vec2(0.0f, move.y);
    } else if (_direction == Direction::HORIZONTAL) {
        move = Vec2(move.x, 0.0f);
    }
    // The last step doubles as the starting speed of the glide, with nothing on an axis the
    // direction rules out.
    _scrollDistance = move;
    setContentOffset(_container->getPosition() + move);
}

void ScrollView::handleTouchEnded(Touch* touch, Event*) {
    if (!isVisible()) return;
    forgetDeadTouches();
    const bool held = holdsTouch(touch);
    // Only the last finger of a real drag starts a glide; a tap does not. This is decided before
    // forgetTouch, which clears the moved flag, and the dragging flag it clears as well would
    // otherwise stop the glide at its first step.
    if (held && _touches.size() == 1 && _touchMoved) schedule(static_cast<SEL_SCHEDULE>(&ScrollView::decelerateStep));
    forgetTouch(touch);
}

void ScrollView::handleTouchCancelled(Touch* touch, Event*) {
    if (!isVisible()) return;
    forgetTouch(touch);
}

void ScrollView::forgetTouch(Touch* touch) {
    auto found = std::find_if(_touches.begin(), _touches.end(),
                              [touch](const WeakRef<Touch>& held) { return held.get() == touch; });
    if (found != _touches.end()) _touches.erase(found);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::forgetDeadTouches() {
    // Keeps the remaining fingers in the order in which they came down.
    auto dead =
        std::remove_if(_touches.begin(), _touches.end(), [](const WeakRef<Touch>& held) { return !held; });
    if (dead == _touches.end()) return;
    _touches.erase(dead, _touches.end());
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

// Compares by identity. A dead finger's reference no longer yields its address, so a new touch
// created at the same place is not mistaken for it.
bool ScrollView::holdsTouch(const Touch* touch) const {
    return std::any_of(_touches.begin(), _touches.end(),
                       [touch](const WeakRef<Touch>& held) { return held.get() == touch; });
}

}  // namespace extension
}  // namespace bolt
