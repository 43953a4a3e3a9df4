/*
 * Builds small trees of nodes and checks what adding, sorting, searching, entering, removing,
 * tinting and drawing do to them. Probe nodes and a fake script engine write the events they get
 * into lists, and tests compare such a list with the exact order they expect. New nodes leave
 * their first reference to the autorelease pool, so tests about lifetimes clear the pool before
 * they act and then look through weak references. Sorting happens during a visit and timers move
 * in a scheduler frame, so tests run these by hand between a change and its check. Two fixtures
 * build on the common one: one adds a ready tree to search, the other a registered script engine.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/actions/ActionVisualFade.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_tests {

using scene_test::ProbeNode;

// Common base of the node tests. The helpers are static and keep no state; what a test shares with
// its probes is the log below.
class NodeTest : public scene_test::SceneGraphTest {
protected:
    // Names of the children in their stored order.
    static std::vector<std::string> childNames(Node* node) {
        std::vector<std::string> names;
        // Reads the list as it is stored and does not sort it, so a test can look at the order
        // both before and after a visit.
        for (Node* child : node->getChildren()) names.push_back(child->getName());
        return names;
    }
    static Node* named(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        return node;
    }
    // Visits the tree once (which sorts every list) with no camera.
    static void visitOnce(Node* root) { root->visit(nullptr, Mat4::IDENTITY, 0); }

    // Probes get a pointer to this list and append to it in the order things happen, so one list
    // shows how the events of several nodes interleave. Entries pile up until a test clears them
    // between two phases.
    std::vector<std::string> log;
};

// ---- order ----

TEST_F(NodeTest, ChildrenAreOrderedByLocalZThenArrivalOnlyOnceVisited) {
    Node* parent = Node::create();
    parent->addChild(named("first"), 0);
    parent->addChild(named("behind"), -1);
    parent->addChild(named("second"), 0);

    // Not sorted before the visit: the new child is simply last.
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"first", "behind", "second"}));
    // Sorting is put off to the visit. By local Z, -1 goes ahead of the two zeros, and the zeros
    // keep the order they arrived in.
    visitOnce(parent);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"behind", "first", "second"}));
}

TEST_F(NodeTest, NegativeChildrenAreDrawnBeforeTheirParentAndTheRestAfter) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    // The parent's own entry splits the children: -1 is logged before it, while 0 counts as
    // "after". "minus" arrives second, so its first place in the log also shows that the sort ran
    // before anything was drawn.
    parent->addChild(ProbeNode::create("zero-a", &log), 0);
    parent->addChild(ProbeNode::create("minus", &log), -1);
    parent->addChild(ProbeNode::create("zero-b", &log), 0);
    visitOnce(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"minus", "parent", "zero-a", "zero-b"}));
}

// Equal Z values are ordered by an arrival stamp, and a real reorder gives a new stamp. Going to 5
// and back to 0 therefore puts "a" behind "b" and "c", while setting the 0 it already has returns
// with the stamp untouched. reorderChild differs from the setter here: it stamps anew even for the
// same Z.
TEST_F(NodeTest, ReorderingStampsANewArrivalSoEqualSiblingsStayAhead) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // that captured would not convert.
        void (*change)(Node* parent, Node* a);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"reorderChild to the same Z", [](Node* p, Node* a) { p->reorderChild(a, 0); }, {"b", "c", "a"}},
        {"setLocalZOrder to the same Z changes nothing",
         [](Node*, Node* a) { a->setLocalZOrder(0); },
         {"a", "b", "c"}},
        {"setLocalZOrder away and back",
         [](Node*, Node* a) {
             a->setLocalZOrder(5);
             a->setLocalZOrder(0);
         },
         {"b", "c", "a"}},
        {"setLocalZOrder below", [](Node*, Node* a) { a->setLocalZOrder(-3); }, {"a", "b", "c"}},
        {"setLocalZOrder above", [](Node*, Node* a) { a->setLocalZOrder(1); }, {"b", "c", "a"}},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        Node* a = named("a");
        parent->addChild(a, 0);
        parent->addChild(named("b"), 0);
        parent->addChild(named("c"), 0);
        // This visit settles the order as a, b, c first, so that the second visit shows the effect
        // of the change alone and not of the insertions.
        visitOnce(parent);
        c.change(parent, a);
        visitOnce(parent);
        EXPECT_EQ(childNames(parent), c.expected) << c.what;
    }
}

TEST_F(NodeTest, SetLocalZOrderDirectDoesNotResortTheParent) {
    Node* parent = Node::create();
    Node* a = named("a");
    parent->addChild(a, 0);
    parent->addChild(named("b"), 0);
    visitOnce(parent);
    // Writes the value without telling the parent, so the next visit has no reason to sort: "a"
    // stays ahead of "b" although 9 is greater than 0. Code that uses this call must arrange the
    // sorting itself.
    a->setLocalZOrderDirect(9);
    visitOnce(parent);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->getLocalZOrder(), 9);
}

// ---- identity and lookup ----

TEST_F(NodeTest, AddChildFormsKeepWhatTheyDoNotSet) {
    Node* parent = Node::create();
    Node* tagged = named("keeps-name");
    // This form sets Z and tag; the name given earlier has to survive it.
    parent->addChild(tagged, 2, 42);
    EXPECT_EQ(tagged->getName(), "keeps-name");
    EXPECT_EQ(tagged->getTag(), 42);
    EXPECT_EQ(tagged->getLocalZOrder(), 2);

    Node* named2 = Node::create();
    named2->setTag(7);
    parent->addChild(named2, 3);
    EXPECT_EQ(named2->getTag(), 7);

    Node* renamed = Node::create();
    renamed->setTag(8);
    // Gives the node a Z of its own beforehand, so the insertion below starts from a node that
    // already carries a Z and a tag.
    renamed->setLocalZOrderDirect(-4);
    parent->addChild(renamed, 1, std::string("new-name"));
    EXPECT_EQ(renamed->getName(), "new-name");
    EXPECT_EQ(renamed->getTag(), 8);

    Node* plain = Node::create();
    plain->setLocalZOrderDirect(-4);
    // Without a Z argument the node's own local Z is used, so the -4 set directly before stays and
    // is not reset to 0.
    parent->addChild(plain);
    EXPECT_EQ(plain->getLocalZOrder(), -4);
    EXPECT_EQ(plain->getParent(), parent);
}

// Both twins share name and tag, so the lookups can be told apart only by which pointer comes
// back. The later removals rely on that: the first takes one twin and leaves the other to be
// found.
TEST_F(NodeTest, LookupsFindTheFirstMatchAndRemovalsOfAbsentChildrenDoNothing) {
    Node* parent = Node::create();
    Node* first = named("twin");
    Node* second = named("twin");
    first->setTag(5);
    second->setTag(5);
    parent->addChild(first);
    parent->addChild(second);
    Node* stranger = Node::create();

    EXPECT_EQ(parent->getChildByName("twin"), first);
    EXPECT_EQ(parent->getChildByTag(5), first);
    // "twi" is a prefix of an existing name; a lookup compares whole names.
    EXPECT_EQ(parent->getChildByName("twi"), nullptr);
    EXPECT_EQ(parent->getChildByTag(6), nullptr);

    parent->removeChild(stranger);
    parent->removeChildByTag(6);
    parent->removeChildByName("nobody");
    EXPECT_EQ(parent->getChildrenCount(), 2u);

    // Takes away the first match and no more. The second twin moves up to be the match, and the
    // removal by tag 5 then finds it and empties the parent.
    parent->removeChildByName("twin");
    EXPECT_EQ(parent->getChildByName("twin"), second);
    parent->removeChildByTag(5);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, ChildrenThatWouldBreakTheTreeAreRefused) {
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    Node* elsewhere = Node::create();

    // Has to exist before the refused calls, since the message checked further down is logged
    // while they run.
    LogCapture capture;
    // The grandparent has no parent, so a check for "already has a parent" would let it through.
    // Only a look at the ancestors of the receiving node shows that this would close a loop.
    child->addChild(grandparent);  // a cycle
    child->addChild(child);        // itself
    elsewhere->addChild(child);    // already placed
    elsewhere->addChild(nullptr);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    EXPECT_EQ(elsewhere->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(grandparent->getParent(), nullptr);
    EXPECT_TRUE(capture.contains("already has a parent"));
    // The visit recurses through the children, so a loop in the tree would keep it from returning.
    visitOnce(grandparent);  // still a tree: the visit ends

    // The parent set directly: the node itself and its descendants are refused the same way.
    grandparent->setParent(grandparent);
    // The child is two levels below the grandparent, so refusing this takes a walk up from the
    // proposed parent: child, parent, grandparent.
    grandparent->setParent(child);
    EXPECT_EQ(grandparent->getParent(), nullptr);
    EXPECT_TRUE(capture.contains("Node::setParent: a node cannot be added below itself"));
    // Converting to world space climbs the parent links, which would go on forever in a loop. No
    // node here has been moved, so the point comes out as it went in.
    EXPECT_EQ(child->convertToWorldSpace(Vec2(1, 2)), Vec2(1, 2));  // the walk up ends
}

TEST_F(NodeTest, RemovalClearsTheParentAndReleasesTheChild) {
    Node* parent = Node::create();
    Node* child = Node::create();
    // A reference of the test's own, so that the child can still be asked for its parent and count
    // after the tree has let go of it.
    child->retain();
    parent->addChild(child);
    // Taken after the insertion, so it includes the parent's reference; the removal must give back
    // exactly that one.
    const unsigned int held = child->getReferenceCount();

    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), held - 1);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    child->removeFromParent();  // without a parent: nothing
    child->release();
}

TEST_F(NodeTest, DescriptionAndUserObject) {
    Node* node = Node::create();
    node->setTag(7);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 7");

    Node* first = Node::create();
    Node* second = Node::create();
    // Serves as the base count for both objects, since both were created the same way and nothing
    // else holds them yet.
    const unsigned int firstCount = first->getReferenceCount();
    node->setUserObject(first);
    EXPECT_EQ(first->getReferenceCount(), firstCount + 1);
    // Replacing the object must drop the reference to the old one and take one on the new one. A
    // missed release would show in the first count, a missed retain in the second.
    node->setUserObject(second);
    EXPECT_EQ(first->getReferenceCount(), firstCount);
    EXPECT_EQ(node->getUserObject(), second);
    node->setUserObject(second);  // the same object again keeps its one reference
    EXPECT_EQ(second->getReferenceCount(), firstCount + 1);
}

TEST_F(NodeTest, GetSceneAnswersTheRootOnlyWhenItIsAScene) {
    Scene* scene = Scene::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    scene->addChild(middle);
    middle->addChild(leaf);
    EXPECT_EQ(leaf->getScene(), scene);
    EXPECT_EQ(middle->getScene(), scene);
    // A scene is the root of its own tree, yet asked for its scene it answers null. Code that may
    // hold either a scene or a node below one has to allow for that.
    EXPECT_EQ(scene->getScene(), nullptr);

    Node* root = Node::create();
    Node* under = Node::create();
    root->addChild(under);
    EXPECT_EQ(under->getScene(), nullptr);
    EXPECT_EQ(root->getScene(), nullptr);
}

// ---- enumerateChildren ----

class EnumerateChildrenTest : public NodeTest {
protected:
    // root
    //   a(1) [ b(2), enemy(3) ]
    //   enemy(4)
    //   abc(5) [ enemy(6) [ enemy(7) ], x(8) ]
    //   9z(9) [ x(10) ]
    void SetUp() override {
        NodeTest::SetUp();
        // A bare pointer without a retain: the tree lives on the pool's reference to the root, so
        // a test on this fixture that drained the pool would lose it.
        root = Node::create();
        Node* a = add(root, "a", 1);
        add(a, "b", 2);
        add(a, "enemy", 3);
        add(root, "enemy", 4);
        Node* abc = add(root, "abc", 5);
        Node* deep = add(abc, "enemy", 6);
        add(deep, "enemy", 7);
        add(abc, "x", 8);
        Node* digits = add(root, "9z", 9);
        add(digits, "x", 10);
    }
    // Inserts with Z 0 throughout, so stored order is arrival order and the expected lists can
    // follow the drawing above. Names repeat in the tree, which is why results are compared by
    // tag.
    static Node* add(Node* parent, const std::string& name, int tag) {
        Node* node = Node::create();
        parent->addChild(node, 0, name);
        node->setTag(tag);
        return node;
    }
    // Runs a search from the root and returns the tags in the order the callback saw them. The tag
    // is noted before the answer is given, so the node that stops the search is still in the list.
    // No node in these tests has tag 0, so the default lets the search run to its end.
    std::vector<int> tagsFor(const std::string& pattern, int stopAtTag = 0) {
        std::vector<int> tags;
        root->enumerateChildren(pattern, [&](Node* node) {
            tags.push_back(node->getTag());
            return node->getTag() == stopAtTag;
        });
        return tags;
    }
    static std::size_t occurrences(const std::string& text, const std::string& needle) {
        std::size_t count = 0;
        // Steps on by one character and not by the needle's length, so overlapping hits count too:
        // "aa" occurs twice in "aaa".
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }

    Node* root = nullptr;
};

TEST_F(EnumerateChildrenTest, PatternsSelectTheDescendantsInSearchOrder) {
    struct Case {
        const char* pattern;
        std::vector<int> tags;
    };
    // A recursive search reports the matches among a node's children before it descends. "//enemy"
    // thus gives 4 from the root's own children, then 3 below "a", then 6 below "abc" and 7 below
    // 6. "//abc/enemy" stops at 6 because 7 is not directly below an "abc". In "x/.." the name to
    // find comes first and the two dots stand for the level above it, the reverse of "a/b".
    const Case cases[] = {
        {"enemy", {4}},    {"//enemy", {4, 3, 6, 7}}, {"a/b", {2}},
        {"a.*", {1, 5}},   {"abc/enemy/enemy", {7}},  {"//abc/enemy", {6}},
        {"//", {}},         // too short to be recursive: a plain pattern that no name matches
        {"b", {}},          // not a direct child
        {"[", {}},          // an invalid expression matches nothing
        {"ab", {}},         // the whole name must match
        {"x/..", {8, 10}},  // grandchildren named x below children named with letters and digits
    };
    for (const Case& c : cases) EXPECT_EQ(tagsFor(c.pattern), c.tags) << c.pattern;
}

TEST_F(EnumerateChildrenTest, StopsAtTheFirstCallbackThatAnswersTrue) {
    // The full result is 4, 3, 6, 7. Answering true at 3 has to end the whole recursive search,
    // not just the walk over that node's siblings, or 6 and 7 would follow.
    EXPECT_EQ(tagsFor("//enemy", 3), (std::vector<int>{4, 3}));
    EXPECT_EQ(tagsFor("a.*", 1), (std::vector<int>{1}));
    root->enumerateChildren("//enemy", nullptr);  // an empty callback visits nothing
}

// The expression engine recurses as deep as the pattern and the name are long: a script's pattern
// of many thousand characters, or an expression over a name that long, must not run the stack out.
TEST_F(EnumerateChildrenTest, LongPatternsAndNamesEndTheSearchQuietly) {
    // Long enough that matching it by recursion, one step per character, could exhaust the stack.
    const std::string longName(100000, 'n');
    add(root, longName, 11);
    EXPECT_EQ(tagsFor(std::string(60000, 'a')), std::vector<int>{});
    // Nothing but opening brackets: the pattern is not a valid expression, and the nesting would
    // take a parser just as deep as the name takes the matcher.
    EXPECT_EQ(tagsFor(std::string(60000, '(')), std::vector<int>{});
    EXPECT_EQ(tagsFor("n*"), std::vector<int>{});  // an expression is not run over the long name
    EXPECT_EQ(tagsFor("abc"), std::vector<int>{5});  // plain text still finds its node
    // A run of 256 is a prefix of the long name but not the whole of it, so it does not match.
    EXPECT_EQ(tagsFor(std::string(256, 'n')), std::vector<int>{});
}

// Each level is compiled once per search, however many nodes the search visits: its complaint
// about an expression that does not compile or is too long comes once.
TEST_F(EnumerateChildrenTest, EachLevelIsCompiledOncePerSearch) {
    struct Case {
        std::string pattern;
        const char* complaint;
    };
    // The second pattern has 301 characters after the slashes, above the 256 named in the
    // complaint, and its star makes it an expression. In the third, ".*" fits any name in the
    // tree, so the broken second level is reached from many nodes and would complain many times if
    // it were compiled at each one.
    const Case cases[] = {
        {"//[", "invalid name pattern \"[\""},
        {"//" + std::string(300, 'a') + "*", "longer than 256"},
        {"//.*/(", "invalid name pattern \"(\""},  // a level below others, reached from many nodes
    };
    for (const Case& c : cases) {
        // Hides the fixture's list of the same name. A new capture for each case keeps the counts
        // from adding up over the loop.
        LogCapture log;
        EXPECT_EQ(tagsFor(c.pattern), std::vector<int>{}) << c.pattern;
        // Exactly one: none would mean that a bad pattern fails silently, more than one that a
        // level was compiled again.
        EXPECT_EQ(occurrences(log.text(), c.complaint), 1u) << c.pattern << "\n" << log.text();
    }
}

