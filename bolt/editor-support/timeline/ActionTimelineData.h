#pragma once

// The action tag by which a timeline finds the node it drives, carried in the node's user object.

#include "bolt/foundation/Ref.h"

namespace studio {
namespace timeline {

class ActionTimelineData : public bolt::Ref {
public:
    static ActionTimelineData* create(int actionTag);

    ActionTimelineData() = default;
    bool init(int actionTag);

    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

private:
    int _actionTag = 0;
};

}  // namespace timeline
}  // namespace studio
