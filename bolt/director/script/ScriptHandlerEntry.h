#pragma once

#include "bolt/foundation/Ref.h"

namespace bolt {

class TimerScriptHandler;

// Owns one script handler id and gives it back to the engine when it dies.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    // From a counter of its own (the first entry of the process has id 1), independent of object ids.
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

// A script timer of the scheduler.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    // Autoreleased; the scheduler retains what it stores. Null when the timer cannot be made.
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}
    bool init(float interval, bool paused);

    TimerScriptHandler* _timer = nullptr;
    bool _paused = false;
    bool _markedForDeletion = false;
};

}  // namespace bolt
