#include "bolt/editor-support/scene/triggers/TriggerObj.h"

#include <rapidjson/document.h>

#include <cstring>
#include <new>
#include <string>

#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/scene/triggers/TriggerBase.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace trigger_obj_detail {

// A JSON event id: an integer (a real number is truncated); absent or of another kind, 0; a number
// no 64-bit integer holds listens to nothing.
int64_t jsonEventId(const rapidjson::Value& entry) {
    const rapidjson::Value& id = JsonAccessor::getInstance()->getSubValue(entry, "id");
    if (id.IsInt64()) return id.GetInt64();
    if (!id.IsNumber()) return 0;
    const double number = id.GetDouble();
    return number > -9.2e18 && number < 9.2e18 ? static_cast<int64_t>(number) : -1;
}

template <class T>
T* createByName(const char* className) {
    if (className == nullptr || className[0] == '\0') return nullptr;
    return dynamic_cast<T*>(bolt::ObjectFactory::getInstance()->createObject(className));
}

// The entry read, initialised and appended; a class that is not registered, or not of the kind the
// list holds, adds nothing.
template <class T>
void addEntry(bolt::Vector<T*>& list, const char* className, const rapidjson::Value* json, BJsonLoader* loader,
              stExpBJsonNode* data) {
    T* object = createByName<T>(className);
    if (object == nullptr) return;
    if (json)
        object->serialize(*json);
    else
        object->serialize(loader, data);
    object->init();
    list.pushBack(object);
}

}  // namespace trigger_obj_detail

using namespace trigger_obj_detail;

TriggerObj::TriggerObj() = default;

TriggerObj::~TriggerObj() {
    if (!_listeners.empty()) clearAll();
}

TriggerObj* TriggerObj::create() {
    auto* trigger = new (std::nothrow) TriggerObj();
    if (trigger && trigger->init()) {
        trigger->autorelease();
        return trigger;
    }
    delete trigger;
    return nullptr;
}

bool TriggerObj::init() {
    return true;
}

// Conditions and actions are the game's code, which may clear this trigger while it runs: the lists
// are walked as copies, which also keep their elements alive.
bool TriggerObj::evaluate() {
    if (!_enabled || _conditions.empty()) return true;
    const bolt::Vector<BaseTriggerCondition*> conditions = _conditions;
    for (BaseTriggerCondition* condition : conditions)
        if (condition->evaluate()) return true;
    return false;
}

void TriggerObj::fire() {
    if (!_enabled) return;
    const bolt::Vector<BaseTriggerAction*> actions = _actions;
    for (BaseTriggerAction* action : actions) action->fire();
}

void TriggerObj::clearAll() {
    for (BaseTriggerCondition* condition : _conditions) condition->clearAll();
    for (BaseTriggerAction* action : _actions) action->clearAll();
    TriggerMng* manager = TriggerMng::getInstance();
    for (bolt::EventListenerCustom* listener : _listeners) manager->stopListening(listener);
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

void TriggerObj::addCondition(const char* className, const rapidjson::Value* json, BJsonLoader* loader,
                              stExpBJsonNode* data) {
    addEntry(_conditions, className, json, loader, data);
}

void TriggerObj::addAction(const char* className, const rapidjson::Value* json, BJsonLoader* loader,
                           stExpBJsonNode* data) {
    addEntry(_actions, className, json, loader, data);
}

void TriggerObj::listenTo(int64_t eventId) {
    if (eventId < 0) return;
    // The name is the id in decimal, however many digits it has.
    bolt::EventListenerCustom* listener =
        bolt::EventListenerCustom::create(std::to_string(eventId), [this](bolt::EventCustom*) {
            // An action may clear the manager and with it this trigger: it stays alive until the
            // call returns.
            retain();
            if (evaluate()) fire();
            release();
        });
    if (listener == nullptr) return;
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->listenWithFixedPriority(listener, kListenerPriority);
}

void TriggerObj::serialize(const rapidjson::Value& value) {
    JsonAccessor* json = JsonAccessor::getInstance();
    _id = static_cast<unsigned int>(json->getIntValue(value, "id", 0));
    const rapidjson::Value& conditions = json->getSubValue(value, "conditions");
    if (conditions.IsArray())
        for (const rapidjson::Value& entry : conditions.GetArray())
            addCondition(json->getStringValue(entry, "classname"), &entry, nullptr, nullptr);
    const rapidjson::Value& actions = json->getSubValue(value, "actions");
    if (actions.IsArray())
        for (const rapidjson::Value& entry : actions.GetArray())
            addAction(json->getStringValue(entry, "classname"), &entry, nullptr, nullptr);
    const rapidjson::Value& events = json->getSubValue(value, "events");
    if (events.IsArray())
        for (const rapidjson::Value& entry : events.GetArray()) listenTo(jsonEventId(entry));
}

// Every count is the node's own: an entry with fewer children than a position reads as absent there.
void TriggerObj::serialize(BJsonLoader* loader, stExpBJsonNode* node) {
    if (loader == nullptr || node == nullptr) return;
    stExpBJsonNode* children = node->getChildren(loader);
    for (int i = 0; i < node->getChildCount(); ++i) {
        stExpBJsonNode& child = children[i];
        const char* key = child.getKeyName(loader);
        const bool isCondition = std::strcmp(key, "conditions") == 0;
        if (std::strcmp(key, "id") == 0) {
            const char* text = child.getValueText(loader);
            if (text[0] != '\0') _id = static_cast<unsigned int>(xmlInt(text));
        } else if (isCondition || std::strcmp(key, "actions") == 0) {
            stExpBJsonNode* entries = child.getChildren(loader);
            for (int e = 0; e < child.getChildCount(); ++e) {
                // Child 0 names the class, child 1 holds its "dataitems": an entry without both is skipped.
                if (entries[e].getChildCount() < 2) continue;
                stExpBJsonNode* parts = entries[e].getChildren(loader);
                const char* className = parts[0].getValueText(loader);
                if (isCondition)
                    addCondition(className, nullptr, loader, &parts[1]);
                else
                    addAction(className, nullptr, loader, &parts[1]);
            }
        } else if (std::strcmp(key, "events") == 0) {
            stExpBJsonNode* entries = child.getChildren(loader);
            for (int e = 0; e < child.getChildCount(); ++e) {
                if (entries[e].getChildCount() < 1) continue;
                const char* text = entries[e].getChildren(loader)[0].getValueText(loader);
                if (text[0] != '\0') listenTo(xmlInt(text));
            }
        }
    }
}

}  // namespace studio