// The expression grammar is ECMAScript's, and the whole name must match.
TEST_F(EnumerateChildrenTest, ExpressionsMatchWholeNamesInTheScriptGrammar) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // With "a|ab" the first branch fits only the start of "ab", so the matcher has to go back and
    // try the second to cover the whole name. The lookahead in "a(?=b).c" checks the "b" without
    // consuming it, which leaves it for the dot. "b" does occur inside "abc", but a hit inside a
    // name is not a match, and "Abc" shows that case counts.
    const Case cases[] = {
        {"ab", "a|ab", true},      {"aa", "(a)\\1", true},
        {"a12", "a\\d+", true},    {"a12", "[[:alpha:]][[:digit:]]+", true},
        {"ab", "^ab$", true},      {"abc", "a(?=b).c", true},
        {"a\nb", "a.b", false},     // "." stops at a line end
        {"a\nb", "a\\n^b", false},  // "^" holds at the start of the name only
        {"a\nb", "a$\\nb", false},  // and "$" at its end
        {"abc", "b", false},       {"Abc", "abc", false},
    };
    for (const Case& c : cases) {
        // A new parent with a single child, so the result can only be tag 1 or nothing.
        Node* parent = Node::create();
        add(parent, c.name, 1);
        std::vector<int> tags;
        parent->enumerateChildren(c.pattern, [&](Node* node) {
            tags.push_back(node->getTag());
            return false;
        });
        EXPECT_EQ(tags, c.matches ? std::vector<int>{1} : std::vector<int>{}) << c.pattern;
    }
}

