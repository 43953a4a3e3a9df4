#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/ProtectedNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace hold_links_tests {

using Link = HoldLinks::Link;
using Closes = HoldLinks::Closes;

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

// A link of the kind a stencil or a page is (the holder draws what it holds), taken and dropped
// as those setters do, so that the node tree's own checks can be tried against it.
class Drawer {
public:
    Drawer(Node* holder, Node* held) : _holder(holder), _held(held) {
        HoldLinks::add(holder, held, Link::Contains);
    }
    ~Drawer() { HoldLinks::remove(_holder, _held, Link::Contains); }
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

private:
    Node* _holder;
    Node* _held;
};

std::size_t warnings(const std::string& log) {
    std::size_t count = 0;
    for (std::size_t at = log.find("warning: "); at != std::string::npos;
         at = log.find("warning: ", at + 1)) {
        if (at == 0 || log[at - 1] == '\n') ++count;
    }
    return count;
}

class HoldLinksTest : public scene_test::SceneGraphTest {};

enum class Outcome { Taken, TakenWithWarning, Refused };

// Four fresh nodes, a to d, and the steps of one case; the last step is the one that would close a
// cycle (or, for a legitimate tree, the one that must still work). A cycle taken is broken by the
// script's last step, after which every node is freed.
using Step = std::function<void(Counted* a, Counted* b, Counted* c, Counted* d)>;
struct Case {
    const char* name;
    Step earlier;
    Step last;
    std::function<bool(Counted* a, Counted* b, Counted* c, Counted* d)> lastTookEffect;
    Outcome outcome;
    const char* logged;
    Step breakLink;
};

bool holdsChild(Node* parent, Node* child) {
    return child->getParent() == parent;
}

