#pragma once

#include <sys/types.h>

namespace bolt {

class Ref;

// Growable C arrays under the scheduler's timer lists, the action manager and the legacy array.
// They are plain records driven by free functions so that the per-frame tables stay cheap.
//
// Invariant of both: 0 <= count <= capacity. The index-taking operations log and do nothing when
// the index is out of range, so a caller's slip never writes outside the slots.

// Every non-null element holds one reference on its object, taken when it enters and given back
// when it leaves.
struct RefArray {
    ssize_t count;
    ssize_t capacity;
    Ref** items;
};

// The most slots an array is made with up front (256 MiB of slots). Appends may still grow an
// array past it; the limit is for capacities that come from outside (scripts, files), which
// promise memory that nothing has used yet.
constexpr ssize_t kRefArrayMaxInitialCapacity = ssize_t(1) << 25;

// Capacity 7 when 0 (or less) is requested; the slots are zero-filled. Ends the process when the
// memory cannot be had: for the engine's own small fixed capacities.
RefArray* refArrayNew(ssize_t capacity);
// The same for a capacity from outside: null (and a log line) when it is above
// kRefArrayMaxInitialCapacity or the memory cannot be had.
RefArray* refArrayTryNew(ssize_t capacity);
// Releases every element, frees the slots and the record and nulls the caller's pointer.
void refArrayFree(RefArray*& array);
inline void refArrayFree(RefArray** array) {
    if (array) refArrayFree(*array);
}
// Releases from the last element to the first, lowering the count before each release so that a
// destructor reaching back into the array sees only live elements. The capacity is kept.
void refArrayRemoveAll(RefArray* array);

void refArrayDoubleCapacity(RefArray* array);
void refArrayEnsureExtraCapacity(RefArray* array, ssize_t extra);
// Capacity becomes the count (1 for an empty array).
void refArrayShrink(RefArray* array);

ssize_t refArrayIndexOf(const RefArray* array, const Ref* object);  // -1 when absent
bool refArrayContains(const RefArray* array, const Ref* object);

// Retains and stores at the end. Callers make room first; a full array still grows rather than
// being written past its end.
void refArrayAppend(RefArray* array, Ref* object);
void refArrayAppendWithResize(RefArray* array, Ref* object);
void refArrayAppendArray(RefArray* array, const RefArray* other);
void refArrayAppendArrayWithResize(RefArray* array, const RefArray* other);
// index may equal the count (append).
void refArrayInsertAt(RefArray* array, Ref* object, ssize_t index);
void refArraySwap(RefArray* array, ssize_t first, ssize_t second);

// Keeps the order of the remaining elements.
void refArrayRemoveAt(RefArray* array, ssize_t index, bool releaseObject = true);
// Moves the last element into the gap: cheaper, but the order changes.
void refArrayFastRemoveAt(RefArray* array, ssize_t index);
void refArrayFastRemove(RefArray* array, Ref* object);
void refArrayRemove(RefArray* array, Ref* object, bool releaseObject = true);
// Removes (and releases) the first occurrence of each element of other.
void refArrayRemoveArray(RefArray* array, const RefArray* other);

// Raw pointer-sized values, neither retained nor released.
struct ValueArray {
    ssize_t count;
    ssize_t capacity;
    void** items;
};

// Capacity 7 when 0 (or less) is requested; the slots are not cleared.
ValueArray* valueArrayNew(ssize_t capacity);
void valueArrayFree(ValueArray* array);
// Doubles the capacity first when count + 1 equals it, so the array always keeps one free slot.
void valueArrayInsertAt(ValueArray* array, void* value, ssize_t index);
void valueArrayRemoveAt(ValueArray* array, ssize_t index);

}  // namespace bolt
