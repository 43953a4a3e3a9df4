/*
 * Stands in for a script engine and keeps what it is told in lists that a test reads afterwards.
 * An event is flattened into a Received value, stored, and then passed to onEvent, through which a
 * test can act from inside the event. Running scripts and calling functions do nothing and report
 * 0.
 */
#pragma once

#include <functional>
#include <vector>

#include "bolt/director/script/ScriptEngineProtocol.h"

namespace bolt {
namespace fake_engine {

// Records what the engine is told, copying each event's record while it is still alive.
class FakeScriptEngine : public ScriptEngineProtocol {
public:
    struct Received {
        int kind;
        void* object = nullptr;  // node events: the node
        int action = -1;         // node events: the action
        int handler = 0;         // schedule events
        float elapsed = 0;       // schedule events
        void* node = nullptr;    // schedule events
    };

    // The flag behind deleted is written by the destructor, so it must outlive the engine; null
    // means nobody is watching.
    explicit FakeScriptEngine(bool* deleted = nullptr, int kind = 1) : _deleted(deleted), _kind(kind) {}
    ~FakeScriptEngine() override {
        if (_deleted) *_deleted = true;
    }

    int getScriptKind() override { return _kind; }
    void forgetScriptObject(Ref* object) override { forgotten.push_back(object); }
    void releaseScriptHandler(int handler) override { released.push_back(handler); }
    int duplicateScriptHandler(int handler) override { return handler; }
    int runString(const char*) override { return 0; }
    int runScriptFile(const char*) override { return 0; }
    int callGlobalFunction(const char*) override { return 0; }
    void setCallFromScriptFlag(bool flag) override { fromScript = flag; }
    bool hasCallFromScriptFlag() override { return fromScript; }

    int sendScriptEvent(ScriptEngineEvent* event) override {
        // A null event is neither stored nor passed on.
        if (!event) return 0;
        Received r;
        r.kind = event->kind;
        if (event->kind == kScriptEventNode) {
            auto* data = static_cast<ScriptObjectData*>(event->data);
            r.object = data->object;
            // For node events value points to an int, which is copied here because the record may
            // be gone once the sender returns.
            r.action = *static_cast<int*>(data->value);
        } else if (event->kind == kScriptEventSchedule) {
            auto* data = static_cast<ScriptScheduleData*>(event->data);
            r.handler = data->handlerId;
            r.elapsed = data->elapsed;
            r.node = data->node;
        }
        // Stored before onEvent runs, so the callback already finds this event at the end of
        // received. It gets the local copy, so it may clear the list.
        received.push_back(r);
        if (onEvent) onEvent(r);
        // Read after onEvent, so a callback can still choose the answer to the event it is
        // handling.
        return answer;
    }

    std::vector<Received> received;
    std::vector<int> released;
    std::vector<Ref*> forgotten;
    std::function<void(const Received&)> onEvent;
    bool fromScript = false;
    int answer = 1;

private:
    bool* _deleted;
    int _kind;
};

}  // namespace fake_engine
}  // namespace bolt
