/*
 * Keeps a UI node's size, position and look in step with its parent, its renderer and its flags. A
 * size request either acts at once or is noted in _owedFit; the size getters, addChild, onEnter
 * and visit settle that debt first, so a caller reads the size an immediate fit would have given.
 * setContentSize ends in handleSizeChanged, which hands the new size to the child widgets through
 * updateSizeAndPosition. Methods that read _contentSize or _customSize directly have to mind an
 * owed fit. Looks and renderer fitting are left to virtual hooks that subclasses such as the
 * slider fill in.
 */
#include "bolt/ui/widgets/Widget.h"

#include <new>
#include <vector>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/ui/layouts/LayoutComponent.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "bolt/ui/sprites/GrayProgram.h"
#include "bolt/ui/widgets/FocusNavigationController.h"

namespace bolt {
namespace ui {

namespace {

// A fraction of a parent dimension; a missing (zero or negative) dimension gives 0, never a division.
float fractionOf(float value, float whole) {
    return whole > 0.0f ? value / whole : 0.0f;
}

}  // namespace

Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget::Widget() = default;

Widget::~Widget() {
    if (_touchListener) {
        if (eventDispatcher()) eventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    FocusNavigationController::widgetDestroyed(this);
    for (auto& entry : _layoutParameters) entry.second->release();
    _layoutParameters.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    // Called from init() and not the constructor, so that a subclass's override runs. The
    // renderers must exist before showNormalState, since the slider's version writes to its
    // sprites.
    createRenderers();
    _bright = true;
    _brightStyle = LookState::NORMAL;
    showNormalState();
    onFocusChanged = [this](Widget* lost, Widget* gained) { applyFocusChange(lost, gained); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const {
    return "Widget";
}

// ---- enabled, bright and look ----

void Widget::setEnabled(bool enabled) {
    // Only the flag changes; the disabled look belongs to setBright.
    _enabled = enabled;
}

void Widget::setBright(bool bright) {
    _bright = bright;
    applyBrightLook();
}

void Widget::applyBrightLook() {
    if (_bright) {
        _brightStyle = LookState::NORMAL;
        showNormalState();
    } else {
        // _brightStyle keeps its last value here; going bright again resets it to normal.
        showDisabledState();
    }
}

void Widget::setBrightStyle(LookState style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    switch (style) {
        case LookState::NORMAL:
            showNormalState();
            break;
        case LookState::PRESSED:
            showPressedState();
            break;
        default:
            break;
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (_highlighted == highlighted) return;
    _highlighted = highlighted;
    // A widget that is not bright records the highlight but goes on showing its disabled look.
    if (!_bright) {
        showDisabledState();
        return;
    }
    const LookState wanted = highlighted ? LookState::PRESSED : LookState::NORMAL;
    if (_brightStyle == wanted) return;
    _brightStyle = wanted;
    if (highlighted) {
        showPressedState();
    } else {
        showNormalState();
    }
}

// ---- size ----

Size Widget::percentParentSize() {
    Node* parent = getParent();
    if (!parent) return Size();
    Widget* widgetParent = getWidgetParent();
    return widgetParent ? widgetParent->getContentSize() : parent->getContentSize();
}

void Widget::requestContentSizeFit() {
    if (!_unifySize && !_ignoreSize) {
        // The custom size needs no measuring; an owed renderer fit already makes it the
        // renderer's size, which a fit to it keeps.
        if (_owedFit == OwedFit::RENDERER_SIZE) return;
        setContentSize(_customSize);
        return;
    }
    oweFit(OwedFit::RENDERER_SIZE);
}

void Widget::requestOwnContentSizeFit() {
    // The own fit may read the custom size, which an owed renderer fit is still to set.
    if (_owedFit == OwedFit::RENDERER_SIZE) settleContentSize();
    oweFit(OwedFit::OWN);
}

void Widget::oweFit(OwedFit fit) {
    // A new fit sets the content size whatever the one owed before would have set.
    _owedFit = fit;
    // The flags of this moment are stored with the debt, so a later change of either does not
    // alter what the fit gives.
    _owedUnifySize = _unifySize;
    _owedIgnoreSize = _ignoreSize;
    // Waiting is allowed only for a widget that measures lazily, is not running and has no
    // children, because children and a running scene depend on the size now.
    if (!_measuresRendererLazily || _running || !_children.empty()) settleContentSize();
}

void Widget::settleBeforeRendererChange(bool ownFitNext) {
    if (_owedFit == OwedFit::NONE) return;
    // A renderer fit, or any size set, replaces every fit while the widget adapts; its own fit
    // replaces only its own.
    const bool replaced = ownFitNext ? _owedFit == OwedFit::OWN : (_unifySize || _ignoreSize);
    // With a renderer fit owed and the widget's own fit next, nothing is replaced and the debt is
    // settled, because the own fit may read the custom size it sets. With both size flags off, a
    // renderer fit that comes next does not replace the debt either.
    if (!replaced) settleContentSize();
}

void Widget::settleContentSize() const {
    if (_owedFit == OwedFit::NONE) return;
    // Logically const, like a label measuring its text when asked for its size: the answer is the
    // one an immediate fit would have given.
    auto* self = const_cast<Widget*>(this);
    const OwedFit fit = _owedFit;
    // Cleared before the fit runs: setContentSize and the getters call back into this method,
    // which would otherwise start the same fit again.
    self->_owedFit = OwedFit::NONE;
    const bool unifySize = _unifySize;
    const bool ignoreSize = _ignoreSize;
    self->_unifySize = _owedUnifySize;
    self->_ignoreSize = _owedIgnoreSize;
    if (fit == OwedFit::RENDERER_SIZE) {
        self->setContentSize(getVirtualRendererSize());
    } else {
        self->fitContentSizeNow();
    }
    self->_unifySize = unifySize;
    self->_ignoreSize = ignoreSize;
}

const Size& Widget::getContentSize() const {
    settleContentSize();
    return _contentSize;
}

// The anchor in points is derived from the content size, so an owed fit would leave it stale; the
// transforms below depend on it in turn.
const Vec2& Widget::getAnchorPointInPoints() const {
    settleContentSize();
    return ProtectedNode::getAnchorPointInPoints();
}

Rect Widget::getBoundingBox() const {
    settleContentSize();
    return ProtectedNode::getBoundingBox();
}

Mat4 Widget::getNodeToParentTransform() const {
    settleContentSize();
    return ProtectedNode::getNodeToParentTransform();
}

const Mat4& Widget::getParentToNodeTransform() const {
    settleContentSize();
    return ProtectedNode::getParentToNodeTransform();
}

const Size& Widget::getCustomSize() const {
    settleContentSize();
    return _customSize;
}

Size Widget::getLayoutSize() {
    settleContentSize();
    return _contentSize;
}

void Widget::setUnifySizeEnabled(bool enable) {
    _unifySize = enable;
}

void Widget::setLayoutComponentEnabled(bool enable) {
    // Only a widget without children owes a fit: the flag changes nothing the fit does.
    _layoutComponentEnabled = enable;
}

void Widget::setContentSize(const Size& contentSize) {
    bool replacesOwedFit = false;
    if (_owedFit != OwedFit::NONE) {
        // The address test finds callers that pass _customSize itself. Their reference would show
        // the size the owed fit writes, so that fit has to run first; a size held elsewhere can
        // cancel it.
        if ((_ignoreSize && !_unifySize) || (_owedFit == OwedFit::RENDERER_SIZE && &contentSize == &_customSize)) {
            // The size taken is the renderer's, or a custom size the owed fit is still to set.
            settleContentSize();
        } else {
            _owedFit = OwedFit::NONE;
            replacesOwedFit = true;
        }
    }
    ProtectedNode::setContentSize(contentSize);
    if (replacesOwedFit) {
        // The node skips a size equal to the one it holds, which the owed fit would have changed
        // first: the anchor in points follows the size given, as after that fit.
        _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
        _contentSizeDirty = true;
        markTransformDirty();
    }
    // Kept even when the renderer's size wins below, so the widget can return to it: given 200 x
    // 50 with a renderer of 120 x 40 while content adaption is ignored, the content size is 120 x
    // 40, and switching the ignoring off gives 200 x 50.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize) {
        // Stored directly: a second trip through the node's setter would be a second size change.
        _contentSize = getVirtualRendererSize();
    }
    // While running, the percentages follow the size set: 200 wide in a parent 800 wide gives
    // 0.25. Before that, updateSizeAndPosition fills them in for an absolute size when the widget
    // enters.
    if (!_layoutComponentEnabled && _running) {
        const Size parentSize = percentParentSize();
        _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                            fractionOf(_customSize.height, parentSize.height));
    }
    handleSizeChanged();
}

void Widget::handleSizeChanged() {
    if (_layoutComponentEnabled) return;
    // A child may remove itself from a callback during its update: walk a retained copy.
    std::vector<Node*> children = _children;
    for (Node* child : children) child->retain();
    for (Node* child : children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            // An earlier child's update may have taken this one out of the widget; it is still
            // alive through the retain but no longer laid out here.
            if (widget->getParent() == this) widget->updateSizeAndPosition(_contentSize);
        }
    }
    for (Node* child : children) child->release();
}

void Widget::setSizePercent(const Vec2& percent) {
    if (_layoutComponentEnabled) {
        LayoutComponent* component = obtainLayoutComponent();
        if (!component) return;
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    settleContentSize();
    _sizePercent = percent;
    Size size = _customSize;
    // Outside a running scene the percentage is only stored and the custom size kept; onEnter
    // works the size out for widgets of percent type.
    if (_running) {
        const Size parentSize = percentParentSize();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // setContentSize has stored the renderer's size as the custom size if content adaption is
    // ignored; the percent size replaces it. Half of a parent 400 wide gives 200.
    _customSize = size;
}

const Vec2& Widget::getSizePercent() {
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = obtainLayoutComponent()) {
            _sizePercent = component->getPercentContentSize();
        }
    }
    return _sizePercent;
}

void Widget::setSizeType(SizeMode type) {
    _sizeType = type;
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = obtainLayoutComponent()) {
            component->setUsingPercentContentSize(type == SizeMode::PERCENT);
        }
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // An owed renderer fit makes the custom size the renderer's size: fitting to it again after
    // that fit changes nothing.
    if (_unifySize) {
        // For a widget sized as a group the argument is not even stored; the custom size holds in
        // both cases.
        if (_owedFit != OwedFit::RENDERER_SIZE) setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    if (ignore) {
        requestContentSizeFit();
    } else if (_owedFit != OwedFit::RENDERER_SIZE) {
        setContentSize(_customSize);
    }
}

void Widget::fitContentSizeToRenderer(const Size& rendererSize) {
    settleContentSize();
    // Setting an unchanged custom size is not wasted: it still reaches handleSizeChanged, where
    // the slider marks its renderers for a fit to the new image.
    setContentSize(_unifySize || _ignoreSize ? rendererSize : _customSize);
}

void Widget::updateSizeAndPosition() {
    Node* parent = getParent();
    if (!parent) return;
    updateSizeAndPosition(parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    settleContentSize();
    switch (_sizeType) {
        case SizeMode::ABSOLUTE:
            setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
            // Worked out from the given parent size, because setContentSize fills the percentages
            // in only while the widget runs.
            _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                                fractionOf(_customSize.height, parentSize.height));
            break;
        case SizeMode::PERCENT: {
            // Computed before setContentSize, which rewrites _sizePercent while running. With
            // percentages 0.5 and 0.2, a parent of 400 x 300 gives 200 x 60.
            const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
            setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
            _customSize = size;
            break;
        }
        default:
            break;
    }

    Vec2 position = getPosition();
    switch (_positionType) {
        case PositionMode::ABSOLUTE:
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
            break;
        case PositionMode::PERCENT:
            position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
            break;
        default:
            break;
    }
    setPosition(position);
}

// ---- position ----

void Widget::setPosition(const Vec2& position) {
    // A direct move while running also updates the percentage, so for a percent position a later
    // change of the parent's size starts from the new place: x 50 in a parent 200 wide gives 0.25.
    if (!_layoutComponentEnabled && _running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = obtainLayoutComponent()) {
            component->setPositionPercentX(percent.x);
            component->setPositionPercentY(percent.y);
            component->refreshLayout();
        }
        return;
    }
    _positionPercent = percent;
    // Until the widget runs the percentage is only stored; updateSizeAndPosition applies it on
    // entering if the position type is percent.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = obtainLayoutComponent()) {
            _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
        }
    }
    return _positionPercent;
}

