/*
 * Checks the free functions that work on a RefArray, a growable array holding one reference per
 * slot, and on a ValueArray, which here holds plain int pointers. The fixture makes one array per
 * test and keeps its own reference on items made through keep, so their counts stay readable after
 * the array has let go. Destructors write into vectors, which turns the order of releases into
 * something a test can compare. TearDown frees the array and then drops the kept references.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefArray.h"

namespace bolt {
namespace ref_array_test {

// Records, at its death, its tag and how many elements the watched array still counted.
class Item : public Ref {
public:
    // The watched argument points to the test's array pointer, not to the array, so the destructor
    // reads whatever that pointer holds at that moment. Left null, as keep leaves it, no count is
    // recorded.
    Item(int tag, std::vector<int>* deaths, const RefArray* const* watched = nullptr)
        : tag(tag), _deaths(deaths), _watched(watched) {}
    ~Item() override {
        if (_deaths) _deaths->push_back(tag);
        // This runs inside the release that the array makes, so the recorded count tells whether
        // the element had already been taken off.
        if (_watched && *_watched) countsAtDeath.push_back((*_watched)->count);
    }
    int tag;
    // Static because it must outlive the items that write to it. It is therefore shared between
    // tests, and SetUp empties it before each one.
    static std::vector<ssize_t> countsAtDeath;

private:
    std::vector<int>* _deaths;
    const RefArray* const* _watched;
};
std::vector<ssize_t> Item::countsAtDeath;

class RefArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Item::countsAtDeath.clear(); }
    void TearDown() override {
        // A test may already have freed the array; the pointer is null then and this call does
        // nothing.
        refArrayFree(array);
        for (Item* item : owned) item->release();
    }
    // Items the test keeps one reference on, so it can read their counts after removals.
    Item* keep(int tag) {
        // The new object starts with a count of one, and that reference belongs to the test until
        // TearDown. Each slot that holds the item adds one more.
        owned.push_back(new Item(tag, &deaths));
        return owned.back();
    }
    std::vector<int> tags() const {
        std::vector<int> out;
        // The slots hold Ref pointers, so the downcast is valid only while a test puts nothing but
        // Items in the array.
        for (ssize_t i = 0; i < array->count; ++i) out.push_back(static_cast<Item*>(array->items[i])->tag);
        return out;
    }
    RefArray* array = refArrayNew(0);
    std::vector<Item*> owned;
    std::vector<int> deaths;
};

TEST_F(RefArrayTest, NewAsksForZeroGetsSevenZeroFilledSlots) {
    EXPECT_EQ(array->capacity, 7);
    EXPECT_EQ(array->count, 0);
    for (ssize_t i = 0; i < array->capacity; ++i) EXPECT_EQ(array->items[i], nullptr);
    // A request above zero is taken as it stands; only the request for zero above became seven.
    RefArray* three = refArrayNew(3);
    EXPECT_EQ(three->capacity, 3);
    refArrayFree(three);
    // Freeing through the pointer itself also sets the caller's variable to null, which makes the
    // second call below harmless.
    EXPECT_EQ(three, nullptr);
    refArrayFree(three);  // a null array is left alone
}

TEST_F(RefArrayTest, ElementsHoldOneReferenceUntilFreed) {
    Item* a = keep(1);
    Item* b = keep(2);
    refArrayAppend(array, a);
    refArrayAppendWithResize(array, b);
    refArrayAppend(array, a);  // the same object twice holds two references
    // One reference from keep and two from the slots make three.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    // This form takes the address of the pointer and nulls it as well, so TearDown later meets a
    // null array.
    refArrayFree(&array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(RefArrayTest, RemoveAllReleasesLastToFirstCountingDownFirstAndKeepsCapacity) {
    for (int tag = 1; tag <= 3; ++tag) {
        // Built with new instead of keep, so that the array can become the only holder and its
        // release is the one that deletes.
        auto* item = new Item(tag, &deaths, &array);
        refArrayAppendWithResize(array, item);
        item->release();  // the array holds the only reference
    }
    refArrayRemoveAll(array);
    EXPECT_EQ(deaths, (std::vector<int>{3, 2, 1}));
    // Each element had left the count before its release ran.
    EXPECT_EQ(Item::countsAtDeath, (std::vector<ssize_t>{2, 1, 0}));
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->capacity, 7);
}

TEST_F(RefArrayTest, GrowthDoublesUntilTheExtraFits) {
    RefArray* small = refArrayNew(2);
    // Tags 1 and 2 fill both slots; the third append doubles the capacity from 2 to 4.
    for (int tag = 1; tag <= 3; ++tag) refArrayAppendWithResize(small, keep(tag));
    EXPECT_EQ(small->capacity, 4);
    refArrayEnsureExtraCapacity(small, 6);  // 3 + 6 needs 9: 4 -> 8 -> 16
    EXPECT_EQ(small->capacity, 16);
    // 3 + 1 fits in 16 slots, so nothing grows.
    refArrayEnsureExtraCapacity(small, 1);
    EXPECT_EQ(small->capacity, 16);
    // A plain append on a full array grows instead of writing past the slots.
    RefArray* full = refArrayNew(1);
    refArrayAppend(full, keep(7));
    refArrayAppend(full, keep(8));
    EXPECT_EQ(full->count, 2);
    EXPECT_GE(full->capacity, 2);
    refArrayFree(small);
    refArrayFree(full);
}

TEST_F(RefArrayTest, InsertSwapAndOrderedRemovalKeepTheRestInOrder) {
    Item* a = keep(1);
    Item* b = keep(2);
    Item* c = keep(3);
    Item* d = keep(4);
    // The fourth item stays out for now, so that its insertion at index 1 has to shift tags 2 and
    // 3 up.
    for (Item* item : {a, b, c}) refArrayAppendWithResize(array, item);
    refArrayInsertAt(array, d, 1);
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(d->getReferenceCount(), 2u);
    refArrayInsertAt(array, keep(5), 4);  // at the count: an append
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 3, 5}));
    refArraySwap(array, 0, 4);
    EXPECT_EQ(tags(), (std::vector<int>{5, 4, 2, 3, 1}));

    // With false the slot closes up but the array's reference is not given back, so the count
    // stays at 2 although no slot holds the item.
    refArrayRemoveAt(array, 1, false);  // taken out without its release
    EXPECT_EQ(tags(), (std::vector<int>{5, 2, 3, 1}));
    EXPECT_EQ(d->getReferenceCount(), 2u);
    // Gives back by hand the reference the array left behind. TearDown then drops the last one;
    // without this line the item would leak.
    d->release();
    // With true the array's reference goes too, taking the count from 2 to 1.
    refArrayRemove(array, b, true);
    EXPECT_EQ(tags(), (std::vector<int>{5, 3, 1}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
    refArrayRemove(array, b, true);  // absent: nothing happens
    EXPECT_EQ(array->count, 3);
    EXPECT_EQ(refArrayIndexOf(array, c), 1);
    EXPECT_EQ(refArrayIndexOf(array, b), -1);
    EXPECT_FALSE(refArrayContains(array, b));
}

TEST_F(RefArrayTest, FastRemovalMovesTheLastElementIntoTheGap) {
    Item* a = keep(1);
    Item* b = keep(2);
    for (Item* item : {a, b, keep(3), keep(4)}) refArrayAppendWithResize(array, item);
    // Tag 4, the last, fills index 1, so {1, 2, 3, 4} becomes {1, 4, 3}: nothing else moves, but
    // the order is lost.
    refArrayFastRemoveAt(array, 1);
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
    // Found at index 0, which tag 3 then fills from the end.
    refArrayFastRemove(array, a);
    EXPECT_EQ(tags(), (std::vector<int>{3, 4}));
    refArrayFastRemove(array, b);  // absent
    EXPECT_EQ(tags(), (std::vector<int>{3, 4}));
}

TEST_F(RefArrayTest, ArrayToArrayOperationsIncludingItself) {
    Item* a = keep(1);
    Item* b = keep(2);
    Item* c = keep(3);
    refArrayAppendWithResize(array, a);
    refArrayAppendWithResize(array, b);
    refArrayAppendArrayWithResize(array, array);  // reads its length once: doubles, does not run away
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(a->getReferenceCount(), 3u);

    RefArray* other = refArrayNew(0);
    refArrayAppend(other, a);
    refArrayAppend(other, c);  // not in the array: ignored
    // Takes out one occurrence for each entry of the other array: the first tag 1 goes, while the
    // second stays.
    refArrayRemoveArray(array, other);
    EXPECT_EQ(tags(), (std::vector<int>{2, 1, 2}));  // only the first occurrence goes
    EXPECT_EQ(a->getReferenceCount(), 3u);           // one from each array and ours
    refArrayFree(other);

    // The array is both the list to remove and the one that shrinks. It must still end empty, with
    // both counts back to the test's own reference.
    refArrayRemoveArray(array, array);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(RefArrayTest, ShrinkFitsTheCountButNeverBelowOne) {
    struct Case {
        ssize_t capacity;
        int count;
        ssize_t expected;
    };
    // The expected capacity is the larger of the count and one: 8 slots with 3 items shrink to 3,
    // and 7 slots with none shrink to 1.
    for (const Case& k : {Case{7, 0, 1}, Case{1, 0, 1}, Case{8, 3, 3}, Case{3, 3, 3}}) {
        RefArray* a = refArrayNew(k.capacity);
        for (int i = 0; i < k.count; ++i) refArrayAppend(a, keep(i));
        refArrayShrink(a);
        EXPECT_EQ(a->capacity, k.expected) << "capacity " << k.capacity << " count " << k.count;
        EXPECT_EQ(a->count, k.count);
        // With three items the shrunk array is full, so this append must grow it again; with none,
        // the single remaining slot takes the item.
        refArrayAppendWithResize(a, keep(99));  // still usable after shrinking
        EXPECT_EQ(a->count, k.count + 1);
        refArrayFree(a);
    }
}

TEST_F(RefArrayTest, OutOfRangeIndexesAreLoggedAndChangeNothing) {
    Item* a = keep(1);
    refArrayAppendWithResize(array, a);
    refArrayAppendWithResize(array, keep(2));
    LogCapture log;
    // Two elements make index 2 the first invalid one for a removal.
    refArrayRemoveAt(array, 2, true);
    refArrayRemoveAt(array, -1, true);
    refArrayFastRemoveAt(array, 5);
    // An insertion may use the count itself as its index, so 3 is the first bad position here, not
    // 2.
    refArrayInsertAt(array, a, 3);
    refArraySwap(array, 0, 2);
    EXPECT_EQ(tags(), (std::vector<int>{1, 2}));
    // One reference from the test and one from the slot: the refused insertion and removals left
    // the count alone.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_TRUE(log.contains("out of range"));
}

TEST(ValueArrayTest, GrowsOneInsertionBeforeFullAndShiftsOnInsertAndRemove) {
    ValueArray* array = valueArrayNew(0);
    EXPECT_EQ(array->capacity, 7);
    int values[8] = {};
    // Inserting at the current count appends. Six entries leave one of the seven slots free, and
    // the capacity has not moved yet.
    for (int i = 0; i < 6; ++i) valueArrayInsertAt(array, &values[i], array->count);
    EXPECT_EQ(array->capacity, 7);
    valueArrayInsertAt(array, &values[6], 0);  // count + 1 reaches 7: doubles first
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->count, 7);
    EXPECT_EQ(array->items[0], &values[6]);
    EXPECT_EQ(array->items[1], &values[0]);
    EXPECT_EQ(array->items[6], &values[5]);

    valueArrayRemoveAt(array, 0);
    EXPECT_EQ(array->count, 6);
    // Removing the front entry shifted the other six back down to where they began.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(array->items[i], &values[i]);
    valueArrayRemoveAt(array, 5);
    valueArrayRemoveAt(array, 9);  // out of range: nothing
    EXPECT_EQ(array->count, 5);
    EXPECT_EQ(array->items[4], &values[4]);
    valueArrayFree(array);
    valueArrayFree(nullptr);
}

}  // namespace ref_array_test
}  // namespace bolt
