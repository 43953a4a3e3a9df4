#pragma once

// One rule of a scene's "Triggers": when one of its events is raised (a custom event named by the
// event id in decimal, through the director's event dispatcher), and one of its conditions holds
// (or it has none), its actions run in order. Conditions and actions are classes the scene file
// names, created through bolt::ObjectFactory.

#include <rapidjson/fwd.h>

#include <cstdint>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
class EventListenerCustom;
}

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;
class BaseTriggerAction;
class BaseTriggerCondition;

class TriggerObj : public bolt::Ref {
public:
    // Listeners of a trigger sit at this fixed priority of the event dispatcher.
    static constexpr int kListenerPriority = 1;

    static TriggerObj* create();
    // Still listening (nobody called clearAll): its listeners are removed first, so that no event
    // reaches a freed trigger.
    ~TriggerObj() override;

    virtual bool init();
    // True when the trigger is disabled or has no conditions, else whether one condition holds
    // (asked in order, up to the first that does).
    virtual bool evaluate();
    // Every action, in order, while the trigger is enabled.
    virtual void fire();
    // The conditions' and actions' clearAll, then the listeners leave the dispatcher; all three
    // lists are emptied.
    virtual void clearAll();
    // The trigger's id, conditions, actions and events from its entry of a JSON scene.
    virtual void serialize(const rapidjson::Value& value);
    // The same from its node of a binary scene (children found by key).
    virtual void serialize(BJsonLoader* loader, stExpBJsonNode* node);

    unsigned int getId() const { return _id; }
    bool isEnabled() const { return _enabled; }

    const bolt::Vector<BaseTriggerCondition*>& getConditions() const { return _conditions; }
    const bolt::Vector<BaseTriggerAction*>& getActions() const { return _actions; }
    const bolt::Vector<bolt::EventListenerCustom*>& getListeners() const { return _listeners; }

protected:
    TriggerObj();

private:
    // Creates the named class; kept only when it is a condition (or an action).
    void addCondition(const char* className, const rapidjson::Value* json, BJsonLoader* loader,
                      stExpBJsonNode* data);
    void addAction(const char* className, const rapidjson::Value* json, BJsonLoader* loader,
                   stExpBJsonNode* data);
    // A negative id listens to nothing.
    void listenTo(int64_t eventId);

    bolt::Vector<BaseTriggerCondition*> _conditions;
    bolt::Vector<BaseTriggerAction*> _actions;
    bolt::Vector<bolt::EventListenerCustom*> _listeners;
    unsigned int _id = ~0u;
    bool _enabled = true;
};

}  // namespace studio
