#pragma once

// Touch dispatch to script nodes: one all-at-once touch listener ranks the touch-enabled nodes by
// drawing order and hands each touch to the script function "EventDispatcher" of the class
// "bt.Node", first along the receiver's capturing ancestors, then to the receiver. Main thread only.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/RefVector.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/touch/LuaEventNode.h"

namespace bolt {

class Event;
class EventListenerTouchAllAtOnce;
class Touch;

// One receiver of the touch sequence in progress.
class LuaTouchTargetNode : public Ref {
public:
    // Autoreleased; the record is retained.
    static LuaTouchTargetNode* create(LuaEventNode* record);
    ~LuaTouchTargetNode() override;

    LuaEventNode* getNode() const { return _node; }
    // The record's mode when the target was made.
    int32_t getTouchMode() const { return _touchMode; }
    int32_t getTouchId() const { return _touchId; }
    void setTouchId(int32_t id) { _touchId = id; }
    // The touch of the batch that this target owns, or null.
    Touch* findTouch(const std::vector<Touch*>& touches) const;

private:
    explicit LuaTouchTargetNode(LuaEventNode* record);

    LuaEventNode* _node;
    int32_t _touchMode;
    int32_t _touchId = 0;
};

class LuaTouchEventManager : public Node {
public:
    // Made and initialised on first use; null when it cannot be made.
    static LuaTouchEventManager* getInstance();
    // The manager if made, without making it.
    static LuaTouchEventManager* peekInstance();

    ~LuaTouchEventManager() override;

    bool init() override;
    std::string getDescription() const override;
    // Drops the records, the targets and the listener; the node stops running.
    void cleanup() override;

    void addTouchableNode(LuaEventNode* record);
    // Ignored while moved, ended, cancelled or added events are delivered: the clean-up pass after
    // that dispatch removes the record when it is disabled by then.
    void removeTouchableNode(LuaEventNode* record);

    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    bool isListening() const { return _listening; }
    const Vector<LuaEventNode*>& getTouchableNodes() const { return _touchableNodes; }
    const Vector<LuaTouchTargetNode*>& getTouchingTargets() const { return _touchingTargets; }
    const std::set<int>& getTouchIds() const { return _touchIds; }

    // A node is being destroyed: drop every entry keyed by it.
    void forgetNode(Node* node);

protected:
    LuaTouchEventManager();

private:
    void startListening();
    // Ranks the touchable records by drawing order, top first.
    void sortAllTouchableNodes();
    void visitTarget(Node* node, bool isRoot);
    void dispatchingTouchEvent(const std::vector<Touch*>& touches, Event* event, LuaTouchEventKind kind);
    void cleanDisabledNode();
    // The record followed by its ancestor records.
    static void collectPath(LuaEventNode* record, Vector<LuaEventNode*>& path);
    // Ends this manager as the singleton (deferred to the end of a handler that is running).
    void destroy();

    std::set<int> _touchIds;
    Vector<LuaEventNode*> _touchableNodes;
    Vector<LuaTouchTargetNode*> _touchingTargets;
    bool _listening = false;
    EventListenerTouchAllAtOnce* _touchListener = nullptr;
    std::unordered_map<Node*, LuaEventNode*> _nodeMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZNodeMap;
    int _priorityIndex = 0;
    bool _inDispatch = false;
};

}  // namespace bolt
