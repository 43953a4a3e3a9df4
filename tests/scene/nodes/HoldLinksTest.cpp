#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/ProtectedNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace hold_links_tests {

// A node that counts its own destruction: a cycle of references is never destroyed.
class Counted : public ProtectedNode {
public:
    static Counted* create(int* deaths) {
        auto* node = new (std::nothrow) Counted(deaths);
        if (node) node->autorelease();
        return node;
    }
    ~Counted() override { ++*_deaths; }

private:
    explicit Counted(int* deaths) : _deaths(deaths) {}
    int* _deaths;
};

class HoldLinksTest : public scene_test::SceneGraphTest {};

// Four fresh nodes, a to d, and the steps of one case; the last step is the one that would close a
// cycle (or, for a legitimate tree, the one that must still work).
struct Case {
    const char* name;
    std::function<void(Counted* a, Counted* b, Counted* c, Counted* d)> earlier;
    std::function<void(Counted* a, Counted* b, Counted* c, Counted* d)> last;
    std::function<bool(Counted* a, Counted* b, Counted* c, Counted* d)> lastTookEffect;
    bool refused;
    const char* logged;
};

bool holdsChild(Node* parent, Node* child) {
    return child->getParent() == parent;
}

TEST_F(HoldLinksTest, StepsThatCloseACycleAreRefusedAndEveryNodeIsFreed) {
    using N = Counted*;
    const char* kAddChildLog = "Node::addChild: the child holds this node";
    const char* kUserObjectLog = "Node::setUserObject: the object holds this node";
    const std::vector<Case> cases = {
        // Cycles closed in several steps.
        {"a node added below its user object", [](N a, N b, N, N) { a->setUserObject(b); },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); }, true,
         kAddChildLog},
        {"a node added below a descendant of its user object",
         [](N a, N b, N c, N) {
             a->setUserObject(b);
             b->addChild(c);
         },
         [](N a, N, N c, N) { c->addChild(a); }, [](N a, N, N c, N) { return holdsChild(c, a); }, true,
         kAddChildLog},
        {"a user object below which the node already hangs, through a descendant's user object",
         [](N a, N b, N c, N d) {
             a->addChild(d);
             d->setUserObject(b);
             b->addChild(c);
         },
         [](N a, N, N c, N) { c->addChild(a); }, [](N a, N, N c, N) { return holdsChild(c, a); }, true,
         kAddChildLog},
        {"a node given as user object the parent of its own holder",
         [](N a, N b, N c, N) {
             a->addChild(b);
             b->setUserObject(c);
         },
         [](N a, N, N c, N) { c->setUserObject(a); }, [](N a, N, N c, N) { return c->getUserObject() == a; },
         true, kUserObjectLog},
        {"a protected child that holds its new parent", [](N a, N b, N, N) { a->setUserObject(b); },
         [](N a, N b, N, N) { b->addProtectedChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         true, "ProtectedNode::addProtectedChild: the child holds this node"},
        {"an ancestor as the child, the old refusal and its line", [](N a, N b, N, N) { a->addChild(b); },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); }, true,
         "Node::addChild: a node cannot be added below itself"},

        // Trees and links that hold nothing back.
        {"a sibling as user object",
         [](N a, N b, N c, N) {
             a->addChild(b);
             a->addChild(c);
         },
         [](N, N b, N c, N) { b->setUserObject(c); }, [](N, N b, N c, N) { return b->getUserObject() == c; },
         false, nullptr},
        {"a child re-added after its removal, below what was its child",
         [](N a, N b, N, N) {
             a->addChild(b);
             b->removeFromParent();
         },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); }, false,
         nullptr},
        {"the user object dropped, then the link the other way",
         [](N a, N b, N, N) {
             a->setUserObject(b);
             a->setUserObject(nullptr);
         },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); }, false,
         nullptr},
        {"the user object replaced, then the link to the old one the other way",
         [](N a, N b, N c, N) {
             a->setUserObject(b);
             a->setUserObject(c);
         },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); }, false,
         nullptr},
        {"a path through a child that was taken out",
         [](N a, N b, N c, N) {
             a->setUserObject(b);
             b->addChild(c);
             b->removeChild(c);
         },
         [](N a, N, N c, N) { c->addChild(a); }, [](N a, N, N c, N) { return holdsChild(c, a); }, false,
         nullptr},
        {"two nodes sharing one user object, one below the other",
         [](N a, N b, N c, N) {
             a->setUserObject(c);
             b->setUserObject(c);
         },
         [](N a, N b, N, N) { a->addChild(b); }, [](N a, N b, N, N) { return holdsChild(a, b); }, false,
         nullptr},
        {"a node below an unrelated node while it holds a user object",
         [](N a, N b, N, N) { a->setUserObject(b); }, [](N a, N, N, N d) { d->addChild(a); },
         [](N a, N, N, N d) { return holdsChild(d, a); }, false, nullptr},
    };

    const std::size_t listedBefore = HoldLinks::linkCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deaths = 0;
        {
            Counted* n[4] = {Counted::create(&deaths), Counted::create(&deaths), Counted::create(&deaths),
                             Counted::create(&deaths)};
            c.earlier(n[0], n[1], n[2], n[3]);
            LogCapture capture;
            c.last(n[0], n[1], n[2], n[3]);
            EXPECT_EQ(c.lastTookEffect(n[0], n[1], n[2], n[3]), !c.refused);
            if (c.logged) EXPECT_TRUE(capture.contains(c.logged)) << capture.text();
        }
        scene_test::drainAutoreleasePool();
        EXPECT_EQ(deaths, 4) << "a node left in a cycle is never freed";
        EXPECT_EQ(HoldLinks::linkCount(), listedBefore) << "a link outlived its holder";
    }
}

