#pragma once

namespace studio {
namespace detail {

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

}  // namespace detail
}  // namespace studio
