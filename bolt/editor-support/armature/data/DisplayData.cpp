/*
 * Creates the display records, copies them and shortens display names to texture names.
 */
#include "bolt/editor-support/armature/data/DisplayData.h"

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"

namespace studio {

DisplayData* DisplayData::create() { return detail::createRecord<DisplayData>(); }
SpriteDisplayData* SpriteDisplayData::create() { return detail::createRecord<SpriteDisplayData>(); }
ArmatureDisplayData* ArmatureDisplayData::create() { return detail::createRecord<ArmatureDisplayData>(); }
ParticleDisplayData* ParticleDisplayData::create() { return detail::createRecord<ParticleDisplayData>(); }

std::string DisplayData::changeDisplayToTexture(const std::string& displayName) {
    // The search runs from the end, so a name that begins with its only dot, such as ".png", comes
    // back empty.
    const std::size_t dot = displayName.rfind('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* displayData) {
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

void SpriteDisplayData::copy(DisplayData* displayData) {
    DisplayData::copy(displayData);
    // The kind has already been taken over from the source, whatever it is; a source without a
    // skin leaves this record's skin transform as it was.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) skinTransform.copy(&sprite->skinTransform);
}

}  // namespace studio