void Widget::setPositionType(PositionMode type) {
    _positionType = type;
    if (_layoutComponentEnabled) {
        if (LayoutComponent* component = obtainLayoutComponent()) {
            component->setPositionPercentXEnabled(type != PositionMode::ABSOLUTE);
            component->setPositionPercentYEnabled(type != PositionMode::ABSOLUTE);
        }
    }
}

float Widget::getLeftBoundary() const {
    settleContentSize();
    // In the parent's coordinates and without the scale: position 100, anchor 0.5 and width 80 put
    // the left edge at 60 and the right one at 140.
    return _position.x - _anchorPoint.x * _contentSize.width;
}
float Widget::getBottomBoundary() const {
    settleContentSize();
    return _position.y - _anchorPoint.y * _contentSize.height;
}
float Widget::getRightBoundary() const {
    settleContentSize();
    return getLeftBoundary() + _contentSize.width;
}
float Widget::getTopBoundary() const {
    settleContentSize();
    return getBottomBoundary() + _contentSize.height;
}

Vec2 Widget::getWorldPosition() const {
    settleContentSize();
    return convertToWorldSpace(
        Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

// ---- flipping and scale ----

void Widget::setFlippedX(bool flippedX) {
    // Read under the old flag and written under the new one, which turns the stored sign while the
    // visible value stays: a scale of 2 is stored as -2 once flipped, and getScaleX still answers
    // 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX) {
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const {
    const float stored = ProtectedNode::getScaleX();
    return _flippedX ? -stored : stored;
}

void Widget::setScaleY(float scaleY) {
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const {
    const float stored = ProtectedNode::getScaleY();
    return _flippedY ? -stored : stored;
}

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    ProtectedNode::setScaleZ(scale);
}

float Widget::getScale() const {
    return getScaleX();
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// ---- layout parameters and component ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    const auto kind = static_cast<int32_t>(parameter->getLayoutType());
    // Retained before the old entry is released, so setting the same parameter again cannot
    // destroy it in between.
    parameter->retain();
    auto found = _layoutParameters.find(kind);
    if (found != _layoutParameters.end()) {
        found->second->release();
        found->second = parameter;
    } else {
        _layoutParameters.emplace(kind, parameter);
    }
    // One parameter is kept per layout type, and the type set last is the one getLayoutParameter
    // answers with.
    _layoutParameterKind = kind;
}

LayoutParameter* Widget::getLayoutParameter() const {
    auto found = _layoutParameters.find(_layoutParameterKind);
    return found == _layoutParameters.end() ? nullptr : found->second;
}

LayoutComponent* Widget::obtainLayoutComponent() {
    return LayoutComponent::bindLayoutComponent(this);
}

// ---- cloning ----

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

Widget* Widget::clone() {
    Widget* made = createCloneInstance();
    if (!made) return nullptr;
    // Properties come before children, so the children are added to a widget that has its size and
    // images.
    made->copyWidgetProperties(this);
    made->cloneChildWidgets(this);
    return made;
}

void Widget::cloneChildWidgets(Widget* model) {
    if (!model) return;
    // Over a held copy: cloning runs the widgets' own code (their copyOwnProperties), which may
    // change the model's children.
    const std::vector<RefPtr<Node>> children(model->getChildren().begin(), model->getChildren().end());
    for (const RefPtr<Node>& child : children) {
        auto* widget = dynamic_cast<Widget*>(child.get());
        if (!widget) continue;
        Widget* made = widget->createCloneInstance();
        if (!made) continue;
        made->copyWidgetProperties(widget);
        made->cloneChildWidgets(widget);
        addChild(made);
    }
}

void Widget::copyWidgetProperties(Widget* model) {
    if (!model) return;
    // Both sides settle first, as the lines below read and write the size members directly.
    settleContentSize();
    model->settleContentSize();
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    _bright = model->_bright;
    applyBrightLook();
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Assigned directly, since the setter would resize the widget; setContentSize on the next line
    // already reads it.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->getContentSize());
    // Copied after setContentSize, which has just overwritten it with the content size.
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters leave out the sign of a flip, so setFlippedX and setFlippedY below add it once.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _clickCallback = model->_clickCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    // Runs after size mode and colour are in place: the slider's image loads fit the size and pass
    // the colour on.
    copyOwnProperties(model);
    for (const auto& entry : model->_layoutParameters) setLayoutParameter(entry.second->clone());
}

// ---- shared by subclasses ----

void Widget::refreshDisplayedColorAndOpacity() {
    // The values do not change; setting them again makes the node pass them on to renderers whose
    // image has just been replaced.
    setColor(getColor());
    setOpacity(getOpacity());
}

GLProgramState* Widget::getNormalProgramState() {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::getGrayProgramState() {
    return grayProgramState();
}

// ---- node operations ----

void Widget::addChild(Node* child, int localZOrder, int tag) {
    // A fit may be owed only while there are no children, so it is made before the first one
    // arrives.
    settleContentSize();
    ProtectedNode::addChild(child, localZOrder, tag);
}

void Widget::addChild(Node* child, int localZOrder, const std::string& name) {
    settleContentSize();
    ProtectedNode::addChild(child, localZOrder, name);
}

void Widget::onEnter() {
    // Running from here on: a fit still owed is made now, before anything sees the widget.
    settleContentSize();
    // The size and position are worked out from the parent before the children enter and do the
    // same in turn.
    if (!_layoutComponentEnabled && _parent) updateSizeAndPosition(_parent->getContentSize());
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden widget keeps its owed fit and dirty renderers until it is shown or asked for its
    // size.
    if (!_visible) return;
    settleContentSize();
    // Comes after settling, which can mark renderers dirty, and before the base class draws them.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

}  // namespace ui
}  // namespace bolt