// An expression whose matching backtracks without end is given up once it passes its bound: the
// name does not match, one warning says so, and that search matches no further name.
TEST_F(EnumerateChildrenTest, AnExpressionThatBacktracksWithoutEndIsGivenUp) {
    // None of these names contains a "c", so a pattern that ends in "c" fails only after its ways
    // of splitting the run have been tried. For "(a|aa)*" over 40 letters those are 165,580,141
    // splits into ones and twos.
    for (int tag = 20; tag < 25; ++tag) add(root, std::string(40, 'a'), tag);
    add(root, std::string(1024, 'a'), 25);
    struct Case {
        std::string pattern;
        std::vector<int> tags;
        std::size_t warnings;
    };
    // Several names would exceed the bound, yet one warning is expected, because the first one
    // given up ends the matching for that search. The last three must not trip the bound:
    // "(a|aa)*" also takes the child named "a" and the run of 1024, "a{40}" takes the five runs of
    // exactly 40, and the huge repeat count finds nothing and gives no step warning.
    const Case cases[] = {
        {"(a|aa)*c", {}, 1},
        {"//(a*)*c", {}, 1},
        {"(a|aa)*(a|aa)*(a|aa)*(a|aa)*(a|aa)*(a|aa)*(a|aa)*(a|aa)*c", {}, 1},
        {"(a|aa)*", {1, 20, 21, 22, 23, 24, 25}, 0},  // what ends still matches, long names too
        {"a{40}", {20, 21, 22, 23, 24}, 0},
        {"//a{1000000}", {}, 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(tagsFor(c.pattern), c.tags) << c.pattern;
        EXPECT_EQ(occurrences(log.text(), "took too many steps"), c.warnings) << c.pattern << "\n"
                                                                              << log.text();
    }
}

// A callback that takes the node whose children are walked out of the tree, with the last
// reference to it: the walk goes on over what that node still holds.
TEST_F(NodeTest, EnumerateChildrenSurvivesACallbackThatFreesTheWalkedNode) {
    for (const char* pattern : {"group/item", "//item"}) {
        // Holds the root through the drain below; the group and its items are then held by the
        // tree alone.
        RefPtr<Node> top(Node::create());
        Node* group = named("group");
        top->addChild(group);
        for (int i = 0; i < 3; ++i) group->addChild(named("item"));
        // Without this the pool would still own the group, the removal in the callback would not
        // free it, and the test would pass without proving anything.
        scene_test::drainAutoreleasePool();
        int calls = 0;
        top->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            if (calls == 1) top->removeAllChildren();  // frees group unless the walk holds it
            return false;
        });
        // The group and its items leave the tree during the first call, and the walk must still
        // hand out the remaining two.
        EXPECT_EQ(calls, 3) << pattern;
    }
}