TEST_F(HoldLinksTest, ACycleOfHoldsIsTakenWithAWarningAndContainmentIsRefused) {
    using N = Counted*;
    const Step none = [](N, N, N, N) {};
    const std::vector<Case> cases = {
        // A node that would be its own ancestor, through children or through a link that draws.
        {"an ancestor as the child", [](N a, N b, N, N) { a->addChild(b); },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         Outcome::Refused, "warning: Node::addChild: a node cannot be added below itself", none},
        {"a node as its own child", none, [](N a, N, N, N) { a->addChild(a); },
         [](N a, N, N, N) { return holdsChild(a, a); }, Outcome::Refused,
         "warning: Node::addChild: a node cannot be added below itself", none},
        {"an ancestor as a protected child", [](N a, N b, N, N) { a->addChild(b); },
         [](N a, N b, N, N) { b->addProtectedChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         Outcome::Refused, "warning: ProtectedNode::addProtectedChild: a node cannot be added below itself",
         none},

        // Cycles through a link that only keeps: taken, named in one warning, freed once broken.
        {"a node added below its user object", [](N a, N b, N, N) { a->setUserObject(b); },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         Outcome::TakenWithWarning, "; neither is freed until the script breaks the link",
         [](N a, N, N, N) { a->setUserObject(nullptr); }},
        {"a node added below a descendant of its user object",
         [](N a, N b, N c, N) {
             a->setUserObject(b);
             b->addChild(c);
         },
         [](N a, N, N c, N) { c->addChild(a); }, [](N a, N, N c, N) { return holdsChild(c, a); },
         Outcome::TakenWithWarning, "warning: Node::addChild: ", [](N a, N, N, N) { a->removeFromParent(); }},
        {"a node that already hangs below a user object, through a descendant's user object",
         [](N a, N b, N c, N d) {
             a->addChild(d);
             d->setUserObject(b);
             b->addChild(c);
         },
         [](N a, N, N c, N) { c->addChild(a); }, [](N a, N, N c, N) { return holdsChild(c, a); },
         Outcome::TakenWithWarning,
         "warning: Node::addChild: ", [](N, N, N, N d) { d->setUserObject(nullptr); }},
        {"a node given as user object the parent of its own holder",
         [](N a, N b, N c, N) {
             a->addChild(b);
             b->setUserObject(c);
         },
         [](N a, N, N c, N) { c->setUserObject(a); }, [](N a, N, N c, N) { return c->getUserObject() == a; },
         Outcome::TakenWithWarning,
         "warning: Node::setUserObject: ", [](N, N, N c, N) { c->setUserObject(nullptr); }},
        {"a node as its own user object", none, [](N a, N, N, N) { a->setUserObject(a); },
         [](N a, N, N, N) { return a->getUserObject() == a; }, Outcome::TakenWithWarning,
         "warning: Node::setUserObject: ", [](N a, N, N, N) { a->setUserObject(nullptr); }},
        {"its parent as user object", [](N a, N b, N, N) { a->addChild(b); },
         [](N a, N b, N, N) { b->setUserObject(a); }, [](N a, N b, N, N) { return b->getUserObject() == a; },
         Outcome::TakenWithWarning,
         "warning: Node::setUserObject: ", [](N a, N, N, N) { a->removeAllChildren(); }},
        {"a protected child that holds its new parent", [](N a, N b, N, N) { a->setUserObject(b); },
         [](N a, N b, N, N) { b->addProtectedChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         Outcome::TakenWithWarning,
         "warning: ProtectedNode::addProtectedChild: ", [](N a, N, N, N) { a->setUserObject(nullptr); }},

        // Trees and links that hold nothing back: no warning.
        {"a sibling as user object",
         [](N a, N b, N c, N) {
             a->addChild(b);
             a->addChild(c);
         },
         [](N, N b, N c, N) { b->setUserObject(c); }, [](N, N b, N c, N) { return b->getUserObject() == c; },
         Outcome::Taken, nullptr, none},
        {"a child re-added after its removal, below what was its child",
         [](N a, N b, N, N) {
             a->addChild(b);
             b->removeFromParent();
         },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         Outcome::Taken, nullptr, none},
        {"the user object replaced, then the link to the old one the other way",
         [](N a, N b, N c, N) {
             a->setUserObject(b);
             a->setUserObject(c);
         },
         [](N a, N b, N, N) { b->addChild(a); }, [](N a, N b, N, N) { return holdsChild(b, a); },
         Outcome::Taken, nullptr, none},
        {"a path through a child that was taken out",
         [](N a, N b, N c, N) {
             a->setUserObject(b);
             b->addChild(c);
             b->removeChild(c);
         },
         [](N a, N, N c, N) { c->addChild(a); }, [](N a, N, N c, N) { return holdsChild(c, a); },
         Outcome::Taken, nullptr, none},
        {"two nodes sharing one user object, one below the other",
         [](N a, N b, N c, N) {
             a->setUserObject(c);
             b->setUserObject(c);
         },
         [](N a, N b, N, N) { a->addChild(b); }, [](N a, N b, N, N) { return holdsChild(a, b); },
         Outcome::Taken, nullptr, none},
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
            EXPECT_EQ(c.lastTookEffect(n[0], n[1], n[2], n[3]), c.outcome != Outcome::Refused);
            EXPECT_EQ(warnings(capture.text()), c.outcome == Outcome::Taken ? 0u : 1u) << capture.text();
            if (c.logged) EXPECT_NE(capture.text().find(c.logged), std::string::npos) << capture.text();
            for (Counted* node : n) {
                EXPECT_EQ(node->getReferenceCount(),
                          1u + (node->getParent() ? 1u : 0u) + (n[0]->getUserObject() == node) +
                              (n[1]->getUserObject() == node) + (n[2]->getUserObject() == node) +
                              (n[3]->getUserObject() == node))
                    << "every hold retains once";
            }
            c.breakLink(n[0], n[1], n[2], n[3]);
        }
        scene_test::drainAutoreleasePool();
        EXPECT_EQ(deaths, 4) << "a node left in a cycle is never freed";
        EXPECT_EQ(HoldLinks::linkCount(), listedBefore) << "a link outlived its holder";
    }
}

// The warning names both objects: class, id and name, a name bounded and made printable.
TEST_F(HoldLinksTest, TheWarningNamesBothObjects) {
    Node* panel = Node::create();
    panel->setName("panel");
    Node* button = Node::create();
    button->setName(std::string("but\nton") + std::string(60, 'x'));
    button->setUserObject(panel);
    LogCapture capture;
    panel->addChild(button);
    const std::string expected = "warning: Node::addChild: Node #" + std::to_string(panel->_ID) +
                                 " \"panel\" holds Node #" + std::to_string(button->_ID) + " \"but?ton" +
                                 std::string(33, 'x') +
                                 "...\"; neither is freed until the script breaks the link\n";
    EXPECT_EQ(capture.text(), expected);
    button->setUserObject(nullptr);
}

// Through a link that draws (a stencil, a page), a node that contains its future parent is refused
// as a child; one link that keeps anywhere on the way makes it a cycle, taken with a warning.
TEST_F(HoldLinksTest, ALinkThatDrawsCountsAsAChildAndOneThatKeepsDoesNot) {
    Node* clip = Node::create();
    Node* stencil = Node::create();
    Node* inside = Node::create();
    stencil->addChild(inside);
    Drawer draws(clip, stencil);
    EXPECT_EQ(HoldLinks::closes(inside, clip), Closes::Containment);
    EXPECT_EQ(HoldLinks::closes(clip, inside), Closes::Nothing);
    {
        LogCapture capture;
        inside->addChild(clip);
        EXPECT_EQ(clip->getParent(), nullptr);
        EXPECT_NE(capture.text().find("warning: Node::addChild: Node #" + std::to_string(clip->_ID) +
                                      " contains Node #" + std::to_string(inside->_ID) +
                                      ", which cannot contain itself; refused"),
                  std::string::npos)
            << capture.text();
    }

    // The stencil keeps a node, which takes the clip as a child: clip -> stencil -> known -> clip.
    Node* known = Node::create();
    stencil->setUserObject(known);
    EXPECT_EQ(HoldLinks::closes(known, clip), Closes::Cycle);
    {
        LogCapture capture;
        known->addChild(clip);
        EXPECT_EQ(clip->getParent(), known);
        EXPECT_EQ(warnings(capture.text()), 1u) << capture.text();
    }
    known->removeChild(clip);
    stencil->setUserObject(nullptr);
}

// The walk up follows every listed holder of each object, and the links of a dying holder go with
// it: a node whose user object held back the future parent takes it as a child without a warning
// once that holder is gone.
TEST_F(HoldLinksTest, ALinkGoesWithItsHolder) {
    int deaths = 0;
    Counted* a = Counted::create(&deaths);
    Counted* b = Counted::create(&deaths);
    Counted* holder = Counted::create(&deaths);
    holder->setUserObject(b);
    b->addChild(a);
    EXPECT_EQ(HoldLinks::closes(b, holder), Closes::Cycle);
    EXPECT_EQ(HoldLinks::closes(holder, b), Closes::Nothing);
    EXPECT_EQ(HoldLinks::closes(a, holder), Closes::Cycle) << "through a's parent and its listed holder";

    const std::size_t listed = HoldLinks::linkCount();
    scene_test::drainAutoreleasePool();  // the holder goes first, then b (its user object) and a
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(HoldLinks::linkCount(), listed - 1);
}

// The walk ends in a cycle of listed links, and when the chain is longer than any real one; an
// object reached first through a link that keeps, then through links that contain, counts as
// contained; the parent chain is climbed whole, however deep, so an ancestor is never a child.
TEST_F(HoldLinksTest, TheWalkEndsOnCyclesAndLongChainsAndFindsEveryContainment) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* outside = Node::create();
    HoldLinks::add(a, b, Link::Keeps);
    HoldLinks::add(b, a, Link::Contains);
    EXPECT_EQ(HoldLinks::closes(a, outside), Closes::Nothing);
    HoldLinks::remove(a, b, Link::Keeps);
    HoldLinks::remove(b, a, Link::Contains);

    // held <- keeper (keeps), held <- drawer (contains) <- keeper (contains) <- top (contains).
    Node* held = Node::create();
    Node* keeper = Node::create();
    Node* drawer = Node::create();
    Node* top = Node::create();
    HoldLinks::add(keeper, held, Link::Keeps);
    HoldLinks::add(drawer, held, Link::Contains);
    HoldLinks::add(keeper, drawer, Link::Contains);
    HoldLinks::add(top, keeper, Link::Contains);
    EXPECT_EQ(HoldLinks::closes(held, top), Closes::Containment);
    HoldLinks::remove(top, keeper, Link::Contains);
    HoldLinks::remove(keeper, drawer, Link::Contains);
    HoldLinks::remove(drawer, held, Link::Contains);
    HoldLinks::remove(keeper, held, Link::Keeps);

    std::vector<Node*> tree{Node::create()};
    for (std::size_t i = 0; i < HoldLinks::kMaxVisits + 8; ++i) {
        tree.push_back(Node::create());
        tree[i]->addChild(tree.back());
    }
    std::vector<Node*> chain{Node::create()};
    for (std::size_t i = 0; i < HoldLinks::kMaxVisits + 8; ++i) {
        Node* next = Node::create();
        HoldLinks::add(next, chain.back(), Link::Keeps);  // each holds the one before
        chain.push_back(next);
    }
    EXPECT_EQ(HoldLinks::closes(chain[0], chain[10]), Closes::Cycle);
    EXPECT_EQ(HoldLinks::closes(chain[0], chain.back()), Closes::CycleUnchecked)
        << "past the limit both ways, a cycle is neither found nor ruled out";
    {
        LogCapture capture;
        EXPECT_TRUE(HoldLinks::mayTake(chain[0], chain.back(), Link::Keeps, "Test::keep"))
            << "a link that keeps is never refused";
        EXPECT_EQ(warnings(capture.text()), 1u) << capture.text();
        EXPECT_TRUE(capture.contains("could not be checked within 4,096 objects; taken")) << capture.text();
    }

    tree[0]->setUserObject(chain[0]);  // a listed object on the chain: the walk with its limit runs too
    {
        LogCapture capture;
        tree.back()->addChild(tree[0]);
        EXPECT_EQ(tree[0]->getParent(), nullptr);
        EXPECT_TRUE(capture.contains("warning: Node::addChild: a node cannot be added below itself"))
            << capture.text();
    }
    tree[0]->setUserObject(nullptr);
    // Taken apart from the bottom, so that no release reaches down the whole tree.
    for (std::size_t i = tree.size(); i-- > 1;) tree[i]->removeFromParent();
    for (std::size_t i = 1; i < chain.size(); ++i) HoldLinks::remove(chain[i], chain[i - 1], Link::Keeps);
}

