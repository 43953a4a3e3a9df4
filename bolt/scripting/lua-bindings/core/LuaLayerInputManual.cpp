/*
 * Lets Lua scripts switch a layer's touch, keyboard and acceleration input on or off and set the
 * functions that receive it. The state lives in a dictionary held as the layer's user object:
 * flags, touch mode, priority, swallow setting and the current listeners. Enabling builds a
 * listener whose callbacks capture the layer and pass events through sendToScripts to the script
 * engine. Registering a handler files the script function and, for touch, its settings, but
 * switches nothing on, so a script needs both the register and the enable call, in either order.
 */
#include "bolt/scripting/lua-bindings/core/LuaLayerInputManual.h"

#include <new>
#include <vector>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyDictionary.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaValueBoxes.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace layer_input_detail {

const char* const kTouchEnabled = "touchEnabled";
const char* const kTouchMode = "touchMode";
const char* const kSwallowTouches = "swallowTouches";
const char* const kPriority = "priority";
// The settings' destructor lists the four listener keys by hand, so a new kind of listener needs
// its key added there as well as here.
const char* const kAllAtOnceListener = "touchListenerAllAtOnce";
const char* const kOneByOneListener = "touchListenerOneByOne";
const char* const kKeyboardEnabled = "keyboardEnabled";
const char* const kKeyboardListener = "keyboardListener";
const char* const kAccelerometerEnabled = "accelerometerEnabled";
const char* const kAccelerationListener = "accListener";

// The settings dictionary these functions make. Its listeners' callbacks point at the layer, and a
// listener with a fixed priority is not tied to the layer in the dispatcher: the layer releases its
// user object when it dies, and the settings then take their listeners out of the dispatcher so
// that none of them can call into a dead layer.
class LayerInputSettings : public __Dictionary {
public:
    // The result is autoreleased, so it lasts only if someone takes a reference; settingsOf hands
    // it to the layer as its user object.
    static LayerInputSettings* create(EventDispatcher* dispatcher) {
        auto* settings = new (std::nothrow) LayerInputSettings(dispatcher);
        if (settings) settings->autorelease();
        return settings;
    }

    ~LayerInputSettings() override {
        if (_dispatcher) {
            // The entries can still be read here because the base dictionary is destroyed only
            // after this body has run. A kind that was not enabled has no entry, the cast gives
            // null and the key is skipped.
            for (const char* key :
                 {kAllAtOnceListener, kOneByOneListener, kKeyboardListener, kAccelerationListener}) {
                if (auto* listener = dynamic_cast<EventListener*>(objectForKey(key)))
                    _dispatcher->removeEventListener(listener);
            }
            // Released after the loop, since the removals above still need the dispatcher alive.
            _dispatcher->release();
        }
    }

    // The dispatcher that listeners are installed in from now on.
    void useDispatcher(EventDispatcher* dispatcher) {
        // The same dispatcher leaves the reference count as it is. Otherwise one reference moves
        // from the old dispatcher to the new one, and null leaves none held.
        if (dispatcher == _dispatcher) return;
        if (dispatcher) dispatcher->retain();
        if (_dispatcher) _dispatcher->release();
        _dispatcher = dispatcher;
    }

private:
    // The member starts as null before this body runs, so useDispatcher has nothing to release and
    // just retains the first dispatcher.
    explicit LayerInputSettings(EventDispatcher* dispatcher) { useDispatcher(dispatcher); }

    // Retained while set, so that the destructor can still use it. Null when the layer gave no
    // dispatcher.
    EventDispatcher* _dispatcher = nullptr;
};

// The layer's settings; made when asked for and absent. Null when the layer holds a user object of
// another kind: that object belongs to other code and is left alone.
__Dictionary* settingsOf(Layer* layer, bool create) {
    if (!layer) return nullptr;
    Ref* userObject = layer->getUserObject();
    if (!userObject) {
        if (!create) return nullptr;
        // Made with the layer's present dispatcher; install updates it if the layer has another
        // one by then.
        LayerInputSettings* settings = LayerInputSettings::create(layer->getEventDispatcher());
        if (settings) layer->setUserObject(settings);
        return settings;
    }
    // The cast is to the plain dictionary type, so a dictionary that other code set as the user
    // object is accepted and used for the settings too.
    auto* settings = dynamic_cast<__Dictionary*>(userObject);
    // Only callers that want to store something get the message. Getters and the unregister
    // functions pass false and stay silent.
    if (!settings && create) {
        printLog(
            "Layer input: the layer's user object is not a dictionary; its script input settings are not "
            "kept");
    }
    return settings;
}

