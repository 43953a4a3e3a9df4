#pragma once

#include <cstdio>

namespace bolt {

class Ref;

// What engine code sends to the installed script engine. The numbers are the interface between the
// engine and every script host, so they never change.
enum ScriptEventKind : int {
    kScriptEventNode = 0,           // ScriptObjectData {node, int* action}
    kScriptEventMenuItem = 1,       // ScriptObjectData {menu item, null}
    kScriptEventCallFunction = 2,   // handled inside the script host only
    kScriptEventSchedule = 3,       // ScriptScheduleData
    kScriptEventTouch = 4,          // ScriptTouchData
    kScriptEventTouches = 5,        // ScriptTouchesData
    kScriptEventKeypad = 6,         // ScriptKeypadData
    kScriptEventAccelerometer = 7,  // ScriptObjectData {layer, acceleration record}
    kScriptEventControl = 8,        // ScriptObjectData {control, int* event mask}
    kScriptEventCommon = 9,         // ScriptCommonData
    kScriptEventComponent = 10,     // ScriptObjectData {component, int* action}
    kScriptEventRestart = 11,       // no data
};

// The action carried by a node event.
enum ScriptNodeAction : int {
    kScriptNodeEnter = 0,
    kScriptNodeExit = 1,
    kScriptNodeEnterTransitionFinished = 2,
    kScriptNodeExitTransitionStarted = 3,
    kScriptNodeCleanup = 4,
};

// Sent synchronously: the sender keeps the record on its own stack and the engine keeps nothing
// of it after sendScriptEvent returns.
struct ScriptEngineEvent {
    int kind;
    void* data;
};

struct ScriptObjectData {
    void* object;
    void* value;
};

struct ScriptScheduleData {
    int handlerId;
    float elapsed;
    void* node;  // null for the scheduler's own script timers
};

struct ScriptTouchData {
    int phase;  // 0 began, 1 moved, 2 ended, 3 cancelled
    void* layer;
    void* touch;
    void* event;
};

struct ScriptTouchesData {
    int phase;
    void* layer;
    const void* touches;  // the event's list of touches
    void* event;
};

struct ScriptKeypadData {
    int keyCode;
    void* layer;
};

// A named call of a given script handler from native services.
struct ScriptCommonData {
    int handlerId;
    char eventName[64];
    Ref* eventSource;               // may be null
    char eventSourceClassName[64];  // empty: the script host's default type

    // Longer names are cut to fit; both texts are always terminated.
    ScriptCommonData(int handler, const char* name, Ref* source = nullptr, const char* className = nullptr)
        : handlerId(handler), eventSource(source) {
        std::snprintf(eventName, sizeof(eventName), "%s", name ? name : "");
        std::snprintf(eventSourceClassName, sizeof(eventSourceClassName), "%s", className ? className : "");
    }
};

}  // namespace bolt
