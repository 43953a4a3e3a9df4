#pragma once

// One entry of a bone's display list: the node built for it, what it was built from, and the
// collision contours of its texture.

#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

class ColliderDetector;

class DecorativeDisplay : public bolt::Ref {
public:
    static DecorativeDisplay* create();

    DecorativeDisplay();
    ~DecorativeDisplay() override;

    virtual bool init();
    // Each setter retains the new object and releases the old one.
    virtual void setDisplay(bolt::Node* display);
    virtual bolt::Node* getDisplay() const;
    virtual void setDisplayData(DisplayData* displayData);
    virtual DisplayData* getDisplayData() const;
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const;

protected:
    bolt::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

}  // namespace studio
