#pragma once

#include <cstdint>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/Component.h"

namespace bolt {

class Node;

namespace ui {

// Keeps its owner placed and sized against the owner's parent: docked to an edge with a margin,
// centred, stretched between margins, or positioned and sized in percent of the parent. Attached
// under the name "__ui_layout"; a refresh places the owner, then every descendant that has one,
// each against its parent's new size.
class LayoutComponent : public Component {
public:
    enum class HorizontalDock : int32_t { DOCK_NONE = 0, DOCK_LEFT = 1, DOCK_RIGHT = 2, DOCK_CENTER = 3 };
    enum class VerticalDock : int32_t { DOCK_NONE = 0, DOCK_BOTTOM = 1, DOCK_TOP = 2, DOCK_CENTER = 3 };

    static constexpr const char* COMPONENT_NAME = "__ui_layout";

    static LayoutComponent* create();
    // The node's component of that name, made and attached when it has none; null only when
    // making one fails.
    static LayoutComponent* bindLayoutComponent(Node* node);

    ~LayoutComponent() override;
    bool init() override;

    // ---- flags ----
    void setActiveEnabled(bool enable) { _isActive = enable; }
    bool isActiveEnabled() const { return _isActive; }
    // On: a docked edge leaves the placement along it alone at refresh.
    void setPercentOnlyEnabled(bool enable) { _isPercentOnly = enable; }
    bool isPercentOnlyEnabled() const { return _isPercentOnly; }
    void setUsingPercentContentSize(bool enable);
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    // Percent width and stretch width exclude each other, as do percent height and stretch height.
    void setPercentWidthEnabled(bool enable);
    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentHeightEnabled(bool enable);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setStretchWidthEnabled(bool enable);
    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchHeightEnabled(bool enable);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    // A percent position and a docked edge on the same axis exclude each other.
    void setPositionPercentXEnabled(bool enable);
    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentYEnabled(bool enable);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }

    // ---- margins: distances from the owner's edges to the parent's, in the parent's units ----
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getLeftMargin() const { return _leftMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }

    // ---- values that act on the owner at once ----
    void setPercentWidth(float percent);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentHeight(float percent);
    float getPercentHeight() const { return _percentHeight; }
    // (percent width, percent height)
    void setPercentContentSize(const Vec2& percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPositionPercentX(float percent);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentY(float percent);
    float getPositionPercentY() const { return _positionPercentY; }
    void setHorizontalEdge(HorizontalDock edge);
    HorizontalDock getHorizontalEdge() const { return _horizontalEdge; }
    void setVerticalEdge(VerticalDock edge);
    VerticalDock getVerticalEdge() const { return _verticalEdge; }

    void setPosition(const Vec2& position);
    Vec2 getPosition() const;
    // Moves the anchor while the owner keeps its place on screen.
    void setAnchorPosition(const Vec2& anchor);
    Vec2 getAnchorPosition() const;
    void setSize(const Size& size);
    Size getSize() const;
    void setSizeWidth(float width);
    float getSizeWidth() const;
    void setSizeHeight(float height);
    float getSizeHeight() const;

    // Places and sizes the owner from the edges, margins and percents, then refreshes the
    // components of its children.
    void refreshLayout();

protected:
    LayoutComponent();

    Node* getOwnerParent() const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    HorizontalDock _horizontalEdge = HorizontalDock::DOCK_NONE;
    VerticalDock _verticalEdge = VerticalDock::DOCK_NONE;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    bool _isActive = true;
    bool _isPercentOnly = false;
};

}  // namespace ui
}  // namespace bolt
