#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/text-and-drawing/effects/StencilBits.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

class LayoutManager;
class Scale9Sprite;

// What a layout manager sees of the layout it arranges.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    // A new autoreleased manager for the layout's type, or null (children keep their places).
    virtual LayoutManager* createLayoutManager() = 0;
    // The area the children are arranged in: the layout's content size.
    virtual Size getLayoutAreaSize() const = 0;
    // The children in drawing order (sorted before a pass).
    virtual const std::vector<Node*>& getLayoutItems() const = 0;
    virtual void doLayout() = 0;
};

// The container widget: holds widgets as its ordinary children, paints a background (a colour, a
// two-colour gradient and/or an optionally nine-sliced image), can clip its children to its
// rectangle through the stencil buffer or the scissor box (both nest), and arranges its widget
// children with the manager of its type at the visit after anything changed.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class ArrangeKind : int32_t { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClipKind : int32_t { STENCIL = 0, SCISSOR = 1 };
    enum class BackgroundFill : int32_t { NONE = 0, SOLID = 1, GRADIENT = 2 };

    // (direction, base widget) -> index of the child that takes the focus when it enters this
    // layout. Init binds the nearest-child search; code may replace it.
    using PassFocusToChildCallback = std::function<int(FocusDirection, Widget*)>;
    PassFocusToChildCallback onPassFocusToChild;

    static Layout* create();
    // For the object factory, under "Layout".
    static Ref* createInstance();

    ~Layout() override;
    std::string getDescription() const override;
    bool init() override;

    // ---- children: widget children get the parameter kind the layout type needs ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- background image ----
    // An empty name does nothing.
    void setBackGroundImage(const std::string& fileName, TextureSource source = TextureSource::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    const std::string& getBackGroundImageFileName() const { return _backGroundImageFileName; }
    // The nine-slice renderer of the image, or null.
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage.get(); }

    // ---- background colour ----
    void setBackGroundColorType(BackgroundFill type);
    BackgroundFill getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return _cColor; }
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // ---- clipping ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClipKind type);
    ClipKind getClippingType() const { return _clippingType; }
    // The rectangle children are scissored to, in world points: this layout's bounds cut by those
    // of every enclosing clipping layout. Recomputed when this layout or an ancestor moved or
    // changed size since the last call.
    const Rect& getClippingRect();
    // The nearest enclosing clipping layout found by the last clipping-rectangle computation.
    Layout* getClippingParent() const { return _clippingParent; }
    // The part of this layout its clipping can show, in its node space: its own rectangle while
    // clipping is on and known to keep to it (a stencil is drawn in the layout's own plane; a
    // scissor box matches the rectangle only while the layout is neither turned nor placed in 3D
    // and the scene's default camera draws). False when that cannot be told.
    bool getShownArea(Rect* area) const;
    // For a scroll view's inner container: each visit skips the children whose box lies outside
    // what the parent layout's clipping shows (ProtectedNode::setChildCullingArea).
    void setCullsChildrenToParentClip(bool culls);

    // ---- layout passes ----
    virtual void setLayoutType(ArrangeKind type);
    virtual ArrangeKind getLayoutType() const { return _layoutType; }
    // Lays out now, dirty or not.
    virtual void forceDoLayout();
    // Lays out when something changed since the last pass.
    void doLayout() override;
    // Only marks the layout dirty: the next visit lays it out.
    void requestDoLayout() { _doLayoutDirty = true; }
    bool isLayoutDirty() const { return _doLayoutDirty; }
    LayoutManager* createLayoutManager() override;
    Size getLayoutAreaSize() const override;
    const std::vector<Node*>& getLayoutItems() const override { return _children; }

    // ---- focus ----
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // ---- node operations ----
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;

protected:
    Layout();

    void handleSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;

    // Gives a widget child the parameter kind the layout type needs, when it has none of it.
    void supplyTheLayoutParameterLackToChild(Widget* child);

    // ---- clipping (LayoutClipping.cpp) ----
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void setStencilClippingSize(const Size& size);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void drawFullScreenQuadClearStencil();
    // Before each visit of a layout that culls to its parent's clip.
    void updateChildCullingArea();

    // ---- background (LayoutBackground.cpp) ----
    void addBackGroundImage();
    void supplyBackGroundImage();

    // ---- focus (LayoutFocus.cpp) ----
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* leaveSideways(FocusDirection direction, Widget* current);
    Widget* getChildWidgetByIndex(long index) const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool checkFocusEnabledChild() const;
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    Size getLayoutAccumulatedSize() const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Widget* findFirstNonLayoutWidget();

    // Background.
    bool _backGroundScale9Enabled = false;
    RefPtr<Scale9Sprite> _backGroundImage;  // protected child at Z -1
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackgroundFill _colorType = BackgroundFill::NONE;
    TextureSource _bgImageTexType = TextureSource::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B(255, 255, 255);
    uint8_t _backGroundImageOpacity = 255;
    RefPtr<LayerColor> _colorRender;        // protected child at Z -2
    RefPtr<LayerGradient> _gradientRender;  // protected child at Z -2
    Color3B _cColor = Color3B(255, 255, 255);
    Color3B _gStartColor = Color3B(255, 255, 255);
    Color3B _gEndColor = Color3B(255, 255, 255);
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    uint8_t _cOpacity = 255;

    // Clipping.
    bool _clippingEnabled = false;
    ArrangeKind _layoutType = ArrangeKind::ABSOLUTE;
    ClipKind _clippingType = ClipKind::STENCIL;
    DrawNode* _clippingStencil = nullptr;  // retained; exists while stencil clipping is on
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;  // not retained
    bool _clippingRectDirty = true;
    // What the cached clipping rectangle was computed from.
    Mat4 _clippingRectWorldTransform;
    Rect _clippingRectParentRect;
    bool _cullsChildrenToParentClip = false;

    // GL state saved by the stencil commands, put back after the children were drawn.
    SavedStencilState _savedStencil;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    GLuint _mask_layer_le = 0;
    // The stencil layer taken by this frame's before-visit command; false when it has no bit.
    bool _stencilLayerUsable = false;
    GLboolean _savedColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // What the before-scissor command found, for the after-scissor command to put back.
    bool _scissorApplied = false;
    bool _savedScissorEnabled = false;
    GLint _savedScissorBox[4] = {0, 0, 0, 0};

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;

    // Focus.
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;
};

}  // namespace ui
}  // namespace bolt
