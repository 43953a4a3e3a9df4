#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/ProtectedNode.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace enter_exit_handlers_tests {

// Script handlers that take nodes off the stage, or put them back, while an enter or an exit walks
// the tree. Whatever they do, once the walk is over every node runs exactly when it is under the
// running stage, and the events each node's script hears are in step: enter and exit alternate,
// starting with an enter, and an exit transition starts only for a node that entered.
class EnterExitHandlersTest : public scene_test::SceneGraphTest {
protected:
    void SetUp() override {
        scene_test::SceneGraphTest::SetUp();
        engine = new fake_engine::FakeScriptEngine(nullptr, 1);
        ScriptEngineRegistry::getInstance()->setEngine(engine);
        engine->onEvent = [this](const fake_engine::FakeScriptEngine::Received& r) {
            if (r.kind != kScriptEventNode) return;
            Node* node = static_cast<Node*>(r.object);
            heard[node->getName()].push_back(r.action);
            auto it = handlers.find(node->getName());
            if (it == handlers.end() || !it->second) return;
            // Held out of the table while it runs: the walks its change starts do not call it again.
            std::function<bool(int)> handler;
            handler.swap(it->second);
            if (!handler(r.action)) it->second.swap(handler);
        };
        stage = make("stage");
        stage->onEnter();
        stage->onEnterTransitionDidFinish();
    }
    void TearDown() override {
        stage->onExit();
        for (const RefPtr<Node>& node : made) {
            if (node->getParent()) node->removeFromParent();
        }
        made.clear();
        stage = nullptr;
        scene_test::SceneGraphTest::TearDown();
        ScriptEngineRegistry::getInstance()->setEngine(nullptr);  // deletes the engine
    }

    // Made while the engine is installed, so that its script hears its events; kept alive while
    // it is off the stage.
    template <class T = Node>
    T* make(const std::string& name) {
        T* node = T::create();
        node->setName(name);
        made.emplace_back(node);
        return node;
    }

    bool underRunningStage(const Node* node) const {
        while (node->getParentConst()) node = node->getParentConst();
        return node == stage.get() && stage->isRunning();
    }

    void expectInStep() const {
        for (const RefPtr<Node>& node : made) {
            const std::string& name = node->getName();
            EXPECT_EQ(node->isRunning(), underRunningStage(node.get())) << name << " runs";
            bool entered = false;
            std::string events;
            auto it = heard.find(name);
            for (int action : it == heard.end() ? std::vector<int>{} : it->second) {
                events += std::to_string(action) + " ";
                if (action == kScriptNodeEnter) {
                    EXPECT_FALSE(entered) << name << " entered twice: " << events;
                    entered = true;
                } else if (action == kScriptNodeExit) {
                    EXPECT_TRUE(entered) << name << " exited before it entered: " << events;
                    entered = false;
                } else if (action == kScriptNodeExitTransitionStarted) {
                    EXPECT_TRUE(entered)
                        << name << " heard of an exit transition before it entered: " << events;
                }
            }
            EXPECT_EQ(entered, node->isRunning()) << name << "'s last event: " << events;
        }
    }

    fake_engine::FakeScriptEngine* engine = nullptr;
    RefPtr<Node> stage;
    std::vector<RefPtr<Node>> made;
    std::map<std::string, std::vector<int>> heard;
    // By node name: called for each event the node's script hears until it returns true.
    std::map<std::string, std::function<bool(int action)>> handlers;
};

// stage > holder > box > first, second, where box is a protected node and its two children are
// ordinary or protected. The holder is added to the stage (enter) or taken off it (exit), and a
// handler changes the tree on the way.
TEST_F(EnterExitHandlersTest, RunningFlagsAndEventsStayInStepWhateverTheHandlersDo) {
    struct Tree {
        Node* stage;
        Node* holder;
        ProtectedNode* box;
        Node* first;
        Node* second;
        Node* other;  // running, beside the holder
    };
    struct Case {
        const char* name;
        bool entering;
        bool protectedChildren;
        const char* who;  // whose handler acts, on its enter or its exit
        std::function<void(const Tree&)> change;
    };
    const auto takeBoxOff = [](const Tree& t) { t.box->removeFromParent(); };
    const auto moveBoxToTheStage = [](const Tree& t) {
        t.box->removeFromParent();
        t.stage->addChild(t.box);
    };
    const Case cases[] = {
        {"nothing changes", true, false, "first", [](const Tree&) {}},
        {"the first child takes its parent off", true, false, "first", takeBoxOff},
        {"the first child takes its grandparent off", true, false, "first",
         [](const Tree& t) { t.holder->removeFromParent(); }},
        {"the first child moves its parent onto the stage", true, false, "first", moveBoxToTheStage},
        {"the node takes itself off before its protected children enter", true, true, "box", takeBoxOff},
        {"the first protected child takes its parent off", true, true, "first", takeBoxOff},
        {"the first protected child moves the second away", true, true, "first",
         [](const Tree& t) {
             t.box->removeProtectedChild(t.second);
             t.other->addChild(t.second);
         }},
        {"the exit of the first child puts its parent back on the stage", false, false, "first",
         moveBoxToTheStage},
        {"the exit of the first protected child puts its parent back on the stage", false, true, "first",
         moveBoxToTheStage},
        {"the exit of the first child puts the second on the stage", false, false, "first",
         [](const Tree& t) {
             t.second->removeFromParent();
             t.stage->addChild(t.second);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard = {{"stage", heard["stage"]}};
        handlers.clear();
        Tree t{stage.get(),   make("holder"), make<ProtectedNode>("box"),
               make("first"), make("second"), make("other")};
        stage->addChild(t.other);
        t.holder->addChild(t.box);
        for (Node* child : {t.first, t.second}) {
            c.protectedChildren ? t.box->addProtectedChild(child) : t.box->addChild(child);
        }
        if (!c.entering) stage->addChild(t.holder);
        const int step = c.entering ? kScriptNodeEnter : kScriptNodeExit;
        handlers[c.who] = [&c, &t, step](int action) {
            if (action != step) return false;
            c.change(t);
            return true;
        };
        if (c.entering) {
            stage->addChild(t.holder);
        } else {
            t.holder->removeFromParent();
        }
        EXPECT_FALSE(handlers[c.who]) << "the handler never ran";
        expectInStep();
        for (const RefPtr<Node>& node : made) {
            if (node.get() != stage.get() && node->getParent()) node->removeFromParent();
        }
        expectInStep();
        made.resize(1);
        scene_test::drainAutoreleasePool();
    }
}

}  // namespace enter_exit_handlers_tests
}  // namespace bolt
