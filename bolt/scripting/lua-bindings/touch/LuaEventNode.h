#pragma once

// The touch record of a node that scripts made touchable, and the registry of those records.
// Everything here runs on the main thread.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {

class Event;
class Node;
class Touch;

// The two delivery phases of a touch event: the capture phase runs from a receiver's outermost
// touchable ancestor down to the receiver, the target phase on the receiver itself.
enum class LuaTouchPhase : int32_t { Capturing = 3, Targeting = 2 };

// Event kinds; single-touch delivery knows the first four.
enum class LuaTouchEventKind : int32_t { Began = 0, Moved, Ended, Cancelled, Added, Removed };

// Touch settings of one node. The record does not hold its node: it is detached when the script
// removes the node's touch event or when the node is destroyed.
class LuaEventNode : public Ref {
public:
    // Mode 1 delivers one touch at a time, mode 0 all touches of a batch at once.
    static constexpr int32_t kModeAllAtOnce = 0;
    static constexpr int32_t kModeOneByOne = 1;

    // Autoreleased.
    static LuaEventNode* create(Node* node);
    ~LuaEventNode() override;

    Node* getNode() const { return _node; }
    // The node, or after detaching the node it served (only ever used as a key).
    Node* getActiveNode() const { return _node ? _node : _detachedNode; }
    void detachNode();

    // The record of the nearest ancestor that has one; null when detached or none has.
    virtual LuaEventNode* getParent();
    // False when detached; else whether the node and all its ancestors are visible.
    virtual bool isVisible();
    virtual bool isRunning();

    virtual void registerWithTouchManager();
    virtual void unregisterWithTouchManager();

    virtual bool isTouchCaptureEnabled() { return _touchCaptureEnabled; }
    virtual void setTouchCaptureEnabled(bool enabled) { _touchCaptureEnabled = enabled; }
    virtual bool isTouchSwallowEnabled() { return _touchSwallowEnabled; }
    virtual void setTouchSwallowEnabled(bool enabled) { _touchSwallowEnabled = enabled; }

    // Capture-phase deliverers; the target's record is not passed on.
    virtual bool captureTouchBegan(Touch* touch, LuaEventNode* target);
    virtual bool captureTouchMoved(Touch* touch, LuaEventNode* target);
    virtual bool captureTouchEnded(Touch* touch, LuaEventNode* target);
    virtual bool captureTouchCancelled(Touch* touch, LuaEventNode* target);
    virtual bool captureTouchesBegan(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool captureTouchesMoved(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool captureTouchesEnded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool captureTouchesCancelled(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool captureTouchesAdded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool captureTouchesRemoved(const std::vector<Touch*>& touches, LuaEventNode* target);

    // False when detached.
    virtual bool isTouchEnabled();
    virtual void setTouchEnabled(bool enabled);
    // Re-registers an enabled record, which moves it to the end of the touchable nodes.
    virtual void setTouchMode(int32_t mode);
    virtual int32_t getTouchMode() { return _touchMode; }

    // Target-phase deliverers; the event is not passed on. targetTouchBegan always answers true.
    virtual bool targetTouchBegan(Touch* touch, Event* event);
    virtual bool targetTouchMoved(Touch* touch, Event* event);
    virtual bool targetTouchEnded(Touch* touch, Event* event);
    virtual bool targetTouchCancelled(Touch* touch, Event* event);
    virtual bool targetTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual bool targetTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual bool targetTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual bool targetTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual bool targetTouchesAdded(const std::vector<Touch*>& touches, Event* event);
    virtual bool targetTouchesRemoved(const std::vector<Touch*>& touches, Event* event);

    // Calls the script function "EventDispatcher" of the class "bt.Node" with (node, event number,
    // event table); true when it answered true (or 1).
    virtual bool dispatchSingleTouch(LuaTouchEventKind kind, Touch* touch, LuaTouchPhase phase);
    virtual bool dispatchMultiTouch(LuaTouchEventKind kind, const std::vector<Touch*>& touches,
                                    LuaTouchPhase phase);

protected:
    explicit LuaEventNode(Node* node);

private:
    Node* _node = nullptr;
    Node* _detachedNode = nullptr;
    bool _touchCaptureEnabled = true;
    bool _touchSwallowEnabled = true;
    bool _touchEnabled = false;
    int32_t _touchMode = kModeOneByOne;
};

// The records of all nodes, at most one per node.
class LuaNodeManager : public Ref {
public:
    // Made empty on first use.
    static LuaNodeManager* getInstance();
    // The registry if made, without making it.
    static LuaNodeManager* peekInstance();

    ~LuaNodeManager() override;

    // The node's record; made (and kept) when there is none and create is set.
    LuaEventNode* findEventNode(Node* node, bool create);
    // Drops the record; the last one gone ends the registry (the next getInstance makes a new one).
    void removeEventNode(LuaEventNode* record);

    const Vector<LuaEventNode*>& getEventNodes() const { return _eventNodes; }

    // Called when a node dies: its record is detached and dropped, and the touch manager forgets
    // the node, so that nothing reads the freed node afterwards.
    static void nodeDestroyed(Ref* object);
    // From the first record on, the deaths of nodes are heard (see nodeDestroyed).
    static void watchNodeDeaths();

private:
    friend class LuaEventNode;
    LuaNodeManager();
    void forgetIndex(Node* node, LuaEventNode* record);

    Vector<LuaEventNode*> _eventNodes;
    // Attached records by the address of their node's Ref part.
    std::unordered_map<const void*, LuaEventNode*> _byNode;
};

}  // namespace bolt
