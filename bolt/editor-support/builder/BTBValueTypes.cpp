/*
 * Turns the positions, sizes and scales stored in a builder file into the numbers a node takes.
 * Each function picks its formula by the type number stored beside the values and works from the
 * container's size or the reader's global resolution scale. They keep no state of their own, and
 * only applyRelativeScale touches a node.
 */
#include <cmath>

#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/editor-support/builder/BTBTypes.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace builder {

namespace btb_value_types_detail {

// extent x stored / 100, cut toward zero to a whole number, all in single precision.
float percentOf(float extent, float stored) {
    // 33 percent of 320 goes 10560, 105.6, 105; a negative result moves up toward zero, so -105.6
    // gives -105.
    const float product = extent * stored;
    return std::trunc(product / 100.0f);
}

}  // namespace btb_value_types_detail

using btb_value_types_detail::percentOf;

bolt::Vec2 toAbsolutePosition(const bolt::Vec2& point, int positionType, const bolt::Size& containerSize,
                              const std::string&) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (static_cast<BTBPositionType>(positionType)) {
        case BTBPositionType::BottomLeft:
            return point;
        case BTBPositionType::TopLeft:
            // The stored y counts down from the top edge: 20 in a container 320 high gives 300.
            return bolt::Vec2(point.x, h - point.y);
        case BTBPositionType::TopRight:
            return bolt::Vec2(w - point.x, h - point.y);
        case BTBPositionType::BottomRight:
            return bolt::Vec2(w - point.x, point.y);
        case BTBPositionType::Percent:
            return bolt::Vec2(percentOf(w, point.x), percentOf(h, point.y));
        case BTBPositionType::ResolutionScaled: {
            const float s = BTBReader::getResolutionScale();
            return bolt::Vec2(point.x * s, point.y * s);
        }
    }
    // A type number outside the enum ends here and gives the origin, without a log line.
    return bolt::Vec2();
}

void applyRelativeScale(bolt::Node* node, float scaleX, float scaleY, int scaleType, const std::string&) {
    // Any other number, known or not, leaves the factors as absolute ones.
    if (scaleType == static_cast<int>(BTBScaleType::ResolutionScaled)) {
        scaleX *= BTBReader::getResolutionScale();
        scaleY *= BTBReader::getResolutionScale();
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

bolt::Size toAbsoluteSize(const bolt::Size& size, int sizeType, const bolt::Size& containerSize) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (static_cast<BTBSizeType>(sizeType)) {
        case BTBSizeType::Absolute:
            return size;
        case BTBSizeType::Percent:
            return bolt::Size(percentOf(w, size.width), percentOf(h, size.height));
        case BTBSizeType::ParentMinus:
            // The stored numbers are margins: 30 in a parent 480 wide gives 450.
            return bolt::Size(w - size.width, h - size.height);
        case BTBSizeType::WidthPercent:
            return bolt::Size(percentOf(w, size.width), size.height);
        case BTBSizeType::HeightPercent:
            return bolt::Size(size.width, percentOf(h, size.height));
        case BTBSizeType::ResolutionScaled: {
            const float s = BTBReader::getResolutionScale();
            return bolt::Size(size.width * s, size.height * s);
        }
    }
    bolt::printLog("Unknown BTB type.");
    return size;
}

}  // namespace builder