// A containment is found however many objects hold the new parent. Three shapes at sizes on both
// sides of the limit, each ending with a link that does close a containment: many grids that draw
// one target, the first of them below a node that the target takes as a child; a grid whose target
// heads a deep chain, with a grid at the chain's end to draw the first one (the depth costs the
// walk nothing, so one size); the same target shared wide, with a new node below it (which closes
// nothing and is taken) to draw the first of its drawers.
TEST_F(HoldLinksTest, ALinkThatContainsIsRefusedAtEverySizeAndTakenWhereItClosesNothing) {
    enum class Shape { DrawersOfTheNewParent, DeepBelowTheTarget, WideAroundTheTarget };
    struct Case {
        const char* name;
        Shape shape;
        std::size_t size;
    };
    const std::size_t limit = HoldLinks::kMaxVisits;
    const std::vector<Case> cases = {
        {"drawers of the new parent, one below the limit", Shape::DrawersOfTheNewParent, limit - 1},
        {"drawers of the new parent, at the limit", Shape::DrawersOfTheNewParent, limit},
        {"drawers of the new parent, past the limit", Shape::DrawersOfTheNewParent, limit + 904},
        {"deep below the target, past the limit", Shape::DeepBelowTheTarget, limit + 904},
        {"wide around the target, one below the limit", Shape::WideAroundTheTarget, limit - 1},
        {"wide around the target, at the limit", Shape::WideAroundTheTarget, limit},
        {"wide around the target, past the limit", Shape::WideAroundTheTarget, limit + 904},
    };
    const std::size_t listedBefore = HoldLinks::linkCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = Node::create();
        std::vector<std::unique_ptr<Drawer>> drawers;
        std::vector<Node*> grids;
        std::vector<Node*> chain;
        const auto drawTarget = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                grids.push_back(Node::create());
                drawers.push_back(std::make_unique<Drawer>(grids.back(), target));
            }
        };
        bool taken = false;
        std::string logged;
        switch (c.shape) {
            case Shape::DrawersOfTheNewParent: {
                drawTarget(c.size);
                Node* holder = Node::create();
                holder->addChild(grids.front());
                LogCapture capture;
                target->addChild(holder);  // target -> holder -> first grid -> target
                taken = holder->getParent() == target;
                logged = capture.text();
                holder->removeAllChildren();
                break;
            }
            case Shape::DeepBelowTheTarget: {
                Node* at = target;
                for (std::size_t i = 1; i < c.size; ++i) {
                    chain.push_back(Node::create());
                    at->addChild(chain.back());
                    at = chain.back();
                }
                drawTarget(1);
                Node* last = Node::create();
                at->addChild(last);
                LogCapture capture;
                taken = HoldLinks::mayTake(last, grids.front(), Link::Contains, "Test::draw");
                logged = capture.text();
                break;
            }
            case Shape::WideAroundTheTarget: {
                drawTarget(c.size);
                Node* last = Node::create();
                {
                    LogCapture capture;
                    target->addChild(last);
                    EXPECT_EQ(last->getParent(), target) << "a new node below the target closes nothing";
                    EXPECT_EQ(capture.text(), "");
                }
                LogCapture capture;
                taken = HoldLinks::mayTake(last, grids.front(), Link::Contains, "Test::draw");
                logged = capture.text();
                break;
            }
        }
        EXPECT_FALSE(taken);
        EXPECT_EQ(warnings(logged), 1u) << logged.substr(0, 400);
        EXPECT_NE(logged.find(", which cannot contain itself; refused"), std::string::npos)
            << logged.substr(0, 400);
        drawers.clear();
        // Taken apart from the bottom, so that no release reaches down a deep tree.
        for (std::size_t i = chain.size(); i-- > 0;) chain[i]->removeAllChildren();
        target->removeAllChildren();
        scene_test::drainAutoreleasePool();
        EXPECT_EQ(HoldLinks::linkCount(), listedBefore);
    }
}

