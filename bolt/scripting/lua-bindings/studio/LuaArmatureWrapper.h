#pragma once

// The native object under which a script function that hears armature events is registered (kind
// ArmatureEvent of the script handler map). An animation's event callback keeps its wrapper alive
// for as long as the callback is set; an asynchronous armature load keeps its wrapper until the
// load is handed back. Scripts never see a wrapper.

#include "bolt/foundation/Ref.h"

namespace studio {

class LuaArmatureWrapper : public bolt::Ref {
public:
    LuaArmatureWrapper() = default;
    // Drops the wrapper's handler, so that no later object at the same address finds it.
    ~LuaArmatureWrapper() override;

    // The progress operation of an asynchronous armature load: the script function hears the
    // loaded share (0 to 1). Nothing without a handler.
    virtual void addArmatureFileInfoAsyncCallback(float percent);
};

}  // namespace studio
