#pragma once

// An armature definition: its bones by name, each with its rest transform and its displays.

#include <string>

#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/RefVector.h"

namespace studio {

// The BaseData fields are the bone's rest transform and colour.
class BoneData : public BaseData {
public:
    static BoneData* create();
    BoneData() = default;
    ~BoneData() override = default;

    virtual bool init() { return true; }

    void addDisplayData(DisplayData* displayData);
    // The display at `index`, null when there is none (a key frame's display index comes from a file).
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;  // empty for a root bone
    bolt::Vector<DisplayData*> displays;  // in file order; key frames index it
};

class ArmatureData : public bolt::Ref {
public:
    static ArmatureData* create();
    ArmatureData() = default;
    ~ArmatureData() override = default;

    virtual bool init() { return true; }

    // Stored under the bone's name, replacing an earlier bone of that name.
    void addBoneData(BoneData* boneData);
    // Null when the armature has no bone of that name.
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    bolt::Map<std::string, BoneData*> bones;
    float dataVersion = 0.1f;  // the version of the data format the armature was read from
};

}  // namespace studio
