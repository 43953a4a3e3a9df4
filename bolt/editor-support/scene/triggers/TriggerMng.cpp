/*
 * Turns the trigger entries of a scene into running rules and routes armature movement events to
 * game callbacks. Both parse forms fork the same way: with a script engine the whole array leaves
 * as one text and nothing is stored here, otherwise each entry is created, read and passed to
 * keep, which files it by id. Triggers reach the event dispatcher through the manager, so it must
 * outlive them. Movement callbacks are separate from the triggers: clearAll leaves them in place,
 * and they go by their own remove methods or with the manager.
 */
#include "bolt/editor-support/scene/triggers/TriggerMng.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/scene/triggers/ArmatureMovementDispatcher.h"
#include "bolt/editor-support/scene/triggers/TriggerObj.h"
#include "bolt/foundation/Log.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace trigger_mng_detail {

TriggerMng* s_triggerManager = nullptr;

// Position of the trigger array among a binary scene root's children.
constexpr int kBinaryTriggers = 13;

}  // namespace trigger_mng_detail

using namespace trigger_mng_detail;

TriggerMng::TriggerMng() : _eventDispatcher(bolt::Director::getInstance()->getEventDispatcher()) {
    // Held for the manager's whole life, because stopListening still needs it while the destructor
    // clears the triggers.
    _eventDispatcher->retain();
}

TriggerMng::~TriggerMng() {
    clearAll();
    // Held apart, but still listening: they stop before they go.
    for (TriggerObj* trigger : _unstored) trigger->clearAll();
    _unstored.clear();
    removeAllArmatureMovementCallBack();
    // Last, since the clearAll calls above may still remove listeners through it.
    _eventDispatcher->release();
}

TriggerMng* TriggerMng::getInstance() {
    if (s_triggerManager == nullptr) s_triggerManager = new TriggerMng();
    return s_triggerManager;
}

void TriggerMng::destroyInstance() {
    // Forgotten only afterwards: the triggers' clearAll reaches the manager through getInstance
    // while it goes.
    delete s_triggerManager;
    s_triggerManager = nullptr;
}

bool TriggerMng::hasScriptEngine() {
    return bolt::ScriptEngineRegistry::getInstance()->getEngine() != nullptr;
}

// Needs an installed engine, which is used unchecked: both parse methods ask hasScriptEngine
// first.
void TriggerMng::sendToScripts(const std::string& text) {
    bolt::ScriptEngineRegistry::getInstance()->getEngine()->parseConfigViaScript(kTriggerConfigType, text.c_str());
}

void TriggerMng::parse(const rapidjson::Value& root) {
    const rapidjson::Value& triggers = JsonAccessor::getInstance()->getSubValue(root, "Triggers");
    if (!triggers.IsArray() || triggers.Empty()) return;
    if (hasScriptEngine()) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        triggers.Accept(writer);
        sendToScripts(std::string(buffer.GetString(), buffer.GetSize()));
        return;
    }
    for (const rapidjson::Value& entry : triggers.GetArray()) {
        TriggerObj* trigger = TriggerObj::create();
        if (trigger == nullptr) continue;
        // Read before it is kept, because keep files the trigger under the id it reports at that
        // moment.
        trigger->serialize(entry);
        keep(trigger);
    }
}

void TriggerMng::parse(BJsonLoader* loader, stExpBJsonNode* rootChildren, int rootChildCount) {
    // The array is child 13 counted from zero, so a root with 13 children (0 to 12) has none and
    // at least 14 are needed.
    if (loader == nullptr || rootChildren == nullptr || rootChildCount <= kBinaryTriggers) return;
    stExpBJsonNode& triggers = rootChildren[kBinaryTriggers];
    const int count = triggers.getChildCount();
    if (count == 0) return;
    if (hasScriptEngine()) {
        std::string text;
        // Text over the limit is dropped whole, so the scripts don't get a cut-off array.
        if (!binaryTriggersToJson(loader, &triggers, &text)) {
            bolt::printLog("TriggerMng: the triggers' text would pass %zu bytes; they are not read",
                           kMaxTriggerTextSize);
            return;
        }
        sendToScripts(text);
        return;
    }
    stExpBJsonNode* entries = triggers.getChildren(loader);
    for (int i = 0; i < count; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        if (trigger == nullptr) continue;
        trigger->serialize(loader, &entries[i]);
        keep(trigger);
    }
}

