#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/StopRequest.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeNameSearch.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_name_search_tests {

class NodeNameSearchTest : public scene_test::SceneGraphTest {
protected:
    static Node* add(Node* parent, const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node);
        return node;
    }
    static std::vector<std::string> namesFound(Node* root, const std::string& pattern) {
        std::vector<std::string> names;
        root->enumerateChildren(pattern, [&](Node* node) {
            names.push_back(node->getName());
            return false;
        });
        return names;
    }
    static std::size_t occurrences(const std::string& text, const std::string& needle) {
        std::size_t count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }
};

using Names = std::vector<std::string>;

// Levels are read in the script grammar: its meanings where the expression engine has others, and
// its errors where the engine would take Perl's forms. Each refused level warns once.
TEST_F(NodeNameSearchTest, LevelsFollowTheScriptGrammar) {
    RefPtr<Node> root(Node::create());
    for (const char* name :
         {"a", "ab", "a-b", "A", "a\nb", "a\fb", "9", "aa", "x]", "\xC3\xA9", "\xC3\xA9\xC3\xA9"})
        add(root.get(), name);
    struct Case {
        const char* pattern;
        Names names;
        bool refused;
    };
    const Case cases[] = {
        {"a.*", {"a", "ab", "a-b", "a\fb", "aa"}, false},  // "." stops only at line ends
        {"a.b", {"a-b", "a\fb"}, false},
        {"\\u0041|\\x39", {"A", "9"}, false},
        {"(x)?\\1A", {"A"}, false},  // a group that took no part: its reference matches the empty string
        {"\\1(a)", {"a"}, false},    // as does a reference before its group
        {"(a)\\1*", {"a", "aa"}, false},
        {"(?=)a|(?!)b|[^\\0-@]{2}", {"a", "ab", "aa", "x]", "\xC3\xA9"}, false},
        {"[^a]", {"A", "9"}, false},
        {"[]", {}, false},                // an empty class matches nothing...
        {"[^]", {"a", "A", "9"}, false},  // ...and its negation any one byte
        {"[[:upper:]\\d]", {"A", "9"}, false},
        {"\\w+", {"a", "ab", "A", "9", "aa"}, false},
        {"\\B\\W\\W", {"\xC3\xA9"}, false},  // no boundary between the start and a byte outside words
        {"\xC3\xA9+", {"\xC3\xA9", "\xC3\xA9\xC3\xA9"}, false},  // a repeat applies to the whole letter
        {"\\u00e9", {"\xC3\xA9"}, false},
        {"x\\]", {"x]"}, false},
        {"(?i)a", {}, true},
        {"a++", {}, true},
        {"(?<=a)b", {}, true},
        {"x]", {}, true},
        {"a{", {}, true},
        {"\\k<x>", {}, true},
        {"\\Aa", {}, true},
        {"[\\1]", {}, true},
        {"[\\d-z]", {}, true},
        {"[\xC3\xA9]", {}, true},  // a class holds bytes, not a letter of several
        {"\\uD800", {}, true},
        {"$*", {}, true},
        {"(a)\\2", {}, true},
        {"(?<n>a)", {}, true},  // no named groups
        {"\\u{41}", {}, true},  // nor code points in braces
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(namesFound(root.get(), c.pattern), c.names) << c.pattern;
        EXPECT_EQ(occurrences(log.text(), "warning: Node::enumerateChildren: invalid name pattern"),
                  c.refused ? 1u : 0u)
            << c.pattern << "\n"
            << log.text();
    }
}