// Booleans and integers are read by their stored value. False when the key is absent.
bool readInt(__Dictionary* settings, const char* key, int* out) {
    // Null settings and an absent key both give a null value, which fails both casts below and
    // ends in false. A value of another type ends the same way, and out is left untouched.
    Ref* value = settings ? settings->objectForKey(key) : nullptr;
    if (auto* number = dynamic_cast<__Integer*>(value)) {
        *out = number->getValue();
        return true;
    }
    if (auto* flag = dynamic_cast<__Bool*>(value)) {
        *out = flag->getValue() ? 1 : 0;
        return true;
    }
    return false;
}

// With no touchMode stored, intOr(settings, kTouchMode, 0) gives 0; with a stored 1 it gives 1
// whatever the fallback is.
int intOr(__Dictionary* settings, const char* key, int fallback) {
    int value = fallback;
    return readInt(settings, key, &value) ? value : fallback;
}

// A flag may be stored in either box type: touchEnabled is written as a boolean and swallowTouches
// as an integer 0 or 1. Any integer other than 0 reads as true.
bool flagOr(__Dictionary* settings, const char* key, bool fallback) {
    int value = 0;
    return readInt(settings, key, &value) ? value != 0 : fallback;
}

// Settings must not be null. If the box cannot be made, the earlier value under the key stays.
void storeFlag(__Dictionary* settings, const char* key, bool value) {
    if (__Bool* box = __Bool::create(value)) settings->setObject(box, key);
}

// Works like storeFlag, with the same need for settings that are not null.
void storeInt(__Dictionary* settings, const char* key, int value) {
    if (__Integer* box = __Integer::create(value)) settings->setObject(box, key);
}

// Null when the settings are null, the key is absent or the entry is not of the asked type, so
// callers need just one check.
template <class Listener>
Listener* listenerAt(__Dictionary* settings, const char* key) {
    return settings ? dynamic_cast<Listener*>(settings->objectForKey(key)) : nullptr;
}

// Takes the listener stored under the key out of the layer's dispatcher; the entry stays.
void uninstall(Layer* layer, __Dictionary* settings, const char* key) {
    // The layer must not be null, while null settings simply give no listener. As the entry is
    // kept, the listener stays referenced until a later enable replaces or drops it.
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    auto* listener = listenerAt<EventListener>(settings, key);
    if (dispatcher && listener) dispatcher->removeEventListener(listener);
}

// Priority 0 ties the listener to the layer's place in the scene graph; any other value, negative
// ones included, installs it with that fixed priority. Only touch listeners pass a stored
// priority, the other two pass 0.
void install(Layer* layer, __Dictionary* settings, EventListener* listener, int fixedPriority) {
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!dispatcher || !listener) return;
    // Brings the settings' own reference up to date before the listener goes in, so that their
    // destructor takes it out of this dispatcher. A plain dictionary holds no dispatcher and skips
    // this.
    if (auto* own = dynamic_cast<LayerInputSettings*>(settings)) own->useDispatcher(dispatcher);
    if (fixedPriority != 0) {
        dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
    } else {
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    }
}

// Gives back the engine's answer, or 0 when there is no engine. The event and the data it points
// to are locals of the callers, so the pointers hold only until this call returns.
int sendToScripts(int kind, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    if (!engine) return 0;
    ScriptEngineEvent event{kind, data};
    return engine->sendScriptEvent(&event);
}

// The phase is 0 for begin, 1 for move, 2 for end and 3 for cancel. Only the begin callback uses
// the answer.
int sendTouch(int phase, Layer* layer, Touch* touch, Event* event) {
    ScriptTouchData data{phase, layer, touch, event};
    return sendToScripts(kScriptEventTouch, &data);
}