// The walk up follows every listed holder of each object, and the links of a dying holder go with
// it: a node whose user object held back the future parent is free to go below it afterwards.
TEST_F(HoldLinksTest, ALinkGoesWithItsHolder) {
    int deaths = 0;
    Counted* a = Counted::create(&deaths);
    Counted* b = Counted::create(&deaths);
    Counted* holder = Counted::create(&deaths);
    holder->setUserObject(b);
    b->addChild(a);
    EXPECT_TRUE(HoldLinks::wouldHoldItself(b, holder));
    EXPECT_FALSE(HoldLinks::wouldHoldItself(holder, b));
    EXPECT_TRUE(HoldLinks::wouldHoldItself(a, holder)) << "through a's parent and its listed holder";
    a->setUserObject(holder);
    EXPECT_EQ(a->getUserObject(), nullptr);

    const std::size_t listed = HoldLinks::linkCount();
    scene_test::drainAutoreleasePool();  // the holder goes first, then b (its user object) and a
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(HoldLinks::linkCount(), listed - 1);
}

// The walk ends in a cycle of listed links it did not make (one taken without asking first), and
// when the chain is longer than any real one.
TEST_F(HoldLinksTest, TheWalkEndsOnCyclesAndLongChains) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* outside = Node::create();
    HoldLinks::add(a, b);
    HoldLinks::add(b, a);
    EXPECT_FALSE(HoldLinks::wouldHoldItself(a, outside));
    HoldLinks::remove(a, b);
    HoldLinks::remove(b, a);

    std::vector<Node*> chain{Node::create()};
    for (std::size_t i = 0; i < HoldLinks::kMaxVisits + 8; ++i) {
        Node* next = Node::create();
        HoldLinks::add(next, chain.back());  // each holds the one before
        chain.push_back(next);
    }
    EXPECT_TRUE(HoldLinks::wouldHoldItself(chain[0], chain[10]));
    EXPECT_FALSE(HoldLinks::wouldHoldItself(chain[0], chain.back())) << "past the limit nothing is found";
    for (std::size_t i = 1; i < chain.size(); ++i) HoldLinks::remove(chain[i], chain[i - 1]);
}

}  // namespace hold_links_tests
}  // namespace bolt
