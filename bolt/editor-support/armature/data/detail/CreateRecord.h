#pragma once

#include <memory>

namespace studio {
namespace detail {

// One reference on an engine object, given back when the holder goes: how the readers hold a
// record until they hand it over (they may run off the main thread, where nothing drains the
// autorelease pool).
struct ReleaseRef {
    template <class T>
    void operator()(T* object) const {
        object->release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseRef>;

template <class T>
Owned<T> newRecord() {
    return Owned<T>(new T());
}

// The `create` of every armature record: a new record whose one reference the autorelease pool
// holds, after its `init` (records whose init can fail give null then).
template <class T>
T* createRecord() {
    T* record = new T();
    record->autorelease();
    return record;
}

template <class T>
T* createInitialisedRecord() {
    T* record = new T();
    if (!record->init()) {
        record->release();
        return nullptr;
    }
    record->autorelease();
    return record;
}

// The end of a `create` whose construction or init takes arguments: the object, autoreleased,
// when it was made and initialised; otherwise it is destroyed and null comes back.
template <class T>
T* autoreleaseInitialised(T* object, bool initialised) {
    if (!object) return nullptr;
    if (!initialised) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace detail
}  // namespace studio
