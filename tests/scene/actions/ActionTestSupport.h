#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/ActionInterval.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace action_test {

// Everything the probes are told, as "name:what" lines, in order.
using Journal = std::vector<std::string>;

inline std::string formatProgress(float t) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(t));
    return text;
}

// An interval action that writes its start, updates and stop into a journal. Clones and reverses
// share the journal; a reverse is named with a trailing "'".
class Recorder : public ActionInterval {
public:
    static Recorder* create(const std::string& name, float duration, Journal* journal) {
        auto* action = new Recorder();
        action->initWithDuration(duration);
        action->name = name;
        action->journal = journal;
        action->autorelease();
        return action;
    }

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        journal->push_back(name + ":start");
    }
    void stop() override {
        journal->push_back(name + ":stop");
        ActionInterval::stop();
    }
    void update(float t) override {
        lastT = t;
        journal->push_back(name + ":" + formatProgress(t));
        if (onUpdate) onUpdate(t);
    }
    ~Recorder() override {
        if (onDestroy) onDestroy();
    }
    Recorder* clone() const override { return create(name, _duration, journal); }
    Recorder* reverse() const override { return create(name + "'", _duration, journal); }

    std::string name;
    Journal* journal = nullptr;
    float lastT = -1.0f;
    std::function<void(float)> onUpdate;
    std::function<void()> onDestroy;
};

// An instant action that counts its firings into a journal.
class Pulse : public ActionInstant {
public:
    static Pulse* create(const std::string& name, Journal* journal) {
        auto* action = new Pulse();
        action->name = name;
        action->journal = journal;
        action->autorelease();
        return action;
    }
    void update(float t) override { journal->push_back(name + ":fire"); }
    Pulse* clone() const override { return create(name, journal); }
    Pulse* reverse() const override { return create(name + "'", journal); }

    std::string name;
    Journal* journal = nullptr;
};

inline int countOf(const Journal& journal, const std::string& line) {
    int n = 0;
    for (const auto& entry : journal) n += entry == line;
    return n;
}

// Lines of the journal that start with prefix.
inline Journal linesOf(const Journal& journal, const std::string& prefix) {
    Journal out;
    for (const auto& entry : journal)
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    return out;
}

// A scheduler with its own action manager registered at the system priority, as the director sets
// them up; frames are driven through the scheduler's real step. Nodes made here use this manager,
// so no test sees another's actions.
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Nodes take the director's objects when made: the director must come with its tables.
        ASSERT_NE(scene_test::director(), nullptr);
        scheduler = new Scheduler();
        manager = new ActionManager();
        scheduler->scheduleUpdate(manager, Scheduler::PRIORITY_SYSTEM, false);
    }
    void TearDown() override {
        scheduler->unscheduleEverything();
        for (Node* node : nodes) {
            node->setActionManager(nullptr);
            node->release();
        }
        nodes.clear();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        manager->release();
        scheduler->release();
    }

    // A node that is running, so its actions are not added paused; kept alive by the fixture.
    Node* makeNode(bool running = true) {
        Node* node = Node::create();
        node->retain();
        node->setActionManager(manager);
        if (running) node->onEnter();
        nodes.push_back(node);
        return node;
    }

    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) scheduler->runFrame(dt);
    }

    Scheduler* scheduler = nullptr;
    ActionManager* manager = nullptr;
    std::vector<Node*> nodes;
    Journal journal;
};

}  // namespace action_test
}  // namespace bolt