// ---- life cycle ----

class NodeLifecycleTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        // The second argument is the engine's kind, which nodes report as their script type. The
        // tests here use 1, apart from one that puts in an engine of kind 2.
        engine = new fake_engine::FakeScriptEngine(nullptr, 1);
        ScriptEngineRegistry::getInstance()->setEngine(engine);
    }
    void TearDown() override {
        // The base tear-down runs first, so node events raised during it still find an engine
        // registered.
        NodeTest::TearDown();
        ScriptEngineRegistry::getInstance()->setEngine(nullptr);  // deletes the engine
    }
    // "name:code" for every node event the engine heard.
    std::vector<std::string> nodeEvents() const {
        std::vector<std::string> out;
        for (const auto& r : engine->received) {
            if (r.kind != kScriptEventNode) continue;
            // The name is read now and not when the event arrived, through the raw pointer kept in
            // the record. Call this while the nodes are still alive, so before the pool is
            // drained.
            out.push_back(static_cast<Node*>(r.object)->getName() + ":" + std::to_string(r.action));
        }
        return out;
    }

    fake_engine::FakeScriptEngine* engine = nullptr;
};

// Code 0 is entering, 1 leaving, 2 a finished transition and 4 cleanup. Each step passes through
// the whole subtree before the next one starts: 3 and 1 climb from the grandchild to the child,
// while 4 goes from the child down.
TEST_F(NodeLifecycleTest, ScriptsHearEnterAndExitAfterTheDescendantsAndCleanupBefore) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    ProbeNode* child = ProbeNode::create("child", &log);
    ProbeNode* grandchild = ProbeNode::create("grandchild", &log);
    parent->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(parent->getScriptType(), 1);

    // Called by hand, since there is no running scene above the parent to do it.
    parent->onEnter();
    EXPECT_TRUE(grandchild->isRunning());
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"grandchild:0", "child:0", "parent:0"}));

    // Drops the enter events so that the next list holds just those of the removal.
    engine->received.clear();
    parent->removeChild(child, true);
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"grandchild:3", "child:3", "grandchild:1", "child:1",
                                                      "child:4", "grandchild:4"}));
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_TRUE(parent->isRunning());
}

