#include <algorithm>
#include <boost/regex.hpp>
#include <climits>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

namespace node_tree_detail {

// Stamps every insertion and reorder; never reset. Kept in unsigned arithmetic so that running
// past INT_MAX wraps instead of being undefined.
unsigned int nextOrderOfArrival = 1;

bool childComesFirst(const Node* a, const Node* b) {
    const int za = a->getLocalZOrder();
    const int zb = b->getLocalZOrder();
    if (za != zb) return za < zb;
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

// Names are matched through this iterator rather than the string's own: Boost.Regex bounds the
// work of one match by a count of states, and over random-access iterators it scales that bound
// with the name's length and the square of the expression's length (some seventy million states,
// a second or more of the main thread, for a 256-character level over a 1024-character name).
// Over any other iterator the bound is BOOST_REGEX_MAX_STATE_COUNT, which this library sets low.
class NameIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NameIterator() = default;
    explicit NameIterator(const char* at) : _at(at) {}
    reference operator*() const { return *_at; }
    NameIterator& operator++() {
        ++_at;
        return *this;
    }
    NameIterator operator++(int) { return NameIterator(_at++); }
    NameIterator& operator--() {
        --_at;
        return *this;
    }
    NameIterator operator--(int) { return NameIterator(_at--); }
    bool operator==(const NameIterator& other) const { return _at == other._at; }
    bool operator!=(const NameIterator& other) const { return _at != other._at; }

private:
    const char* _at = nullptr;
};

static_assert(BOOST_REGEX_MAX_STATE_COUNT <= 1000000,
              "the scene library sets the state bound of a name match (see its CMakeLists.txt)");

// One level of a name pattern: a regular expression in the ECMAScript grammar that must match a
// child's whole name. A level is at most kMaxPatternLength characters and an expression is not run
// over names longer than kMaxMatchedNameLength. A level without any of the expression's special
// characters is compared as plain text.
class NamePattern {
public:
    static constexpr std::size_t kMaxPatternLength = 256;
    static constexpr std::size_t kMaxMatchedNameLength = 1024;

    enum class Match { No, Yes, TooCostly };

    explicit NamePattern(const std::string& text) : _text(text) {
        if (text.size() > kMaxPatternLength) {
            printLog(
                "Node::enumerateChildren: a name pattern level of %zu characters is longer than %zu; nothing "
                "matches it",
                text.size(), kMaxPatternLength);
            return;
        }
        if (text.find_first_of("\\^$.|?*+()[]{}") == std::string::npos) {
            _isLiteral = true;
            _valid = true;
            return;
        }
        try {
            // As in ECMAScript, "." stops at line ends and "^" and "$" hold only at the name's ends.
            _expression.assign(text,
                               boost::regex::ECMAScript | boost::regex::no_mod_s | boost::regex::no_mod_m);
            _valid = true;
        } catch (const std::exception&) {
            printLog("Node::enumerateChildren: invalid name pattern \"%s\"", text.c_str());
        }
    }
    Match match(const std::string& name) const {
        if (!_valid) return Match::No;
        if (_isLiteral) return name == _text ? Match::Yes : Match::No;
        if (name.size() > kMaxMatchedNameLength) return Match::No;
        try {
            const char* begin = name.data();
            return boost::regex_match(NameIterator(begin), NameIterator(begin + name.size()), _expression)
                       ? Match::Yes
                       : Match::No;
        } catch (const std::exception&) {
            // Past the bound on its states or on its backtracking memory.
            return Match::TooCostly;
        }
    }
    bool valid() const { return _valid; }
    const std::string& text() const { return _text; }

private:
    boost::regex _expression;
    std::string _text;
    bool _isLiteral = false;
    bool _valid = false;
};

// One lookup by pattern. Each level is compiled once, when the search first reaches it, however
// many nodes it is matched against. An expression that runs past its bound on one name is taken as
// not matching it, and from then on the search matches no further name: an expression that ran out
// of its bound once would most likely do so again on every name, and a search over thousands of
// nodes would stall the main thread as long as the expression engine alone used to.
class NameSearch {
public:
    NameSearch(const std::string& pattern, const std::function<bool(Node*)>& callback)
        : _pattern(pattern), _callback(callback) {}

