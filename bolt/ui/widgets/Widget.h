#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/ProtectedNode.h"

namespace bolt {

class Event;
class EventListenerTouchOneByOne;
class GLProgramState;
class Touch;

namespace ui {

class LayoutComponent;
class LayoutParameter;

// What a layout manager asks of a child: its layout parameter, or null.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

// The base of every control and container of the toolkit. The nodes that draw a widget (its
// renderers) are protected children, so the ordinary child list stays free for the widgets a
// screen puts inside it. On top of the node a widget has a size and a position that may follow its
// parent in percent, an enabled flag and a press look shown through three hooks, flipping by a
// negated scale, touch handling with callbacks, and the keyboard/D-pad focus.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class SizeMode : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionMode : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    // The bright style: which of the enabled looks is shown.
    enum class LookState : int32_t { NONE = -1, NORMAL = 0, PRESSED = 1 };
    enum class TouchEventType : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class FocusDirection : int32_t { FOCUS_LEFT = 0, FOCUS_RIGHT = 1, FOCUS_UP = 2, FOCUS_DOWN = 3 };
    // How the image loaders of the widget family read a name: an image file or a sprite-frame name.
    enum class TextureSource : int32_t { LOCAL = 0, SPRITE_FRAME = 1 };

    using TouchEventCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    using EventCallback = std::function<void(Ref*, int)>;
    using FocusChangedCallback = std::function<void(Widget* lost, Widget* gained)>;
    using NextFocusedWidgetCallback = std::function<Widget*(FocusDirection)>;

    // Turns the D-pad key codes into focus moves; one per process (see FocusNavigationController.h).
    class FocusNavigationController;

    static Widget* create();
    ~Widget() override;
    bool init() override;
    std::string getDescription() const override;

    // Replaceable by the application; init installs applyFocusChange on this widget.
    FocusChangedCallback onFocusChanged;
    // When set, asked first for the next widget in a direction (null: no opinion).
    NextFocusedWidgetCallback onNextFocusedWidget;

    // ---- enabled, bright and look ----
    // Only stores the flag: a disabled widget takes no touches but keeps its look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(LookState style);
    LookState getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }

