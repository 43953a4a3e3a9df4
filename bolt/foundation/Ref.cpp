/*
 * Carries a counted object from construction to destruction: the count starts at 1, and the
 * release that brings it to 0 deletes the object. The destructor then tells weak references and
 * the installed script engine, so neither keeps pointing at freed memory.
 */
#include "bolt/foundation/Ref.h"

#include <atomic>
#include <cassert>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/WeakRef.h"

namespace bolt {

namespace ref_detail {
// Worker threads (loaders, network) make objects too, and every id must stay unique.
std::atomic<unsigned int> lastObjectId{0};
ScriptObjectObserver* observer = nullptr;
}  // namespace ref_detail

// fetch_add returns the value before the addition, hence the extra 1. Relaxed ordering is enough
// because only the uniqueness of the number matters.
Ref::Ref() : _ID(ref_detail::lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1), _referenceCount(1), _watched(0) {}

Ref::~Ref() {
    if (_watched) WeakRefBase::targetDied(this);
    ScriptObjectObserver* engine = ref_detail::observer;
    if (_luaID != 0) {
        // A handle is only ever set by an installed engine.
        if (engine) engine->forgetScriptObject(this);
    } else if (engine && engine->getScriptKind() == 2) {
        // No handle is set, yet an engine of kind 2 still has to hear of this death.
        engine->forgetScriptObject(this);
    }
}

void Ref::retain() {
    assert(_referenceCount > 0 && "retain on a dead object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "release on a dead object");
    // The object may be gone after this line, so nothing here may touch a member afterwards.
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

void Ref::setScriptObjectObserver(ScriptObjectObserver* observer) {
    ref_detail::observer = observer;
}

ScriptObjectObserver* Ref::getScriptObjectObserver() {
    return ref_detail::observer;
}

void forgetScriptHandles(void* object) {
    ScriptObjectObserver* engine = ref_detail::observer;
    if (engine && object) engine->forgetPlainScriptObject(object);
}

}  // namespace bolt