// Node with `count` children, each with `grandchildren` children of its own.
Node* wideNode(std::size_t count, std::size_t grandchildren = 0) {
    Node* node = Node::create();
    for (std::size_t i = 0; i < count; ++i) {
        Node* child = Node::create();
        for (std::size_t j = 0; j < grandchildren; ++j) child->addChild(Node::create());
        node->addChild(child);
    }
    return node;
}

// Ordinary shapes that hold more than the limit both ways close nothing and take their links
// without a word, as they did before links were listed: a target that thousands of grids in a scene
// draw, a stencil below a clipping node thousands of levels deep, and a node that thousands of
// nodes keep as their user object, each taking a node with thousands of children; and a target
// drawn by thousands of grids that have no parent. Objects that lead nowhere new cost the walk
// nothing: before, each counted, and these links were refused (or warned of as cycles) with a
// containment (or a cycle) that does not exist.
TEST_F(HoldLinksTest, OrdinaryShapesPastTheLimitTakeTheirLinksWithoutAWord) {
    enum class Shape { GridTargets, DeepStencil, SharedUserObject, TargetOfLoneGrids };
    struct Case {
        const char* name;
        Shape shape;
    };
    const std::size_t many = HoldLinks::kMaxVisits + 4;
    const Case cases[] = {
        {"grid targets", Shape::GridTargets},
        {"a deep stencil", Shape::DeepStencil},
        {"a shared user object", Shape::SharedUserObject},
        {"a target of grids without a parent", Shape::TargetOfLoneGrids},
    };
    const std::size_t listedBefore = HoldLinks::linkCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> scene(Node::create());
        Node* holder = Node::create();
        std::vector<std::unique_ptr<Drawer>> drawers;
        std::vector<Node*> chain;
        switch (c.shape) {
            case Shape::GridTargets:
            case Shape::TargetOfLoneGrids:
                scene->addChild(holder);
                for (std::size_t i = 0; i < many; ++i) {
                    Node* grid = Node::create();
                    if (c.shape == Shape::GridTargets) scene->addChild(grid);
                    drawers.push_back(std::make_unique<Drawer>(grid, holder));
                }
                break;
            case Shape::DeepStencil: {
                Node* at = scene.get();
                for (std::size_t i = 0; i < many; ++i) {
                    chain.push_back(Node::create());
                    at->addChild(chain.back());
                    at = chain.back();
                }
                Node* clip = Node::create();
                at->addChild(clip);
                drawers.push_back(std::make_unique<Drawer>(clip, holder));
                break;
            }
            case Shape::SharedUserObject: {
                scene->addChild(holder);
                Node* layer = Node::create();
                scene->addChild(layer);
                for (std::size_t i = 0; i < many; ++i) {
                    Node* node = Node::create();
                    node->setUserObject(holder);
                    layer->addChild(node);
                }
                break;
            }
        }
        Node* sub = wideNode(many);
        {
            LogCapture capture;
            holder->addChild(sub);
            EXPECT_EQ(sub->getParent(), holder);
            EXPECT_TRUE(HoldLinks::mayTake(holder, sub, Link::Keeps, "Test::keep"));
            EXPECT_EQ(capture.text(), "");
        }
        holder->removeAllChildren();
        drawers.clear();
        // Taken apart from the bottom, so that no release reaches down a deep tree.
        for (std::size_t i = chain.size(); i-- > 0;) chain[i]->removeAllChildren();
        for (Node* child : scene->getChildren()) child->removeAllChildren();
        scene->removeAllChildren();
        scene_test::drainAutoreleasePool();
        EXPECT_EQ(HoldLinks::linkCount(), listedBefore);
    }
}

