/*
 * Copies, subtracts and converts the plain transform and colour values that armature records
 * share.
 */
#include "bolt/editor-support/armature/data/BaseData.h"

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"

namespace studio {

BaseData* BaseData::create() { return detail::createRecord<BaseData>(); }

void BaseData::copy(const BaseData* node) {
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotation = node->tweenRotation;
    hasColor = node->hasColor;
    alpha = node->alpha;
    red = node->red;
    green = node->green;
    blue = node->blue;
}

// This record's own hasColor counts too: once true, later subtractions into it keep computing
// colour differences. With limit, a skew going from -3 to 3 gives 6, then about -0.28.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit) { detail::subtractRecords(*this, *from, *to, limit); }

void BaseData::setColor(const bolt::Color4B& color) {
    red = color.r;
    green = color.g;
    blue = color.b;
    alpha = color.a;
}

// Each channel keeps its low eight bits, so a difference of -55 comes out as 201.
bolt::Color4B BaseData::getColor() {
    return bolt::Color4B(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                         static_cast<unsigned char>(blue), static_cast<unsigned char>(alpha));
}

}  // namespace studio
