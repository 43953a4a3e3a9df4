/*
 * Runs the event dispatcher against a small fake node tree and checks which listeners it calls, in
 * what order, and what happens when callbacks change the dispatcher in the middle of a dispatch.
 * The fixture installs hooks that read the fake nodes, so the order of scene-graph listeners
 * follows from plain fields a test can set. Callbacks usually write a short tag into a shared
 * journal, which the test compares with the expected sequence once the dispatch returns. Listeners
 * come out of create() held by the autorelease pool, so a test that counts references first
 * registers or retains them and then clears the pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bolt/director/NodeHooks.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WeakRef.h"

namespace bolt {
namespace event_dispatcher_test {

using Journal = std::vector<std::string>;

// A stand-in for the scene graph: just what the dispatcher asks of nodes. The dispatcher only ever
// holds these as opaque Node pointers and hands them back through the hooks.
struct FakeNode {
    std::string name;
    std::vector<FakeNode*> children;  // null entries allowed, as in a real child list
    FakeNode* parent = nullptr;
    int localZ = 0;
    float globalZ = 0;
    // Matters when a listener is added: one added to a node that is not running starts out paused.
    // Changing the flag later wakes nothing by itself.
    bool running = true;
};

// Only the pointer's type changes, and there is no Node object at that address. A field may be
// read only after fake() has cast the pointer back. Null stays null, which lets missing parents
// and null children pass through the hooks.
Node* asNode(FakeNode* node) {
    return reinterpret_cast<Node*>(node);
}
const FakeNode* fake(const Node* node) {
    return reinterpret_cast<const FakeNode*>(node);
}

// The count includes null children, so the hook that fetches a child can return null for a valid
// index. It does no bounds check, so the caller must stay below the count.
NodeHooks fakeTreeHooks() {
    NodeHooks hooks;
    hooks.isRunning = [](const Node* n) { return fake(n)->running; };
    hooks.getLocalZOrder = [](const Node* n) { return fake(n)->localZ; };
    hooks.getGlobalZOrder = [](const Node* n) { return fake(n)->globalZ; };
    hooks.getParent = [](const Node* n) { return asNode(fake(n)->parent); };
    hooks.getChildrenCount = [](const Node* n) { return fake(n)->children.size(); };
    hooks.getChildAt = [](const Node* n, std::size_t i) { return asNode(fake(n)->children[i]); };
    return hooks;
}

// A touch event of one phase over the given touches, as the GL view fills it.
struct TouchEventOf : EventTouch {
    // Copies the pointers and not the touches, so the touches have to stay alive by other means.
    // With touch() the fixture's deque sees to that.
    TouchEventOf(EventCode code, const std::vector<Touch*>& touchList) {
        setEventCode(code);
        getTouchList() = touchList;
    }
};

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the fake hooks go in; the other way round, TearDown would put the fakes back
        // and later tests would run on them.
        _savedHooks = nodeHooks();
        installNodeHooks(fakeTreeHooks());
        scene.name = "scene";
        dispatcher = new EventDispatcher();
        // A disabled dispatcher calls nobody, so the tests need this switched on whatever state
        // the constructor leaves it in.
        dispatcher->setEnabled(true);
        dispatcher->setRootProvider([this] { return asNode(&scene); });
    }

    // The dispatcher goes first, while the fake hooks and nodes it refers to still exist. Clearing
    // the pool then drops the references create() left there, and the real hooks return last. The
    // null check serves the test that releases the dispatcher itself.
    void TearDown() override {
        if (dispatcher) dispatcher->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        installNodeHooks(_savedHooks);
    }

    // Links both ways, since the hooks read the parent as well as the children. Siblings with
    // equal Z are drawn in the order they were added here. The returned pointer stays valid
    // because a deque does not move its elements when it grows at the end.
    FakeNode* child(FakeNode* parent, const std::string& name, int localZ = 0, float globalZ = 0) {
        nodes.push_back(FakeNode{name, {}, parent, localZ, globalZ, true});
        parent->children.push_back(&nodes.back());
        return &nodes.back();
    }

    // A custom listener that writes its tag into the journal.
    EventListenerCustom* tagged(const std::string& eventName, const std::string& tag) {
        return EventListenerCustom::create(eventName, [this, tag](EventCustom*) { journal.push_back(tag); });
    }

    // Clears the journal first, so the result holds just what this one dispatch wrote, nested
    // dispatches included. Callbacks that test the journal's size rely on this to tell their first
    // call from later ones.
    Journal dispatchAndTake(const std::string& eventName) {
        journal.clear();
        dispatcher->dispatchNamedEvent(eventName);
        return journal;
    }

    // The position follows from the id, so touch(1) lies at (10, 20). The deque owns the touch and
    // keeps earlier pointers valid as more are added.
    Touch* touch(int id) {
        touches.emplace_back();
        touches.back().setTouchInfo(id, 10.0f * id, 20.0f * id);
        return &touches.back();
    }

    // Joins the ids without a separator, so touches 4 and 5 give "45". That is unambiguous only
    // while ids have one digit.
    static std::string ids(const std::vector<Touch*>& list) {
        std::string out;
        for (Touch* t : list) out += std::to_string(t->getID());
        return out;
    }

    EventDispatcher* dispatcher = nullptr;
    FakeNode scene;
    // A deque and not a vector: tests hold raw pointers to these elements while adding more, and a
    // growing vector would move them.
    std::deque<FakeNode> nodes;
    std::deque<Touch> touches;
    Journal journal;

private:
    NodeHooks _savedHooks;
};

// ---- order ----

TEST_F(EventDispatcherTest, NegativeFixedThenSceneGraphThenPositiveFixed) {
    FakeNode* node = child(&scene, "node");
    // Registered out of order, so the expected sequence can only come from sorting: -5 and -1,
    // then the node's listener in the place of 0, then +1 and +3.
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "+3"), 3);
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "-1"), -1);
    dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "node"), asNode(node));
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "-5"), -5);
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "+1"), 1);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"-5", "-1", "node", "+1", "+3"}));
}

TEST_F(EventDispatcherTest, SceneGraphListenersRunFromTheTopmostDrawnNodeDown) {
    // scene: [top (global Z 1), a, b, null]; b: [bNeg (local Z -1), bPos (local Z +1)].
    // Drawing order: a, bNeg, b, bPos, then top; listeners run in the reverse.
    FakeNode* top = child(&scene, "top", 0, 1.0f);
    FakeNode* a = child(&scene, "a");
    FakeNode* b = child(&scene, "b");
    // The walk over the tree has to step over a null child without losing the listeners of the
    // nodes around it.
    scene.children.push_back(nullptr);
    FakeNode* bNeg = child(b, "bNeg", -1);
    FakeNode* bPos = child(b, "bPos", 1);
    // This order matches neither the drawing order nor its reverse, so keeping the order of
    // registration would fail the check. The node "top" comes first although it is the first
    // child, because its global Z of 1 beats the 0 of the others.
    for (FakeNode* n : {a, bPos, top, b, bNeg}) {
        dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", n->name), asNode(n));
    }
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"top", "bPos", "b", "bNeg", "a"}));
}

TEST_F(EventDispatcherTest, MarkNodeDirtyResortsAfterAZChange) {
    struct Case {
        const char* what;
        bool markAncestor;  // mark the scene (no listeners of its own) instead of the node
    };
    for (const Case& c : {Case{"node itself", false}, Case{"ancestor", true}}) {
        SCOPED_TRACE(c.what);
        FakeNode* a = child(&scene, "a");
        FakeNode* b = child(&scene, "b");
        auto* la = tagged("ping", "a");
        auto* lb = tagged("ping", "b");
        dispatcher->addEventListenerWithSceneGraphPriority(la, asNode(a));
        dispatcher->addEventListenerWithSceneGraphPriority(lb, asNode(b));
        EXPECT_EQ(dispatchAndTake("ping"), (Journal{"b", "a"}));

        // Setting a plain field tells the dispatcher nothing; the call that marks the node is what
        // makes it sort again. Marking the scene has to work too, although the scene has no
        // listener itself, because a change there can reorder everything below it.
        a->globalZ = 5.0f;
        dispatcher->markNodeDirty(c.markAncestor ? asNode(&scene) : asNode(a));
        EXPECT_EQ(dispatchAndTake("ping"), (Journal{"a", "b"}));

        dispatcher->removeEventListener(la);
        dispatcher->removeEventListener(lb);
        // Detaches this case's nodes so that the next case starts with an empty tree. The nodes
        // themselves stay alive in the deque until the fixture goes.
        scene.children.clear();
    }
}

TEST_F(EventDispatcherTest, SetPriorityMovesAFixedListener) {
    auto* moving = tagged("ping", "moving");
    dispatcher->addEventListenerWithFixedPriority(moving, 5);
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "other"), 2);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"other", "moving"}));
    // Going from 5 to -5 takes the listener past the other one at 2 and also from the group after
    // the scene graph to the group before it.
    dispatcher->setPriority(moving, -5);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"moving", "other"}));
}

// A listener that moves another and dispatches the same event again: the nested dispatch leaves
// the order the outer one walks alone (sorted under it, the list made the outer dispatch call the
// first listener twice and the moved one never), and the next dispatch takes the new order.
TEST_F(EventDispatcherTest, ANestedDispatchLeavesTheOrderTheOuterOneWalks) {
    auto* moved = tagged("ping", "c");
    bool nested = false;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("ping",
                                                                              [&](EventCustom*) {
                                                                                  journal.push_back("a");
                                                                                  // Ends the recursion, since this callback dispatches
                                                                                  // the very event it listens to. The flag stays set,
                                                                                  // so the second dispatch from the test body does not
                                                                                  // nest either.
                                                                                  if (nested) return;
                                                                                  nested = true;
                                                                                  // Registering with 0 is refused, yet a registered
                                                                                  // listener can be moved there, and 0 sorts ahead of
                                                                                  // 1 and 2.
                                                                                  dispatcher->setPriority(moved, 0);
                                                                                  dispatcher->dispatchNamedEvent("ping");
                                                                              }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "b"), 2);
    dispatcher->addEventListenerWithFixedPriority(moved, 3);
    // The first "a" is the outer call. The nested dispatch then gives "a", "b", "c" in the old
    // order although "c" already has priority 0, and the outer one goes on with "b" and "c". Only
    // the next dispatch starts with "c".
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"a", "a", "b", "c", "b", "c"}));
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"c", "a", "b"}));
}

TEST_F(EventDispatcherTest, StoppedEventReachesNoFurtherListener) {
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "first"), 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("ping",
                                    [this](EventCustom* e) {
                                        journal.push_back("stopper");
                                        // Takes effect once this callback returns: the listener at
                                        // 1 has already run, and the one at 3 is not called.
                                        e->stopPropagation();
                                    }),
        2);
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "never"), 3);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"first", "stopper"}));
}

// ---- custom events ----

TEST_F(EventDispatcherTest, CustomEventsGoByNameWithTheirUserData) {
    int payload = 42;
    void* seen = nullptr;
    // Starts as a real node, so finding null afterwards proves that the callback ran and was given
    // no target.
    Node* target = asNode(&scene);
    dispatcher->addCustomEventListener("a", [&](EventCustom* e) {
        seen = e->getUserPointer();
        target = e->getCurrentTarget();
        journal.push_back("a:" + e->getEventName());
    });
    dispatcher->addCustomEventListener("b", [this](EventCustom*) { journal.push_back("b"); });

    dispatcher->dispatchNamedEvent("a", &payload);
    EXPECT_EQ(journal, (Journal{"a:a"}));
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(target, nullptr);  // fixed-priority listeners have no node

    EXPECT_EQ(dispatchAndTake("nobody-listens"), Journal{});
}

TEST_F(EventDispatcherTest, ListenersNamedLikeBuiltInIdsNeverSeeForeignEvents) {
    // Scripts choose custom names freely; an event of one class must never reach a listener of
    // another class through a shared id.
    dispatcher->addCustomEventListener("__bt_keyboard",
                                       [this](EventCustom*) { journal.push_back("custom"); });
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyDown = [this](EventKeyboard::KeyCode, Event*) { journal.push_back("keyboard"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 2);
    dispatcher->addCustomEventListener("__bt_touch_one_by_one",
                                       [this](EventCustom*) { journal.push_back("t"); });

    // The flag says the key is pressed, which selects the key-down callback. The custom listener
    // under the keyboard name must stay silent, since it would be handed an event of the wrong
    // class.
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(journal, (Journal{"keyboard"}));

    EXPECT_EQ(dispatchAndTake("__bt_keyboard"), (Journal{"custom"}));

    journal.clear();
    // No touch listener is registered at this point, so a "t" in the journal would mean that the
    // touch event had reached the custom listener of that name.
    TouchEventOf began(EventTouch::EventCode::BEGAN, {touch(0)});
    dispatcher->dispatchEvent(&began);
    EXPECT_EQ(journal, Journal{});
}

// ---- touches ----

TEST_F(EventDispatcherTest, OneByOneListenerGetsLaterPhasesOnlyOfTouchesItClaimed) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegin = [this](Touch* t, Event*) {
        journal.push_back("begin" + std::to_string(t->getID()));
        // The return value is the claim. Touch 1 is offered once and declined, so none of its
        // later phases arrive.
        return t->getID() == 0;  // claims touch 0 only
    };
    listener->onTouchMove = [this](Touch* t, Event*) {
        journal.push_back("move" + std::to_string(t->getID()));
    };
    listener->onTouchEnd = [this](Touch* t, Event*) {
        journal.push_back("end" + std::to_string(t->getID()));
    };
    listener->onTouchCancel = [this](Touch* t, Event*) {
        journal.push_back("cancel" + std::to_string(t->getID()));
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    Touch* t0 = touch(0);
    Touch* t1 = touch(1);
    // The second move checks that the end released the claim: begin is offered for both touches,
    // the first move and the end arrive for touch 0 alone, and the last move reaches nobody.
    for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED,
                      EventTouch::EventCode::ENDED, EventTouch::EventCode::MOVED}) {
        TouchEventOf event(code, {t0, t1});
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(journal, (Journal{"begin0", "begin1", "move0", "end0"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());

    // Cancelling releases the claim as ending does.
    journal.clear();
    for (auto code :
         {EventTouch::EventCode::BEGAN, EventTouch::EventCode::CANCELLED, EventTouch::EventCode::MOVED}) {
        TouchEventOf event(code, {t0});
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(journal, (Journal{"begin0", "cancel0"}));
}

// Both one-by-one listeners run before the all-at-once one. A touch that is claimed and swallowed
// leaves the event for everyone after the claimer, and the all-at-once listener gets a list of
// what remains. With touches 0 and 1 and a claim on 0, the others see just 1; with both swallowed,
// the all-at-once listener is not called at all.
TEST_F(EventDispatcherTest, SwallowedTouchesReachNoLaterListener) {
    struct Case {
        const char* what;
        bool swallow;
        std::vector<int> firstClaims;
        bool withAllAtOnce;
        std::string secondSees;
        std::string allAtOnceGets;  // "-" when it must not be called
    };
    const Case cases[] = {
        {"swallows touch 0", true, {0}, true, "1", "1"},
        {"swallows every touch", true, {0, 1}, true, "", "-"},
        {"no all-at-once listener", true, {0}, false, "1", "-"},
        {"claims without swallowing", false, {0}, true, "01", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* first = EventListenerTouchOneByOne::create();
        first->setSwallowTouches(c.swallow);
        first->onTouchBegin = [&c](Touch* t, Event*) {
            return std::find(c.firstClaims.begin(), c.firstClaims.end(), t->getID()) != c.firstClaims.end();
        };
        std::string secondSaw;
        auto* second = EventListenerTouchOneByOne::create();
        // Swallowing is on here but this listener claims nothing, so it takes no touch away. In
        // the first row touch 1 therefore still reaches the all-at-once listener after passing
        // through here.
        second->setSwallowTouches(true);
        second->onTouchBegin = [&secondSaw](Touch* t, Event*) {
            secondSaw += std::to_string(t->getID());
            return false;
        };
        // The dash tells a listener that was never called from one called with an empty list,
        // which would leave an empty string.
        std::string allGot = "-";
        auto* all = EventListenerTouchAllAtOnce::create();
        all->onTouchesBegin = [&allGot](const std::vector<Touch*>& list, Event*) { allGot = ids(list); };

        dispatcher->addEventListenerWithFixedPriority(first, -2);
        dispatcher->addEventListenerWithFixedPriority(second, -1);
        // Left unregistered in the row without it, so the dash stays. The pool still holds the
        // listener until TearDown.
        if (c.withAllAtOnce) dispatcher->addEventListenerWithFixedPriority(all, 1);

        TouchEventOf event(EventTouch::EventCode::BEGAN, {touch(0), touch(1)});
        dispatcher->dispatchEvent(&event);
        EXPECT_EQ(secondSaw, c.secondSees);
        EXPECT_EQ(allGot, c.allAtOnceGets);

        // The callbacks refer to this iteration's local strings, so they have to be gone before
        // the next row dispatches anything.
        dispatcher->removeAllEventListeners();
    }
}

TEST_F(EventDispatcherTest, StoppedTouchEventSkipsRemainingTouchesAndAllAtOnceListeners) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegin = [this](Touch* t, Event* e) {
        journal.push_back("begin" + std::to_string(t->getID()));
        // Stopping on touch 0 ends the whole event: touch 1 is not offered even to this same
        // listener, and the all-at-once listener is skipped.
        e->stopPropagation();
        return false;
    };
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegin = [this](const std::vector<Touch*>&, Event*) { journal.push_back("all"); };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(all, 2);

    TouchEventOf event(EventTouch::EventCode::BEGAN, {touch(0), touch(1)});
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(journal, (Journal{"begin0"}));
}

// ---- changes during dispatch ----

TEST_F(EventDispatcherTest, ListenerRemovingItselfIsSkippedThenReleasedAfterTheDispatch) {
    auto* self = EventListenerTouchOneByOne::create();
    // Keeps the listener alive past its removal, so that its count and its registered state can
    // still be read below.
    self->retain();
    self->onTouchBegin = [this, self](Touch* t, Event*) {
        journal.push_back("self" + std::to_string(t->getID()));
        // The callback being run belongs to the listener being removed, so the dispatcher must
        // hold on to it until the dispatch ends. From here on it counts as removed, which is why
        // touch 1 does not reach it.
        dispatcher->removeEventListener(self);
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(self, 1);
    // Drops the reference left by create(). What remains is the test's own reference and those
    // taken by registering, so a count of 1 after the dispatch means the dispatcher let go
    // completely.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    TouchEventOf event(EventTouch::EventCode::BEGAN, {touch(0), touch(1)});
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(journal, (Journal{"self0"}));
    EXPECT_EQ(self->getReferenceCount(), 1u);  // only the test's own reference is left
    EXPECT_FALSE(self->isRegistered());

    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(journal, (Journal{"self0"}));
    self->release();
}

TEST_F(EventDispatcherTest, TouchesAndEventDroppedByAListenerStayWholeUntilTheDispatchEnds) {
    // A script made the event and its touches and holds the only references; its first listener
    // lets all of them go. The listeners after it still get them whole, and they die after.
    auto* event = new TouchEventOf(EventTouch::EventCode::BEGAN, {new Touch(), new Touch()});
    event->getTouchList()[0]->setTouchInfo(4, 1, 1);
    event->getTouchList()[1]->setTouchInfo(5, 2, 2);
    WeakRef<Event> eventAlive(event);
    WeakRef<Touch> firstAlive(event->getTouchList()[0]);
    WeakRef<Touch> secondAlive(event->getTouchList()[1]);

    bool dropped = false;
    auto* dropper = EventListenerTouchOneByOne::create();
    dropper->onTouchBegin = [&dropped](Touch*, Event* e) {
        // This callback claims nothing and so is called for both touches. Without the flag the
        // second call would release everything again.
        if (!dropped) {
            dropped = true;
            // These were the only references outside the dispatch. The dispatcher has to hold its
            // own on the event and on both touches, or the calls that follow would read freed
            // objects.
            for (Touch* t : static_cast<EventTouch*>(e)->getTouches()) t->release();
            e->release();
        }
        return false;
    };
    auto* reader = EventListenerTouchOneByOne::create();
    reader->onTouchBegin = [this](Touch* t, Event* e) {
        journal.push_back("one" + std::to_string(t->getID()) + ":" +
                          std::to_string(static_cast<int>(static_cast<EventTouch*>(e)->getEventCode())));
        return false;
    };
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegin = [this](const std::vector<Touch*>& list, Event*) {
        journal.push_back("all" + ids(list));
    };
    dispatcher->addEventListenerWithFixedPriority(dropper, -2);
    dispatcher->addEventListenerWithFixedPriority(reader, -1);
    dispatcher->addEventListenerWithFixedPriority(all, 1);

    dispatcher->dispatchEvent(event);
    // Touch 4 goes to the dropper first and then to the reader, by which time everything has been
    // released. The 0 after the colon is the numeric value of the begin phase, which shows that
    // the event itself is still readable.
    EXPECT_EQ(journal, (Journal{"one4:0", "one5:0", "all45"}));
    EXPECT_FALSE(eventAlive);
    EXPECT_FALSE(firstAlive);
    EXPECT_FALSE(secondAlive);
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextEvent) {
    dispatcher->addCustomEventListener("ping", [this](EventCustom*) {
        journal.push_back("adder");
        // True only for the first call in the first dispatch. In the second one "added" runs
        // earlier because of its priority of -1, so the journal already has two entries here and
        // nothing more is registered.
        if (journal.size() == 1) dispatcher->addEventListenerWithFixedPriority(tagged("ping", "added"), -1);
    });
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"adder"}));
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"added", "adder"}));
}

TEST_F(EventDispatcherTest, AdditionsInNestedDispatchesWaitForTheOutermostToEnd) {
    dispatcher->addCustomEventListener("inner", [this](EventCustom*) {
        journal.push_back("inner");
        // The journal holds "outer" and "inner" when the first nested dispatch gets here, so the
        // size is 2. The second nested dispatch finds 3, and the later direct one finds 1, so
        // "late" is added just once.
        if (journal.size() == 2) dispatcher->addEventListenerWithFixedPriority(tagged("inner", "late"), 5);
    });
    dispatcher->addCustomEventListener("outer", [this](EventCustom*) {
        journal.push_back("outer");
        dispatcher->dispatchNamedEvent("inner");
        dispatcher->dispatchNamedEvent("inner");
    });
    // The second inner dispatch starts after the first has ended, yet "late" is still missing:
    // additions wait for the outer dispatch, and not merely for the one that made them.
    EXPECT_EQ(dispatchAndTake("outer"), (Journal{"outer", "inner", "inner"}));
    EXPECT_EQ(dispatchAndTake("inner"), (Journal{"inner", "late"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedAndAddedBackIsCalledOncePerEvent) {
    // Removed during a dispatch, its list entry waits for a sweep; coming back must not leave it
    // in the list twice, whether it comes back during that dispatch or after it.
    struct Case {
        const char* what;
        bool addBackDuringDispatch;
    };
    for (const Case& c : {Case{"during the dispatch", true}, Case{"after the dispatch", false}}) {
        SCOPED_TRACE(c.what);
        auto* listener = tagged("ping", "listener");
        // The test's own reference keeps the listener alive between its removal and its return,
        // and makes the count of 1 at the end meaningful.
        listener->retain();
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        // Removed from inside a dispatch of another id, so no sweep of "ping" follows.
        auto* remover = EventListenerCustom::create("other", [&](EventCustom*) {
            // The dispatch of "other" is still running, so the entry under "ping" can only be
            // marked as removed and is left in its list for now.
            dispatcher->removeEventListener(listener);
            if (c.addBackDuringDispatch) dispatcher->addEventListenerWithFixedPriority(listener, 1);
        });
        dispatcher->addEventListenerWithFixedPriority(remover, 1);
        dispatcher->dispatchNamedEvent("other");
        if (!c.addBackDuringDispatch) dispatcher->addEventListenerWithFixedPriority(listener, 1);

        // A stale entry next to the new one would show up here as a second call.
        EXPECT_EQ(dispatchAndTake("ping"), (Journal{"listener"}));
        // The remover's callback refers to locals of this iteration, so it must be unregistered
        // before the loop moves on.
        dispatcher->removeEventListener(remover);
        dispatcher->removeEventListener(listener);
        EXPECT_EQ(dispatchAndTake("ping"), Journal{});
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(listener->getReferenceCount(), 1u);  // the dispatcher kept no stray reference
        listener->release();
    }
}

TEST_F(EventDispatcherTest, CallbackExceptionLeavesTheDispatcherUsable) {
    dispatcher->addCustomEventListener("boom", [this](EventCustom*) {
        // Registered inside a dispatch, so it goes to the waiting additions, and the throw then
        // skips the step that would insert it.
        dispatcher->addEventListenerWithFixedPriority(tagged("ping", "pending"), 1);
        throw std::runtime_error("callback failed");
    });
    // The exception passes through to the caller, but the dispatch depth must still be counted
    // back down; otherwise the dispatcher would treat every later addition as made during a
    // dispatch.
    EXPECT_THROW(dispatcher->dispatchNamedEvent("boom"), std::runtime_error);
    // Back at depth 0: a new listener is inserted at once, and the cut-short dispatch's addition
    // arrives with the next completed dispatch.
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "now"), 2);
    // The dispatch that calls "now" is the one that inserts "pending" when it ends. The next one
    // therefore calls both, in order of their priorities 1 and 2.
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"now"}));
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"pending", "now"}));
}

// ---- targets ----

TEST_F(EventDispatcherTest, SceneGraphListenersFollowTheirNodesPauseState) {
    FakeNode* parent = child(&scene, "parent");
    FakeNode* kid = child(parent, "kid", 1);
    // Set before the listener is added, because the dispatcher looks at the running state at that
    // moment.
    parent->running = false;
    dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "parent"), asNode(parent));
    EXPECT_EQ(dispatchAndTake("ping"), Journal{}) << "a node that is not running keeps its listener paused";

    // Adding to a running node unpauses every listener the node has.
    dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "kid"), asNode(kid));
    // The flag alone does not wake the first listener; adding "parent2" to the now running node
    // does, for both of the node's listeners.
    parent->running = true;
    dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "parent2"), asNode(parent));
    // The kid is drawn over its parent and so comes first. The two listeners of the same node keep
    // the order in which they were added.
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"kid", "parent", "parent2"}));

    // Recursive, so the kid is paused along with its parent. The resume that follows is not, which
    // is why the kid stays silent until it is resumed by itself.
    dispatcher->pauseEventListenersForTarget(asNode(parent), true);
    EXPECT_EQ(dispatchAndTake("ping"), Journal{});
    dispatcher->resumeEventListenersForTarget(asNode(parent), false);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"parent", "parent2"}));
    dispatcher->resumeEventListenersForTarget(asNode(kid), false);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"kid", "parent", "parent2"}));
}

// Starting a registered listener afresh is refused: it would be marked unregistered while the
// dispatcher and its node still hold it, and the next dispatch would free it under the node.
TEST_F(EventDispatcherTest, ARegisteredListenerIsNotInitialisedAgain) {
    FakeNode* node = child(&scene, "node");
    auto* touchListener = EventListenerTouchOneByOne::create();
    touchListener->onTouchBegin = [this](Touch*, Event*) {
        journal.push_back("began");
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(touchListener, asNode(node));
    EventListenerCustom* custom = tagged("ping", "custom");
    dispatcher->addEventListenerWithFixedPriority(custom, 1);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    // A refused init must also leave the listener as it was: the dispatches below still reach the
    // old callbacks, and the custom listener still answers to "ping" and not to "pong".
    EXPECT_FALSE(touchListener->init());
    EXPECT_FALSE(custom->init("pong", [this](EventCustom*) { journal.push_back("replaced"); }));
    EXPECT_TRUE(touchListener->isRegistered());
    EXPECT_TRUE(custom->isRegistered());
    TouchEventOf began(EventTouch::EventCode::BEGAN, {touch(0)});
    dispatcher->dispatchEvent(&began);
    EXPECT_EQ(journal, Journal{"began"});
    EXPECT_EQ(dispatchAndTake("ping"), Journal{"custom"});
    // The node leaving pauses the listener it still has.
    dispatcher->pauseEventListenersForTarget(asNode(node), false);
    dispatcher->removeEventListenersForTarget(asNode(node), false);
}

TEST_F(EventDispatcherTest, RemoveListenersForTarget) {
    struct Case {
        bool recursive;
        Journal left;
    };
    // Removing the parent's listeners leaves "kid" in place when not recursive, and nothing when
    // recursive.
    for (const Case& c : {Case{false, {"kid"}}, Case{true, {}}}) {
        SCOPED_TRACE(c.recursive ? "recursive" : "node only");
        scene.children.clear();
        FakeNode* parent = child(&scene, "parent");
        FakeNode* kid = child(parent, "kid", 1);
        dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "parent"), asNode(parent));
        dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "kid"), asNode(kid));
        dispatcher->removeEventListenersForTarget(asNode(parent), c.recursive);
        EXPECT_EQ(dispatchAndTake("ping"), c.left);
        // Clears the listener the first case leaves behind, so the second case does not see an
        // extra "kid".
        dispatcher->removeEventListenersForTarget(asNode(kid), false);
    }
}

// ---- bulk removal, switches, refusals ----

TEST_F(EventDispatcherTest, RemoveAllKeepsTheEngineOwnIds) {
    const char* internal[] = {"event_come_to_foreground", "event_come_to_background",
                              "event_renderer_recreated"};
    // Each name doubles as the tag, so the journal shows directly which of these listeners ran.
    for (const char* name : internal) dispatcher->addEventListenerWithFixedPriority(tagged(name, name), 1);
    dispatcher->addEventListenerWithFixedPriority(tagged("game_event", "game"), 1);
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyUp = [this](EventKeyboard::KeyCode, Event*) { journal.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);

    // Listeners under the three names above survive this call; the game's custom listener and the
    // keyboard listener do not. Code that wants those three gone has to remove them one by one.
    dispatcher->removeAllEventListeners();

    for (const char* name : internal) EXPECT_EQ(dispatchAndTake(name), Journal{name});
    EXPECT_EQ(dispatchAndTake("game_event"), Journal{});
    journal.clear();
    // A released key, which would select the key-up callback if the listener were still
    // registered.
    EventKeyboard key(EventKeyboard::KeyCode::KEY_MENU, false);
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(journal, Journal{});
}

TEST_F(EventDispatcherTest, DestroyingTheDispatcherReleasesEveryListener) {
    auto* internal = tagged("event_come_to_background", "bg");
    auto* normal = tagged("ping", "ping");
    internal->retain();
    normal->retain();
    dispatcher->addEventListenerWithFixedPriority(internal, 1);
    dispatcher->addEventListenerWithFixedPriority(normal, 1);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    dispatcher->release();
    // Keeps TearDown from releasing the dispatcher a second time.
    dispatcher = nullptr;
    // The test's own reference is the only one left, even for the listener under a name that bulk
    // removal spares: destruction makes no exception for it.
    EXPECT_EQ(internal->getReferenceCount(), 1u);
    EXPECT_EQ(normal->getReferenceCount(), 1u);
    internal->release();
    normal->release();
}

TEST_F(EventDispatcherTest, RemoveListenersForTypeTakesOnlyThatKind) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegin = [this](Touch*, Event*) {
        journal.push_back("one");
        return false;
    };
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegin = [this](const std::vector<Touch*>&, Event*) { journal.push_back("all"); };
    dispatcher->addEventListenerWithFixedPriority(oneByOne, 1);
    dispatcher->addEventListenerWithFixedPriority(all, 1);

    // Both kinds listen to the same touch events at the same priority, so the removal has to go by
    // listener type and not by event.
    dispatcher->removeEventListenersForType(EventListener::Type::TOUCH_ONE_BY_ONE);
    TouchEventOf event(EventTouch::EventCode::BEGAN, {touch(0)});
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(journal, Journal{"all"});
}

TEST_F(EventDispatcherTest, DisabledDispatcherCallsNothingAndDoesNotSort) {
    bool rootAsked = false;
    // Replaces the fixture's provider to record when the dispatcher asks for the root, which it
    // needs in order to sort the scene-graph listeners.
    dispatcher->setRootProvider([this, &rootAsked] {
        rootAsked = true;
        return asNode(&scene);
    });
    dispatcher->addEventListenerWithSceneGraphPriority(tagged("ping", "node"), asNode(child(&scene, "node")));
    dispatcher->addEventListenerWithFixedPriority(tagged("ping", "fixed"), 1);
    dispatcher->setEnabled(false);
    // The listeners stay registered while the dispatcher is off, and the sorting they need is put
    // off. The first dispatch after switching it on again asks for the root and calls both in the
    // usual order.
    EXPECT_EQ(dispatchAndTake("ping"), Journal{});
    EXPECT_FALSE(rootAsked);

    dispatcher->setEnabled(true);
    EXPECT_EQ(dispatchAndTake("ping"), (Journal{"node", "fixed"}));
    EXPECT_TRUE(rootAsked);
}

TEST_F(EventDispatcherTest, RefusedRegistrationsLeaveNoTrace) {
    // Refused: incomplete listeners, fixed priority 0, a scene-graph listener without a node, and a
    // second registration of the same listener.
    auto* noBegin = EventListenerTouchOneByOne::create();
    // Only the move callback is set. A one-by-one listener claims touches in its begin callback,
    // so without that one it is incomplete and is turned away.
    noBegin->onTouchMove = [this](Touch*, Event*) { journal.push_back("noBegin"); };
    dispatcher->addEventListenerWithFixedPriority(noBegin, 1);
    EXPECT_FALSE(noBegin->isRegistered());

    // A script's mistakes: each is a warning on standard error naming it.
    LogCapture log;
    auto* zero = tagged("ping", "zero");
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    auto* noNode = tagged("ping", "noNode");
    dispatcher->addEventListenerWithSceneGraphPriority(noNode, nullptr);
    auto* twice = tagged("ping", "twice");
    dispatcher->addEventListenerWithFixedPriority(twice, 1);
    // The second registration changes nothing: the listener stays registered and is called once
    // per event.
    dispatcher->addEventListenerWithFixedPriority(twice, 2);
    EXPECT_EQ(
        log.text(),
        "warning: EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; listener \"ping\" "
        "not added\n"
        "warning: EventDispatcher: a scene-graph listener needs a node; listener \"ping\" not added\n"
        "warning: EventDispatcher: listener \"ping\" is already registered\n");

    EXPECT_FALSE(zero->isRegistered());
    EXPECT_FALSE(noNode->isRegistered());
    EXPECT_EQ(dispatchAndTake("ping"), Journal{"twice"});

    // The custom listener is handed back even when its registration is refused.
    EventListenerCustom* refused = dispatcher->addCustomEventListener("ping", nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->isRegistered());
}

}  // namespace event_dispatcher_test
}  // namespace bolt
