/*
 * Covers the registry that owns the script engine, and the events, handler entries and records
 * that pass through it. A fake engine stores what it receives, and the tests compare that with
 * what was sent. Installing an engine hands over its ownership and makes it the observer for dying
 * objects. Autoreleased entries give back their handlers when the pool is cleared, so that must
 * happen while the engine is still installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bolt/director/Timer.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/director/script/ScriptHandlerEntry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/director/FakeScriptEngine.h"

namespace bolt {
namespace script_registry_test {

using fake_engine::FakeScriptEngine;

class Plain : public Ref {
public:
    Plain() = default;
};

class ScriptEngineRegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Cleared first, because entries dying here release their handlers through the engine that
        // the next line deletes.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineRegistry::destroyInstance();
    }
    // The returned pointer is borrowed from the registry. It is good until another engine is
    // installed or the registry is destroyed. `deleted`, when given, reports the engine's
    // deletion.
    FakeScriptEngine* install(bool* deleted = nullptr) {
        auto* engine = new FakeScriptEngine(deleted);
        ScriptEngineRegistry::getInstance()->setEngine(engine);
        return engine;
    }
};

TEST_F(ScriptEngineRegistryTest, InstallingAnotherEngineDeletesTheFirstAndRewiresDyingObjects) {
    bool firstDeleted = false;
    FakeScriptEngine* first = install(&firstDeleted);
    EXPECT_EQ(Ref::getScriptObjectObserver(), first);
    // Setting the installed engine again must not delete it, or the registry would be left holding
    // a dead pointer.
    ScriptEngineRegistry::getInstance()->setEngine(first);  // the same engine again: kept
    EXPECT_FALSE(firstDeleted);

    bool secondDeleted = false;
    FakeScriptEngine* second = install(&secondDeleted);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(ScriptEngineRegistry::getInstance()->getEngine(), second);

    // A dying object with a script handle reaches the installed engine.
    auto* object = new Plain();
    object->_luaID = 3;
    // Drops the only reference, so the object is destroyed here. The nonzero handle set above is
    // what makes its end of interest to the engine.
    object->release();
    ASSERT_EQ(second->forgotten.size(), 1u);
    EXPECT_EQ(second->forgotten[0], object);

    ScriptEngineRegistry::destroyInstance();
    EXPECT_TRUE(secondDeleted);
    // The observer has to be cleared along with the engine, or the next dying object with a handle
    // would call a deleted one.
    EXPECT_EQ(Ref::getScriptObjectObserver(), nullptr);
    ScriptEngineRegistry::destroyInstance();  // none left: nothing happens
    EXPECT_EQ(ScriptEngineRegistry::getInstance()->getEngine(), nullptr);
}

// One sender call: the engine's flag and answer before it, then the number of events the engine
// must have received, the value returned and the flag afterwards.
struct SenderCase {
    const char* name;
    bool fromScript;
    int answer;
    int sender;  // 0 checked, 1 if-not-from-script, 2 unconditional
    size_t sent;
    bool result;
    bool flagAfter;
};

TEST_F(ScriptEngineRegistryTest, NodeEventSendersHonourTheCalledFromScriptFlag) {
    // The three senders differ when the flag is set. The checked one skips the event and clears
    // the flag, the second skips it and leaves the flag, and the third sends regardless. A skipped
    // event reports false even if the engine would have answered 1.
    const SenderCase cases[] = {
        {"checked sends and reports handled", false, 1, 0, 1, true, false},
        {"checked reports unhandled", false, 0, 0, 1, false, false},
        {"checked clears a set flag and skips", true, 1, 0, 0, false, false},
        {"if-not-from-script sends", false, 1, 1, 1, true, false},
        {"if-not-from-script leaves a set flag set", true, 1, 1, 0, false, true},
        {"unconditional sends even with the flag", true, 1, 2, 1, false, true},
    };
    int node = 0;
    for (const SenderCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A new engine for each case starts with an empty `received`; installing it deletes the
        // previous one.
        FakeScriptEngine* engine = install();
        engine->fromScript = k.fromScript;
        engine->answer = k.answer;
        bool result = false;
        switch (k.sender) {
            case 0:
                result = ScriptEngineRegistry::sendNodeEventChecked(&node, kScriptNodeExit);
                break;
            case 1:
                result = ScriptEngineRegistry::sendNodeEventIfNotFromScript(&node, kScriptNodeExit);
                break;
            default:
                // This sender returns nothing, so `result` keeps its initial false, which is what
                // the last row expects.
                ScriptEngineRegistry::sendNodeEvent(&node, kScriptNodeExit);
                break;
        }
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(engine->fromScript, k.flagAfter);
        ASSERT_EQ(engine->received.size(), k.sent);
        if (k.sent) {
            EXPECT_EQ(engine->received[0].kind, kScriptEventNode);
            // The node is only an address to the sender and the engine, so a plain int can stand
            // in for it.
            EXPECT_EQ(engine->received[0].object, &node);
            EXPECT_EQ(engine->received[0].action, kScriptNodeExit);
        }
    }
}

TEST_F(ScriptEngineRegistryTest, SendersWithoutAnEngineDoNothing) {
    int node = 0;
    EXPECT_FALSE(ScriptEngineRegistry::sendNodeEventChecked(&node, kScriptNodeEnter));
    EXPECT_FALSE(ScriptEngineRegistry::sendNodeEventIfNotFromScript(&node, kScriptNodeEnter));
    ScriptEngineRegistry::sendNodeEvent(&node, kScriptNodeEnter);
    // A script timer firing and an entry dying with no engine are harmless too.
    TimerScriptHandler* timer = new TimerScriptHandler();
    timer->initWithScriptHandler(4, 0);
    timer->update(0);
    timer->update(1);
    timer->release();
    // This entry lives in the pool until `TearDown` clears it, and its handler is given up then,
    // still with no engine.
    ScriptHandlerEntry::create(4);
}

TEST_F(ScriptEngineRegistryTest, EntriesReleaseTheirHandlerOnceWhenDestroyed) {
    FakeScriptEngine* engine = install();
    ScriptHandlerEntry* plain = ScriptHandlerEntry::create(21);
    SchedulerScriptHandlerEntry* timed = SchedulerScriptHandlerEntry::create(22, 0.5f, true);
    ScriptHandlerEntry::create(0);  // no handler: nothing to release
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(timed->isPaused());
    EXPECT_FALSE(timed->isMarkedForDeletion());
    EXPECT_EQ(timed->getTimer()->getScriptHandler(), 22);
    EXPECT_EQ(timed->getTimer()->getInterval(), 0.5f);
    EXPECT_EQ(plain->getHandler(), 21);
    // The pool still holds all the entries, so no handler may have been released yet.
    EXPECT_TRUE(engine->released.empty());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Handler 22 appears once although both the entry and its timer know it. The entry made with 0
    // adds nothing.
    EXPECT_EQ(engine->released, (std::vector<int>{21, 22}));
}

TEST_F(ScriptEngineRegistryTest, EntryIdsCountOnTheirOwnWhateverObjectIdsWereUsed) {
    ScriptHandlerEntry* first = ScriptHandlerEntry::create(0);
    // An object made between the two entries must not use up an entry id: the second id is still
    // the first plus one.
    auto* unrelated = new Plain();
    unrelated->release();
    SchedulerScriptHandlerEntry* second = SchedulerScriptHandlerEntry::create(0, 1, false);
    EXPECT_EQ(second->getEntryId(), first->getEntryId() + 1);
    EXPECT_NE(second->getEntryId(), static_cast<int>(second->_ID));
}

TEST_F(ScriptEngineRegistryTest, TheFirstEntryOfAProcessHasIdOne) {
    // The threadsafe style re-runs this test in a fresh process, where no entry exists yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process creates five other objects before its first entry, so ids drawn from a
    // counter shared with them would not give 1. It reports through its exit code, 0 for a match,
    // because that is what the parent checks.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 5; ++i) (new Plain())->release();
            ScriptHandlerEntry* first = SchedulerScriptHandlerEntry::create(0, 0, false);
            std::exit(first->getEntryId() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScriptCommonDataTest, NamesAreCutToFitAndTerminated) {
    const std::string longName(100, 'n');
    ScriptCommonData data(3, longName.c_str(), nullptr, nullptr);
    // The 100 letters do not fit, so the text fills all but the last byte, which is left for the
    // terminator.
    EXPECT_EQ(std::strlen(data.eventName), sizeof(data.eventName) - 1);
    // A null class name is stored as an empty string, so readers need no null check.
    EXPECT_STREQ(data.eventSourceClassName, "");
    ScriptCommonData shortName(3, "onOpen", nullptr, "bt.WebSocket");
    EXPECT_STREQ(shortName.eventName, "onOpen");
    EXPECT_STREQ(shortName.eventSourceClassName, "bt.WebSocket");
}

}  // namespace script_registry_test
}  // namespace bolt