// Uses the same phase numbers as sendTouch. The touches are passed by address, not copied, and the
// engine's answer is dropped.
void sendTouches(int phase, Layer* layer, const std::vector<Touch*>& touches, Event* event) {
    ScriptTouchesData data{phase, layer, &touches, event};
    sendToScripts(kScriptEventTouches, &data);
}

// The callbacks hold the layer as a bare pointer without retaining it, so the listener has to
// leave the dispatcher before the layer dies.
EventListener* makeOneByOneListener(Layer* layer, bool swallow) {
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) return nullptr;
    listener->setSwallowTouches(swallow);
    // The script's answer becomes the result of the begin callback: 0, which is also the answer
    // without an engine, gives false and any other number true.
    listener->onTouchBegin = [layer](Touch* touch, Event* event) {
        return sendTouch(0, layer, touch, event) != 0;
    };
    listener->onTouchMove = [layer](Touch* touch, Event* event) { sendTouch(1, layer, touch, event); };
    listener->onTouchEnd = [layer](Touch* touch, Event* event) { sendTouch(2, layer, touch, event); };
    listener->onTouchCancel = [layer](Touch* touch, Event* event) { sendTouch(3, layer, touch, event); };
    return listener;
}

// Takes no swallow setting, unlike the one-by-one listener, so changing that setting makes no
// difference in this mode.
EventListener* makeAllAtOnceListener(Layer* layer) {
    EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
    if (!listener) return nullptr;
    using Touches = const std::vector<Touch*>&;
    listener->onTouchesBegin = [layer](Touches touches, Event* event) {
        sendTouches(0, layer, touches, event);
    };
    listener->onTouchesMove = [layer](Touches touches, Event* event) {
        sendTouches(1, layer, touches, event);
    };
    listener->onTouchesEnd = [layer](Touches touches, Event* event) {
        sendTouches(2, layer, touches, event);
    };
    listener->onTouchesCancel = [layer](Touches touches, Event* event) {
        sendTouches(3, layer, touches, event);
    };
    return listener;
}

// A touch setting changed: an active touch listener is rebuilt with it at once.
void refreshTouch(Layer* layer, __Dictionary* settings) {
    // While touch is off the changed value just waits in the settings, and setTouchEnabledForLayer
    // reads it at the next enable.
    if (!flagOr(settings, kTouchEnabled, false)) return;
    // Off drops the old listener and on builds one from the stored values, so a caller has to
    // store the new value before it calls this.
    setTouchEnabledForLayer(layer, false);
    setTouchEnabledForLayer(layer, true);
}

// There is no check for an unchanged flag: enabling twice takes the first listener out and builds
// a second, which leaves one installed.
void setKeyboardEnabled(Layer* layer, bool enabled) {
    __Dictionary* settings = settingsOf(layer, true);
    if (!settings) return;
    storeFlag(settings, kKeyboardEnabled, enabled);
    uninstall(layer, settings, kKeyboardListener);
    if (!enabled) return;
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!listener) return;
    // Key presses do nothing here. Scripts hear of a key when it is released, through the callback
    // below.
    listener->onKeyDown = [](EventKeyboard::KeyCode, Event*) {};
    listener->onKeyUp = [layer](EventKeyboard::KeyCode keyCode, Event*) {
        ScriptKeypadData data{static_cast<int>(keyCode), layer};
        sendToScripts(kScriptEventKeypad, &data);
    };
    install(layer, settings, listener, 0);
    // Replaces the listener that was uninstalled above, and lets later calls and the settings'
    // destructor find the new one.
    settings->setObject(listener, kKeyboardListener);
}

// Follows the same steps as setKeyboardEnabled, with the device's sensor switched as well.
void setAccelerometerEnabled(Layer* layer, bool enabled) {
    __Dictionary* settings = settingsOf(layer, true);
    if (!settings) return;
    storeFlag(settings, kAccelerometerEnabled, enabled);
    uninstall(layer, settings, kAccelerationListener);
    // Placed before the early return so that switching off reaches the device too. It is a static
    // call that does not name the layer.
    Device::setAccelerometerEnabled(enabled);
    if (!enabled) return;
    EventListenerAcceleration* listener =
        EventListenerAcceleration::create([layer](Acceleration* acc, Event*) {
            ScriptObjectData data{layer, acc};
            sendToScripts(kScriptEventAccelerometer, &data);
        });
    if (!listener) return;
    install(layer, settings, listener, 0);
    settings->setObject(listener, kAccelerationListener);
}

}  // namespace layer_input_detail

