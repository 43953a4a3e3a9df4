#pragma once

// What the builder-file reader, its node loaders and its animation manager share: the numbers of
// the file's property, target, position, size and scale types, the three interfaces through which a
// file binds its nodes and callbacks to code, and the position and scale arithmetic.

#include <string>

#include "bolt/controls/Control.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class Node;
}

namespace builder {

// Property and keyframe value types; numbers of 28 and above are not types.
enum class BTBPropertyType : int {
    Position = 0,
    Size = 1,
    Point = 2,
    LockedPoint = 3,
    LockedScale = 4,
    Degrees = 5,
    Integer = 6,
    Float = 7,
    FloatWithVariance = 8,
    Flag = 9,
    SpriteFrame = 10,
    Texture = 11,
    Byte = 12,
    Colour = 13,
    ColourWithVariance = 14,
    Flip = 15,
    BlendFunction = 16,
    BitmapFontFile = 17,
    Text = 18,
    FontName = 19,
    LabelledInteger = 20,
    MenuCallback = 21,
    Animation = 22,
    NestedFile = 23,
    String = 24,
    ControlCallback = 25,
    ScaledFloat = 26,
    FloatPair = 27,
};
constexpr int kBTBPropertyTypeCount = 28;

// Whom an outlet or a callback is bound to.
enum class BTBTargetType : int { None = 0, Document = 1, Owner = 2 };

enum class BTBPositionType : int {
    BottomLeft = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
    Percent = 4,
    ResolutionScaled = 5,
};

enum class BTBSizeType : int {
    Absolute = 0,
    Percent = 1,
    ParentMinus = 2,
    WidthPercent = 3,
    HeightPercent = 4,
    ResolutionScaled = 5,
};

enum class BTBScaleType : int { Absolute = 0, ResolutionScaled = 1 };

// A method of the target's class that takes the sending object.
using MenuAction = void (bolt::Ref::*)(bolt::Ref* sender);
// A method of the target's class that takes the node that runs a callback keyframe.
using NodeCallback = void (bolt::Ref::*)(bolt::Node* node);
using ControlAction = bolt::extension::ControlAction;

// Binds outlets and custom properties by name; asked on the target first, then on the reader's own.
class BTBMemberVariableAssigner {
public:
    virtual ~BTBMemberVariableAssigner() = default;
    virtual bool assignMemberVariable(bolt::Ref* target, const std::string& memberName, bolt::Node* node) = 0;
    virtual bool assignCustomProperty(bolt::Ref* target, const std::string& propertyName,
                                      const bolt::Value& value) {
        return false;
    }
};

// Turns callback names of a file into methods of the target.
class BTBSelectorResolver {
public:
    virtual ~BTBSelectorResolver() = default;
    virtual MenuAction resolveMenuAction(bolt::Ref* target, const std::string& selectorName) = 0;
    virtual NodeCallback resolveCallFunc(bolt::Ref* target, const std::string& selectorName) {
        return nullptr;
    }
    virtual ControlAction resolveControlAction(bolt::Ref* target, const std::string& selectorName) = 0;
};

class NodeLoader;

// Told about every node a reader made.
class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void nodeLoaded(bolt::Node* node, NodeLoader* loader) = 0;
};

// A stored point in points, by its position type against the parent's size.
bolt::Vec2 toAbsolutePosition(const bolt::Vec2& point, int positionType, const bolt::Size& containerSize,
                              const std::string& propertyName);
// Scales the node by (x, y), each multiplied by the resolution scale for scale type 1.
void applyRelativeScale(bolt::Node* node, float scaleX, float scaleY, int scaleType,
                        const std::string& propertyName);
// A stored size in points by its size type; an unknown type logs and keeps the stored size.
bolt::Size toAbsoluteSize(const bolt::Size& size, int sizeType, const bolt::Size& containerSize);

}  // namespace builder