// Where neither walk can finish (every grid drawing the new parent has a parent of its own, and
// every child of the new child a child), the warning says that the check could not finish and
// names no containment or cycle: a link that contains is refused, and taken where the walks ruled
// a containment out (the new parent is only kept by thousands, each with a parent of its own); a
// link that keeps is taken.
TEST_F(HoldLinksTest, WhereNeitherWalkCanFinishTheWarningSaysSo) {
    const std::size_t many = HoldLinks::kMaxVisits + 4;
    const std::size_t listedBefore = HoldLinks::linkCount();
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn by thousands" : "kept by thousands");
        Node* target = Node::create();
        std::vector<std::unique_ptr<Drawer>> drawers;
        std::vector<RefPtr<Node>> holders;
        for (std::size_t i = 0; i < many; ++i) {
            holders.emplace_back(Node::create());
            Node* link = Node::create();
            holders.back()->addChild(link);
            if (drawn) {
                drawers.push_back(std::make_unique<Drawer>(link, target));
            } else {
                link->setUserObject(target);
            }
        }
        Node* sub = wideNode(many, 1);
        const std::string names = "Node #" + std::to_string(sub->_ID) + " holds Node #" + std::to_string(target->_ID);
        const std::string unchecked = "could not be checked within 4,096 objects; ";
        {
            LogCapture capture;
            target->addChild(sub);
            EXPECT_EQ(sub->getParent(), drawn ? nullptr : target);
            EXPECT_EQ(warnings(capture.text()), 1u) << capture.text();
            if (drawn) {
                EXPECT_EQ(capture.text(), "warning: Node::addChild: whether Node #" + std::to_string(sub->_ID) +
                                              " contains Node #" + std::to_string(target->_ID) + " " +
                                              unchecked + "refused\n");
            } else {
                EXPECT_TRUE(capture.contains("warning: Node::addChild: whether " + names + " " + unchecked + "taken"))
                    << capture.text();
            }
        }
        if (sub->getParent()) target->removeChild(sub);
        {
            LogCapture capture;
            EXPECT_TRUE(HoldLinks::mayTake(target, sub, Link::Keeps, "Test::keep"));
            EXPECT_EQ(warnings(capture.text()), 1u) << capture.text();
            EXPECT_TRUE(capture.contains("warning: Test::keep: whether " + names + " " + unchecked + "taken"))
                << capture.text();
        }
        drawers.clear();
        for (const RefPtr<Node>& holder : holders) holder->getChildren().front()->setUserObject(nullptr);
        holders.clear();
        sub->removeAllChildren();
        scene_test::drainAutoreleasePool();
        EXPECT_EQ(HoldLinks::linkCount(), listedBefore);
    }
}

