/*
 * Gives conditions and actions their neutral defaults: init succeeds, a condition holds, and
 * firing, reading from either file form and clearing do nothing. A concrete class therefore
 * overrides just the steps it needs, and an evaluate left alone counts as true.
 */
#include "bolt/editor-support/scene/triggers/TriggerBase.h"

namespace studio {

BaseTriggerCondition::BaseTriggerCondition() = default;
BaseTriggerCondition::~BaseTriggerCondition() = default;

bool BaseTriggerCondition::init() {
    return true;
}

bool BaseTriggerCondition::evaluate() {
    return true;
}

void BaseTriggerCondition::serialize(const rapidjson::Value&) {}

void BaseTriggerCondition::serialize(BJsonLoader*, stExpBJsonNode*) {}

void BaseTriggerCondition::clearAll() {}

BaseTriggerAction::BaseTriggerAction() = default;
BaseTriggerAction::~BaseTriggerAction() = default;

bool BaseTriggerAction::init() {
    return true;
}

void BaseTriggerAction::fire() {}

void BaseTriggerAction::serialize(const rapidjson::Value&) {}

void BaseTriggerAction::serialize(BJsonLoader*, stExpBJsonNode*) {}

void BaseTriggerAction::clearAll() {}

}  // namespace studio
