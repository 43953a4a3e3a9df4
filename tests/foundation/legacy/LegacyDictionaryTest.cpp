/*
 * Exercises an insertion-ordered, reference-counted dictionary whose keys are either strings or
 * integers. The tests follow ownership through two channels: reference counts, and a shared list
 * to which test objects add their names as they die. A typical test hands an object over, gives up
 * its own reference, changes the dictionary, then compares the list and the key order. Some
 * objects call back into the dictionary from their destructors, which pins down the state it must
 * be in while it releases something.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyDictionary.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "tests/foundation/legacy/LegacyTestObjects.h"

namespace bolt {
namespace legacy_dictionary_test {

using legacy_test_objects::Copyable;
using legacy_test_objects::nameOf;
using legacy_test_objects::Plain;
using Strings = std::vector<std::string>;

// Reaches into a dictionary from its destructor, as objects that know their container sometimes
// do: either removes a key or notes, in the death list, what a key holds at that moment.
class Observer : public Plain {
public:
    // The dictionary is held as a plain pointer and is not retained, so it must still be alive
    // when this object dies.
    Observer(std::string name, std::vector<std::string>* deaths, __Dictionary* dictionary, std::string key,
             bool removeKey)
        : Plain(std::move(name), deaths),
          _dictionary(dictionary),
          _key(std::move(key)),
          _removeKey(removeKey) {}
    // This body runs before the base destructor, so whatever it causes is listed ahead of the
    // object's own name. Replacing "old" by "new" therefore gives "old saw new" and then "old".
    ~Observer() override {
        if (_removeKey)
            _dictionary->removeObjectForKey(_key);
        else
            _deaths->push_back(name + " saw " + nameOf(_dictionary->objectForKey(_key)));
    }

private:
    __Dictionary* _dictionary;
    std::string _key;
    bool _removeKey;
};

// Member order matters. The list is declared first and so destroyed last, which lets objects that
// die while the pool is torn down still write to it. The dictionary comes after the pool because
// members are initialised in order and it needs the pool in place when it is created.
class LegacyDictionaryTest : public ::testing::Test {
protected:
    // Made without autorelease; the dictionary's retain keeps it, the test gives its own back.
    template <typename T = Plain>
    T* handOver(const std::string& name) {
        return new T(name, &deaths);
    }
    // Stores first and releases second. The other way round, a new object's count would reach zero
    // before the dictionary held it. Afterwards the dictionary has the only reference, so a caller
    // may use its pointer only while the key still holds the object.
    void put(const std::string& key, Ref* object) {
        dictionary->setObject(object, key);
        object->release();
    }

    std::vector<std::string> deaths;
    AutoreleasePool pool{"legacy dictionary test"};
    __Dictionary* dictionary = __Dictionary::create();
};

TEST_F(LegacyDictionaryTest, StringKeysStoreLookUpAndRemoveInInsertionOrder) {
    EXPECT_EQ(dictionary->getKeyKind(), __Dictionary::KeyKind::NONE);
    EXPECT_EQ(dictionary->objectForKey("a"), nullptr);
    dictionary->removeObjectForKey("a");  // nothing to remove yet

    // The keys go in unsorted, so the order b, a, c can't be mistaken for a sorted one.
    put("b", handOver("B"));
    put("a", handOver("A"));
    put("c", handOver("C"));
    EXPECT_EQ(dictionary->getKeyKind(), __Dictionary::KeyKind::STRING);
    EXPECT_EQ(dictionary->allKeys(), (Strings{"b", "a", "c"}));
    EXPECT_EQ(nameOf(dictionary->objectForKey("a")), "A");
    EXPECT_EQ(dictionary->objectForKey("d"), nullptr);

    // Taking out the middle key must leave its neighbours in order, and removing an absent key
    // must release nothing.
    dictionary->removeObjectForKey("a");
    dictionary->removeObjectForKey("zzz");
    EXPECT_EQ(deaths, (Strings{"A"}));
    EXPECT_EQ(dictionary->allKeys(), (Strings{"b", "c"}));

    // A key added after a removal goes to the end, so clearing releases B, C and D in that order,
    // after the A already listed.
    put("d", handOver("D"));
    dictionary->removeAllObjects();
    EXPECT_EQ(deaths, (Strings{"A", "B", "C", "D"}));
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(dictionary->getKeyKind(), __Dictionary::KeyKind::STRING);  // the kind outlives the elements
}

TEST_F(LegacyDictionaryTest, SettingTheSameObjectChangesNothingAndAnotherMovesTheKeyToTheEnd) {
    Plain* first = handOver("first");
    put("k", first);
    put("other", handOver("other"));
    // Calls the dictionary directly, because the helper would release a reference the test no
    // longer owns. The count staying at 1 shows that no extra retain is left behind.
    dictionary->setObject(first, "k");
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(dictionary->allKeys(), (Strings{"k", "other"}));

    put("k", handOver("second"));
    EXPECT_EQ(deaths, (Strings{"first"}));
    EXPECT_EQ(nameOf(dictionary->objectForKey("k")), "second");
    EXPECT_EQ(dictionary->objectForKey("k")->getReferenceCount(), 1u);
    EXPECT_EQ(dictionary->allKeys(), (Strings{"other", "k"}));
}

TEST_F(LegacyDictionaryTest, AReplacedObjectDiesOnlyAfterItsSuccessorIsInPlace) {
    // The observer looks up its own key while dying. Finding "new" there proves that the successor
    // was stored before the old object was released.
    put("k", new Observer("old", &deaths, dictionary, "k", false));
    put("k", handOver("new"));
    EXPECT_EQ(deaths, (Strings{"old saw new", "old"}));
    EXPECT_EQ(nameOf(dictionary->objectForKey("k")), "new");
}

TEST_F(LegacyDictionaryTest, KeysLongerThan256CharactersAreKeptWhole) {
    // Both keys have 40 + 256 = 296 characters and share their last 256. Keeping only the tail
    // would merge them into one entry, and would also let a lookup by the bare tail succeed.
    const std::string tail(256, 't');
    const std::string longA = std::string(40, 'a') + tail;
    const std::string longB = std::string(40, 'b') + tail;

    put(longA, handOver("A"));
    put(longB, handOver("B"));
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ(nameOf(dictionary->objectForKey(longA)), "A");
    EXPECT_EQ(nameOf(dictionary->objectForKey(longB)), "B");
    EXPECT_EQ(dictionary->objectForKey(tail), nullptr);
    EXPECT_EQ(dictionary->allKeys(), (Strings{longA, longB}));

    // Replacing through a long key must find the existing entry: the count stays 2 and only "A"
    // dies.
    put(longA, handOver("A2"));
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ(deaths, (Strings{"A"}));
    dictionary->removeObjectForKey(longB);
    EXPECT_EQ(dictionary->allKeys(), (Strings{longA}));
}

TEST_F(LegacyDictionaryTest, IntegerKeysWorkAlikeAndTheOtherKindIsRefused) {
    // Includes both ends of the range as well as 0 and -1, values that code might otherwise
    // reserve for "no key". They are unsorted so that the key list proves insertion order.
    const intptr_t keys[] = {0, -1, INTPTR_MAX, INTPTR_MIN, 7};
    for (intptr_t key : keys) {
        Plain* object = handOver("n" + std::to_string(key));
        dictionary->setObjectForIntKey(object, key);
        object->release();
    }
    EXPECT_EQ(dictionary->getKeyKind(), __Dictionary::KeyKind::INT);
    EXPECT_EQ(dictionary->allIntKeys(), (std::vector<intptr_t>(std::begin(keys), std::end(keys))));
    for (intptr_t key : keys) EXPECT_EQ(nameOf(dictionary->objectForIntKey(key)), "n" + std::to_string(key));

    LogCapture log;
    // The helper isn't used here: the dictionary refuses this object, so the helper's release
    // would destroy it before its count could be read. A count of 1 shows that the refusal took no
    // reference.
    Plain* stray = handOver("stray");
    dictionary->setObject(stray, "0");
    EXPECT_TRUE(log.contains("integer keys"));
    EXPECT_EQ(stray->getReferenceCount(), 1u);
    stray->release();
    // On a dictionary with integer keys, string calls find nothing and remove nothing. The text
    // "0" does not reach the integer key 0, so all five entries remain.
    EXPECT_EQ(dictionary->objectForKey("0"), nullptr);
    EXPECT_TRUE(dictionary->allKeys().empty());
    dictionary->removeObjectForKey("0");
    EXPECT_EQ(dictionary->count(), 5u);

    dictionary->removeObjectForIntKey(-1);
    EXPECT_EQ(dictionary->objectForIntKey(-1), nullptr);
    EXPECT_EQ(dictionary->count(), 4u);
}

TEST_F(LegacyDictionaryTest, NullObjectsAreRefused) {
    LogCapture log;
    dictionary->setObject(nullptr, "k");
    // Neither refused call may settle the key kind, so it is still NONE and the dictionary could
    // take either kind afterwards.
    dictionary->setObjectForIntKey(nullptr, 1);
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(dictionary->getKeyKind(), __Dictionary::KeyKind::NONE);
    EXPECT_TRUE(log.contains("null object"));
}

TEST_F(LegacyDictionaryTest, ReleasingAnObjectMayRemoveAnotherKey) {
    // Clearing releases "first", whose destructor removes "second" in the middle of the clearing.
    // The list then reads "second", "first", "third": each dies once, and the nested removal
    // neither skips nor repeats an entry.
    put("first", new Observer("first", &deaths, dictionary, "second", true));
    put("second", handOver("second"));
    put("third", handOver("third"));
    dictionary->removeAllObjects();
    EXPECT_EQ(deaths, (Strings{"second", "first", "third"}));
    EXPECT_EQ(dictionary->count(), 0u);

    // The same nesting through a single removal: taking out "a" also takes out "b", leaving
    // nothing.
    put("a", new Observer("a", &deaths, dictionary, "b", true));
    put("b", handOver("b"));
    dictionary->removeObjectForKey("a");
    EXPECT_EQ(dictionary->count(), 0u);
}

TEST_F(LegacyDictionaryTest, CloneCopiesClonableObjectsUnderTheSameKeys) {
    put("x", handOver<Copyable>("X"));
    // This object isn't Clonable, so the copy leaves out its key, while "x" and "y" keep their
    // order.
    put("plain", handOver("P"));
    put("y", handOver<Copyable>("Y"));

    __Dictionary* copy = dictionary->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(pool.contains(copy));
    EXPECT_EQ(copy->getKeyKind(), __Dictionary::KeyKind::STRING);
    EXPECT_EQ(copy->allKeys(), (Strings{"x", "y"}));
    EXPECT_EQ(nameOf(copy->objectForKey("x")), "X+");
    EXPECT_NE(copy->objectForKey("x"), dictionary->objectForKey("x"));

    __Dictionary* numbered = __Dictionary::create();
    // The string needs no release here because the pool holds the creation reference, unlike the
    // objects made with new.
    numbered->setObjectForIntKey(__String::create("five"), 5);
    const __Dictionary* numberedCopy = numbered->clone();
    EXPECT_EQ(numberedCopy->getKeyKind(), __Dictionary::KeyKind::INT);
    const auto* five = dynamic_cast<__String*>(numberedCopy->objectForIntKey(5));
    ASSERT_NE(five, nullptr);
    EXPECT_STREQ(five->getCString(), "five");

    const __Dictionary* blank = __Dictionary::create()->clone();
    EXPECT_EQ(blank->getKeyKind(), __Dictionary::KeyKind::NONE);
    EXPECT_EQ(blank->count(), 0u);
}

TEST_F(LegacyDictionaryTest, DestroyingTheDictionaryReleasesEveryObject) {
    __Dictionary* owned = __Dictionary::create();
    // This reference carries the dictionary past pool.clear(), so the release further down is the
    // one that destroys it.
    owned->retain();
    owned->setObject(handOver("kept elsewhere"), "a");  // the test's reference is never given back here
    Plain* shared = static_cast<Plain*>(owned->objectForKey("a"));
    owned->setObject(handOver("only here"), "b");
    // Gives back the test's own reference, leaving the dictionary as sole owner of "only here".
    // The object under "a" still has two.
    owned->objectForKey("b")->release();
    pool.clear();
    // Destroying the dictionary drops one reference from each object: "only here" goes from 1 to 0
    // and dies, while the shared one goes from 2 to 1 and lives until the test releases it.
    owned->release();
    EXPECT_EQ(deaths, (Strings{"only here"}));
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    shared->release();
}

}  // namespace legacy_dictionary_test
}  // namespace bolt
