#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_callback_guard_test {

// A node that counts its own destruction, so that a test sees when the guard lets it die.
class Watched : public Node {
public:
    explicit Watched(int* deaths) : _deaths(deaths) {}
    ~Watched() override { ++*_deaths; }

private:
    int* _deaths;
};

// Through the shared fixture: the director these nodes make must be made with the managers' hooks
// in place, whichever test of the process comes first.
class NodeCallbackGuardTest : public scene_test::SceneGraphTest {};

TEST_F(NodeCallbackGuardTest, TellsWhetherUserCodeTookTheNodeAway) {
    struct Case {
        const char* what;
        void (*userCode)(Node* parent, Node* node);
        bool gone;
    };
    const Case cases[] = {
        {"left alone", [](Node*, Node*) {}, false},
        {"removed from its parent", [](Node* parent, Node* node) { parent->removeChild(node, true); }, true},
        {"moved to another parent",
         [](Node*, Node* node) {
             Node* other = Node::create();
             node->retain();
             node->removeFromParentAndCleanup(false);
             other->addChild(node);
             node->release();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int deaths = 0;
        Node* parent = Node::create();
        parent->retain();
        auto* node = new Watched(&deaths);
        parent->addChild(node);
        node->release();  // the parent holds it alone
        const bool stayed = node->callOut([&] { c.userCode(parent, node); });
        EXPECT_EQ(stayed, !c.gone);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        // Removed by its only holder: freed as the guard ended, never before.
        if (std::string(c.what) == "removed from its parent") EXPECT_EQ(deaths, 1);
        parent->release();
    }
}

TEST_F(NodeCallbackGuardTest, NestedGuardsJudgeFromWhereTheOutermostBegan) {
    int deaths = 0;
    Node* parent = Node::create();
    parent->retain();
    auto* node = new Watched(&deaths);
    parent->addChild(node);
    node->release();
    {
        Node::CallbackGuard outer(node);
        bool innerStayed = node->callOut([&] { parent->removeChild(node, true); });
        EXPECT_FALSE(innerStayed);
        EXPECT_TRUE(outer.isGone());
        EXPECT_EQ(deaths, 0);  // the outer guard still holds it
    }
    EXPECT_EQ(deaths, 1);
    parent->release();
}

}  // namespace node_callback_guard_test
}  // namespace bolt
