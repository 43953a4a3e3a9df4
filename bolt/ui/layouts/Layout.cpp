/*
 * Arranges, clips and draws a container widget together with its optional background. Adding or
 * removing children, resizing, changing the arrangement and a completed enter set a dirty flag
 * rather than moving anything at once. The next visit of a visible layout runs the pending pass,
 * through a manager made for the current arrangement, and then draws with or without clipping.
 * Widget children are given a layout parameter of the kind that arrangement needs. The clipping
 * stencil is retained separately, so its enter and exit are passed on by hand.
 */
#include "bolt/ui/layouts/Layout.h"

#include <new>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "bolt/ui/layouts/LayoutManager.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

namespace bolt {
namespace ui {
namespace {

// The layout readers create layouts by class name.
const ObjectFactory::TypeInfo kLayoutTypeInfo("Layout", &Layout::createInstance);

}  // namespace

Layout::Layout() = default;

Layout::~Layout() {
    if (_clippingStencil) {
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

Layout* Layout::create() {
    Layout* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Ref* Layout::createInstance() {
    return create();
}

std::string Layout::getDescription() const {
    return "Layout";
}

bool Layout::init() {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The lambda captures the bare pointer, so a copy of it must not be called after the layout is
    // gone.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

// ---- children ----

void Layout::addChild(Node* child) {
    // Checked here because the next line reads the child's own z-order and tag.
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // The parameter is supplied before the child is attached, so handlers run by the attachment
    // already find one of the right kind. A null or non-widget child skips this step.
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    // Marked after the base call: a pass run by a handler during the removal would clear an
    // earlier mark.
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// A parameter of the right kind is kept with its settings; a missing one or one of another kind is
// replaced. A child with a linear parameter keeps it when the layout goes from VERTICAL to
// HORIZONTAL, but gets a new one for RELATIVE. Other arrangements leave the child's parameter
// alone.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (!child) return;
    switch (_layoutType) {
        case ArrangeKind::VERTICAL:
        case ArrangeKind::HORIZONTAL:
            if (!dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter())) {
                child->setLayoutParameter(LinearLayoutParameter::create());
            }
            break;
        case ArrangeKind::RELATIVE:
            if (!dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter())) {
                child->setLayoutParameter(RelativeLayoutParameter::create());
            }
            break;
        default:
            break;
    }
}

// ---- layout passes ----

void Layout::setLayoutType(ArrangeKind type) {
    // Stored first, because the loop below chooses the parameters by the new type.
    _layoutType = type;
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
        case ArrangeKind::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case ArrangeKind::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case ArrangeKind::RELATIVE:
            return RelativeLayoutManager::create();
        default:
            // Null means no arrangement: doLayout then sorts the children but moves none.
            return nullptr;
    }
}

Size Layout::getLayoutAreaSize() const {
    return _contentSize;
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) manager->layoutChildren(this);
    // Cleared last, so marks set by the manager's own changes count as handled and do not cause
    // another pass at the next visit.
    _doLayoutDirty = false;
}

// For callers that need the children placed now instead of at the next visit.
void Layout::forceDoLayout() {
    _doLayoutDirty = true;
    doLayout();
}

// ---- node operations ----

void Layout::onEnter() {
    LifecycleHold hold(this);
    // When this returns true the enter ends here: the base enter, the stencil's and the dirty
    // marks are all skipped.
    if (_scriptType == 2 && ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, kScriptNodeEnter)) {
        return;
    }
    Widget::onEnter();
    // A handler took the layout off the stage: the stencil stays out, as the protected children do.
    if (hold.isReleased() || !_running) return;
    if (_clippingStencil) _clippingStencil->onEnter();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    // The stencil and the running state are read after the exit handlers, which may let go of the
    // layout.
    LifecycleHold hold(this);
    Widget::onExit();
    // A handler put the layout back on the stage: that enter kept the stencil running.
    if (_clippingStencil && !_running) _clippingStencil->onExit();
}

void Layout::handleSizeChanged() {
    Widget::handleSizeChanged();
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        // A size of 200 by 100 puts the image at (100, 50); only a scale-9 image is also resized
        // to fill the layout.
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
    }
    if (_colorRender) _colorRender->setContentSize(_contentSize);
    if (_gradientRender) _gradientRender->setContentSize(_contentSize);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden layout keeps its dirty flag, so the pending pass runs once it is visible again.
    if (!_visible) return;
    adaptRenderers();
    // Runs before any drawing, so the children are drawn where this frame's pass put them.
    doLayout();
    if (_cullsChildrenToParentClip) updateChildCullingArea();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
        case ClipKind::STENCIL:
            stencilClippingVisit(renderer, parentTransform, parentFlags);
            break;
        case ClipKind::SCISSOR:
            scissorClippingVisit(renderer, parentTransform, parentFlags);
            break;
        default:
            break;
    }
}

// ---- cloning ----

Widget* Layout::createCloneInstance() {
    // A subclass that does not override this is cloned as a plain Layout.
    return Layout::create();
}

void Layout::copyOwnProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    // A model of another type leaves this layout unchanged.
    if (!layout) return;
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    // The image's tint and opacity too, so that a clone looks like its model.
    setBackGroundImageColor(layout->_backGroundImageColor);
    setBackGroundImageOpacity(layout->_backGroundImageOpacity);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    // The plain and gradient colours are both copied whatever the colour type, so the clone still
    // has them if its type changes later.
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    // Through the setter, so widget children already present get matching parameters and the clone
    // is marked for a pass.
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    _isInterceptTouch = layout->_isInterceptTouch;
}

}  // namespace ui
}  // namespace bolt