TEST_F(NodeLifecycleTest, AddingToARunningParentEntersTheChildAndPassesOnAFinishedTransition) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    parent->onEnter();
    // Puts the parent in the state after its transition. A child added from now on has missed both
    // steps, so the insertion has to deliver enter (0) and then the finished transition (2).
    parent->onEnterTransitionDidFinish();
    engine->received.clear();

    ProbeNode* child = ProbeNode::create("child", &log);
    parent->addChild(child);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"child:0", "child:2"}));

    // A parent that is not running leaves its new child alone.
    ProbeNode* idle = ProbeNode::create("idle", &log);
    ProbeNode* idleChild = ProbeNode::create("idle-child", &log);
    idle->addChild(idleChild);
    EXPECT_FALSE(idleChild->isRunning());
    parent->onExit();
}

TEST_F(NodeLifecycleTest, CallbacksRunFirstAndRemoveAllChildrenExitsEachChild) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    Node* a = ProbeNode::create("a", &log);
    Node* b = ProbeNode::create("b", &log);
    parent->addChild(a);
    parent->addChild(b);
    // The callback reads the state at the moment it is called. It sees running=0 and comes before
    // "a:enter", so code in such a callback cannot count on the node running yet.
    a->setOnEnterCallback(
        [this, a] { log.push_back(std::string("a:callback running=") + (a->isRunning() ? "1" : "0")); });
    parent->onEnter();
    // Children enter before their parent and in stored order, so the parent's own entry comes
    // last.
    EXPECT_EQ(log, (std::vector<std::string>{"a:callback running=0", "a:enter", "b:enter", "parent:enter"}));

    log.clear();
    // Keeps "a" valid for the look at its parent after the removal, whatever the tree has released
    // by then.
    a->retain();
    parent->removeAllChildren();
    // One child is taken through exit and cleanup before the next is touched, and the parent gets
    // no event of its own from this.
    EXPECT_EQ(log, (std::vector<std::string>{"a:exit", "a:cleanup", "b:exit", "b:cleanup"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(a->getParent(), nullptr);
    a->release();
    parent->onExit();
}

// A detached node whose running action holds its last reference: dropping the action in cleanup
// must not free the node while cleanup (and its caller) still use it.
TEST_F(NodeLifecycleTest, CleanupKeepsANodeOnlyItsActionsHeldAliveToTheEndOfTheFrame) {
    Node* node = named("held-by-its-action");
    // The action lasts five seconds and no frame is run, so it is still running, and holding the
    // node, when cleanup comes.
    node->runAction(FadeOut::create(5.0f));
    WeakRef<Node> watch(node);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Proves the starting point: the pool has let go and the weak reference does not count, so the
    // one reference left is the action's.
    ASSERT_EQ(node->getReferenceCount(), 1u);

    node->cleanup();
    // Cleanup has dropped the action and with it that last reference, yet the node is still there:
    // its release is put off to the pool, and clearing the pool below frees it.
    ASSERT_TRUE(watch);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(watch);
}

// A child's cleanup handler takes nodes away while its parent's cleanup walks the children: every
// node that stays a child is cleaned up once, and nothing is used after it was freed.
TEST_F(NodeLifecycleTest, ACleanupHandlerMayRemoveTheNodesBeingCleanedUp) {
    struct Case {
        const char* name;
        // Selects what the handler empties: the node whose children are being walked, or the
        // holder that is already removing that node.
        bool emptyTheParent;  // else the parent leaves its holder
        std::vector<std::string> cleanedUp;
    };
    // A child of the node being cleaned up that the handler removes is cleaned up by the removal
    // too; a removal of the node already being removed leaves it to the first one.
    const Case cases[] = {
        {"the parent's children go", true, {"parent", "child", "child", "other"}},
        {"the parent itself goes", false, {"parent", "child", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* holder = named("holder");
        Node* parent = named("parent");
        Node* child = named("child");
        Node* other = named("other");
        holder->addChild(parent);
        parent->addChild(child);
        parent->addChild(other);
        // The holder must outlive the clearing of the pool. After it the parent is held by the
        // holder and the children by the parent, so a removal in the handler can really free them.
        holder->retain();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

        std::vector<std::string> cleanedUp;
        bool fired = false;
        // Records cleanup events and, on the child's first one, starts a removal in the middle of
        // the parent's cleanup. In the first case this gives parent, child, then child again and
        // other from the nested removal. In the second the nested removal leaves the parent to the
        // outer one, which goes on to other.
        engine->onEvent = [&](const fake_engine::FakeScriptEngine::Received& r) {
            if (r.kind != kScriptEventNode || r.action != kScriptNodeCleanup) return;
            Node* node = static_cast<Node*>(r.object);
            cleanedUp.push_back(node->getName());
            if (node != child || fired) return;
            // Set before the removal, because in the first case the removal cleans the child up
            // again and comes back into this handler; it must then record and return instead of
            // starting another removal.
            fired = true;
            if (c.emptyTheParent) {
                parent->removeAllChildren();
            } else {
                holder->removeAllChildren();
            }
        };
        parent->removeFromParent();
        // The handler refers to locals of this round, so it has to be gone before they are, and
        // before the nodes are released below.
        engine->onEvent = nullptr;
        EXPECT_EQ(cleanedUp, c.cleanedUp);
        EXPECT_EQ(holder->getChildrenCount(), 0u);
        holder->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(NodeLifecycleTest, AnEngineOfKindTwoMayTakeTheEventOver) {
    // Taking the engine out deletes it, which leaves the fixture's pointer stale; it has to be
    // replaced before anything reads it again.
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
    engine = new fake_engine::FakeScriptEngine(nullptr, 2);
    ScriptEngineRegistry::getInstance()->setEngine(engine);

    Node* node = named("taken");
    // A nonzero answer means the engine took the event. onEnter then returns without entering the
    // node, although the event was delivered and is in the list.
    engine->answer = 1;
    node->onEnter();
    EXPECT_FALSE(node->isRunning());  // the engine handled it; the node did nothing
    EXPECT_EQ(nodeEvents(), (std::vector<std::string>{"taken:0"}));

    engine->answer = 0;
    node->onEnter();
    EXPECT_TRUE(node->isRunning());
    node->onExit();
}

TEST_F(NodeLifecycleTest, ScriptUpdateHandlersAreCalledEachUpdateAndReleasedWhenReplaced) {
    Node* node = Node::create();
    node->retain();
    node->scheduleUpdateWithPriorityLua(11, 0);
    // Called directly and not through the scheduler, so exactly one event with a known step is
    // expected. The event names the script handler and carries no node.
    node->update(0.25f);
    ASSERT_EQ(engine->received.size(), 1u);
    EXPECT_EQ(engine->received[0].kind, kScriptEventSchedule);
    EXPECT_EQ(engine->received[0].handler, 11);
    EXPECT_FLOAT_EQ(engine->received[0].elapsed, 0.25f);
    EXPECT_EQ(engine->received[0].node, nullptr);

    // The node owns its script handler: taking 12 must release 11 once and leave 12 held until the
    // node is destroyed.
    node->scheduleUpdateWithPriorityLua(12, 0);
    EXPECT_EQ(engine->released, (std::vector<int>{11}));
    EXPECT_EQ(node->getUpdateScriptHandler(), 12);
    node->release();
    scene_test::drainAutoreleasePool();  // destruction releases the handler still held
    EXPECT_EQ(engine->released, (std::vector<int>{11, 12}));
}

// ---- scheduling and actions ----

// Counts its steps and never finishes.
class CountingAction : public Action {
public:
    static CountingAction* create() {
        auto* action = new CountingAction();
        action->autorelease();
        return action;
    }
    // Keeps the action from ending by itself, so a count of running actions changes only when a
    // test stops one or cleans up its node.
    bool isDone() const override { return false; }
    void step(float) override { ++steps; }
    int steps = 0;
};

TEST_F(NodeTest, TimersAndActionsOfANodeThatIsNotRunningWaitUntilItEnters) {
    Scheduler* scheduler = scene_test::director()->getScheduler();
    ActionManager* actions = scene_test::director()->getActionManager();
    ASSERT_NE(actions, nullptr);

    ProbeNode* node = ProbeNode::create("node", &log);
    node->scheduleUpdate();
    // Turns a pointer to a ProbeNode method into one to a base class method. That is valid because
    // the object it is called on really is a ProbeNode.
    node->schedule(static_cast<SEL_SCHEDULE>(&ProbeNode::tick));
    CountingAction* action = CountingAction::create();
    EXPECT_EQ(node->runAction(action), action);
    // The action counts as running although the node is not: it is registered but paused, which
    // the unchanged counters after the next frame confirm.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    scheduler->runFrame(0.1f);  // steps the action manager too
    EXPECT_EQ(node->updates, 0);
    EXPECT_EQ(node->ticks, 0);
    EXPECT_EQ(action->steps, 0);

    // A timer spends its first frame starting its clock.
    node->onEnter();
    scheduler->runFrame(0.1f);
    // Over the two frames update and the action run twice but tick once, since the timer used the
    // first frame to start its clock.
    scheduler->runFrame(0.1f);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(node->ticks, 1);
    EXPECT_EQ(action->steps, 2);

    // Leaving only pauses: the counters stand still over the next frame while the registrations
    // remain until cleanup.
    node->onExit();
    scheduler->runFrame(0.1f);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(node->ticks, 1);
    EXPECT_EQ(action->steps, 2);

    // Cleanup ends them for good, even once the node runs again.
    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->onEnter();
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(node->ticks, 1);
    node->onExit();
}

TEST_F(NodeTest, ActionFrontEndsReachTheNodesOwnActions) {
    Node* node = Node::create();
    Node* other = Node::create();
    CountingAction* tagged = CountingAction::create();
    tagged->setTag(3);
    node->runAction(tagged);
    node->runAction(CountingAction::create());
    // A control: stopping everything on the first node must leave the action of this one alone.
    other->runAction(CountingAction::create());

    EXPECT_EQ(node->getActionByTag(3), tagged);
    node->stopActionByTag(3);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1);
    // A running action holds its node, so this one is stopped to let the node go.
    other->stopAllActions();
}

TEST_F(NodeTest, ASchedulerSwapDropsTheTimersOfTheOldOne) {
    Scheduler* old = scene_test::director()->getScheduler();
    ProbeNode* node = ProbeNode::create("node", &log);
    node->onEnter();
    node->scheduleUpdate();
    // Not put in the pool: the test owns this reference and gives it back at the end.
    auto* fresh = new Scheduler();
    // Ends the update registered with the old scheduler and does not carry it over. The old one's
    // frame therefore changes nothing, and scheduleUpdate has to be called again before the new
    // one's frame counts.
    node->setScheduler(fresh);
    old->runFrame(0.1f);
    EXPECT_EQ(node->updates, 0);
    node->scheduleUpdate();
    fresh->runFrame(0.1f);
    EXPECT_EQ(node->updates, 1);
    node->onExit();
    // Moves the node back before the test drops its reference to the new scheduler.
    node->setScheduler(old);
    fresh->release();
}

// ---- colour and opacity ----

TEST_F(NodeTest, OpacityCascadesWithTruncation) {
    struct Case {
        uint8_t parentOpacity;
        uint8_t childOpacity;
        uint8_t displayed;
    };
    // The displayed value is the child's times the parent's over 255, with the fraction cut off:
    // 100 x 128 / 255 is 50.2 and gives 50. A parent at 255 leaves the child's 7 as it is, and a
    // parent at 0 hides the child.
    const Case cases[] = {{128, 255, 128}, {128, 100, 50}, {255, 7, 7}, {0, 200, 0}};
    for (const Case& c : cases) {
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        child->setOpacity(c.childOpacity);
        parent->setOpacity(c.parentOpacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.childOpacity);  // no cascade yet
        // Both opacities are set by now, so switching the cascade on must bring the child up to
        // date by itself, with no further change to trigger it.
        parent->setCascadeOpacityEnabled(true);
        // The message casts to int because a uint8_t would be printed as a character.
        EXPECT_EQ(child->getDisplayedOpacity(), c.displayed)
            << int(c.parentOpacity) << " x " << int(c.childOpacity);
        // The cascade changes what is displayed and leaves the child's own opacity alone, which is
        // what makes it possible to undo.
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
    }
}

TEST_F(NodeTest, ColourCascadesAndDisablingRestoresTheChildren) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 0));

    child->setColor(Color3B(128, 128, 255));
    // Worked out per channel: 128 x 255 / 255 is 128, and the other two are multiplied by the
    // parent's 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 0));

    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 255));

    // A child added under a cascading parent takes the parent's colour at once.
    parent->setCascadeColorEnabled(true);
    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(255, 0, 0));
}

