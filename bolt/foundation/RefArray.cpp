/*
 * Implements two growable pointer arrays: one retains elements as they enter and releases them as
 * they leave, the other stores raw pointers. Insertions make room, shift the tail and then raise
 * the count; removals lower the count and close the gap before any release. Growth ends the
 * process when memory runs out, so callers have no failure to test for. The record and its slots
 * are separate heap blocks, and the matching free function gives back both.
 */
#include "bolt/foundation/RefArray.h"

#include <cstdlib>
#include <cstring>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
namespace ref_array_detail {

const ssize_t kDefaultCapacity = 7;

// Growing is never optional here (appends do not check afterwards), so running out of memory ends
// the process the same way the scheduler's hash maps do.
void* reallocOrExit(void* block, size_t bytes) {
    void* grown = std::realloc(block, bytes);
    // A null result for a request of zero bytes is not a failure, so only a positive size ends the
    // process.
    if (!grown && bytes > 0) {
        printLog("RefArray: out of memory growing to %zu bytes", bytes);
        std::exit(-1);
    }
    return grown;
}

// allowEnd admits index == count (insertion at the end).
bool indexInRange(const char* operation, ssize_t index, ssize_t count, bool allowEnd = false) {
    // With a count of 3, indices 0 to 2 pass, 3 passes only with allowEnd, and -1 and 4 are logged
    // and refused.
    if (index >= 0 && (index < count || (allowEnd && index == count))) return true;
    printLog("%s: index %zd out of range (count %zd)", operation, index, count);
    return false;
}

// Slots gained here are not cleared; only those below the count hold elements.
void growRefSlots(RefArray* array, ssize_t capacity) {
    array->items =
        static_cast<Ref**>(reallocOrExit(array->items, sizeof(Ref*) * static_cast<size_t>(capacity)));
    array->capacity = capacity;
}

// Null when either block cannot be had.
RefArray* allocateRefArray(ssize_t capacity) {
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    auto* items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!array || !items) {
        // One of the two blocks may have been obtained; freeing the null one does nothing, so
        // neither leaks.
        std::free(array);
        std::free(items);
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    array->items = items;
    return array;
}

}  // namespace ref_array_detail

RefArray* refArrayNew(ssize_t capacity) {
    if (capacity <= 0) capacity = ref_array_detail::kDefaultCapacity;
    RefArray* array = ref_array_detail::allocateRefArray(capacity);
    if (!array) {
        printLog("refArrayNew: out of memory for %zd slots", capacity);
        std::exit(-1);
    }
    return array;
}

RefArray* refArrayTryNew(ssize_t capacity) {
    if (capacity <= 0) capacity = ref_array_detail::kDefaultCapacity;
    // Tested after the default is filled in, so a request for 0 yields 7 slots. A capacity equal
    // to the limit is still accepted.
    if (capacity > kRefArrayMaxInitialCapacity) {
        printLog("refArrayTryNew: %zd slots are more than an array is made with (%zd)", capacity,
                 kRefArrayMaxInitialCapacity);
        return nullptr;
    }
    RefArray* array = ref_array_detail::allocateRefArray(capacity);
    if (!array) printLog("refArrayTryNew: out of memory for %zd slots", capacity);
    return array;
}

