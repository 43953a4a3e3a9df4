/*
 * Keeps an ordered list of reference-counted objects in the RefArray behind data, forwarding most
 * work to the refArray functions and adding index checks, null handling and creation. The
 * factories construct without throwing, test data, and hand the array to the autorelease pool only
 * once it is usable; the thread-safe file reader skips the pool and leaves the caller one
 * reference. Methods that read data->count do so without a null test, so they rely on the
 * factories holding back an array that has no slots.
 */
#include "bolt/foundation/legacy/LegacyArray.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/legacy/DataVisitor.h"
#include "bolt/foundation/legacy/LegacyString.h"

namespace bolt {
namespace legacy_array_detail {

// Accepts 0 to count - 1, so with a count of 3 the index 3 is refused, unlike insertion, where the
// count itself means append. Used where this class reads a slot or the count directly; the insert,
// remove and swap methods pass their index straight on to the refArray functions.
bool checkIndex(const char* operation, ssize_t index, ssize_t count) {
    if (index >= 0 && index < count) return true;
    printLog("__Array::%s: index %zd out of range (count %zd)", operation, index, count);
    return false;
}

}  // namespace legacy_array_detail

// The capacity may come from a script or a file: when the slots cannot be had, data stays null and
// the create functions give the half-made array back instead of handing it out.
__Array::__Array(ssize_t capacity) : data(refArrayTryNew(capacity)) {}

__Array::~__Array() {
    refArrayFree(data);
}

__Array* __Array::create() {
    return createWithCapacity(7);
}

__Array* __Array::createWithObject(Ref* object) {
    __Array* result = create();
    if (result) result->addObject(object);
    return result;
}

__Array* __Array::createWithCapacity(ssize_t capacity) {
    auto* result = new (std::nothrow) __Array(capacity);
    // This test has to come before autorelease: a deleted array that was already in the pool would
    // be released again when the pool drains.
    if (result && !result->data) {
        delete result;
        return nullptr;
    }
    if (result) result->autorelease();
    return result;
}

__Array* __Array::createWithArray(const __Array* otherArray) {
    if (!otherArray) {
        printLog("__Array::createWithArray: no array to copy");
        return nullptr;
    }
    return otherArray->clone();
}

__Array* __Array::createWithContentsOfFile(const std::string& filename) {
    __Array* result = createWithContentsOfFileThreadSafe(filename);
    if (result) result->autorelease();
    return result;
}

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    // Without a FileUtils instance the list is empty, and the caller gets an empty array rather
    // than null.
    const ValueVector values = files ? files->getValueVectorFromFile(filename) : ValueVector();
    auto* result = new (std::nothrow) __Array(static_cast<ssize_t>(values.size()));
    if (result && !result->data) {
        delete result;
        return nullptr;
    }
    if (!result) return nullptr;
    for (const Value& value : values) {
        // Made without autorelease: the array's retain is the only reference left after this.
        auto* text = new (std::nothrow) __String(value.asString());
        // A string that cannot be allocated is left out, so the elements after it move down one
        // index from their place in the file.
        if (!text) continue;
        result->addObject(text);
        text->release();
    }
    return result;
}

ssize_t __Array::indexOfObject(const Ref* object) const {
    return refArrayIndexOf(data, object);
}

bool __Array::containsObject(const Ref* object) const {
    return refArrayContains(data, object);
}

Ref* __Array::objectAtIndex(ssize_t index) const {
    // A null answer can also mean a null slot inside the range; only the out-of-range case is
    // logged.
    if (!legacy_array_detail::checkIndex("objectAtIndex", index, data->count)) return nullptr;
    return data->items[index];
}

Ref* __Array::lastObject() const {
    return data->count > 0 ? data->items[data->count - 1] : nullptr;
}

Ref* __Array::randomObject() const {
    if (data->count <= 0) return nullptr;
    // Scales rand() to a fraction from 0 up to 1, then to an index: 1610612736 gives 0.75, and
    // with 4 elements that is index 3.
    float r = static_cast<float>(std::rand()) / 2147483648.0f;
    if (r == 1.0f) r = 0.0f;  // the largest rand() rounds up to 1 in float
    auto index = static_cast<ssize_t>(std::floor(static_cast<float>(data->count) * r));
    // Float rounding of count * r can reach count itself on very long arrays.
    if (index >= data->count) index = data->count - 1;
    return data->items[index];
}

