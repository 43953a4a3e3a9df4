#pragma once

// What a node built from a layout file carries as its user object: the free text the editor user
// attached to it, and the action tag by which the layout's timelines find the node they drive.

#include <cstdint>
#include <string>

#include "bolt/editor-support/timeline/ActionTimelineData.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
class Node;
}

namespace studio {

// The timelines read the tag through ActionTagSource, which keeps them independent of the readers.
class ObjectExtensionData : public bolt::Ref, public timeline::ActionTagSource {
public:
    // A new autoreleased object with action tag 0 and no text, or null.
    static ObjectExtensionData* create();
    // Makes one with the text and the tag and sets it as the node's user object (the node retains
    // it and lets go of an earlier one); false, with nothing attached, when it cannot be made.
    static bool attachTo(bolt::Node* node, const std::string& customProperty, int32_t actionTag);

    ~ObjectExtensionData() override;

    virtual void setCustomProperty(const std::string& customProperty);
    virtual std::string getCustomProperty() const;
    virtual void setActionTag(int32_t actionTag);
    int32_t getActionTag() const override;
    virtual bool init();

protected:
    ObjectExtensionData() = default;

private:
    std::string _customProperty;
    // Retained; made on the first non-zero tag (null means tag 0).
    timeline::ActionTimelineData* _timelineData = nullptr;
};

}  // namespace studio
