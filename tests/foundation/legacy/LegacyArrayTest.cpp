/*
 * Pins down how the legacy __Array retains, releases, orders and copies its elements, and how it
 * loads them from a property list. Elements log their names in a shared list when they die, so
 * tests can tell exactly when the array let go of one. Elements that must survive removal are held
 * by the fixture as well, which allows their reference counts to be read. Arrays from the create
 * functions belong to the autorelease pool and are not released by the tests unless they were
 * retained or made for the caller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/foundation/legacy/LegacyTestObjects.h"

namespace bolt {
namespace legacy_array_test {

using legacy_test_objects::Copyable;
using legacy_test_objects::nameOf;
using legacy_test_objects::Plain;
using Strings = std::vector<std::string>;

// Provides two kinds of elements. Those from keep() have a second holder and show counts; those
// from arrayOf() belong to the array alone and show up in deaths as soon as it releases them.
class LegacyArrayTest : public ::testing::Test {
protected:
    // Gives back the fixture's references. It runs before the members are destroyed, so deaths is
    // still there for elements that die now.
    void TearDown() override {
        for (Plain* item : kept) item->release();
    }
    // An element the test also holds, so its reference count can be read after removals.
    template <typename T = Plain>
    T* keep(const std::string& name) {
        auto* item = new T(name, &deaths);
        // The reference from new is the one that kept owns and TearDown() releases. Tests
        // therefore see a count of 1 for an element that no array holds.
        kept.push_back(item);
        return item;
    }
    // An array of fresh elements that only the array holds.
    __Array* arrayOf(const Strings& names) {
        __Array* result = __Array::create();
        for (const std::string& name : names) {
            auto* item = new Plain(name, &deaths);
            result->addObject(item);
            // addObject() has retained the element, so dropping the reference from new leaves the
            // array as its only holder.
            item->release();
        }
        return result;
    }
    static Strings names(const __Array* array) {
        Strings out;
        for (ssize_t i = 0; i < array->count(); ++i) out.push_back(nameOf(array->objectAtIndex(i)));
        return out;
    }

    std::vector<std::string> deaths;
    std::vector<Plain*> kept;
    // Declared last so that it is destroyed first. Arrays still in the pool then die while deaths
    // exists, which their elements write to.
    AutoreleasePool pool{"legacy array test"};
};

TEST_F(LegacyArrayTest, CreatorsGiveTheirCapacities) {
    Plain* item = keep("item");
    const struct {
        const char* label;
        __Array* array;
        ssize_t capacity;
        ssize_t count;
    } cases[] = {
        {"create", __Array::create(), 7, 0},
        {"capacity 0", __Array::createWithCapacity(0), 7, 0},
        {"capacity 3", __Array::createWithCapacity(3), 3, 0},
        {"with object", __Array::createWithObject(item), 7, 1},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.array, nullptr) << c.label;
        EXPECT_EQ(c.array->capacity(), c.capacity) << c.label;
        EXPECT_EQ(c.array->count(), c.count) << c.label;
        EXPECT_TRUE(pool.contains(c.array)) << c.label;
    }
    // One reference is the fixture's and one belongs to the array made with the object.
    EXPECT_EQ(item->getReferenceCount(), 2u);
}

// A capacity from outside (a script's -1 arrives as 4294967295) is refused with null instead of
// ending the process; the largest one allowed is still made.
TEST_F(LegacyArrayTest, CapacitiesAboveTheLimitGiveNullAndTheProcessGoesOn) {
    // Covers the first value above the limit, the unsigned 32-bit form of -1, and a value beyond
    // 32 bits. The last one is cast before shifting, because an int cannot be shifted by 40.
    for (ssize_t capacity : {kRefArrayMaxInitialCapacity + 1, ssize_t(4294967295LL), ssize_t(1) << 40}) {
        EXPECT_EQ(__Array::createWithCapacity(capacity), nullptr) << capacity;
        EXPECT_EQ(refArrayTryNew(capacity), nullptr) << capacity;
    }
    __Array* largest = __Array::createWithCapacity(kRefArrayMaxInitialCapacity);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->capacity(), kRefArrayMaxInitialCapacity);
    largest->addObject(keep("first"));
    EXPECT_EQ(names(largest), Strings{"first"});
}

TEST_F(LegacyArrayTest, AddingAndInsertingRetainAndGrow) {
    // Room for one element forces the second add to grow the storage.
    __Array* array = __Array::createWithCapacity(1);
    Plain* a = keep("a");
    Plain* b = keep("b");
    array->addObject(a);
    array->addObject(b);
    array->insertObject(keep("c"), 1);
    // Index 3 equals the count at this point, which is the highest index that insertion accepts.
    array->insertObject(keep("d"), 3);  // the end
    EXPECT_EQ(names(array), (Strings{"a", "c", "b", "d"}));
    EXPECT_GE(array->capacity(), 4);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // Appending an array to itself must add the four elements it started with, and not run after
    // an end that moves with each add.
    array->addObjectsFromArray(array);
    EXPECT_EQ(names(array), (Strings{"a", "c", "b", "d", "a", "c", "b", "d"}));
    // One reference from the fixture and one for each of the two slots that now hold a.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    // Finds the first of two occurrences; the other is at index 6.
    EXPECT_EQ(array->indexOfObject(b), 2);
    EXPECT_TRUE(array->containsObject(b));
    EXPECT_EQ(array->indexOfObject(keep("absent")), -1);
    EXPECT_FALSE(array->containsObject(nullptr));
    EXPECT_EQ(nameOf(array->lastObject()), "d");
    EXPECT_EQ(__Array::create()->lastObject(), nullptr);
}

TEST_F(LegacyArrayTest, RemovalsReleaseUnlessAskedNotTo) {
    Plain* a = keep("a");
    Plain* b = keep("b");
    __Array* array = arrayOf({"x", "y", "z"});
    array->insertObject(a, 0);
    array->addObject(b);
    array->addObject(a);

    array->removeObject(a);  // the first occurrence only
    EXPECT_EQ(names(array), (Strings{"x", "y", "z", "b", "a"}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // The element leaves the array but its count stays at 2. Whoever passes false takes over that
    // reference and must release it, as the line after the check does.
    array->removeObject(a, false);
    EXPECT_EQ(a->getReferenceCount(), 2u);  // the array's reference is now the caller's
    a->release();

    array->removeLastObject(false);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    b->release();
    // The array is x, y, z by now, so index 1 is y. Nobody else holds it, and it dies at once.
    array->removeObjectAtIndex(1);
    EXPECT_EQ(deaths, (Strings{"y"}));
    array->removeLastObject();
    EXPECT_EQ(deaths, (Strings{"y", "z"}));
    EXPECT_EQ(names(array), (Strings{"x"}));
}

TEST_F(LegacyArrayTest, RemoveAllGoesFromTheLastToTheFirstAndKeepsTheCapacity) {
    __Array* array = arrayOf({"a", "b", "c"});
    array->removeAllObjects();
    // The reverse order is part of the contract tested here, since destructors may have visible
    // effects.
    EXPECT_EQ(deaths, (Strings{"c", "b", "a"}));
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 7);

    __Array* more = arrayOf({"p", "q", "r", "q2"});
    __Array* doomed = __Array::create();
    doomed->addObject(more->objectAtIndex(2));
    doomed->addObject(more->objectAtIndex(0));
    doomed->addObject(keep("stranger"));
    // Removes r and p, which are named out of order, and ignores the element that was never in the
    // array.
    more->removeObjectsInArray(doomed);
    EXPECT_EQ(names(more), (Strings{"q", "q2"}));
    // The list being walked is the one being emptied. Elements must not be skipped as the others
    // move up.
    more->removeObjectsInArray(more);
    EXPECT_EQ(more->count(), 0);
}

TEST_F(LegacyArrayTest, FastRemovalMovesTheLastElementIntoTheGap) {
    __Array* array = arrayOf({"a", "b", "c", "d"});
    // The last element d fills slot 0 and the count drops by one, so order is given up to avoid
    // moving the rest. Removing b from d, b, c then puts c in slot 1.
    array->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(names(array), (Strings{"d", "b", "c"}));
    array->fastRemoveObject(array->objectAtIndex(1));
    EXPECT_EQ(names(array), (Strings{"d", "c"}));
    EXPECT_EQ(deaths, (Strings{"a", "b"}));
}

TEST_F(LegacyArrayTest, ExchangingSwapsOnlyWhenBothArePresent) {
    __Array* array = arrayOf({"a", "b", "c"});
    array->exchangeObject(array->objectAtIndex(0), array->objectAtIndex(2));
    EXPECT_EQ(names(array), (Strings{"c", "b", "a"}));
    // If either object is missing nothing may move, whichever argument it is.
    array->exchangeObject(array->objectAtIndex(0), keep("absent"));
    array->exchangeObject(keep("absent too"), array->objectAtIndex(0));
    EXPECT_EQ(names(array), (Strings{"c", "b", "a"}));
    array->exchangeObjectAtIndex(0, 1);
    EXPECT_EQ(names(array), (Strings{"b", "c", "a"}));
}

TEST_F(LegacyArrayTest, ReplacingAlwaysReleasesTheOldElement) {
    __Array* array = __Array::create();
    Plain* old = keep("old");
    Plain* fresh = keep("new");
    array->addObject(keep("first"));
    array->addObject(old);
    // The false has no effect on the old element: its count still falls to 1, unlike with the
    // removal methods.
    array->replaceObjectAtIndex(1, fresh, false);
    EXPECT_EQ(names(array), (Strings{"first", "new"}));
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_EQ(fresh->getReferenceCount(), 2u);
    // The new element has to be retained before the old one is released. In the other order, an
    // object held by the array alone would die while being replaced by itself.
    array->replaceObjectAtIndex(1, fresh);  // the same object: it stays alive and held once
    EXPECT_EQ(fresh->getReferenceCount(), 2u);
}

TEST_F(LegacyArrayTest, ReversingSwapsPairsFromBothEnds) {
    // Covers no elements, one, an odd count whose middle stays in place, and an even count where
    // the two middle ones swap.
    const std::vector<std::pair<Strings, Strings>> cases = {
        {{}, {}},
        {{"a"}, {"a"}},
        {{"a", "b", "c"}, {"c", "b", "a"}},
        {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
    };
    for (const auto& c : cases) {
        __Array* array = arrayOf(c.first);
        array->reverseObjects();
        EXPECT_EQ(names(array), c.second) << c.first.size() << " elements";
    }
}

TEST_F(LegacyArrayTest, EqualityComparesThisArraysIndexesOnly) {
    __Array* array = arrayOf({"a", "b"});
    __Array* longer = __Array::create();
    longer->addObjectsFromArray(array);
    longer->addObject(keep("extra"));
    // The slot past the shorter array's end still holds the pointer it lost, so only the count
    // keeps it from passing as equal.
    __Array* shorter = __Array::create();
    shorter->addObjectsFromArray(array);
    shorter->removeLastObject();
    __Array* reordered = __Array::create();
    reordered->addObject(array->objectAtIndex(1));
    reordered->addObject(array->objectAtIndex(0));

    EXPECT_TRUE(array->isEqualToArray(array));
    // Equality is not symmetric. Only indexes 0 and 1 of array are compared, so the extra element
    // goes unseen here; called the other way round, index 2 has no partner and the result is
    // false.
    EXPECT_TRUE(array->isEqualToArray(longer));
    EXPECT_FALSE(longer->isEqualToArray(array));
    EXPECT_FALSE(array->isEqualToArray(shorter));
    EXPECT_FALSE(array->isEqualToArray(reordered));
    EXPECT_FALSE(array->isEqualToArray(nullptr));
    // An empty array has no index to compare, so it equals an array with elements too.
    EXPECT_TRUE(__Array::create()->isEqualToArray(array));
}

TEST_F(LegacyArrayTest, RandomObjectStaysInsideTheArray) {
    EXPECT_EQ(__Array::create()->randomObject(), nullptr);
    __Array* array = arrayOf({"a", "b", "c"});
    std::set<std::string> seen;
    // With three equally likely elements, 300 draws practically cannot miss one, so the set shows
    // that both ends are reachable and nothing outside is returned.
    for (int i = 0; i < 300; ++i) seen.insert(nameOf(array->randomObject()));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(LegacyArrayTest, IndexesOutOfRangeLeaveTheArrayAlone) {
    __Array* array = arrayOf({"a", "b"});
    Plain* extra = keep("extra");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"insert past the end", [&] { array->insertObject(extra, 3); }},
        {"insert before the start", [&] { array->insertObject(extra, -1); }},
        {"remove at count", [&] { array->removeObjectAtIndex(2); }},
        {"remove negative", [&] { array->removeObjectAtIndex(-1, false); }},
        {"fast remove at count", [&] { array->fastRemoveObjectAtIndex(2); }},
        {"exchange at count", [&] { array->exchangeObjectAtIndex(0, 2); }},
        {"replace at count", [&] { array->replaceObjectAtIndex(2, extra); }},
        {"replace negative", [&] { array->replaceObjectAtIndex(-1, extra); }},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that a message from an earlier one cannot satisfy the
        // check below.
        LogCapture log;
        c.second();
        EXPECT_EQ(names(array), (Strings{"a", "b"})) << c.first;
        // A refused insert or replace must not keep a reference to the object it was given.
        EXPECT_EQ(extra->getReferenceCount(), 1u) << c.first;
        EXPECT_TRUE(log.contains("out of range")) << c.first;
    }
    LogCapture log;
    // Reading outside the range logs as well, and gives null instead of an element.
    EXPECT_EQ(array->objectAtIndex(2), nullptr);
    EXPECT_EQ(array->objectAtIndex(-1), nullptr);
    EXPECT_TRUE(log.contains("out of range"));

    __Array* empty = __Array::create();
    empty->removeLastObject();
    EXPECT_EQ(empty->count(), 0);
    EXPECT_TRUE(deaths.empty());
}

TEST_F(LegacyArrayTest, CloneCopiesClonableElementsUpToTheFirstNullSlot) {
    __Array* array = __Array::create();
    array->addObject(keep<Copyable>("a"));
    array->addObject(keep("plain"));
    array->addObject(keep<Copyable>("b"));
    // A null element is accepted and takes up a slot, which is where copying will stop.
    array->addObject(nullptr);
    array->addObject(keep<Copyable>("after the gap"));

    const struct {
        const char* label;
        __Array* copy;
    } cases[] = {{"clone", array->clone()}, {"createWithArray", __Array::createWithArray(array)}};
    for (const auto& c : cases) {
        ASSERT_NE(c.copy, nullptr) << c.label;
        EXPECT_TRUE(pool.contains(c.copy)) << c.label;
        // Copies carry a "+" after their name. The plain element cannot be cloned and is left out
        // without ending the copy, whereas the null slot ends it before the last element.
        EXPECT_EQ(names(c.copy), (Strings{"a+", "b+"})) << c.label;
        EXPECT_NE(c.copy->objectAtIndex(0), array->objectAtIndex(0)) << c.label;
    }
    // The copy's capacity follows the number of elements and not the source's capacity of 20; for
    // an empty array it is 1.
    EXPECT_EQ(__Array::createWithCapacity(20)->clone()->capacity(), 1);

    LogCapture log;
    EXPECT_EQ(__Array::createWithArray(nullptr), nullptr);
}

TEST_F(LegacyArrayTest, DestroyingTheArrayReleasesEveryElement) {
    Plain* shared = keep("shared");
    __Array* array = arrayOf({"own"});
    array->addObject(shared);
    // This extra reference keeps the array alive when the pool drops its own, so the release()
    // below is what destroys it.
    array->retain();
    pool.clear();
    EXPECT_TRUE(deaths.empty());
    array->release();
    EXPECT_EQ(deaths, (Strings{"own"}));
    // The shared element is released like the other one but survives through the fixture's
    // reference.
    EXPECT_EQ(shared->getReferenceCount(), 1u);
}

// Runs against temporary folders, so that files are looked up by bare name as in the bundle.
class LegacyArrayFileTest : public ::testing::Test {
protected:
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
    }
    file_test_folders::TempFolders folders;
    AutoreleasePool pool{"legacy array file test"};
};

TEST_F(LegacyArrayFileTest, ElementsBecomeStringsOfTheirValues) {
    file_test_folders::TempFolders::write(
        folders.bundle + "list.plist",
        plist("<array><string>one</string><integer>2</integer><true/><real>2.5</real></array>"));

    __Array* array = __Array::createWithContentsOfFile("list.plist");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(array));
    EXPECT_EQ(array->capacity(), 4);
    // The expected texts come from Value's own conversion, so the test does not fix how a bool or
    // a real number is spelled.
    const Strings expected = {"one", Value(2).asString(), Value(true).asString(), Value(2.5).asString()};
    ASSERT_EQ(array->count(), 4);
    for (ssize_t i = 0; i < array->count(); ++i) {
        const auto* text = dynamic_cast<__String*>(array->objectAtIndex(i));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getCString(), expected[static_cast<size_t>(i)]);
        // A count of 1 means that the array is the only holder and dropping it frees the strings.
        EXPECT_EQ(text->getReferenceCount(), 1u);
    }

    __Array* owned = __Array::createWithContentsOfFileThreadSafe("list.plist");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    // The one object counted is the array from the first call. The thread-safe variant has to stay
    // out of the pool, so its result belongs to the caller and is released by hand.
    EXPECT_EQ(pool.getObjectCount(), 1u);  // neither the array nor its strings went to the pool
    owned->release();
}

TEST_F(LegacyArrayFileTest, AMissingFileGivesAnEmptyArray) {
    LogCapture quiet;
    // A file that cannot be found still gives a usable array with the default capacity, while
    // createWithArray(nullptr) gives null.
    __Array* array = __Array::createWithContentsOfFile("absent.plist");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 7);
}

}  // namespace legacy_array_test
}  // namespace bolt
