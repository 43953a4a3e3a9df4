#pragma once

// Hands a scene's "Triggers" to whoever interprets them. With a script engine installed the rules
// go to the scripts as compact JSON text (config type 1); without one they become TriggerObj
// objects that listen to custom events of the director's event dispatcher.

#include <rapidjson/fwd.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
class EventDispatcher;
class EventListener;
class Ref;
}  // namespace bolt

namespace studio {

class ArmatureMovementDispatcher;
class BJsonLoader;
struct stExpBJsonNode;
class TriggerObj;

class TriggerMng {
public:
    // The configuration kind the scripts' hook receives with the trigger text.
    static constexpr int kTriggerConfigType = 1;
    // The text made for the scripts never grows past this: a binary file can name one long text
    // from many nodes.
    static constexpr size_t kMaxTriggerTextSize = 16u * 1024u * 1024u;

    // Made on first use.
    static TriggerMng* getInstance();
    static void destroyInstance();
    static const char* triggerMngVersion() { return "1.0.0.0"; }

    virtual ~TriggerMng();

    // The "Triggers" array of a JSON scene's root; an absent or empty one does nothing. The document
    // is one that bolt::JsonText parsed: writing its text recurses once per level.
    void parse(const rapidjson::Value& root);
    // The binary form: the root's children and their count (the trigger array is child 13).
    void parse(BJsonLoader* loader, stExpBJsonNode* rootChildren, int rootChildCount);

    void listenWithFixedPriority(bolt::EventListener* listener, int fixedPriority);
    void stopListening(bolt::EventListener* listener);

    // Every stored trigger's clearAll; the manager lets go of them.
    void clearAll();

    // The stored trigger of that id, or null.
    TriggerObj* getTriggerObj(unsigned int id) const;
    size_t getTriggerCount() const { return _triggers.size(); }

    // Movement events of an armature (start, complete, loop complete) for game code: the first
    // callback makes the manager the armature's movement listener and keeps the armature until its
    // last callback is removed. target identifies the callback (one per target; not retained).
    void addArmatureMovementCallBack(Armature* armature, bolt::Ref* target, MovementEventListener callback);
    void removeArmatureMovementCallBack(Armature* armature, bolt::Ref* target);
    void removeArmatureAllMovementCallBack(Armature* armature);
    void removeAllArmatureMovementCallBack();
    size_t getArmatureMovementDispatcherCount() const { return _movementDispatchers.size(); }

    // The JSON text of the triggers of a binary scene, the form the scripts receive; false when the
    // text would pass kMaxTriggerTextSize.
    static bool binaryTriggersToJson(BJsonLoader* loader, stExpBJsonNode* triggers, std::string* text);

private:
    TriggerMng();
    TriggerMng(const TriggerMng&) = delete;
    TriggerMng& operator=(const TriggerMng&) = delete;

    // The first trigger of an id is stored; a later one of the same id keeps listening and is held
    // apart, out of clearAll's reach, until the manager goes.
    void keep(TriggerObj* trigger);
    // Whether the scripts interpret the triggers (an engine is installed).
    static bool hasScriptEngine();
    static void sendToScripts(const std::string& text);

    // The listener an armature calls holds its dispatcher weakly: once removed here, a dispatcher
    // still delivering finishes, and later events find none.
    std::unordered_map<Armature*, std::shared_ptr<ArmatureMovementDispatcher>> _movementDispatchers;
    std::unordered_map<unsigned int, TriggerObj*> _triggers;
    bolt::Vector<TriggerObj*> _unstored;
    bolt::EventDispatcher* _eventDispatcher = nullptr;
};

}  // namespace studio