// Forms the expression engine would read otherwise than the grammar, read as the grammar does: a
// group captured in a lookahead holds all that the lookahead took, and a "[" in a class starts a
// bracket form only where one follows. The last rows are the difference the README names.
TEST_F(NodeNameSearchTest, LevelsTheEngineWouldReadOtherwiseMatchAsTheGrammarSays) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"(?=(b*))\\1", "b", true},
        {"(?=(b*))\\1", "bb", true},
        {"(?=(b{0,2}))\\1", "bb", true},
        {"(?=([ab])?a+)\\1??a", "aa", true},
        {"(?=(a+))a*b\\1", "baaabac", false},  // whole names only
        {"[[.]", "[", true},
        {"[[.]", ".", true},
        {"[[.]", "a", false},
        {"[a[:b]", "[", true},
        {"[a[:b]", ":", true},
        {"[a[:b]", "b", true},
        {"[[:alpha:]]", "x", true},  // the bracket forms themselves
        {"[[:alpha:]]", ":", false},
        {"[[.-.]a]", "-", true},
        {"[[=a=]]", "a", true},
        // A repeat may take one more turn, an empty one.
        {"(b?)+\\1.", "ba", true},
        {"(|a)*\\1", "a", true},
        {"(a?\?){0,2}\\1", "a", true},
    };
    for (const Case& c : cases) {
        RefPtr<Node> root(Node::create());
        add(root.get(), c.name);
        LogCapture log;
        EXPECT_EQ(namesFound(root.get(), c.pattern), c.matches ? Names{c.name} : Names{})
            << c.pattern << " on " << c.name;
        EXPECT_EQ(log.text(), "") << c.pattern;
    }
}

// Expressions whose matching reads a name a few times over at most draw nothing on the budget,
// however long the names and however many: even a budget of one step is never touched, in one
// level or in a "//" lookup.
TEST_F(NodeNameSearchTest, MatchingThatOnlyReadsTheNamesNeverDrawsOnTheBudget) {
    RefPtr<Node> root(Node::create());
    const std::size_t count = 20;
    for (std::size_t i = 0; i < count; ++i)
        add(root.get(), "inventory_" + std::string(400, 'x') + "_slot_" + std::to_string(100000 + i));
    const char* patterns[] = {
        ".*",
        "\\w+",
        "[a-z_]+\\d+",
        "inventory_x+_slot_\\d+",
        ".*_slot_\\d+",
        ".*slot.*",
        "[^-]*\\d",
        "(\\w)+",
        "(?!enemy).*",
        "(?:inventory|_|x|slot|\\d)+",
        "(?:enemy|inventory)_x*_slot_[0-9]+",
    };
    for (const char* pattern : patterns) {
        for (const std::string& form : {std::string(pattern), "//" + std::string(pattern)}) {
            const node_name_detail::LookupReport report = node_name_detail::lookUpNames(
                *root, form, [](Node*) { return false; }, 1);
            EXPECT_EQ(report.callbacks, count) << form;
            EXPECT_EQ(report.steps, 0u) << form;
            EXPECT_FALSE(report.ranOutOfSteps) << form;
        }
    }
}

// Names that each cost the expression a good part of the budget, among names it matches at once:
// the lookup spends its one budget, warns once and offers nothing after.
TEST_F(NodeNameSearchTest, OneBudgetOfStepsBoundsTheWholeLookup) {
    RefPtr<Node> root(Node::create());
    const int pairs = 200;
    for (int i = 0; i < pairs; ++i) {
        add(root.get(), std::string(16, 'a'));
        add(root.get(), "x");
    }
    const std::string pattern = "(a|aa)*c|x";
    LogCapture log;
    std::size_t offered = 0;
    root->enumerateChildren(pattern, [&](Node*) {
        ++offered;
        return false;
    });
    EXPECT_GT(offered, 0u);
    EXPECT_LT(offered, static_cast<std::size_t>(pairs));
    EXPECT_EQ(occurrences(log.text(), "took too many steps"), 1u) << log.text();

    // The same lookup, measured: it stopped within its budget, having offered the same nodes.
    std::size_t again = 0;
    const node_name_detail::LookupReport report = node_name_detail::lookUpNames(*root, pattern, [&](Node*) {
        ++again;
        return false;
    });
    EXPECT_TRUE(report.ranOutOfSteps);
    EXPECT_EQ(report.callbacks, offered);
    EXPECT_EQ(again, offered);
    EXPECT_LE(report.steps, node_name_detail::kLookupStepBudget);
    EXPECT_GT(report.steps, node_name_detail::kLookupStepBudget / 2);

    // A lookup that stays within the budget never notices it.
    const node_name_detail::LookupReport cheap =
        node_name_detail::lookUpNames(*root, "x|a+", [](Node*) { return false; });
    EXPECT_FALSE(cheap.ranOutOfSteps);
    EXPECT_EQ(cheap.callbacks, static_cast<std::size_t>(2 * pairs));
}

