#pragma once

// The action tag by which a timeline finds the node it drives, carried in the node's user object.

#include "bolt/foundation/Ref.h"

namespace bolt {
class Node;
}

namespace studio {
namespace timeline {

// A node's user object that knows the node's action tag without being timeline data itself (the
// layout readers' per-node record holds timeline data and answers for it). Timelines ask user
// objects through this interface, so they need not know the classes that carry tags.
class ActionTagSource {
public:
    virtual ~ActionTagSource() = default;
    virtual int getActionTag() const = 0;
};

class ActionTimelineData : public bolt::Ref, public ActionTagSource {
public:
    static ActionTimelineData* create(int actionTag);

    ActionTimelineData() = default;
    bool init(int actionTag);

    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const override { return _actionTag; }

private:
    int _actionTag = 0;
};

// The action tag the node's user object carries; false when it carries none.
bool findActionTag(bolt::Node* node, int* actionTag);

}  // namespace timeline
}  // namespace studio
