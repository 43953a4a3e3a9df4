#pragma once

// Hands a scene's "Triggers" to whoever interprets them. With a script engine installed the rules
// go to the scripts as compact JSON text (config type 1); without one they become TriggerObj
// objects that listen to custom events of the director's event dispatcher.

#include <rapidjson/fwd.h>

#include <string>
#include <unordered_map>

#include "bolt/foundation/RefVector.h"

namespace bolt {
class EventDispatcher;
class EventListener;
}  // namespace bolt

namespace studio {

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

    std::unordered_map<unsigned int, TriggerObj*> _triggers;
    bolt::Vector<TriggerObj*> _unstored;
    bolt::EventDispatcher* _eventDispatcher = nullptr;
};

}  // namespace studio