    // The search of one level and below it from `node`; true when the callback asked to stop.
    bool searchLevels(const Node* node, std::size_t level) {
        const Level& here = levelAt(level);
        const NamePattern& head = *here.pattern;
        const bool last = here.last;
        if (!head.valid()) return false;
        // The callback may take the node out of the tree and with it the last reference to it; its
        // list is still walked (the size read each time, the list may change under the callback).
        const RefPtr<Node> hold = held(node);
        const std::vector<Node*>& children = node->getChildrenConst();
        for (std::size_t i = 0; i < children.size(); ++i) {
            Node* child = children[i];
            if (!child || !matches(head, child->getName())) continue;
            if (last) {
                if (_callback(child)) return true;
            } else if (searchLevels(child, level + 1)) {
                return true;
            }
        }
        return false;
    }

    bool searchRecursively(const Node* node) {
        const RefPtr<Node> hold = held(node);
        if (searchLevels(node, 0)) return true;
        const std::vector<Node*>& children = node->getChildrenConst();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i] && searchRecursively(children[i])) return true;
        }
        return false;
    }

private:
    struct Level {
        std::unique_ptr<NamePattern> pattern;
        bool last;
    };

    // A node that is being destroyed (a search started from its own clean-up) is not held: letting
    // it go would destroy it a second time.
    static RefPtr<Node> held(const Node* node) {
        return node->getReferenceCount() > 0 ? const_cast<Node*>(node) : nullptr;
    }

    // Levels are reached in order, each below one that matched, and are split off the pattern as
    // they are: a script's pattern of a million slashes costs no more than the levels it reaches.
    const Level& levelAt(std::size_t index) {
        if (index == _levels.size()) {
            const std::size_t slash = _pattern.find('/', _nextLevelStart);
            const bool last = slash == std::string::npos;
            const std::size_t end = last ? _pattern.size() : slash;
            _levels.push_back(
                Level{std::make_unique<NamePattern>(_pattern.substr(_nextLevelStart, end - _nextLevelStart)),
                      last});
            _nextLevelStart = end + 1;
        }
        return _levels[index];
    }

    bool matches(const NamePattern& head, const std::string& name) {
        if (_tooCostly) return false;
        const NamePattern::Match match = head.match(name);
        if (match != NamePattern::Match::TooCostly) return match == NamePattern::Match::Yes;
        _tooCostly = true;
        BOLT_LOG_WARN(
            "Node::enumerateChildren: matching the name pattern \"%s\" against a name of %zu characters "
            "took too many steps; the search matches no further name",
            head.text().c_str(), name.size());
        return false;
    }

    const std::string& _pattern;
    const std::function<bool(Node*)>& _callback;
    // Each level's pattern lives on its own: the callers keep references to them while deeper
    // levels are added.
    std::vector<Level> _levels;
    std::size_t _nextLevelStart = 0;
    bool _tooCostly = false;
};

// Whether the child may go below the parent. It may not when the parent would contain itself: the
// child is the parent or one of its ancestors, or contains one of them through a link that draws or
// runs it (a stencil, a page, a transition's scene); every walk of the tree would go round for ever.
// A child that holds the parent only through links that keep (a user object) is taken, and the
// cycle of references that closes is a warning.
bool childFits(const Node* parent, const Node* child, const char* caller) {
    switch (HoldLinks::closes(parent, child)) {
        case HoldLinks::Closes::Nothing:
            return true;
        case HoldLinks::Closes::Cycle:
            HoldLinks::warnCycle(caller, parent, child);
            return true;
        case HoldLinks::Closes::Containment:
            break;
    }
    for (const Node* node = parent; node; node = node->getParentConst()) {
        if (node == child) {
            BOLT_LOG_WARN("%s: a node cannot be added below itself (%s is %s)", caller,
                          HoldLinks::describe(child).c_str(),
                          node == parent ? "the parent" : "an ancestor of the parent");
            return false;
        }
    }
    HoldLinks::warnContainment(caller, parent, child);
    return false;
}

}  // namespace node_tree_detail

// ---- order ----

void Node::stampOrderOfArrival() {
    _orderOfArrival = static_cast<int>(node_tree_detail::nextOrderOfArrival);
    ++node_tree_detail::nextOrderOfArrival;
}