void refArrayFree(RefArray*& array) {
    if (!array) return;
    // Runs while the record and slots are still intact, because a destructor triggered by a
    // release may look into the array.
    refArrayRemoveAll(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void refArrayRemoveAll(RefArray* array) {
    // The count is read again on each turn, so an object that a destructor appends meanwhile is
    // released too.
    while (array->count > 0) {
        Ref* object = array->items[--array->count];
        if (object) object->release();
    }
}

void refArrayDoubleCapacity(RefArray* array) {
    // A capacity of 7 becomes 14, then 28. Zero is treated apart because doubling it would stay at
    // zero and the loop in refArrayEnsureExtraCapacity would never end.
    ref_array_detail::growRefSlots(array, array->capacity > 0 ? array->capacity * 2 : 1);
}

// Grows by repeated doubling, not to the exact size: with capacity 7, count 6 and 10 extra, 16
// slots are needed, so the capacity goes to 14 and then 28.
void refArrayEnsureExtraCapacity(RefArray* array, ssize_t extra) {
    while (array->capacity < array->count + extra) refArrayDoubleCapacity(array);
}

void refArrayShrink(RefArray* array) {
    if (array->capacity <= array->count) return;
    if (array->count == 0 && array->capacity == 1) return;
    // One slot is kept for an empty array, since a realloc to zero bytes may free the block and
    // leave items unusable.
    const ssize_t capacity = array->count > 0 ? array->count : 1;
    // Shrinking only gives memory back; when the allocator refuses, the larger block still works.
    void* smaller = std::realloc(array->items, sizeof(Ref*) * static_cast<size_t>(capacity));
    if (!smaller) return;
    array->items = static_cast<Ref**>(smaller);
    array->capacity = capacity;
}

// A linear search that compares addresses only. Null is a legal element, so searching for null
// finds the first null slot.
ssize_t refArrayIndexOf(const RefArray* array, const Ref* object) {
    for (ssize_t i = 0; i < array->count; ++i)
        if (array->items[i] == object) return i;
    return -1;
}

bool refArrayContains(const RefArray* array, const Ref* object) {
    return refArrayIndexOf(array, object) != -1;
}

void refArrayAppend(RefArray* array, Ref* object) {
    if (array->count >= array->capacity) refArrayEnsureExtraCapacity(array, 1);
    // A null object is stored and counted like any other element, just without a reference.
    if (object) object->retain();
    array->items[array->count++] = object;
}

void refArrayAppendWithResize(RefArray* array, Ref* object) {
    refArrayEnsureExtraCapacity(array, 1);
    refArrayAppend(array, object);
}

void refArrayAppendArray(RefArray* array, const RefArray* other) {
    // Read the length once: appending an array to itself must not chase its own growth.
    const ssize_t n = other->count;
    // Making room up front means the appends below do not grow the block. When both arguments are
    // the same array, growth may move the slots, which is why other->items is read afresh in the
    // loop; 3 elements then become 6.
    refArrayEnsureExtraCapacity(array, n);
    for (ssize_t i = 0; i < n; ++i) refArrayAppend(array, other->items[i]);
}

void refArrayAppendArrayWithResize(RefArray* array, const RefArray* other) {
    refArrayAppendArray(array, other);
}

void refArrayInsertAt(RefArray* array, Ref* object, ssize_t index) {
    if (!ref_array_detail::indexInRange("refArrayInsertAt", index, array->count, true)) return;
    refArrayEnsureExtraCapacity(array, 1);
    // Number of elements that must move up one slot. With a count of 5 and index 2 it is 3: slots
    // 2 to 4 move to 3 to 5. It is 0 for an insertion at the end. The ranges overlap, so memmove
    // is required.
    const ssize_t tail = array->count - index;
    if (tail > 0)
        std::memmove(&array->items[index + 1], &array->items[index],
                     sizeof(Ref*) * static_cast<size_t>(tail));
    if (object) object->retain();
    array->items[index] = object;
    ++array->count;
}

void refArraySwap(RefArray* array, ssize_t first, ssize_t second) {
    if (!ref_array_detail::indexInRange("refArraySwap", first, array->count) ||
        !ref_array_detail::indexInRange("refArraySwap", second, array->count))
        return;
    // Both objects stay in the array, so no reference count changes.
    Ref* held = array->items[first];
    array->items[first] = array->items[second];
    array->items[second] = held;
}

// The removals take the element out before releasing it, so a destructor that reaches back into
// the array never meets its own dead slot.
void refArrayRemoveAt(RefArray* array, ssize_t index, bool releaseObject) {
    if (!ref_array_detail::indexInRange("refArrayRemoveAt", index, array->count)) return;
    Ref* object = array->items[index];
    // Lowered first so that the tail counts only the elements after the gap: removing index 2 of 5
    // leaves a count of 4 and a tail of 2, and slots 3 and 4 move to 2 and 3.
    --array->count;
    const ssize_t tail = array->count - index;
    if (tail > 0)
        std::memmove(&array->items[index], &array->items[index + 1],
                     sizeof(Ref*) * static_cast<size_t>(tail));
    // With releaseObject false, the array's reference is not given back and becomes the caller's
    // to release.
    if (releaseObject && object) object->release();
}

void refArrayFastRemoveAt(RefArray* array, ssize_t index) {
    if (!ref_array_detail::indexInRange("refArrayFastRemoveAt", index, array->count)) return;
    Ref* object = array->items[index];
    const ssize_t last = --array->count;
    // Removing index 1 from A, B, C, D gives A, D, C. When the removed element is the last one,
    // the slot is merely assigned to itself.
    array->items[index] = array->items[last];
    if (object) object->release();
}

void refArrayFastRemove(RefArray* array, Ref* object) {
    const ssize_t index = refArrayIndexOf(array, object);
    if (index != -1) refArrayFastRemoveAt(array, index);
}

// Takes out only the first match; an absent object changes nothing and logs nothing.
void refArrayRemove(RefArray* array, Ref* object, bool releaseObject) {
    const ssize_t index = refArrayIndexOf(array, object);
    if (index != -1) refArrayRemoveAt(array, index, releaseObject);
}

void refArrayRemoveArray(RefArray* array, const RefArray* other) {
    if (array == other) {
        // Walking the array while removing from it would skip every other element.
        refArrayRemoveAll(array);
        return;
    }
    // Each entry of other removes at most one occurrence, so an object listed twice there is
    // removed twice if the array holds it twice.
    for (ssize_t i = 0; i < other->count; ++i) refArrayRemove(array, other->items[i], true);
}

ValueArray* valueArrayNew(ssize_t capacity) {
    if (capacity <= 0) capacity = ref_array_detail::kDefaultCapacity;
    auto* array = static_cast<ValueArray*>(std::malloc(sizeof(ValueArray)));
    auto* items = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(capacity)));
    if (!array || !items) {
        printLog("valueArrayNew: out of memory for %zd slots", capacity);
        std::exit(-1);
    }
    array->count = 0;
    array->capacity = capacity;
    array->items = items;
    return array;
}