// Rebuilds touch input from the stored settings. On a fresh layer, enabling finds mode 0 and
// priority 0, so an all-at-once listener is installed by scene graph priority and stored under
// touchListenerAllAtOnce.
void setTouchEnabledForLayer(Layer* layer, bool enabled) {
    using namespace layer_input_detail;
    __Dictionary* settings = settingsOf(layer, true);
    if (!settings) return;
    storeFlag(settings, kTouchEnabled, enabled);

    // Looks under both keys because the mode may have changed since the listener was made: after a
    // change from 0 to 1 the old one is still under the all-at-once key.
    auto* allAtOnce = listenerAt<EventListener>(settings, kAllAtOnceListener);
    auto* oneByOne = listenerAt<EventListener>(settings, kOneByOneListener);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher && (allAtOnce || oneByOne)) {
        // The entries hold the last references; the dispatcher may be in the middle of a dispatch.
        dispatcher->removeEventListener(allAtOnce);
        dispatcher->removeEventListener(oneByOne);
        settings->removeObjectForKey(kAllAtOnceListener);
        settings->removeObjectForKey(kOneByOneListener);
    }
    // Disabling ends here, with the old listeners gone and the mode, priority and swallow setting
    // kept for the next enable.
    if (!enabled) return;

    const int priority = intOr(settings, kPriority, 0);
    // Mode 0 means all touches at once and any other number one by one, so a stored 2 acts like 1.
    if (intOr(settings, kTouchMode, 0) != 0) {
        EventListener* listener = makeOneByOneListener(layer, flagOr(settings, kSwallowTouches, false));
        if (!listener) return;
        install(layer, settings, listener, priority);
        settings->setObject(listener, kOneByOneListener);
    } else {
        EventListener* listener = makeAllAtOnceListener(layer);
        if (!listener) return;
        install(layer, settings, listener, priority);
        settings->setObject(listener, kAllAtOnceListener);
    }
}

namespace core_manual {
namespace {

using namespace layer_input_detail;
using HandlerType = ScriptHandlerMgr::HandlerType;

// The getters answer nothing at all for a layer without settings.
template <class Push>
int answer(lua_State* L, Layer* layer, Push push) {
    // Passing false keeps a question from creating settings. The push function must leave exactly
    // one value on the stack, as 1 is returned for it.
    __Dictionary* settings = settingsOf(layer, false);
    if (!settings) return 0;
    push(settings);
    return 1;
}

// The layer is at stack index 1, so the arguments start at 2: function, all-at-once flag,
// priority, swallow flag. Left out, they mean one by one, priority 0 and swallowing on.
int registerTouch(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 4)
        return countError(L, kCountError, "bt.Layer:registerScriptTouchHandler", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_registerScriptTouchHandler");
    const int handler = toluafix_store_function(L, 2, 0);
    const bool allAtOnce = argc >= 2 && lua_toboolean(L, 3) != 0;
    int priority = 0;
    // A priority that cannot be turned into an int counts as 0, which means scene graph order.
    if (argc >= 3 && !toIntChecked(lua_tonumber(L, 4), &priority)) priority = 0;
    const bool swallow = argc >= 4 ? lua_toboolean(L, 5) != 0 : true;

    // Only values that differ from what is stored are written, each followed by a refresh. With
    // just a function on a fresh layer, mode 1 differs from 0 and is stored, priority 0 matches
    // and is not, and swallowing is stored as 1.
    if (__Dictionary* settings = settingsOf(layer, true)) {
        const int mode = allAtOnce ? 0 : 1;
        if (mode != intOr(settings, kTouchMode, 0)) {
            storeInt(settings, kTouchMode, mode);
            refreshTouch(layer, settings);
        }
        if (priority != intOr(settings, kPriority, 0)) {
            storeInt(settings, kPriority, priority);
            refreshTouch(layer, settings);
        }
        int stored = 0;
        const bool present = readInt(settings, kSwallowTouches, &stored);
        // An absent key counts as not swallowing, so it is written only when swallowing is wanted.
        // A present key is written when it differs: a stored 1 with swallow false becomes 0.
        if ((!present && swallow) || (present && (stored != 0) != swallow)) {
            storeInt(settings, kSwallowTouches, swallow ? 1 : 0);
            refreshTouch(layer, settings);
        }
    }
    // Done even when the layer's user object is of another kind and the settings above could not
    // be kept.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, handler, HandlerType::LayerTouches);
    return 0;
}

int unregisterTouch(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:unregisterScriptTouchHandler", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_unregisterScriptTouchHandler");
    // Takes out the listener of either mode without creating settings. The touchEnabled flag is
    // not changed, so isTouchEnabled still answers as before.
    if (__Dictionary* settings = settingsOf(layer, false)) {
        uninstall(layer, settings, kAllAtOnceListener);
        uninstall(layer, settings, kOneByOneListener);
    }
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(layer, HandlerType::LayerTouches);
    return 0;
}

// Files the function under the layer and the keypad kind. The listener that sends the key events
// comes from setKeyboardEnabled.
int registerKeypad(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:registerScriptKeypadHandler", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_registerScriptKeypadHandler");
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, handler, HandlerType::LayerKeypad);
    return 0;
}

