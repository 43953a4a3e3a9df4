#pragma once

// The bases of the classes a scene's trigger rules name by "classname": a condition answers
// whether it holds, an action performs something. The engine has no concrete ones; a game registers
// its own with bolt::ObjectFactory. Each is read from its entry of the scene file (the JSON value,
// or the binary loader and the entry's "dataitems" node), then initialised.

#include <rapidjson/fwd.h>

#include "bolt/foundation/Ref.h"

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

class BaseTriggerCondition : public bolt::Ref {
public:
    ~BaseTriggerCondition() override;

    virtual bool init();
    // Whether the condition holds.
    virtual bool evaluate();
    virtual void serialize(const rapidjson::Value& value);
    virtual void serialize(BJsonLoader* loader, stExpBJsonNode* node);
    // Drops what it holds; the trigger lets go of it afterwards.
    virtual void clearAll();

protected:
    BaseTriggerCondition();
};

class BaseTriggerAction : public bolt::Ref {
public:
    ~BaseTriggerAction() override;

    virtual bool init();
    // Performs the action.
    virtual void fire();
    virtual void serialize(const rapidjson::Value& value);
    virtual void serialize(BJsonLoader* loader, stExpBJsonNode* node);
    virtual void clearAll();

protected:
    BaseTriggerAction();
};

}  // namespace studio
