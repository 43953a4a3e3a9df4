/*
 * Checks that the Vector and Map containers hold exactly one reference for each slot or entry,
 * through insertion, replacement, removal, copy, move and assignment. The fixture keeps one
 * reference on every item from make, so counts can be read at any time and any surplus belongs to
 * a container. Items from loose have no such backing, and tests use them where a container must be
 * the last holder and its release must delete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
namespace ref_vector_test {

// Writes its tag into a shared list when it dies.
class Item : public Ref {
public:
    Item(int tag, std::vector<int>* deaths) : tag(tag), _deaths(deaths) {}
    ~Item() override { _deaths->push_back(tag); }
    int tag;

private:
    std::vector<int>* _deaths;
};

// The test holds one reference on each item it makes, so an item's count minus one is what the
// containers hold on it.
class RetainingContainerTest : public ::testing::Test {
protected:
    // Test bodies have ended by now and their local containers are gone, so this normally drops
    // the last reference on each item.
    void TearDown() override {
        for (Item* item : owned) item->release();
    }
    Item* make(int tag) {
        // The reference that comes with new is the test's own; containers add theirs on top.
        owned.push_back(new Item(tag, &deaths));
        return owned.back();
    }
    // An item nobody but the container will hold.
    Item* loose(int tag) { return new Item(tag, &deaths); }

    std::vector<int> tags(const Vector<Item*>& vector) const {
        std::vector<int> out;
        for (Item* item : vector) out.push_back(item->tag);
        return out;
    }

    std::vector<Item*> owned;
    std::vector<int> deaths;
};

TEST_F(RetainingContainerTest, VectorHoldsOneReferencePerSlotThroughEveryOperation) {
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    struct Case {
        const char* name;
        // Works on the vector in place. The lambdas capture the items by reference, so they are
        // valid only inside this test.
        std::function<void(Vector<Item*>&)> operation;
        std::vector<int> expected;  // tags left, in order
    };
    // Every operation starts from tags {1, 2, 1}, so the item with tag 1 fills two slots. This
    // separates erasing the first match, which leaves {2, 1}, from erasing all, which leaves {2}.
    // Appending the vector to itself must stop after the original three.
    const std::vector<Case> cases = {
        {"pushBack", [&](Vector<Item*>& v) { v.pushBack(c); }, {1, 2, 1, 3}},
        {"insert at front", [&](Vector<Item*>& v) { v.insert(0, c); }, {3, 1, 2, 1}},
        {"insert at end", [&](Vector<Item*>& v) { v.insert(v.size(), c); }, {1, 2, 1, 3}},
        {"erase index", [&](Vector<Item*>& v) { v.erase(1); }, {1, 1}},
        {"erase iterator", [&](Vector<Item*>& v) { v.erase(v.begin()); }, {2, 1}},
        {"erase range", [&](Vector<Item*>& v) { v.erase(v.begin(), v.begin() + 2); }, {1}},
        {"eraseObject first", [&](Vector<Item*>& v) { v.eraseObject(a); }, {2, 1}},
        {"eraseObject all", [&](Vector<Item*>& v) { v.eraseObject(a, true); }, {2}},
        {"popBack", [&](Vector<Item*>& v) { v.popBack(); }, {1, 2}},
        {"replace", [&](Vector<Item*>& v) { v.replace(1, c); }, {1, 3, 1}},
        {"replace with itself", [&](Vector<Item*>& v) { v.replace(1, b); }, {1, 2, 1}},
        {"append self", [&](Vector<Item*>& v) { v.pushBack(v); }, {1, 2, 1, 1, 2, 1}},
        {"clear", [&](Vector<Item*>& v) { v.clear(); }, {}},
        {"assign another", [&](Vector<Item*>& v) { v = Vector<Item*>{c}; }, {3}},
        {"assign itself", [&](Vector<Item*>& v) { v = *&v; }, {1, 2, 1}},
        {"swap indexes", [&](Vector<Item*>& v) { v.swap(0, 1); }, {2, 1, 1}},
        {"reverse", [&](Vector<Item*>& v) { v.reverse(); }, {1, 2, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        {
            // Built anew for each case, so no operation sees the result of another. The counts
            // start at 3, 2 and 1.
            Vector<Item*> vector{a, b, a};
            test.operation(vector);
            EXPECT_EQ(tags(vector), test.expected);
            for (Item* item : {a, b, c}) {
                int slots = 0;
                for (Item* held : vector) slots += held == item;
                // The expected count comes from the slots actually found, plus the test's own
                // reference. After popBack, for example, tags 1 and 2 fill one slot each and both
                // counts are 2.
                EXPECT_EQ(item->getReferenceCount(), 1u + slots) << "item " << item->tag;
            }
        }
        // The vector went out of scope with the inner block, so its destructor must have returned
        // each reference it held.
        for (Item* item : {a, b, c})
            EXPECT_EQ(item->getReferenceCount(), 1u) << "after destruction, item " << item->tag;
    }
    // The test's own references keep all three items alive, so a death here would mean one release
    // too many.
    EXPECT_TRUE(deaths.empty());
}

TEST_F(RetainingContainerTest, VectorCopiesRetainAndMovesHandOverWithoutCounting) {
    Item* a = make(1);
    Vector<Item*> first{a};
    {
        Vector<Item*> copy(first);
        // One reference each from the test, the first vector and the copy.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // The references change owner without a retain or release: the source ends empty and the
        // count stays at 3.
        Vector<Item*> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Vector<Item*> assigned;
        assigned = std::move(moved);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_TRUE(assigned.equals(first));
    }
    // The inner vectors are gone; the test and the first vector remain.
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(RetainingContainerTest, VectorAssignmentKeepsAnObjectOnlyTheOldContentsHeld) {
    Vector<Item*> vector;
    Item* shared = loose(7);  // count 1, handed to the vector below
    vector.pushBack(shared);
    // From here the vector is the only holder.
    shared->release();
    Vector<Item*> replacement{shared};
    vector = replacement;  // must retain before it releases
    // Two vectors shared the item until now. This leaves the assigned one as its last holder, so
    // reading the tag below shows that the assignment took a reference of its own.
    replacement.clear();
    ASSERT_EQ(vector.size(), 1);
    EXPECT_EQ(vector.at(0)->tag, 7);
    vector.clear();
    EXPECT_EQ(deaths, std::vector<int>{7});
}

TEST_F(RetainingContainerTest, VectorClearReleasesInOrder) {
    Vector<Item*> vector;
    for (int tag : {4, 5, 6}) {
        Item* item = loose(tag);
        vector.pushBack(item);
        // Leaves the vector's reference as the only one, so each item dies the moment clear
        // reaches it.
        item->release();
    }
    vector.clear();
    EXPECT_EQ(deaths, (std::vector<int>{4, 5, 6}));
}

TEST_F(RetainingContainerTest, VectorRefusesNullAndBadIndexesWithALogLine) {
    Item* a = make(1);
    Vector<Item*> vector{a};
    LogCapture log;
    vector.pushBack(nullptr);
    // With one element, 0 and 1 are the valid insertion positions.
    vector.insert(5, a);
    vector.insert(-1, a);
    vector.replace(0, nullptr);
    vector.replace(3, a);
    vector.erase(9);
    vector.swap(0, 4);
    // A read out of range answers null instead of touching memory outside the slots.
    EXPECT_EQ(vector.at(1), nullptr);
    EXPECT_EQ(vector.at(-1), nullptr);
    EXPECT_EQ(tags(vector), std::vector<int>{1});
    // One for the test and one for the slot: no refused call kept or dropped a reference.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_TRUE(log.contains("Vector:"));
    Vector<Item*> empty;
    EXPECT_EQ(empty.front(), nullptr);
    EXPECT_EQ(empty.back(), nullptr);
    empty.popBack();  // nothing to pop
    EXPECT_TRUE(empty.empty());
}

TEST_F(RetainingContainerTest, VectorLookups) {
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    Vector<Item*> vector{a, b, a};
    EXPECT_EQ(vector.getIndex(a), 0);
    EXPECT_EQ(vector.getIndex(b), 1);
    EXPECT_EQ(vector.getIndex(c), -1);
    EXPECT_TRUE(vector.contains(b));
    EXPECT_FALSE(vector.contains(c));
    EXPECT_EQ(vector.front(), a);
    EXPECT_EQ(vector.back(), a);
    // Swapping by object uses the first match of each, here indexes 0 and 1; the second occurrence
    // of tag 1 stays at index 2.
    vector.swap(a, b);
    EXPECT_EQ(tags(vector), (std::vector<int>{2, 1, 1}));
    vector.reserve(40);
    EXPECT_GE(vector.capacity(), 40);
    vector.reserve(2);  // never shrinks
    EXPECT_GE(vector.capacity(), 40);
}

TEST_F(RetainingContainerTest, MapHoldsOneReferencePerEntry) {
    Item* a = make(1);
    Item* b = make(2);
    {
        Map<std::string, Item*> map;
        map.insert("x", a);
        map.insert("y", a);
        // The same object under two keys counts twice, and the test's own reference makes three.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        map.insert("x", b);  // replaces and releases a once
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        map.insert("x", b);  // the same object under the same key stays held once
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(map.at("x"), b);
        EXPECT_EQ(map.at("y"), a);
        EXPECT_EQ(map.at("z"), nullptr);
        // Only "y" is left, since "x" now leads to the other item.
        EXPECT_EQ(map.keys(a), std::vector<std::string>{"y"});

        Map<std::string, Item*> copy(map);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // The return value is the number of entries removed, so a second erase of the same key
        // answers 0.
        EXPECT_EQ(copy.erase("y"), 1u);
        EXPECT_EQ(copy.erase("y"), 0u);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        // The copy held only "x" at this point. Assignment replaces its contents, so the reference
        // for "x" is given back and taken again, and "y" adds one.
        copy = map;
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(b->getReferenceCount(), 3u);
        // A key that is not there is skipped and the others are still erased.
        copy.erase(std::vector<std::string>{"x", "y", "missing"});
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(b->getReferenceCount(), 2u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(RetainingContainerTest, MapReplacingTheOnlyHolderKeepsTheObjectAliveAndClearFreesAll) {
    Map<int, Item*> map;
    Item* only = loose(9);
    map.insert(1, only);
    only->release();  // the map is the only holder now
    // Releasing the old value first would take the count to zero and delete the very object being
    // stored.
    map.insert(1, only);
    ASSERT_EQ(map.at(1), only);
    EXPECT_TRUE(deaths.empty());
    Item* other = loose(10);
    map.insert(2, other);
    other->release();
    {
        LogCapture log;
        map.insert(3, nullptr);
        EXPECT_TRUE(log.contains("Map:"));
    }
    EXPECT_FALSE(map.contains(3));
    map.clear();
    // The order in which the map releases its entries is not part of the check, so the tags are
    // sorted before comparing.
    std::sort(deaths.begin(), deaths.end());
    EXPECT_EQ(deaths, (std::vector<int>{9, 10}));
}

}  // namespace ref_vector_test
}  // namespace bolt