TEST_F(NodeTest, DisablingTheCascadeOfAMiddleNodeTreatsColourAndOpacityDifferently) {
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    for (Node* node : {grandparent, parent}) {
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    grandparent->setColor(Color3B(255, 0, 0));
    grandparent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 0));
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    // With the colour cascade off, the middle node still shows the red it gets from the
    // grandparent, and only its child goes back to its own white. Opacity behaves differently
    // below: the middle node itself returns to 255 although the grandparent is still at 128. The
    // two must not be merged into one rule.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(255, 0, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 255, 255));

    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

// Counts how often the cascade reaches it.
class CascadeCountingNode : public Node {
public:
    static CascadeCountingNode* create(int* colourVisits, int* opacityVisits) {
        // The nothrow form answers null when memory runs out, so the pointer is checked before
        // autorelease and null is passed on to the caller.
        auto* node = new (std::nothrow) CascadeCountingNode(colourVisits, opacityVisits);
        if (node) node->autorelease();
        return node;
    }
    void updateDisplayedColor(const Color3B& parentColor) override {
        ++*_colourVisits;
        // Counting alone would stop the cascade here; the base call does the real work.
        Node::updateDisplayedColor(parentColor);
    }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        ++*_opacityVisits;
        Node::updateDisplayedOpacity(parentOpacity);
    }