    // ---- size ----
    // The size readers below settle a fit the widget still owes its renderer (see
    // requestContentSizeFit) before they answer.
    void setContentSize(const Size& contentSize) override;
    const Size& getContentSize() const override;
    const Vec2& getAnchorPointInPoints() const override;
    Rect getBoundingBox() const override;
    Mat4 getNodeToParentTransform() const override;
    const Mat4& getParentToNodeTransform() const override;
    // The size last requested, kept while the widget adapts to its renderer.
    const Size& getCustomSize() const;
    void setSizeType(SizeMode type);
    SizeMode getSizeType() const { return _sizeType; }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent();
    virtual void setSizeAlias(const Size& size) { setContentSize(size); }
    virtual Size getLayoutSize();
    // On: the content size is the renderer's natural size; off: the custom size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // On: the content size is always the size last requested (renderers sized as a group).
    void setUnifySizeEnabled(bool enable);
    bool isUnifySizeEnabled() const { return _unifySize; }
    // For subclasses, after a renderer got a new picture or text of this natural size.
    void fitContentSizeToRenderer(const Size& rendererSize);
    // Recomputes size and position from the percent values against the parent (which must exist).
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    // ---- position ----
    void setPosition(const Vec2& position) override;
    using ProtectedNode::setPosition;
    void setPositionType(PositionMode type);
    PositionMode getPositionType() const { return _positionType; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    // Edges in the parent's coordinates; scale and rotation are not taken into account.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    // The anchor point in world space.
    Vec2 getWorldPosition() const;

    // ---- flipping and scale: the apparent scale never shows the flip's sign ----
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;

    // ---- layout parameters and component ----
    // Null is ignored; a parameter replaces the one of its kind and becomes the current one.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;
    void setLayoutComponentEnabled(bool enable);
    bool isLayoutComponentEnabled() const { return _layoutComponentEnabled; }
    // The node's "__ui_layout" component, made and attached when missing.
    LayoutComponent* obtainLayoutComponent();

    // ---- editor data ----
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    // The widget keeps its own two strings; the node's are left alone.
    void setCallbackType(const std::string& type) override { _widgetCallbackType = type; }
    void setCallbackName(const std::string& name) override { _widgetCallbackName = name; }
    const std::string& getCallbackType() const { return _widgetCallbackType; }
    const std::string& getCallbackName() const { return _widgetCallbackName; }

    // ---- cloning ----
    // createCloneInstance, copyWidgetProperties (this), cloneChildWidgets (this); autoreleased.
    Widget* clone();
    void copyWidgetProperties(Widget* model);

    // ---- shared by subclasses ----
    // Re-applies colour and opacity so that renderers made later take them.
    void refreshDisplayedColorAndOpacity();
    static GLProgramState* getNormalProgramState();
    // The one shared gray (disabled) look, made on first use.
    static GLProgramState* getGrayProgramState();

    // ---- touch ----
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Forwards to the touch listener; nothing while touch is off (a new listener swallows).
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void addTouchEventListener(const TouchEventCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ClickCallback& callback) { _clickCallback = callback; }
    // The widget event callback, fired by subclasses with their own event codes.
    virtual void setEventCallback(const EventCallback& callback) { _eventCallback = callback; }
    // Whether the world point lies in the widget's rectangle, edges included.
    virtual bool hitTest(const Vec2& worldPoint);
    // Whether the world point lies inside every enclosing clipping layout.
    bool isClippingParentContainsPoint(const Vec2& worldPoint);
    bool isAffectedByClipping() const { return _affectedByClipping; }
    // Whether the last touch began inside the widget.
    bool isHit() const { return _hit; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    // The parent when it is a widget, else null.
    Widget* getWidgetParent();

    // Bound to the touch listener; subclasses may replace them.
    virtual bool handleTouchBegan(Touch* touch, Event* event);
    virtual void handleTouchMoved(Touch* touch, Event* event);
    virtual void handleTouchEnded(Touch* touch, Event* event);
    virtual void handleTouchCancelled(Touch* touch, Event* event);
    // A descendant's touch, told to its widget ancestors; Widget passes it on to its parent.
    virtual void interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch);

    // ---- focus ----
    // Silent: no callback and no event.
    void setFocused(bool focused);
    bool isFocused() const { return _focused; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    bool isFocusEnabled() const { return _focusEnabled; }
    // Moves the focus here, with the callbacks and the focus event.
    void requestFocus();
    static Widget* getCurrentFocusedWidget();
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    void notifyFocusChange(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    // The default focus-changed callback.
    void applyFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    static void enableDpadNavigation(bool enable);

    // ---- node operations ----
    // A widget with children fits its size at once: a fit moves and sizes them.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    using ProtectedNode::addChild;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;

    // ---- the hooks subclasses override ----
    // The node that shows the current look and its natural size; the widget itself here.
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

protected:
    Widget();

    // Runs after every content-size change; subclasses call Widget's first.
    virtual void handleSizeChanged();
    // For a renderer whose natural size is costly to learn (a text is rasterised to be measured):
    // the fit of the content size to the renderer is owed instead of made now, so that setters
    // called in a row measure once. Everything that reads the size or what follows from it (anchor
    // in points, transform, bounds, boundaries, hit test, layout, drawing, cloning, children)
    // settles the fit first; a size set meanwhile replaces it. The fit is made under the adaption
    // flags it was asked under, as if it had been made then. It is owed only by a widget that
    // measures lazily and is neither running nor holding children; any other fits at once.
    // The fit asked for here sets the content size (and the custom size) to the renderer's size
    // while the widget adapts to it, or to the custom size otherwise.
    void requestContentSizeFit();
    // The same for a subclass's own fit, fitContentSizeNow, which leaves the custom size alone.
    void requestOwnContentSizeFit();
    // Makes the fit owed, if any; cheap when none is.
    void settleContentSize() const;
    // Before the renderer's natural size changes: makes an owed fit that the fit asked after the
    // change does not replace, on the renderer as it was. ownFitNext: the fit asked after is the
    // subclass's own (else a renderer fit, or a size set while adapting).
    void settleBeforeRendererChange(bool ownFitNext = false);
    virtual void fitContentSizeNow() {}
    // Set by a subclass whose renderer's size is costly to learn.
    void setMeasuresRendererLazily(bool lazily) { _measuresRendererLazily = lazily; }
    // Makes the renderer nodes (protected children); once, from init, before the look hooks.
    virtual void createRenderers() {}
    virtual void showNormalState() {}
    virtual void showPressedState() {}
    virtual void showDisabledState() {}
    // Refits the renderers marked dirty; at every visit of a visible widget.
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copyOwnProperties(Widget* model) {}
    virtual void cloneChildWidgets(Widget* model);

public:
    // Touch notifiers: each keeps the widget alive across its callbacks, so a callback may remove
    // it (the ended notifier still calls the click callback then). A caller holding its own guard
    // asks isGoneDuringCallbacks afterwards.
    void notifyTouchBegan();
    void notifyTouchMoved();
    virtual void notifyTouchEnded();
    virtual void notifyTouchCanceled();

protected:
    // The parent size that percent values refer to (the widget parent's, else the parent node's).
    Size percentParentSize();
    // Reacts to the look of the current bright flag and style.
    void applyBrightLook();

    bool _layoutComponentEnabled = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    bool _affectedByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    LookState _brightStyle = LookState::NONE;
    SizeMode _sizeType = SizeMode::ABSOLUTE;
    PositionMode _positionType = PositionMode::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hit = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained while touch is on
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::map<int32_t, LayoutParameter*> _layoutParameters;  // retained
    int32_t _layoutParameterKind = 0;
    bool _focused = false;
    bool _focusEnabled = true;
    TouchEventCallback _touchEventCallback;
    ClickCallback _clickCallback;
    EventCallback _eventCallback;
    std::string _widgetCallbackType;
    std::string _widgetCallbackName;

private:
    enum class OwedFit : uint8_t { NONE, RENDERER_SIZE, OWN };
    void oweFit(OwedFit fit);
    bool _measuresRendererLazily = false;
    OwedFit _owedFit = OwedFit::NONE;
    // The adaption flags the owed fit was asked under.
    bool _owedUnifySize = false;
    bool _owedIgnoreSize = false;
};

}  // namespace ui
}  // namespace bolt
