#pragma once

// One entry of a bone's display list: the node built for it, what it was built from, and the
// collision contours of its texture.

#include <cstdint>

#include "bolt/foundation/Ref.h"

namespace bolt {
class Node;
}

namespace studio {

class ColliderDetector;
class DisplayData;

class DecorativeDisplay : public bolt::Ref {
public:
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }

    // Each setter retains the new object and releases the old one.
    virtual void setDisplay(bolt::Node* display);
    virtual bolt::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* displayData);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }
    // Counts every setColliderDetector call of any entry (never 0), so that a bone can keep the
    // detector of the entry it shows and know when to ask the entry again.
    static uint32_t detectorChanges();

private:
    bolt::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

}  // namespace studio