private:
    CascadeCountingNode(int* colourVisits, int* opacityVisits)
        : _colourVisits(colourVisits), _opacityVisits(opacityVisits) {}
    // Both counters belong to the test and are shared by its nodes, so they give totals over the
    // siblings. They have to exist for as long as a cascade can reach a node.
    int* _colourVisits;
    int* _opacityVisits;
};

TEST_F(NodeTest, AnInsertionUpdatesOnlyTheNewChildNotItsSiblings) {
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    int colourVisits = 0;
    int opacityVisits = 0;
    const int count = 50;
    // If an insertion refreshed the whole list, the counts would be 1 + 2 + ... + 50 = 1275 and
    // not 50.
    for (int i = 0; i < count; ++i) parent->addChild(CascadeCountingNode::create(&colourVisits, &opacityVisits));
    // One visit per child, not one per child already there.
    EXPECT_EQ(colourVisits, count);
    EXPECT_EQ(opacityVisits, count);
}

TEST_F(NodeTest, AnInsertedSubtreeTakesTheDisplayedColourAndOpacityOfItsNewParent) {
    auto tinted = [](const Color3B& colour, uint8_t opacity, bool cascades) {
        Node* node = Node::create();
        node->setCascadeColorEnabled(cascades);
        node->setCascadeOpacityEnabled(cascades);
        node->setColor(colour);
        node->setOpacity(opacity);
        return node;
    };
    Node* grandparent = tinted(Color3B(255, 128, 0), 128, true);
    Node* parent = tinted(Color3B(128, 255, 255), 200, true);
    grandparent->addChild(parent);
    parent->addChild(Node::create());  // a sibling already there

    // The newcomer cascades to its own child but not past a node that does not.
    Node* child = tinted(Color3B(255, 255, 128), 255, true);
    Node* grandchild = tinted(Color3B(255, 128, 255), 128, false);
    Node* greatGrandchild = Node::create();
    // The subtree is put together before it is inserted, so the single insertion below has to
    // carry the values down through more than one level.
    child->addChild(grandchild);
    grandchild->addChild(greatGrandchild);
    parent->addChild(child);

    // Values multiply down the tree. The parent's opacity is 200 x 128 / 255 = 100, the child at
    // 255 shows 100 too, and the grandchild's 128 gives 50. The grandchild's green is 128 x 128 /
    // 255 = 64. It does not cascade, so the node below it keeps its full white and 255.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 128, 0));
    EXPECT_EQ(parent->getDisplayedOpacity(), 100);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(128, 64, 0));
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 50);
    EXPECT_EQ(greatGrandchild->getDisplayedColor(), Color3B(255, 255, 255));
    EXPECT_EQ(greatGrandchild->getDisplayedOpacity(), 255);

    // Under a parent that does not cascade the newcomer shows its own values.
    Node* plain = Node::create();
    plain->setColor(Color3B(10, 20, 30));
    Node* moved = Node::create();
    moved->setColor(Color3B(200, 200, 200));
    plain->addChild(moved);
    EXPECT_EQ(moved->getDisplayedColor(), Color3B(200, 200, 200));
}