// The pointer is passed by value, so unlike refArrayFree this cannot null the caller's copy, which
// must not be used afterwards.
void valueArrayFree(ValueArray* array) {
    if (!array) return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

void valueArrayInsertAt(ValueArray* array, void* value, ssize_t index) {
    if (!ref_array_detail::indexInRange("valueArrayInsertAt", index, array->count, true)) return;
    // With capacity 7, the insertion that finds 6 elements grows the block to 14 first.
    // valueArrayNew never makes a capacity below 1, so doubling does enlarge it.
    if (array->count + 1 >= array->capacity) {
        const ssize_t capacity = array->capacity * 2;
        array->items = static_cast<void**>(
            ref_array_detail::reallocOrExit(array->items, sizeof(void*) * static_cast<size_t>(capacity)));
        array->capacity = capacity;
    }
    const ssize_t tail = array->count - index;
    if (tail > 0)
        std::memmove(&array->items[index + 1], &array->items[index],
                     sizeof(void*) * static_cast<size_t>(tail));
    array->items[index] = value;
    ++array->count;
}

// Keeps the order of the remaining values and the capacity. Whatever the removed value points to
// is untouched and stays the caller's concern.
void valueArrayRemoveAt(ValueArray* array, ssize_t index) {
    if (!ref_array_detail::indexInRange("valueArrayRemoveAt", index, array->count)) return;
    --array->count;
    const ssize_t tail = array->count - index;
    if (tail > 0)
        std::memmove(&array->items[index], &array->items[index + 1],
                     sizeof(void*) * static_cast<size_t>(tail));
}

}  // namespace bolt
