/*
 * Checks who hears an updater's events: a listener is bound to one updater through that updater's
 * event name, and delivery uses the dispatcher the director holds when the event is sent. The
 * tests make updaters on a manifest path where no file exists, so they can compare call counts
 * right after a check, without running frames. The fixture keeps a reference to the listeners made
 * by listen() and gives them up in TearDown, before it empties the autorelease pool.
 */
#include <memory>
#include <new>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/TextUtils.h"
#include "tests/network/update/UpdateTestSupport.h"

namespace update_test {

// Updaters without a shipped manifest: every check answers NoLocalManifest at once, which is all
// these tests need to see who hears what.
class UpdateEventsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Unregister first and release second: the pointer handed to the dispatcher must still be
        // valid.
        for (auto* listener : listeners) {
            bolt::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            listener->release();
        }
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::string missingManifest() const { return tmp.file("missing/project.manifest"); }

    // A registered listener counting what it hears.
    EventListenerAssetsManagerEx* listen(const AssetsManagerEx* manager, int* heard,
                                         const AssetsManagerEx** sender = nullptr) {
        // The callback holds pointers to the test's local variables, which are gone by the time
        // TearDown runs, so no event may be sent after the test body ends.
        auto* listener =
            EventListenerAssetsManagerEx::create(manager, [heard, sender](EventAssetsManagerEx* event) {
                ++*heard;
                if (sender) *sender = event->getAssetsManagerEx();
            });
        listener->retain();
        listeners.push_back(listener);
        bolt::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return listener;
    }

    // Built before the test body and destroyed after TearDown, so the dispatcher stays enabled for
    // the whole test.
    DispatcherEnabled dispatcherEnabled;
    bolt::testnet::TempFolder tmp{"bolt-update-events"};
    std::vector<EventListenerAssetsManagerEx*> listeners;
};

TEST_F(UpdateEventsTest, ListenerIdIsTheUpdatersEventName) {
    AssetsManagerEx* a = AssetsManagerEx::create(missingManifest(), tmp.file("a"));
    AssetsManagerEx* b = AssetsManagerEx::create(missingManifest(), tmp.file("b"));
    const std::string addressText =
        EventListenerAssetsManagerEx::listenerIdPrefix + bolt::TextUtils::format("%p", static_cast<void*>(a));
    EXPECT_EQ(EventListenerAssetsManagerEx::listenerIdPrefix, "__bt_assets_manager_");
    // A "starts with" check: the name must begin with the prefix, the address and "#". What
    // follows the "#" is left open here.
    EXPECT_EQ(a->getEventName().compare(0, addressText.size() + 1, addressText + "#"), 0)
        << a->getEventName();
    EXPECT_NE(a->getEventName(), b->getEventName());

    auto* listener = EventListenerAssetsManagerEx::create(a, [](EventAssetsManagerEx*) {});
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getListenerID(), a->getEventName());
    EXPECT_TRUE(listener->checkAvailable());
    // A clone has to carry over both the ID and the callback, since a listener without a callback
    // is not available, as shown below.
    auto* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getListenerID(), a->getEventName());
    EXPECT_TRUE(copy->checkAvailable());

    // Without an updater or a callback the listener exists but the dispatcher does not take it.
    auto* orphan = EventListenerAssetsManagerEx::create(nullptr, [](EventAssetsManagerEx*) {});
    auto* mute = EventListenerAssetsManagerEx::create(a, nullptr);
    for (auto* unusable : {orphan, mute}) {
        ASSERT_NE(unusable, nullptr);
        EXPECT_FALSE(unusable->checkAvailable());
        bolt::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(unusable, 1);
        EXPECT_FALSE(unusable->isRegistered());
    }
}

TEST_F(UpdateEventsTest, EachListenerHearsOnlyItsOwnUpdater) {
    AssetsManagerEx* a = AssetsManagerEx::create(missingManifest(), tmp.file("a"));
    AssetsManagerEx* b = AssetsManagerEx::create(missingManifest(), tmp.file("b"));
    int heardA = 0, heardB = 0;
    const AssetsManagerEx* senderA = nullptr;
    listen(a, &heardA, &senderA);
    listen(b, &heardB);

    a->checkUpdate();
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardB, 0);
    EXPECT_EQ(senderA, a);
    // update() and checkUpdate() send one event each here, which takes heardB from 0 to 2 and
    // leaves heardA at 1.
    b->update();
    b->checkUpdate();
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardB, 2);
}

TEST_F(UpdateEventsTest, ListenerOfADestroyedUpdaterDoesNotHearOneAtTheSameAddress) {
    // Both updaters are built in the same bytes, which is what a reused heap block does.
    alignas(AssetsManagerEx) static unsigned char place[sizeof(AssetsManagerEx)];
    // Placement new: the object owns no heap block, so it is ended by a direct destructor call and
    // never by release().
    auto* first = new (place) AssetsManagerEx(missingManifest(), tmp.file("a"));
    int heardFirst = 0;
    listen(first, &heardFirst);
    first->checkUpdate();
    EXPECT_EQ(heardFirst, 1);
    first->~AssetsManagerEx();

    // The first listener is still registered at this point. With equal addresses, only the part of
    // the event name after the "#" can keep the two updaters apart.
    auto* second = new (place) AssetsManagerEx(missingManifest(), tmp.file("a"));
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(place));
    int heardSecond = 0;
    listen(second, &heardSecond);
    second->checkUpdate();
    EXPECT_EQ(heardSecond, 1);
    EXPECT_EQ(heardFirst, 1);
    second->~AssetsManagerEx();
}

// A script may give the director another dispatcher (or none) and drop the old one: events go
// through the director's dispatcher of the moment, never the one the updater was made under.
TEST_F(UpdateEventsTest, EventsGoThroughTheDirectorsDispatcherOfTheMoment) {
    bolt::Director* director = bolt::Director::getInstance();
    // Holds a reference while the director has another dispatcher, so that this one can be put
    // back at the end.
    const bolt::RefPtr<bolt::EventDispatcher> original(director->getEventDispatcher());
    AssetsManagerEx* manager = AssetsManagerEx::create(missingManifest(), tmp.file("a"));
    auto* replacement = new bolt::EventDispatcher();
    // The fixture enabled only the original dispatcher, so a new one has to be enabled by hand.
    replacement->setEnabled(true);
    director->setEventDispatcher(replacement);
    replacement->release();
    int heard = 0;
    listen(manager, &heard);
    manager->checkUpdate();
    EXPECT_EQ(heard, 1);
    // With no dispatcher the check must still run through; its event reaches nobody and the count
    // stays at 1.
    director->setEventDispatcher(nullptr);
    manager->checkUpdate();
    EXPECT_EQ(heard, 1);
    // Must be put back before the test ends: TearDown and the destructor of DispatcherEnabled both
    // call the director's dispatcher without testing for null.
    director->setEventDispatcher(original.get());
}

}  // namespace update_test
