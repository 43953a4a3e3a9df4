/*
 * Exercises how a node holds its components: adding, looking up by name, removing, updating each
 * frame, and what is left when the node is freed. A probe component writes every callback into the
 * fixture's log with the owner it saw at that moment, so the order of callbacks and the moment an
 * owner is cleared both show up as plain strings. Frames run only when a test asks the director's
 * scheduler for one. Attaching already logs an enter, so several tests clear the log between
 * set-up and the step they check.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace component_tests {

using scene_test::ProbeNode;

// Logs "name:enter", "name:exit" and "name:update" with the owner it had at that moment.
class ProbeComponent : public Component {
public:
    // The caller gets an autoreleased object whose one reference belongs to the pool, so a test
    // that drains the pool must retain the component first.
    static ProbeComponent* create(const std::string& name, std::vector<std::string>* log) {
        auto* component = new (std::nothrow) ProbeComponent(log);
        if (!component) return nullptr;
        component->setName(name);
        component->autorelease();
        return component;
    }

    void onEnter() override { note("enter"); }
    void onExit() override { note("exit"); }
    // The entry and the delta are stored before the hook runs, because the hook may take this very
    // component off its node and so change what getOwner answers.
    void update(float delta) override {
        note("update");
        lastDelta = delta;
        if (onUpdate) onUpdate();
    }

    std::function<void()> onUpdate;
    float lastDelta = 0.0f;

private:
    explicit ProbeComponent(std::vector<std::string>* log) : _log(log) {}
    void note(const char* what) {
        // With an owner the entry reads like "a:enter@node"; without one the suffix is dropped, as
        // in "c:exit". The tests rely on that difference to tell whether the owner was still set
        // during a callback.
        _log->push_back(getName() + ":" + what + (getOwner() ? "@" + getOwner()->getName() : ""));
    }
    // Borrowed and used without a null check, so the vector has to outlive every callback the
    // component can still receive.
    std::vector<std::string>* _log;
};

class ComponentTest : public scene_test::SceneGraphTest {
protected:
    void runFrame(float delta) { scene_test::director()->getScheduler()->runFrame(delta); }

    std::vector<std::string> log;
};

TEST_F(ComponentTest, AttachedComponentsHearEnterAndExitButNotTheOwnersLifeCycle) {
    ProbeNode* node = ProbeNode::create("node", nullptr);
    ProbeComponent* a = ProbeComponent::create("a", &log);
    ProbeComponent* b = ProbeComponent::create("b", &log);

    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(b));
    // The enter entries carry "@node", so the owner is set before onEnter runs, and they appear
    // although the node itself has not entered yet.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter@node", "b:enter@node"}));
    EXPECT_EQ(node->getComponent("a"), a);
    EXPECT_EQ(node->getComponent("missing"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u);  // the autorelease pool's and the container's

    log.clear();
    node->onEnter();
    node->onExit();
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(node->removeComponent("a"));
    // The exit still names the node while getOwner is null afterwards, so the owner is cleared
    // only after onExit. The pool's remaining reference is what lets the test go on reading the
    // removed component.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exit@node"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_EQ(node->getComponent("a"), nullptr);

    log.clear();
    EXPECT_TRUE(node->removeComponent(b));
    EXPECT_EQ(log, (std::vector<std::string>{"b:exit@node"}));
    EXPECT_EQ(b->getOwner(), nullptr);
}

TEST_F(ComponentTest, ASecondComponentOfTheSameNameIsRefusedAndStaysUnowned) {
    Node* node = Node::create();
    node->setName("node");
    ProbeComponent* first = ProbeComponent::create("same", &log);
    ProbeComponent* second = ProbeComponent::create("same", &log);
    ASSERT_TRUE(node->addComponent(first));
    // A refusal must leave no trace: no owner, no reference beyond the pool's, no second enter
    // entry, and the first component still found under the name.
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(node->getComponent("same"), first);
    EXPECT_EQ(log, (std::vector<std::string>{"same:enter@node"}));
}

TEST_F(ComponentTest, RemovingAComponentThatWasNeverAddedAnswersFalse) {
    Node* withOthers = Node::create();
    withOthers->addComponent(ProbeComponent::create("kept", &log));
    Node* withNone = Node::create();
    ProbeComponent* stranger = ProbeComponent::create("stranger", &log);

    for (Node* node : {withOthers, withNone}) {
        EXPECT_FALSE(node->removeComponent(stranger));
        // The cast picks the overload that takes a component instead of the one that takes a name.
        EXPECT_FALSE(node->removeComponent(static_cast<Component*>(nullptr)));
    }
    EXPECT_NE(withOthers->getComponent("kept"), nullptr);
}

TEST_F(ComponentTest, RenamingAfterAddingLeavesTheComponentUnderItsOldName) {
    Node* node = Node::create();
    ProbeComponent* component = ProbeComponent::create("old", &log);
    node->addComponent(component);
    // The node files a component under the name it had when it was added, so a later setName
    // changes neither lookup nor removal.
    component->setName("new");
    EXPECT_EQ(node->getComponent("old"), component);
    EXPECT_EQ(node->getComponent("new"), nullptr);
    EXPECT_FALSE(node->removeComponent("new"));
    EXPECT_TRUE(node->removeComponent("old"));
}

TEST_F(ComponentTest, ComponentsUpdateOnlyWhileTheOwnersPerFrameUpdateIsScheduled) {
    ProbeNode* node = ProbeNode::create("node", nullptr);
    node->onEnter();
    ProbeComponent* component = ProbeComponent::create("c", &log);
    node->addComponent(component);
    log.clear();

    runFrame(0.25f);
    EXPECT_TRUE(log.empty());  // adding a component schedules nothing

    node->scheduleUpdate();
    runFrame(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"c:update@node"}));
    EXPECT_FLOAT_EQ(component->lastDelta, 0.5f);
    EXPECT_EQ(node->updates, 1);

    // Removing every component also ends the node's own per-frame update.
    log.clear();
    node->removeAllComponents();
    EXPECT_EQ(log, (std::vector<std::string>{"c:exit@node"}));
    EXPECT_EQ(component->getOwner(), nullptr);
    runFrame(0.5f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

TEST_F(ComponentTest, RemoveAllOnANodeWithoutComponentsKeepsItsUpdate) {
    ProbeNode* node = ProbeNode::create("node", nullptr);
    node->onEnter();
    node->scheduleUpdate();
    // With components present the same call would end the per-frame update, as the test before
    // shows. Here there is nothing to remove, so the frame below still counts one update.
    node->removeAllComponents();
    runFrame(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->unscheduleUpdate();
    node->onExit();
}

TEST_F(ComponentTest, AComponentMayRemoveComponentsFromItsUpdate) {
    ProbeNode* node = ProbeNode::create("node", nullptr);
    node->onEnter();
    node->scheduleUpdate();
    ProbeComponent* a = ProbeComponent::create("a", &log);
    ProbeComponent* b = ProbeComponent::create("b", &log);
    node->addComponent(a);
    node->addComponent(b);
    // Whichever runs first takes both out; the other must not be updated after its removal.
    const auto removeBoth = [node] {
        node->removeComponent("a");
        node->removeComponent("b");
    };
    a->onUpdate = removeBoth;
    b->onUpdate = removeBoth;
    log.clear();

    runFrame(0.1f);
    // One update and two exits make three entries; a fourth would mean the component removed first
    // was updated anyway. The updated one's name is left open since either may run first.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find(":update@node"), std::string::npos);
    EXPECT_EQ(log[1], "a:exit@node");
    EXPECT_EQ(log[2], "b:exit@node");
    // Only the pool's reference is left, so removal in the middle of the update has neither leaked
    // a reference nor dropped one too many.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    node->unscheduleUpdate();
    node->onExit();
}

// The components of a dying node hear onExit with no owner: the node is no one's to use any more.
TEST_F(ComponentTest, ADyingNodeDetachesItsComponents) {
    Node* node = Node::create();
    node->setName("node");
    node->retain();
    ProbeComponent* component = ProbeComponent::create("c", &log);
    component->retain();
    node->addComponent(component);
    // Draining takes away the pool's references. The node is left with the test's single one, so
    // the release below frees it, while the component keeps two: the test's and the node's.
    scene_test::drainAutoreleasePool();
    log.clear();

    node->release();
    EXPECT_EQ(log, (std::vector<std::string>{"c:exit"}));
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_EQ(component->getReferenceCount(), 1u);
    component->release();
}

// An owner named directly (as a script can) neither holds the component nor is held by it: once that
// node is freed the component reads no owner, rather than the freed node.
TEST_F(ComponentTest, AnOwnerSetDirectlyReadsNullOnceItIsFreed) {
    ProbeComponent* component = ProbeComponent::create("c", &log);
    component->retain();
    Node* node = Node::create();
    node->setName("gone");
    node->retain();
    component->setOwner(node);
    EXPECT_EQ(component->getOwner(), node);
    scene_test::drainAutoreleasePool();

    node->release();
    EXPECT_EQ(component->getOwner(), nullptr);
    // The probe asks for its owner's name while logging, so a stale pointer to the freed node
    // would be followed here. The entry without a suffix shows that null was read.
    component->onEnter();
    EXPECT_EQ(log, (std::vector<std::string>{"c:enter"}));
    component->release();
}

}  // namespace component_tests
}  // namespace bolt
