/*
 * Makes contour and texture records; a texture record lists its contours in the order added, and a
 * contour its vertices likewise.
 */
#include "bolt/editor-support/armature/data/TextureData.h"

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"

namespace studio {

ContourData* ContourData::create() { return detail::createInitialisedRecord<ContourData>(); }

void ContourData::addVertex(const bolt::Vec2& vertex) { vertices.push_back(vertex); }

TextureData* TextureData::create() { return detail::createInitialisedRecord<TextureData>(); }

void TextureData::addContourData(ContourData* contourData) { contours.pushBack(contourData); }

ContourData* TextureData::getContourData(int index) {
    // Valid indexes run from 0 to size minus one, so an empty list gives null for every index.
    if (index < 0 || index >= contours.size()) return nullptr;
    return contours.at(index);
}

}  // namespace studio