// A callback that gives the tree it walks new nodes, below or beside the one offered: the lookup
// ends, offering only the nodes that were there.
TEST_F(NodeNameSearchTest, ALookupEndsWhenItsCallbackGrowsTheTree) {
    struct Case {
        const char* pattern;
        bool besides;  // the callback adds a sibling rather than a child
    };
    for (const Case& c : {Case{"//a.*", false}, Case{"a.*", true}, Case{"//a.*", true}}) {
        RefPtr<Node> root(Node::create());
        add(root.get(), "a1");
        add(root.get(), "a2");
        int calls = 0;
        root->enumerateChildren(c.pattern, [&](Node* node) {
            ++calls;
            add(c.besides ? node->getParent() : node, "a9");
            return calls >= 1000;  // a walk without end would stop here, and fail below
        });
        EXPECT_EQ(calls, 2) << c.pattern << (c.besides ? " besides" : " below");
        // What the callback added is there for the next lookup.
        EXPECT_EQ(namesFound(root.get(), "//a.*").size(), 4u) << c.pattern;
    }
}

// A callback that changes the list being walked: what it takes away is skipped, what stays is
// offered once, what it adds or moves in is not walked, and a lookup whose callback keeps
// reordering the list still ends.
TEST_F(NodeNameSearchTest, ACallbackThatChangesTheListOffersWhatStaysOnce) {
    using Change = std::function<void(Node*, Node*)>;  // (the root, the node offered)
    const auto child = [](Node* root, int index) {
        return root->getChildren()[static_cast<std::size_t>(index)];
    };
    const auto toFront = [](Node* node) {
        node->setLocalZOrder(node->getParent()->getChildren().front()->getLocalZOrder() - 1);
        node->getParent()->sortAllChildren();
    };
    struct Case {
        const char* what;
        Change change;
        Names offered;
    };
    const Case cases[] = {
        {"takes the offered node away",
         [](Node*, Node* offered) { offered->removeFromParent(); },
         {"n1", "n2", "n3", "n4", "n5"}},
        {"takes it and the one before it away",
         [&](Node* root, Node* offered) {
             if (offered->getName() == "n3") root->removeChild(child(root, 0));
             if (offered->getName() != "n1") offered->removeFromParent();
         },
         {"n1", "n2", "n3", "n4", "n5"}},
        {"takes the next one away",
         [&](Node* root, Node* offered) {
             if (offered->getName() == "n2") root->removeChild(child(root, 2));
         },
         {"n1", "n2", "n4", "n5"}},
        {"empties the list",
         [](Node* root, Node* offered) {
             if (offered->getName() == "n2") root->removeAllChildren();
         },
         {"n1", "n2"}},
        {"adds the offered node again",
         [](Node* root, Node* offered) {
             RefPtr<Node> keep(offered);
             offered->removeFromParent();
             root->addChild(offered);
         },
         {"n1", "n2", "n3", "n4", "n5"}},
        {"moves an earlier node to the end",
         [&](Node* root, Node* offered) {
             if (offered->getName() != "n2") return;
             Node* first = child(root, 0);
             first->setLocalZOrder(10);
             root->sortAllChildren();
         },
         {"n1", "n2", "n3", "n4", "n5"}},
        {"moves the offered node to the front",
         [&](Node*, Node* offered) { toFront(offered); },
         {"n1", "n2", "n3", "n4", "n5"}},
        {"moves the last node to the front",
         [&](Node* root, Node*) { toFront(child(root, static_cast<int>(root->getChildrenCount()) - 1)); },
         {"n1", "n2", "n3", "n4", "n5"}},
    };
    for (const Case& c : cases) {
        for (const char* pattern : {"n.*", "//n.*"}) {
            RefPtr<Node> root(Node::create());
            for (int i = 1; i <= 5; ++i) add(root.get(), "n" + std::to_string(i));
            Names offered;
            root->enumerateChildren(pattern, [&](Node* node) {
                offered.push_back(node->getName());
                c.change(root.get(), node);
                return offered.size() >= 100;  // a walk without end would stop here, and fail below
            });
            std::sort(offered.begin(), offered.end());
            EXPECT_EQ(offered, c.offered) << c.what << ", " << pattern;
        }
    }
}