// The limit counts only what listed links lead to: in a scene of twenty thousand plain nodes, deep
// and wide below a node that a grid draws, a new child anywhere is taken without a warning, and a
// walk through a thousand drawers of one node, none of them below the new child, still ends.
TEST_F(HoldLinksTest, ABigSceneWithFewLinksTakesNewChildren) {
    Node* scene = Node::create();
    std::vector<Node*> column{scene};
    for (std::size_t i = 0; i < HoldLinks::kMaxVisits + 1000; ++i) {
        column.push_back(Node::create());
        column[i]->addChild(column.back());
    }
    Node* row = Node::create();
    scene->addChild(row);
    for (std::size_t i = 0; i < 15000; ++i) row->addChild(Node::create());
    Node* grid = Node::create();
    Drawer drawsScene(grid, scene);

    Node* shared = Node::create();
    std::vector<std::unique_ptr<Drawer>> drawers;
    for (std::size_t i = 0; i < 1000; ++i) {
        Node* drawer = Node::create();
        row->getChildren()[i]->addChild(drawer);
        drawers.push_back(std::make_unique<Drawer>(drawer, shared));
    }
    {
        LogCapture capture;
        Node* deepest = Node::create();
        column.back()->addChild(deepest);
        EXPECT_EQ(deepest->getParent(), column.back());
        Node* wide = Node::create();
        row->getChildren()[7000]->addChild(wide);
        EXPECT_EQ(wide->getParent(), row->getChildren()[7000]);
        Node* belowShared = Node::create();
        shared->addChild(belowShared);
        EXPECT_EQ(belowShared->getParent(), shared);
        EXPECT_EQ(capture.text(), "");
    }
    drawers.clear();
    for (std::size_t i = column.size(); i-- > 1;) column[i]->removeAllChildren();
    scene->removeAllChildren();
}

}  // namespace hold_links_tests
}  // namespace bolt
