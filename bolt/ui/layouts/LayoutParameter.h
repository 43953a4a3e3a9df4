#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/Ref.h"

namespace bolt {
namespace ui {

// Space kept around a widget by the layout managers. Left and bottom push the widget rightwards
// and upwards, right and top push it leftwards and downwards.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    Margin(const Margin& other) = default;
    Margin& operator=(const Margin& other) = default;

    void setMargin(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator==(const Margin& other) const { return equals(other); }
    bool operator!=(const Margin& other) const { return !equals(other); }

    static const Margin ZERO;
};

// What a widget tells the layout manager of its container about itself. A widget keeps one
// parameter per kind; the managers read the kind that matches their layout. Setters only store:
// the container applies a change at its next layout pass.
class LayoutParameter : public Ref {
public:
    enum class ParameterKind : int32_t { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    static LayoutParameter* create();
    ~LayoutParameter() override = default;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    ParameterKind getLayoutType() const { return _layoutParameterType; }

    // A new autoreleased parameter of the same class with this one's properties.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

protected:
    LayoutParameter() = default;
    explicit LayoutParameter(ParameterKind kind) : _layoutParameterType(kind) {}

    Margin _margin;
    ParameterKind _layoutParameterType = ParameterKind::NONE;
};

// The parameter of a child of a vertical or horizontal layout: a margin and a gravity across the
// layout's direction.
class LinearLayoutParameter : public LayoutParameter {
public:
    enum class GravityKind : int32_t {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();
    ~LinearLayoutParameter() override = default;

    void setGravity(GravityKind gravity) { _linearGravity = gravity; }
    GravityKind getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() : LayoutParameter(ParameterKind::LINEAR) {}

    GravityKind _linearGravity = GravityKind::NONE;
};

// The parameter of a child of a relative layout: where it goes (a corner, edge or centre of the
// layout, or beside a sibling), the name by which siblings refer to it and the name of the sibling
// it is aligned to.
class RelativeLayoutParameter : public LayoutParameter {
public:
    enum class AlignKind : int32_t {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER = 4,
        PARENT_CENTER = 5,
        PARENT_RIGHT_CENTER = 6,
        PARENT_BOTTOM_LEFT = 7,
        PARENT_BOTTOM_CENTER = 8,
        PARENT_BOTTOM_RIGHT = 9,
        ABOVE_LEFT = 10,
        ABOVE_CENTER = 11,
        ABOVE_RIGHT = 12,
        LEFT_OF_TOP = 13,
        LEFT_OF_CENTER = 14,
        LEFT_OF_BOTTOM = 15,
        RIGHT_OF_TOP = 16,
        RIGHT_OF_CENTER = 17,
        RIGHT_OF_BOTTOM = 18,
        BELOW_LEFT = 19,
        BELOW_CENTER = 20,
        BELOW_RIGHT = 21,
    };

    static RelativeLayoutParameter* create();
    ~RelativeLayoutParameter() override = default;

    void setAlign(AlignKind align) { _relativeAlign = align; }
    AlignKind getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    // Working flag of the relative manager during one pass.
    bool isPlaced() const { return _put; }
    void setPlaced(bool placed) { _put = placed; }

protected:
    RelativeLayoutParameter() : LayoutParameter(ParameterKind::RELATIVE) {}

    AlignKind _relativeAlign = AlignKind::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put = false;
};

}  // namespace ui
}  // namespace bolt