// A "//" lookup goes only into nodes that were below its node when it began: one the callback moves
// into a part not walked yet is not offered again, and a part it takes out of the tree is walked as
// it stands.
TEST_F(NodeNameSearchTest, ARecursiveLookupGoesOnlyIntoNodesThatWereThere) {
    RefPtr<Node> root(Node::create());
    Node* first = add(root.get(), "g1");
    Node* second = add(root.get(), "g2");
    add(first, "x1");
    add(add(first, "x2"), "x3");
    add(second, "x4");
    Names offered;
    root->enumerateChildren("//x.*", [&](Node* node) {
        offered.push_back(node->getName());
        if (node->getName() == "x1") {
            RefPtr<Node> keep(node);
            node->removeFromParent();
            second->addChild(node);  // moved ahead of the walk: not offered again
        }
        if (node->getName() == "x2") root->removeChild(first);  // g1 leaves the tree mid-walk
        return false;
    });
    EXPECT_EQ(offered, (Names{"x1", "x2", "x3", "x4"}));
}

// A "//" lookup over cards with a badge each, whose callback moves cards about (as a game brings one
// to the front): every card is offered, and so is the badge of every card that was not moved, however
// the cards' list changed ahead of or behind the place the walk was at.
TEST_F(NodeNameSearchTest, ARecursiveLookupGoesIntoEveryNodeTheCallbackDidNotMove) {
    using Change = std::function<void(Node*, Node*)>;  // (the cards' parent, the node offered)
    const auto readd = [](Node* card) {
        RefPtr<Node> keep(card);
        Node* parent = card->getParent();
        card->removeFromParent();
        parent->addChild(card);
    };
    const auto card = [](Node* table, const std::string& name) { return table->getChildByName(name); };
    struct Case {
        const char* what;
        const char* when;  // the name offered at which the callback changes the cards
        Change change;
        Names badgesPassedBy;
    };
    const Case cases[] = {
        {"nothing changes", "", [](Node*, Node*) {}, {}},
        {"re-adds the first card", "card1", [&](Node*, Node* offered) { readd(offered); }, {"badge1"}},
        {"re-adds the second card", "card2", [&](Node*, Node* offered) { readd(offered); }, {"badge2"}},
        {"re-adds the last card", "card6", [&](Node*, Node* offered) { readd(offered); }, {"badge6"}},
        {"re-adds the next card while in a card",
         "badge1",
         [&](Node* table, Node*) {
             table->removeChild(card(table, "card1"));
             readd(card(table, "card2"));
         },
         {"badge2"}},
        {"re-adds the card it is in and takes the next away",
         "badge2",
         [&](Node* table, Node*) {
             readd(card(table, "card2"));
             table->removeChild(card(table, "card3"));
         },
         {"badge3"}},
        {"raises a card to the front",
         "card3",
         [](Node* table, Node* offered) {
             offered->setLocalZOrder(-1);
             table->sortAllChildren();
         },
         {}},
    };
    for (const Case& c : cases) {
        RefPtr<Node> root(Node::create());
        Node* table = add(root.get(), "table");
        for (int i = 1; i <= 6; ++i) add(add(table, "card" + std::to_string(i)), "badge" + std::to_string(i));
        Names offered;
        table->enumerateChildren("//.*", [&](Node* node) {
            offered.push_back(node->getName());
            if (node->getName() == c.when) c.change(table, node);
            return offered.size() >= 100;  // a walk without end would stop here, and fail below
        });
        Names expected;
        for (int i = 1; i <= 6; ++i) {
            expected.push_back("card" + std::to_string(i));
            const std::string badge = "badge" + std::to_string(i);
            if (std::find(c.badgesPassedBy.begin(), c.badgesPassedBy.end(), badge) == c.badgesPassedBy.end())
                expected.push_back(badge);
        }
        std::sort(offered.begin(), offered.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected) << c.what;
    }
}

