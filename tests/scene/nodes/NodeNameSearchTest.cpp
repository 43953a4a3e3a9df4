#include <gtest/gtest.h>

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