int unregisterKeypad(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:unregisterScriptKeypadHandler", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_unregisterScriptKeypadHandler");
    // The listener leaves the dispatcher before the handler is dropped. The keyboardEnabled flag
    // stays as it was.
    if (__Dictionary* settings = settingsOf(layer, false)) uninstall(layer, settings, kKeyboardListener);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(layer, HandlerType::LayerKeypad);
    return 0;
}

// Files the function only; the sensor and its listener are switched on by setAccelerometerEnabled.
int registerAccelerate(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:registerScriptAccelerateHandler", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_registerScriptAccelerateHandler");
    const int handler = toluafix_store_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, handler, HandlerType::LayerAcceleration);
    return 0;
}

int unregisterAccelerate(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:unregisterScriptAccelerateHandler", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_unregisterScriptAccelerateHandler");
    // Removes the listener but does not switch off the device's accelerometer, which only
    // setAccelerometerEnabled does.
    if (__Dictionary* settings = settingsOf(layer, false)) uninstall(layer, settings, kAccelerationListener);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(layer, HandlerType::LayerAcceleration);
    return 0;
}

int setTouchEnabled(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:setTouchEnabled", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_setTouchEnabled");
    // Lua counts only nil and false as false, so a script that passes 0 switches touch on. The
    // other boolean arguments here are read the same way.
    setTouchEnabledForLayer(layer, lua_toboolean(L, 2) != 0);
    return 0;
}

int isTouchEnabled(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:isTouchEnabled", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_isTouchEnabled");
    // Answers with the stored flag, not with whether a listener is installed at the moment.
    return answer(L, layer, [L](__Dictionary* s) { lua_pushboolean(L, flagOr(s, kTouchEnabled, false)); });
}

int setTouchMode(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:setTouchMode", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_setTouchMode");
    int mode = 0;
    // A value that cannot be turned into an int selects mode 0, all touches at once.
    if (!toIntChecked(lua_tonumber(L, 2), &mode)) mode = 0;
    __Dictionary* settings = settingsOf(layer, true);
    // An unchanged mode leaves the active listener in place. Setting 0 on a fresh layer stores no
    // mode, but the settings now exist, so getTouchMode answers 0 instead of nothing.
    if (!settings || mode == intOr(settings, kTouchMode, 0)) return 0;
    storeInt(settings, kTouchMode, mode);
    refreshTouch(layer, settings);
    return 0;
}

int getTouchMode(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:getTouchMode", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_getTouchMode");
    // Gives the number as it was stored, so a script that set 2 gets 2 back.
    return answer(L, layer, [L](__Dictionary* s) { lua_pushinteger(L, intOr(s, kTouchMode, 0)); });
}