// A callback that throws ends the lookup, and the lookup lets go of every node it held.
TEST_F(NodeNameSearchTest, ACallbackThatThrowsEndsTheLookupHoldingNothing) {
    RefPtr<Node> root(Node::create());
    std::vector<Node*> nodes;
    for (int i = 0; i < 3; ++i) {
        Node* group = add(root.get(), "g");
        nodes.push_back(group);
        for (int j = 0; j < 3; ++j) nodes.push_back(add(group, "x"));
    }
    std::vector<unsigned int> counts;
    for (Node* node : nodes) counts.push_back(node->getReferenceCount());
    for (const char* pattern : {"//x", "g/x"}) {
        int calls = 0;
        EXPECT_THROW(root->enumerateChildren(pattern,
                                             [&](Node*) -> bool {
                                                 if (++calls == 4) throw std::runtime_error("boom");
                                                 return false;
                                             }),
                     std::runtime_error);
        EXPECT_EQ(calls, 4) << pattern;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i]->getReferenceCount(), counts[i]) << pattern;
    }
}

// A node that counts how often its list of children is read.
class CountingNode : public Node {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    const std::vector<Node*>& getChildrenConst() const override {
        ++reads;
        return Node::getChildrenConst();
    }
    mutable int reads = 0;
};

// A lookup that stops at its first match reads no list past it: nothing is listed up front.
TEST_F(NodeNameSearchTest, ALookupThatStopsAtItsFirstMatchReadsNothingPastIt) {
    for (const char* pattern :
         {"//layer_1", "//enemy_2", "layer_1/enemy_2", "layer_\\d+/enemy_.*", "//.*/.*"}) {
        RefPtr<Node> root(Node::create());
        std::vector<CountingNode*> later;  // every node after the first layer
        for (int layer = 1; layer <= 5; ++layer) {
            CountingNode* group = CountingNode::create();
            group->setName("layer_" + std::to_string(layer));
            root->addChild(group);
            if (layer > 1) later.push_back(group);
            for (int i = 1; i <= 3; ++i) {
                CountingNode* enemy = CountingNode::create();
                enemy->setName("enemy_" + std::to_string(i));
                group->addChild(enemy);
                add(enemy, "part");
                if (layer > 1) later.push_back(enemy);
            }
        }
        int calls = 0;
        root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return true;
        });
        EXPECT_EQ(calls, 1) << pattern;
        for (CountingNode* node : later) EXPECT_EQ(node->reads, 0) << pattern << ": " << node->getName();
    }
}

// A termination request ends a lookup at once: no further match, no further callback.
TEST_F(NodeNameSearchTest, AStopRequestEndsTheLookup) {
    RefPtr<Node> root(Node::create());
    for (int i = 0; i < 5; ++i) add(add(root.get(), "group"), "item");
    int calls = 0;
    const node_name_detail::LookupReport report = node_name_detail::lookUpNames(*root, "//item", [&](Node*) {
        if (++calls == 2) StopRequest::raise();
        return false;
    });
    StopRequest::clear();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(report.stopRequested);

    StopRequest::raise();
    calls = 0;
    root->enumerateChildren("group/item", [&](Node*) {
        ++calls;
        return false;
    });
    StopRequest::clear();
    EXPECT_EQ(calls, 0);
}

}  // namespace node_name_search_tests
}  // namespace bolt