// ---- visiting ----

TEST_F(NodeTest, AHiddenNodeHidesItsSubtreeAndTheCameraMaskOnlyTheNode) {
    Scene* scene = Scene::create();
    ProbeNode* hidden = ProbeNode::create("hidden", &log);
    hidden->addChild(ProbeNode::create("under-hidden", &log));
    hidden->setVisible(false);
    ProbeNode* masked = ProbeNode::create("masked", &log);
    masked->setCameraMask(2);  // before the child arrives, so the child keeps mask 1
    ProbeNode* shown = ProbeNode::create("shown", &log);
    masked->addChild(shown);
    scene->addChild(hidden);
    scene->addChild(masked);

    scene->onEnter();  // attaches the default camera (flag 1)
    // Entering has already written to the log; what is compared below must come from drawing
    // alone.
    log.clear();
    // "masked" has mask 2 and the default camera flag 1, which share no bit, so it is not drawn
    // itself. Its child still is: the mask is tested per node, while invisibility cuts off the
    // whole subtree.
    scene->render(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"shown@1"}));
    // The visiting camera is set for the time of the render only, so nothing that runs later can
    // pick up a stale one.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    scene->onExit();
}

TEST_F(NodeTest, SetCameraMaskReachesTheSubtreeOnlyWhenAsked) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    // The false keeps the change to this node, so the child stays at its default of 1. The call
    // below leaves the argument out and reaches down to the grandchild.
    parent->setCameraMask(4, false);
    EXPECT_EQ(child->getCameraMask(), 1);
    parent->setCameraMask(6);
    EXPECT_EQ(grandchild->getCameraMask(), 6);
}

// A visit or draw asked for outside the director's frame queues commands that point into the
// nodes until the renderer draws them: the nodes stay alive until then, whatever frees them.
TEST_F(NodeTest, NodesVisitedOutsideTheFrameLiveUntilTheRendererHasDrawn) {
    Renderer* renderer = scene_test::director()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    for (bool visit : {true, false}) {
        SCOPED_TRACE(visit ? "visit" : "draw");
        Node* parent = named("parent");
        Node* child = named("child");
        parent->addChild(child);
        WeakRef<Node> watchParent(parent);
        WeakRef<Node> watchChild(child);
        parent->retain();
        // From here the parent is held by the test's own reference and the child by the parent, so
        // the removal and release below would free both if nothing else held them.
        scene_test::drainAutoreleasePool();

        if (visit) {
            parent->visit();
        } else {
            parent->draw();
        }
        parent->removeAllChildren();
        parent->release();
        EXPECT_TRUE(watchParent);
        // A draw concerns the node alone, so the child is not kept and is freed by the removal. A
        // visit goes through the child too and keeps both.
        EXPECT_EQ(static_cast<bool>(watchChild), visit);
        // Once the queued commands have been drawn the nodes are let go at once; the pool does not
        // have to be drained for it.
        renderer->drawAllQueues();
        EXPECT_FALSE(watchParent);
        EXPECT_FALSE(watchChild);
    }
}

TEST_F(NodeTest, NodesADrawVisitsOutsideTheFrameLiveUntilTheRendererHasDrawn) {
    // A node whose draw visits a node that is not its child, as a transition draws its scenes.
    struct DrawsAnother : Node {
        Node* other = nullptr;
        using Node::draw;
        // Overriding this overload would hide the one without arguments that the test calls, hence
        // the using line above. The call without arguments ends up here and from here in a node
        // that the drawer neither owns nor has as a child.
        void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
            other->visit(renderer, transform, flags);
        }
    };
    Renderer* renderer = scene_test::director()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    // Made with new and not by a create function, so init is called by hand and the final release
    // gives up its only reference.
    auto* drawer = new DrawsAnother();
    drawer->init();
    drawer->other = named("other");
    drawer->other->retain();
    scene_test::drainAutoreleasePool();
    WeakRef<Node> watchOther(drawer->other);

    drawer->draw();
    // Drops the last reference held outside the renderer. That the node survives shows that nodes
    // are kept as the visit reaches them, not by listing the drawer's children.
    drawer->other->release();
    EXPECT_TRUE(watchOther);
    renderer->drawAllQueues();
    EXPECT_FALSE(watchOther);
    drawer->release();
}

TEST_F(NodeTest, TheVisitHandsTheTransformFlagDownOnlyAfterAChange) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    ProbeNode* child = ProbeNode::create("child", &log);
    parent->addChild(child);
    parent->setPosition(10, 20);
    child->setPosition(1, 2);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // The visit is started with flags 0, so the bit the child receives comes from the positions
    // set before it.
    EXPECT_EQ(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY, Node::FLAGS_TRANSFORM_DIRTY);
    const Vec2 origin = applyTransformToPoint(Vec2(0, 0), child->lastTransform);
    // The child's offset is added to the parent's: 10 + 1 across and 20 + 2 up.
    EXPECT_FLOAT_EQ(origin.x, 11.0f);
    EXPECT_FLOAT_EQ(origin.y, 22.0f);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // Nothing moved since the last visit, so no dirty bit may be handed down, or nodes would redo
    // their transforms in each frame.
    EXPECT_EQ(child->lastFlags & Node::FLAGS_DIRTY_MASK, 0u);

    // Only the parent moves, but the child's place in the world depends on it. The flag must reach
    // the child, whose origin then lies at 30 + 1.
    parent->setPositionX(30);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_FLOAT_EQ(applyTransformToPoint(Vec2(0, 0), child->lastTransform).x, 31.0f);
}

}  // namespace node_tests
}  // namespace bolt