// With two triggers of id 5, getTriggerObj(5) gives the first; the second goes to _unstored and
// doesn't count in getTriggerCount.
void TriggerMng::keep(TriggerObj* trigger) {
    if (_triggers.count(trigger->getId()) != 0) {
        _unstored.pushBack(trigger);
        return;
    }
    // The map holds plain pointers, so the reference is taken by hand; clearAll gives it back.
    trigger->retain();
    _triggers.emplace(trigger->getId(), trigger);
}

void TriggerMng::listenWithFixedPriority(bolt::EventListener* listener, int fixedPriority) {
    _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::stopListening(bolt::EventListener* listener) {
    _eventDispatcher->removeEventListener(listener);
}

void TriggerMng::clearAll() {
    // Taken out first: a trigger's clearAll runs its conditions' and actions' code.
    std::unordered_map<unsigned int, TriggerObj*> triggers;
    // From here the member map is empty: code run by a trigger's clearAll finds no stored trigger,
    // and one kept meanwhile enters the member map without disturbing the loop.
    triggers.swap(_triggers);
    for (auto& entry : triggers) {
        entry.second->clearAll();
        entry.second->release();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const {
    const auto found = _triggers.find(id);
    return found == _triggers.end() ? nullptr : found->second;
}

void TriggerMng::addArmatureMovementCallBack(Armature* armature, bolt::Ref* target,
                                             MovementEventListener callback) {
    // Checked before the map is touched, since the lookup by operator[] below would leave an empty
    // entry behind.
    if (armature == nullptr || !callback) return;
    ArmatureAnimation* animation = armature->getAnimation();
    if (animation == nullptr) return;
    // Null just for an armature not yet in the map, so the retain and the installation below
    // happen once per dispatcher, however many targets follow.
    std::shared_ptr<ArmatureMovementDispatcher>& dispatcher = _movementDispatchers[armature];
    if (!dispatcher) {
        dispatcher = std::make_shared<ArmatureMovementDispatcher>();
        // Kept while listened to: the armature's address cannot come back as another armature's.
        armature->retain();
        std::weak_ptr<ArmatureMovementDispatcher> listening = dispatcher;
        animation->setMovementEventCallFunc(
            [listening](Armature* from, MovementEventType type, const std::string& movementID) {
                // The locked pointer keeps the dispatcher alive through the delivery, even when a
                // callback removes its map entry.
                if (std::shared_ptr<ArmatureMovementDispatcher> alive = listening.lock())
                    alive->animationEvent(from, type, movementID);
            });
    }
    dispatcher->addAnimationEventCallBack(target, std::move(callback));
}

void TriggerMng::removeArmatureMovementCallBack(Armature* armature, bolt::Ref* target) {
    auto found = _movementDispatchers.find(armature);
    if (found == _movementDispatchers.end()) return;
    found->second->removeAnimationEventCallBack(target);
    // The last callback takes the dispatcher with it, which also gives up the reference on the
    // armature.
    if (found->second->empty()) removeArmatureAllMovementCallBack(armature);
}

void TriggerMng::removeArmatureAllMovementCallBack(Armature* armature) {
    auto found = _movementDispatchers.find(armature);
    if (found == _movementDispatchers.end()) return;
    // A dispatcher delivering now (a callback removing them all) calls no further callback.
    found->second->clear();
    // Erased together with the reference taken when the entry was made: one entry stands for one
    // retain, and a later add starts again with a new dispatcher.
    _movementDispatchers.erase(found);
    // Let go at the end of the frame: the armature may be delivering this very event.
    armature->autorelease();
}

void TriggerMng::removeAllArmatureMovementCallBack() {
    // Starts from begin() each round because each call erases the entry it is given, which would
    // invalidate an iterator kept across it.
    while (!_movementDispatchers.empty())
        removeArmatureAllMovementCallBack(_movementDispatchers.begin()->first);
}

}  // namespace studio
