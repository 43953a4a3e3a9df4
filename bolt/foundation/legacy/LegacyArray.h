#pragma once

#include <sys/types.h>

#include <string>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefArray.h"

namespace bolt {

class DataVisitor;

// An ordered list of engine objects, each retained while it is in the list; slots may be null.
// Indexes are signed, -1 meaning "not found". An index out of range is logged and ignored (or
// answered with null) rather than trusted.
class __Array : public Ref, public Clonable {
public:
    // Capacity 7.
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    // Capacity 7 when 0 is asked for. Null when the capacity is above kRefArrayMaxInitialCapacity
    // or its slots cannot be had.
    static __Array* createWithCapacity(ssize_t capacity);
    // The other array's clone: clones of its Clonable elements. Null for a null array.
    static __Array* createWithArray(const __Array* otherArray);
    // A property-list array file read as one __String per element (each value as text).
    static __Array* createWithContentsOfFile(const std::string& filename);
    // The same, owned by the caller (reference count 1, not autoreleased); never touches the
    // autorelease pool, so it can run off the main thread.
    static __Array* createWithContentsOfFileThreadSafe(const std::string& filename);

    // Releases every element.
    ~__Array() override;

    ssize_t count() const { return data->count; }
    ssize_t capacity() const { return data->capacity; }

    ssize_t indexOfObject(const Ref* object) const;
    bool containsObject(const Ref* object) const;
    Ref* objectAtIndex(ssize_t index) const;
    Ref* lastObject() const;
    Ref* randomObject() const;
    // Whether the other array holds the very same pointers at every index of this one; false when
    // it is shorter or null.
    bool isEqualToArray(const __Array* otherArray) const;

    void addObject(Ref* object);
    void addObjectsFromArray(const __Array* otherArray);
    // index may equal the count (append).
    void insertObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
    void removeObjectsInArray(const __Array* otherArray);
    void removeAllObjects();
    // Move the last element into the gap: cheaper, but the order changes.
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    // Nothing when either object is absent.
    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    // The replaced object is always released; releaseObject is kept for callers' signatures.
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    virtual void dispatchToVisitor(DataVisitor& visitor) const;
    // Clones of the Clonable elements in order, up to the first null slot; capacity max(count, 1).
    __Array* clone() const override;

    // The slots; the older binding code reads count, capacity and items directly.
    RefArray* data = nullptr;

protected:
    explicit __Array(ssize_t capacity);
};

}  // namespace bolt
