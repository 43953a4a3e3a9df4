#pragma once

// What a bone can show: a sprite frame (with the skin's own transform), another armature, or a
// particle system.

#include <cstdint>
#include <string>

#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/foundation/Ref.h"

namespace studio {

enum DisplayType {
    DISPLAY_SPRITE = 0,
    DISPLAY_ARMATURE = 1,
    DISPLAY_PARTICLE = 2,
    DISPLAY_UNSET = 3,
};

class DisplayData : public bolt::Ref {
public:
    static DisplayData* create();
    // The texture name of a display name: everything from its last '.' on is dropped
    // ("hero.png" -> "hero", "a.b.png" -> "a.b"); a name without '.' is kept.
    static std::string changeDisplayToTexture(const std::string& displayName);

    DisplayData() = default;
    ~DisplayData() override = default;

    // The name and the kind.
    virtual void copy(DisplayData* displayData);

    int32_t displayType = DISPLAY_UNSET;
    // A sprite-frame name, an armature name or a particle property-list path, by kind.
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = DISPLAY_SPRITE; }

    // The name and the kind, and the skin transform when the source is a sprite display too.
    void copy(DisplayData* displayData) override;

    // The skin's offset, scale and skew relative to its bone.
    BaseData skinTransform;
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = DISPLAY_PARTICLE; }
};

}  // namespace studio
