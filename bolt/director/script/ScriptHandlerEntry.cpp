/*
 * Ties a script handler id to the lifetime of a Ref: the create functions return autoreleased
 * entries, and the destructor gives the id back to the installed engine. A scheduler entry adds a
 * timer set up with the same id.
 */
#include "bolt/director/script/ScriptHandlerEntry.h"

#include <new>

#include "bolt/director/Timer.h"
#include "bolt/director/script/ScriptEngineRegistry.h"

namespace bolt {
namespace script_handler_entry_detail {
int lastEntryId = 0;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler)
    : _handler(handler), _entryId(++script_handler_entry_detail::lastEntryId) {}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler) {
    auto* entry = new (std::nothrow) ScriptHandlerEntry(handler);
    if (entry) entry->autorelease();
    return entry;
}

ScriptHandlerEntry::~ScriptHandlerEntry() {
    // A handler of 0 is never given back, and without an installed engine the id is simply
    // dropped.
    if (_handler != 0) {
        ScriptEngineRegistry* registry = ScriptEngineRegistry::getInstance();
        ScriptEngineProtocol* engine = registry ? registry->getEngine() : nullptr;
        if (engine) engine->releaseScriptHandler(_handler);
        _handler = 0;
    }
}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused) {
    auto* entry = new (std::nothrow) SchedulerScriptHandlerEntry(handler);
    if (!entry) return nullptr;
    if (!entry->init(interval, paused)) {
        // Not autoreleased yet, so it is deleted directly. The destructors still run, so the
        // handler goes back to the engine here too.
        delete entry;
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused) {
    _timer = new (std::nothrow) TimerScriptHandler();
    if (!_timer) return false;
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    _markedForDeletion = false;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() {
    // Null when init could not make the timer. This runs before the base destructor, so the
    // timer's reference goes before the handler id.
    if (_timer) _timer->release();
}

}  // namespace bolt