int setSwallowsTouches(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:setSwallowsTouches", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_setSwallowsTouches");
    const bool swallow = lua_toboolean(L, 2) != 0;
    __Dictionary* settings = settingsOf(layer, true);
    if (!settings) return 0;
    int stored = 0;
    const bool present = readInt(settings, kSwallowTouches, &stored);
    // Returns when nothing would change, with an absent key taken as false. On a fresh layer,
    // false stores nothing, while true stores 1 and refreshes the touch listener.
    if ((!present && !swallow) || (present && (stored != 0) == swallow)) return 0;
    storeInt(settings, kSwallowTouches, swallow ? 1 : 0);
    refreshTouch(layer, settings);
    return 0;
}

int isSwallowsTouches(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:isSwallowsTouches", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_isSwallowsTouches");
    // Falls back to false here, although registerScriptTouchHandler takes a missing swallow
    // argument as true and stores it.
    return answer(L, layer, [L](__Dictionary* s) { lua_pushboolean(L, flagOr(s, kSwallowTouches, false)); });
}

// A thin wrapper with a longer name, because setKeyboardEnabled already names the function that
// does the work and is visible here through the using directive.
int setKeyboardEnabledFunction(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:setKeyboardEnabled", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_setKeyboardEnabled");
    setKeyboardEnabled(layer, lua_toboolean(L, 2) != 0);
    return 0;
}

int isKeyboardEnabled(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:isKeyboardEnabled", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_isKeyboardEnabled");
    return answer(L, layer, [L](__Dictionary* s) { lua_pushboolean(L, flagOr(s, kKeyboardEnabled, false)); });
}

// Named apart from the setAccelerometerEnabled it calls, for the same reason as the keyboard
// wrapper.
int setAccelerometerEnabledFunction(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:setAccelerometerEnabled", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_setAccelerometerEnabled");
    setAccelerometerEnabled(layer, lua_toboolean(L, 2) != 0);
    return 0;
}

int isAccelerometerEnabled(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.Layer:isAccelerometerEnabled", argc, 0);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_isAccelerometerEnabled");
    return answer(L, layer,
                  [L](__Dictionary* s) { lua_pushboolean(L, flagOr(s, kAccelerometerEnabled, false)); });
}

int setAccelerometerInterval(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.Layer:setAccelerometerInterval", argc, 1);
    auto* layer = receiver<Layer>(L, "bt.Layer");
    if (!layer) return invalidArguments(L, "lua_bolt_Layer_setAccelerometerInterval");
    // The layer serves only to check the receiver: the interval goes straight to the device and is
    // not kept in the settings. Lua reads an argument that is not a number as 0.
    Device::setAccelerometerInterval(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

}  // namespace

// The table ties each script name to its function. Its names are what scripts call, so the two
// wrappers appear under their short names.
void openLayerInputFunctions(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"registerScriptTouchHandler", registerTouch},
        {"unregisterScriptTouchHandler", unregisterTouch},
        {"registerScriptKeypadHandler", registerKeypad},
        {"unregisterScriptKeypadHandler", unregisterKeypad},
        {"registerScriptAccelerateHandler", registerAccelerate},
        {"unregisterScriptAccelerateHandler", unregisterAccelerate},
        {"setTouchEnabled", setTouchEnabled},
        {"isTouchEnabled", isTouchEnabled},
        {"setTouchMode", setTouchMode},
        {"getTouchMode", getTouchMode},
        {"setSwallowsTouches", setSwallowsTouches},
        {"isSwallowsTouches", isSwallowsTouches},
        {"setKeyboardEnabled", setKeyboardEnabledFunction},
        {"isKeyboardEnabled", isKeyboardEnabled},
        {"setAccelerometerEnabled", setAccelerometerEnabledFunction},
        {"isAccelerometerEnabled", isAccelerometerEnabled},
        {"setAccelerometerInterval", setAccelerometerInterval},
    };
    setClassFunctions(L, "bt.Layer", functions);
}

}  // namespace core_manual
}  // namespace bolt