bool __Array::isEqualToArray(const __Array* otherArray) const {
    if (!otherArray) return false;
    // Only a shorter array is ruled out here; a longer one passes when it begins with the same
    // pointers. So [a, b] matches [a, b, c], while the reverse call gives false.
    if (otherArray->data->count < data->count) return false;
    for (ssize_t i = 0; i < data->count; ++i)
        if (data->items[i] != otherArray->data->items[i]) return false;
    return true;
}

void __Array::addObject(Ref* object) {
    refArrayAppendWithResize(data, object);
}

void __Array::addObjectsFromArray(const __Array* otherArray) {
    if (otherArray) refArrayAppendArrayWithResize(data, otherArray->data);
}

void __Array::insertObject(Ref* object, ssize_t index) {
    refArrayInsertAt(data, object, index);
}

void __Array::removeLastObject(bool releaseObject) {
    // On an empty array the index would be -1, so nothing is called.
    if (data->count > 0) refArrayRemoveAt(data, data->count - 1, releaseObject);
}

void __Array::removeObject(Ref* object, bool releaseObject) {
    refArrayRemove(data, object, releaseObject);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObject) {
    refArrayRemoveAt(data, index, releaseObject);
}

void __Array::removeObjectsInArray(const __Array* otherArray) {
    if (otherArray) refArrayRemoveArray(data, otherArray->data);
}

void __Array::removeAllObjects() {
    refArrayRemoveAll(data);
}

void __Array::fastRemoveObject(Ref* object) {
    refArrayFastRemove(data, object);
}

void __Array::fastRemoveObjectAtIndex(ssize_t index) {
    refArrayFastRemoveAt(data, index);
}

void __Array::exchangeObject(Ref* object1, Ref* object2) {
    // Both objects are located before anything moves, so a missing one leaves the order as it was.
    const ssize_t index1 = refArrayIndexOf(data, object1);
    if (index1 == -1) return;
    const ssize_t index2 = refArrayIndexOf(data, object2);
    if (index2 == -1) return;
    refArraySwap(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2) {
    refArraySwap(data, index1, index2);
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject) {
    if (!legacy_array_detail::checkIndex("replaceObjectAtIndex", index, data->count)) return;
    // Inserting first pushes the old object to index + 1, where the next line removes it. The new
    // object is therefore retained before the old one is released, which keeps an object alive
    // when it replaces itself and the array holds its last reference.
    refArrayInsertAt(data, object, index);
    refArrayRemoveAt(data, index + 1, true);
}

void __Array::reverseObjects() {
    if (data->count < 2) return;
    const ssize_t last = data->count - 1;
    // Swaps pairs from both ends towards the middle: with 5 elements, 0 with 4 and 1 with 3, while
    // index 2 stays in place.
    for (ssize_t i = 0; i < data->count / 2; ++i) refArraySwap(data, i, last - i);
}

void __Array::reduceMemoryFootprint() {
    refArrayShrink(data);
}

void __Array::dispatchToVisitor(DataVisitor& visitor) const {
    visitor.visitArray(this);
}

__Array* __Array::clone() const {
    // An empty array asks for one slot because a request for 0 would be turned into the default of
    // 7.
    __Array* copy = createWithCapacity(data->count > 0 ? data->count : 1);
    if (!copy) return nullptr;
    for (ssize_t i = 0; i < data->count; ++i) {
        Ref* element = data->items[i];
        if (!element) break;
        auto* original = dynamic_cast<Clonable*>(element);
        // Skipped elements leave no gap, so indexes in the copy can differ: if the middle one of
        // three is not Clonable, the third element's clone lands at index 1.
        if (!original) continue;
        Ref* cloned = dynamic_cast<Ref*>(original->clone());
        if (cloned) copy->addObject(cloned);
    }
    return copy;
}

}  // namespace bolt