void Node::setLocalZOrder(int localZOrder) {
    if (localZOrder == _localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    if (eventDispatcher()) eventDispatcher()->markNodeDirty(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (globalZOrder == _globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (eventDispatcher()) eventDispatcher()->markNodeDirty(this);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderChildDirty = true;
    child->stampOrderOfArrival();
    child->setLocalZOrderDirect(localZOrder);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        // Null entries (tolerated by the walkers) sort last.
        if (!a || !b) return a != nullptr && b == nullptr;
        return node_tree_detail::childComesFirst(a, b);
    });
    _reorderChildDirty = false;
    _childMoved = true;
}

// ---- tree ----

void Node::addChild(Node* child) {
    if (child) addChild(child, child->getLocalZOrder(), child->nameRef());
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->nameRef());
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!insertChild(child, localZOrder)) return;
    child->setTag(tag);
    completeInsertion(child);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // The name may live in the child itself; copy it before anything touches the child.
    const std::string childName = name;
    if (!insertChild(child, localZOrder)) return;
    child->setName(childName);
    completeInsertion(child);
}

bool Node::insertChild(Node* child, int localZOrder) {
    // A node in two lists, or in its own subtree, would be visited twice or for ever.
    if (!child) return false;
    if (child->_parent) {
        BOLT_LOG_WARN("Node::addChild: the child already has a parent");
        return false;
    }
    if (!node_tree_detail::childFits(this, child, "Node::addChild")) return false;
    if (_children.empty()) _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.push_back(child);
    child->retain();
    child->setLocalZOrderDirect(localZOrder);
    return true;
}

void Node::completeInsertion(Node* child) {
    child->setParent(this);
    child->stampOrderOfArrival();
    Scene* scene = getScene();
    if (scene) scene->addChildToPhysicsWorld(child);
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionDidFinish();
    }
    // Only the newcomer's subtree can be out of step with this node's displayed colour and opacity:
    // refreshing this whole subtree at every insertion made building a wide tree quadratic.
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const std::size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child && child->nameMatches(name, hash)) return child;
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    if (!callback) return;
    std::string pattern = name;
    const std::size_t length = name.size();
    bool recursive = false;
    if (length >= 3 && name.compare(0, 2, "//") == 0) {
        recursive = true;
        pattern = pattern.substr(2);
    }
    if (length >= 4 && name.compare(length - 3, 3, "/..") == 0) {
        pattern = "[[:alnum:]]+/" + pattern.substr(0, pattern.size() - 3);
    }
    node_tree_detail::NameSearch search(pattern, callback);
    if (recursive) {
        search.searchRecursively(this);
    } else {
        search.searchLevels(this, 0);
    }
}

void Node::setParent(Node* parent) {
    // A parent chain that comes back to this node never ends for any walk up it.
    for (const Node* node = parent; node; node = node->_parent) {
        if (node == this) {
            printLog("Node::setParent: a node cannot be added below itself");
            return;
        }
    }
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (!_parent) return;
    // The parent's hold may be the last one on this node (the script dropped it), and this node
    // may hold the last one on the parent (its user object): neither is freed before the parent's
    // removeChild, which goes on using both, returns.
    RefPtr<Node> self(this);
    _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || _children.empty()) return;
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) return;
    // The child may hold the last reference to this node (a panel that is its button's user
    // object): the node outlives this call and the override that called it.
    LifecycleHold hold(this);
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // The exit callbacks may rearrange the list; the child is looked up again before erasing, and
    // held meanwhile, since taking it out of the list drops the list's reference.
    RefPtr<Node> hold(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    child->removeFromPhysicsWorld();
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) {
        _children.erase(it);
        _childMoved = true;
        child->release();
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (child) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* child = getChildByName(name);
    if (child) removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    if (_children.empty()) return;
    // A child may hold the last reference to this node, as in removeChild.
    LifecycleHold hold(this);
    // Indexes rather than iterators: an exit callback may add or remove children meanwhile.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        RefPtr<Node> child = _children[i];
        if (!child) continue;
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        child->removeFromPhysicsWorld();
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    std::vector<Node*> children;
    children.swap(_children);
    _childMoved = true;
    for (Node* child : children) {
        if (child) child->release();
    }
}

Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return asScene(const_cast<Node*>(root));
}

Scene* Node::asScene(Node* node) {
    return node && node->_isScene ? static_cast<Scene*>(node) : nullptr;
}

}  // namespace bolt
